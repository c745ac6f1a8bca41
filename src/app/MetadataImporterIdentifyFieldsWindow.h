// The step of the metadata import that asks what each field of the chosen file holds. The first lines of
// the file are shown one row per field; beside each field a pop-up offers ignore, the library, the asset's
// identification of the match method and the editable metadata items by family. Import is enabled only
// while the choices make a valid import. The choices are remembered for the next import.
#pragma once

#include "app/MetadataImporterStepWindows.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

#include <QObject>
#include <QPointer>

#include <vector>

#include "views/MenuAdditions.h"

#include <QLabel>

// One field of the file: its pop-up sets the importer's kind of the column, and the label beside it names
// the item chosen inside a family submenu.
class MetadataImporterIdentifyFieldsColumnRecord : public QObject
{
    Q_OBJECT
public:
    MetadataImporterIdentifyFieldsColumnRecord(SInt64 columnIndex, HYPopUpButton* popUpButton,
                                               QLabel* textField, CMetadataImporter* importer,
                                               QObject* parent);

    // Sets the importer's kind of the column and shows it; a kind that no item offers shows ignore and
    // sets ignore, so that what is seen is what is imported.
    void setMetadataID(UInt32 kind);

    HYPopUpButton* popUpButton() const { return mPopUpButton; }
    QLabel* textField() const { return mTextField; }
    SInt64 columnIndex() const { return mColumnIndex; }

    Q_INVOKABLE void columnSelectionChanged(QObject* sender);

signals:
    void columnRecordUpdated(MetadataImporterIdentifyFieldsColumnRecord* record);

private:
    CMetadataImporter* mMetadataImporter;
    SInt64 mColumnIndex;
    QPointer<HYPopUpButton> mPopUpButton;
    QPointer<QLabel> mTextField;
};

class MetadataImporterIdentifyFieldsWindow : public MetadataImporterStepWindow
{
public:
    static constexpr int kFieldCount = 6;
    static constexpr int kLineCount = 3;

    explicit MetadataImporterIdentifyFieldsWindow(QWidget* parent = nullptr);

    // Builds the records anew from the importer's settings and the file's first lines.
    void setMetadataImporter(CMetadataImporter* importer) override;

    int numberOfRows() const { return int(mColumnRecordsArray.size()); }
    // Field row of line column; empty when either does not exist.
    QString objectValue(int column, int row) const;
    const std::vector<MetadataImporterIdentifyFieldsColumnRecord*>& columnRecords() const
    {
        return mColumnRecordsArray;
    }

    void columnRecordUpdated();
    void import();
    void back();

private:
    void reloadPreview();

    std::vector<std::vector<QString>> mFirstLinesArray;
    std::vector<MetadataImporterIdentifyFieldsColumnRecord*> mColumnRecordsArray;
    QLabel* mMessageTextFields[6];
    std::vector<std::vector<QLabel*>> mPreviewCells;
    QPushButton* mImportButton;
};
