// The sheets that edit metadata values which are not plain text. Each shows one combined value for
// several storages: fields that agree everywhere show the shared value, fields that differ show the
// multiple-values text. After the user confirmed or asked for removal, the sheet writes its value into
// (or removes it from) whichever storages the list chooses, and announces the changed media assets.
// A sheet keeps what the user left in its controls after it has ended.
#pragma once

#include "library/CMetadataValueStorage.h"
#include "views/HYWindow.h"

#include <functional>

class QDialogButtonBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

class MetadataEditSheet : public HYWindow
{
    Q_OBJECT

public:
    // The item whose value the sheet edits, and its title.
    MetadataEditSheet(UInt32 itemID, const QString& title, QWidget* parent = nullptr);

    UInt32 metadataItemID() const { return mMetadataItemID; }

    // Fills the controls from the combined value of the storages.
    virtual void setupUIWithMetadataValueProviders(const TPtrArray<CMetadataValueStorage*>& storages) = 0;
    // Writes what the controls show into every storage; a field still showing the multiple-values text
    // leaves each storage's own value of that field.
    virtual void collectUIToMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) = 0;
    virtual void removeForMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) = 0;

    // What the OK, Cancel and Remove buttons do: receives 1, 0 or 200.
    void setButtonAction(std::function<void(int returnCode)> action) { mButtonAction = std::move(action); }
    QPushButton* okButton() const { return mOKButton; }
    QPushButton* cancelButton() const { return mCancelButton; }
    QPushButton* removeButton() const { return mRemoveButton; }

    // Key "multipleValues" of the table "MetadataUIHelper": what a differing field shows.
    static QString multipleValuesText();

protected:
    // The storages as the read side the common-value operations take.
    static TPtrArray<const CMetadataValueProvider*>
    providersOf(const TPtrArray<CMetadataValueStorage*>& storages);
    static QString toQString(const CString& text);
    static CString toCString(const QString& text);
    // A text from the table "MetadataUIHelper".
    static QString localizedString(const char* key);

    // The layout of the sheet's fields, above the buttons.
    QFormLayout* formLayout() const { return mFormLayout; }
    // Posts the asset-update event for the media assets among the storages, when there is one.
    void announceChanges(const TPtrArray<CMetadataValueStorage*>& storages);
    void reject() override;

private:
    UInt32 mMetadataItemID;
    QFormLayout* mFormLayout;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
    QPushButton* mRemoveButton;
    std::function<void(int)> mButtonAction;
};

// A description and one text: the comment, the user-defined text and the user-defined URL.
class MetadataTwoFieldSheet : public MetadataEditSheet
{
    Q_OBJECT

public:
    MetadataTwoFieldSheet(UInt32 itemID, const QString& title, const QString& secondFieldName,
                          const QString& secondFieldLabel, QWidget* parent = nullptr);

    QLineEdit* descriptionTextField() const { return mDescriptionTextField; }
    QLineEdit* secondTextField() const { return mSecondTextField; }

    void setupUIWithMetadataValueProviders(const TPtrArray<CMetadataValueStorage*>& storages) override;
    void collectUIToMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) override;
    void removeForMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages) override;

protected:
    // The record's two fields; the storage's own (empty when it has none).
    struct SFields
    {
        CString mDescription;
        CString mText;
    };
    virtual SFields getCommonFields(const TPtrArray<const CMetadataValueProvider*>& providers,
                                    const CString& placeholder) const = 0;
    virtual SFields getFields(const CMetadataValueProvider& provider) const = 0;
    virtual void setFields(const SFields& fields, CMetadataValueStorage* storage) const = 0;
    virtual void removeValues(const TPtrArray<CMetadataValueStorage*>& storages) const = 0;

private:
    QLineEdit* mDescriptionTextField;
    QLineEdit* mSecondTextField;
};

class ID3CommentsWindow : public MetadataTwoFieldSheet
{
    Q_OBJECT

public:
    explicit ID3CommentsWindow(QWidget* parent = nullptr);
    QLineEdit* commentTextField() const { return secondTextField(); }

protected:
    SFields getCommonFields(const TPtrArray<const CMetadataValueProvider*>& providers,
                            const CString& placeholder) const override;
    SFields getFields(const CMetadataValueProvider& provider) const override;
    // Comments are always written with the language "eng".
    void setFields(const SFields& fields, CMetadataValueStorage* storage) const override;
    void removeValues(const TPtrArray<CMetadataValueStorage*>& storages) const override;
};

class ID3UserDefinedTextWindow : public MetadataTwoFieldSheet
{
    Q_OBJECT

public:
    explicit ID3UserDefinedTextWindow(QWidget* parent = nullptr);
    QLineEdit* textTextField() const { return secondTextField(); }

protected:
    SFields getCommonFields(const TPtrArray<const CMetadataValueProvider*>& providers,
                            const CString& placeholder) const override;
    SFields getFields(const CMetadataValueProvider& provider) const override;
    void setFields(const SFields& fields, CMetadataValueStorage* storage) const override;
    void removeValues(const TPtrArray<CMetadataValueStorage*>& storages) const override;
};

class ID3UserDefinedURLWindow : public MetadataTwoFieldSheet
{
    Q_OBJECT

public:
    explicit ID3UserDefinedURLWindow(QWidget* parent = nullptr);
    QLineEdit* urlTextField() const { return secondTextField(); }

protected:
    SFields getCommonFields(const TPtrArray<const CMetadataValueProvider*>& providers,
                            const CString& placeholder) const override;
    SFields getFields(const CMetadataValueProvider& provider) const override;
    void setFields(const SFields& fields, CMetadataValueStorage* storage) const override;
    void removeValues(const TPtrArray<CMetadataValueStorage*>& storages) const override;
};
