// The one place where a list decides how a metadata value looks and how it is edited. A list asks it per
// cell for the cell that draws the value (plain text, text with an edit button, or none) and for the
// cell's text, font, colour and editability. Values that cannot be typed as text are edited in a sheet
// opened from the cell's button; when the sheet is confirmed or asked to remove the value, the listener
// decides which storages the edit reaches and then asks the helper to apply it.
#pragma once

#include "library/CMetadataValueStorage.h"
#include "views/MetadataEditSheets.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class CHeldMetadataValueStorages;
class CMetadataItem;
class CMetadataRegistry;
class MetadataUIHelper;
class QStyledItemDelegate;
class QWidget;
class TextAndButtonCell;

// What a text-and-button cell stands for: the item and the storages whose value it shows (shared, not
// owned).
class MetadataUIHelperCellInfo
{
public:
    MetadataUIHelperCellInfo() = default;
    MetadataUIHelperCellInfo(const CMetadataItem& item, const TPtrArray<CMetadataValueStorage*>& storages);

    UInt32 metadataItemID() const { return mMetadataItemID; }
    const TPtrArray<CMetadataValueStorage*>& metadataValueStorages() const { return mMetadataValueStorages; }

private:
    UInt32 mMetadataItemID = 0;
    TPtrArray<CMetadataValueStorage*> mMetadataValueStorages;
};

class MetadataUIHelperListener
{
public:
    virtual ~MetadataUIHelperListener() = default;

    // The window the sheets are attached to.
    virtual QWidget* metadataUIHelperParentWindow(MetadataUIHelper* helper) = 0;
    virtual void metadataUIHelperShowingSheet(MetadataUIHelper* helper) = 0;
    // The sheet has ended, whatever its code.
    virtual void metadataUIHelperHidingSheet(MetadataUIHelper* helper) = 0;
    // A sheet was confirmed or asked to remove the value; the listener calls
    // applyMetadataEditsToMetadataValueStorages with the storages the edit shall reach, then refreshes. The
    // storages are those the sheet was opened on that still exist (an asset, or a part of one, may have
    // gone while the sheet was up); with none left the listener is not called.
    virtual void metadataUIHelperMetadataEditsPending(MetadataUIHelper* helper,
                                                      const TPtrArray<CMetadataValueStorage*>& storages) = 0;
};

// How a plain or text-and-button cell shows one value; a list hands these to the view through its model.
struct SMetadataCellSetup
{
    QString mText;
    QFont mFont;
    QColor mTextColor;
    bool mEditable = false;
    // Text that does not fit is cut at its end.
    Qt::TextElideMode mElideMode = Qt::ElideRight;
};

class MetadataUIHelper : public QObject
{
    Q_OBJECT

public:
    // Sheet return codes.
    enum : int {
        kReturnCodeCancel = 0,
        kReturnCodeConfirm = 1,
        kReturnCodeRemove = 200,
    };
    // Cell option bits; others are ignored.
    enum : UInt64 {
        kOptionSmallFont = 1,
        kOptionBold = 2,
        kOptionItalic = 4,
        kOptionGray = 8,
    };

    explicit MetadataUIHelper(QObject* parent = nullptr);
    ~MetadataUIHelper() override;

    MetadataUIHelperListener* listener() const { return mListener; }
    void setListener(MetadataUIHelperListener* listener) { mListener = listener; }

    // The text-and-button cell for an item with a custom editor, the plain cell for a displayable one,
    // else null. The same two cells serve every row and column of this helper.
    QStyledItemDelegate* dataCellForMetadataItem(const CMetadataItem* item);
    // The look of the item's value over the storages in the cell. A text-and-button cell also takes the
    // item and storages as what its button edits; any other cell than this helper's two gets nothing.
    SMetadataCellSetup setupDataCell(QStyledItemDelegate* cell, const CMetadataItem& item,
                                     const CMetadataRegistry* registry,
                                     const TPtrArray<CMetadataValueStorage*>& storages, bool forEditing,
                                     UInt64 options);
    // What the text-and-button cell last was set up with.
    const MetadataUIHelperCellInfo* representedObject(const QStyledItemDelegate* cell) const;

    // The action of the text-and-button cell's button: opens the sheet of the cell's item over the
    // listener's window; items without a sheet do nothing.
    void buttonClicked(QStyledItemDelegate* cell);
    // The sheets' buttons: end the sheet with 0, 1 or 200.
    void cancelSheet(MetadataEditSheet* sheet);
    void confirmSheet(MetadataEditSheet* sheet);
    void remove(MetadataEditSheet* sheet);
    // Applies the last confirmed or removing sheet to the storages, which need not be those it was
    // filled from.
    void applyMetadataEditsToMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages);

    // What a list does with the text confirmed in a value's editor, which was filled with editorText: an
    // editor confirmed unchanged writes nothing (no placeholder such as "<DESCRIPTION>: <TEXT>" becomes a
    // value, no empty value is added where there was none, and the first of differing values is not
    // spread over the others); any other text is set in every storage. Answers whether it was set.
    static bool setValueFromEditedText(const CMetadataItem& item, const CString& text,
                                       const CString& editorText,
                                       const TPtrArray<CMetadataValueStorage*>& storages);

    // The sheet of the item ID ('APIC', 'COMM', 'TXXX', 'WXXX', 'M4Cv'), made on first use; null for
    // other IDs.
    MetadataEditSheet* sheetForMetadataItemID(UInt32 itemID);
    UInt32 currentMetadataItemID() const { return mCurrentMetadataItemID; }
    SInt64 currentReturnCode() const { return mCurrentReturnCode; }

private:
    void loadSheetsIfNeeded();
    void sheetEnded(UInt32 itemID, const CHeldMetadataValueStorages& storages, int returnCode);

    MetadataUIHelperListener* mListener = nullptr;
    UInt32 mCurrentMetadataItemID = 0;
    SInt64 mCurrentReturnCode = 0;
    QStyledItemDelegate* mTextFieldCell = nullptr;
    TextAndButtonCell* mTextAndButtonCell = nullptr;
    MetadataUIHelperCellInfo mTextAndButtonCellInfo;
    bool mHasTextAndButtonCellInfo = false;
    std::map<UInt32, QPointer<MetadataEditSheet>> mSheets;
};
