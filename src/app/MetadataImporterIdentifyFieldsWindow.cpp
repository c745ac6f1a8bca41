/*
 * Lets the user say what each field of the input file holds, next to a preview of the file's first
 * lines. setMetadataImporter reads those lines and makes one column record per pop-up; the record
 * fills the menu and writes its choice straight into the importer. Saved choices are then laid
 * over the defaults. When the user picks an item, the record signals the window, which asks the
 * importer whether the kinds are valid and enables Import accordingly. Import and Back are handed
 * to the controller, which decides the next step.
 */
#include "app/MetadataImporterIdentifyFieldsWindow.h"

#include "app/MetadataImporterController.h"
#include "jobs/metadataimport/CMetadataImporter.h"
#include "library/CMetadataRegistry.h"
#include "toolbox/CPreferences.h"
#include "views/CStringsTable.h"
#include "views/MenuAdditions.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The controller writes this list when Import is pressed, under the same key; entry i belongs to
// column i.
constexpr SPref kColumnSelectionsPref = {"importMetadataIdentifyFieldsColumnSelections"};
// The metadata families offered: the tag families (bit 0) and the asset's own (bit 7).
constexpr UInt32 kFamilyCategoryMask = 0x81;
// Pop-ups are numbered from 101 and name labels from 201, in field order. setMetadataImporter
// relies on the distance of 100 to pair them, and more than 100 fields would make the two ranges
// overlap.
constexpr int kFirstPopUpTag = 101;
constexpr int kFirstTextFieldTag = 201;

QString sText(const char* key)
{
    return CStringsTable::getString(kMetadataImporterUITable, key);
}

QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

// The kind is always wrapped as the same variant type, because items are later found by comparing
// this object and read back as quint32.
QVariant sKindObject(UInt32 kind)
{
    return QVariant::fromValue<quint32>(kind);
}

// Registry item IDs and the importer's column kinds are compared as one range of numbers, and both
// are passed to setColumnKind. This picks out the four that already have an item at the top of the
// menu.
bool sIsIdentificationKind(UInt32 kind)
{
    return (kind == kMetadataImportColumnCDName) || (kind == kMetadataImportColumnCDTrackIndex) ||
           (kind == kMetadataImportColumnTrack) || (kind == kMetadataImportColumnIndex);
}

// Null means that the match method uses no library column, and the menu then gets no library item.
const char* sLibraryItemKey(UInt32 libraryMatchMethod)
{
    switch (libraryMatchMethod) {
    case CMetadataImporter::kLibraryMatchFirst:
        return "libraryNameMenuItemText";
    case CMetadataImporter::kLibraryMatchNameOrTreePath:
        return "childLibraryTreePathMenuItemText";
    case CMetadataImporter::kLibraryMatchTreePath:
        return "libraryTreePathMenuItemText";
    case CMetadataImporter::kLibraryMatchFolderPath:
        return "libraryFolderPathMenuItemText";
    default:
        return nullptr;
    }
}

} // namespace

// Fills the pop-up for one column, selects a default that suits the match methods, and stores it
// in the importer. The importer is kept as a plain pointer, so the record must not outlive it; the
// window deletes its records before it takes another importer. The default is not signalled, so
// the window checks validity itself once all records exist.
MetadataImporterIdentifyFieldsColumnRecord::MetadataImporterIdentifyFieldsColumnRecord(
    SInt64 columnIndex, HYPopUpButton* popUpButton, QLabel* textField, CMetadataImporter* importer,
    QObject* parent)
    : QObject(parent), mMetadataImporter(importer), mColumnIndex(columnIndex), mPopUpButton(popUpButton),
      mTextField(textField)
{
    QMenu* menu = popUpButton->popUpMenu();
    // The pop-ups are reused for each file, so the items of the previous record are removed first.
    menu->clear();
    auto addItem = [&](const QString& title, UInt32 kind) {
        // The slot is given by name, here and for the submenu items below; renaming
        // columnSelectionChanged means changing these strings too.
        popUpButton->addEnabledItemWithTitle(title, this, "columnSelectionChanged", QString(),
                                             sKindObject(kind));
        return MenuAdditions::lastItem(menu);
    };
    const UInt32 assetMethod = importer->getAssetMatchMethod();
    int defaultIndex = 0;
    UInt32 defaultKind = kMetadataImportColumnIgnored;
    addItem(sText("ignoreMenuItemText"), kMetadataImportColumnIgnored);
    // Indexes of the fixed items below assume the library item; a method without one shifts nothing
    // that can be chosen by default, since column 0 then stays ignored.
    int base = 1;
    if (const char* key = sLibraryItemKey(importer->getLibraryMatchMethod())) {
        addItem(sText(key), kMetadataImportColumnLibrary);
        if (columnIndex == 0) {
            defaultIndex = 1;
            defaultKind = kMetadataImportColumnLibrary;
        }
        base = 2;
    }
    // The items of every asset match method are added and the unsuitable ones hidden, not left
    // out. Positions therefore do not depend on the method, which the index sums below count on.
    QAction* filename = addItem(sText("filenameMenuItemText"), kMetadataImportColumnFilename);
    filename->setVisible(assetMethod == CMetadataImporter::kAssetMatchFilename);
    if ((assetMethod == CMetadataImporter::kAssetMatchFilename) && (columnIndex == 1)) {
        defaultIndex = base;
        defaultKind = kMetadataImportColumnFilename;
    }
    QAction* cdTrackIndex = addItem(sText("cdNameTrackIndexMenuItemText"), kMetadataImportColumnCDTrackIndex);
    cdTrackIndex->setVisible(assetMethod == CMetadataImporter::kAssetMatchCDTrackIndex);
    if ((assetMethod == CMetadataImporter::kAssetMatchCDTrackIndex) && (columnIndex == 1)) {
        defaultIndex = base + 1;
        defaultKind = kMetadataImportColumnCDTrackIndex;
    }
    const std::pair<const char*, UInt32> cdItems[] = {{"cdNameMenuItemText", kMetadataImportColumnCDName},
                                                      {"trackMenuItemText", kMetadataImportColumnTrack},
                                                      {"indexMenuItemText", kMetadataImportColumnIndex}};
    for (int i = 0; i < 3; i++) {
        QAction* item = addItem(sText(cdItems[i].first), cdItems[i].second);
        item->setVisible(assetMethod == CMetadataImporter::kAssetMatchCDNameTrackIndex);
        // For example, with a library item base is 2 and the menu runs ignore 0, library 1,
        // filename 2, combined CD item 3, CD name 4, track 5, index 6. Column 2 meets i = 1, so
        // its default index is 2 + 2 + 1 = 5, the track item.
        if ((assetMethod == CMetadataImporter::kAssetMatchCDNameTrackIndex) && (columnIndex == 1 + i)) {
            defaultIndex = base + 2 + i;
            defaultKind = cdItems[i].second;
        }
    }
    // The pop-up and the importer are set together, so what is shown and what would be imported
    // agree from the start.
    popUpButton->selectItemAtIndex(defaultIndex);
    importer->setColumnKind(UInt32(columnIndex), defaultKind);
    menu->addSeparator();

    // Without a registry the menu offers just the fixed items above.
    if (const CMetadataRegistry* registry = importer->getMetadataRegistry()) {
        TPtrArray<const SMetadataFamily*> families =
            registry->getFamilies(kFamilyCategoryMask, CMetadataRegistry::kListFlagSortByName);
        for (UInt32 i = 0; i < families.getCount(); i++) {
            TPtrArray<const CMetadataItem*> items = registry->getItemsOfFamily(
                families[i]->mFamilyID,
                CMetadataRegistry::kListFlagEditable | CMetadataRegistry::kListFlagSortByName, 0);
            auto* submenu = new QMenu(menu);
            for (UInt32 j = 0; j < items.getCount(); j++) {
                UInt32 itemID = items[j]->getItemID();
                // The CD identification is offered by its own items above, as identification.
                if (sIsIdentificationKind(itemID))
                    continue;
                MenuAdditions::addEnabledItemWithTitle(submenu, sQString(items[j]->getName(0)), this,
                                                       "columnSelectionChanged", QString(),
                                                       sKindObject(itemID));
            }
            // A family can end up empty, either because it has no editable items or because all of
            // them were skipped above; it then gets no submenu.
            if (submenu->actions().isEmpty()) {
                delete submenu;
                continue;
            }
            MenuAdditions::addSubmenu(menu, submenu, sQString(families[i]->mName));
            NSMenuAdditionsSetup::shared()->registerSubmenu(submenu);
        }
    }
    // The default is a top-level item, which the pop-up shows itself; the label is for choices
    // made in a submenu.
    textField->clear();
}

// Applies a kind to the importer and to the display, both for a user's choice and for a saved one.
// It sends no signal: columnSelectionChanged does so afterwards, while the window restores all
// saved kinds and then checks once.
void MetadataImporterIdentifyFieldsColumnRecord::setMetadataID(UInt32 kind)
{
    QAction* item = mPopUpButton.isNull() ? nullptr
                                          : MenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(
                                                mPopUpButton->popUpMenu(), sKindObject(kind));
    // A kind no item offers any more (an item gone from the registry, or hidden by the match method)
    // would be imported unseen: it falls back to ignore.
    if ((item == nullptr) || !item->isVisible()) {
        kind = kMetadataImportColumnIgnored;
        item = mPopUpButton.isNull() ? nullptr
                                     : MenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(
                                           mPopUpButton->popUpMenu(), sKindObject(kind));
    }
    // The importer is updated even when there is no item to select, so it never keeps a kind that
    // was just replaced by ignore.
    mMetadataImporter->setColumnKind(UInt32(mColumnIndex), kind);
    if ((item == nullptr) || mPopUpButton.isNull())
        return;
    // An item in a submenu cannot be shown by the pop-up itself, so the pop-up shows the family
    // and the label names the item. For a top-level item the label is emptied, or it would still
    // name the previous choice.
    QAction* parent = MenuAdditions::additionsParentItem(item);
    if (parent != nullptr) {
        mPopUpButton->selectItem(parent);
        if (!mTextField.isNull())
            mTextField->setText(item->text());
    } else {
        mPopUpButton->selectItem(item);
        if (!mTextField.isNull())
            mTextField->clear();
    }
}

void MetadataImporterIdentifyFieldsColumnRecord::columnSelectionChanged(QObject* sender)
{
    // The sender is the chosen menu action, which carries the kind in its data; any other sender
    // is ignored.
    auto* item = qobject_cast<QAction*>(sender);
    if (item == nullptr)
        return;
    setMetadataID(item->data().value<quint32>());
    emit columnRecordUpdated(this);
}

// --- Window --------------------------------------------------------------------------------------------

MetadataImporterIdentifyFieldsWindow::MetadataImporterIdentifyFieldsWindow(QWidget* parent)
    : MetadataImporterStepWindow(parent)
{
    setObjectName("MetadataImporterIdentifyFieldsWindow");
    setWindowTitle(sText("identifyFieldsWindowTitle"));
    // Names and keys run in parallel: three messages without a library column, then three with
    // one, each group in the order of the asset match methods. setMetadataImporter computes an
    // index into this order.
    static const char* const kMessageNames[6] = {"mMessageFilenameTextField",
                                                 "mMessageCDName_Track_IndexTextField",
                                                 "mMessageCDNameTrackIndexTextField",
                                                 "mMessageLibraryFilenameTextField",
                                                 "mMessageLibraryCDName_Track_IndexTextField",
                                                 "mMessageLibraryCDNameTrackIndexTextField"};
    static const char* const kMessageKeys[6] = {"identifyFieldsMessageFilename",
                                                "identifyFieldsMessageCDName_Track_Index",
                                                "identifyFieldsMessageCDNameTrackIndex",
                                                "identifyFieldsMessageLibraryFilename",
                                                "identifyFieldsMessageLibraryCDName_Track_Index",
                                                "identifyFieldsMessageLibraryCDNameTrackIndex"};
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 6; i++) {
        mMessageTextFields[i] = new QLabel(sText(kMessageKeys[i]), this);
        mMessageTextFields[i]->setObjectName(kMessageNames[i]);
        mMessageTextFields[i]->setWordWrap(true);
        layout->addWidget(mMessageTextFields[i]);
    }

    // The preview: one row per field, its kind pop-up and chosen item's name, then the field's text in
    // each of the first lines.
    auto* table = new QWidget(this);
    table->setObjectName("mTableView");
    auto* grid = new QGridLayout(table);
    grid->addWidget(new QLabel(sText("fieldColumnTitle"), table), 0, 0);
    grid->addWidget(new QLabel(sText("holdsColumnTitle"), table), 0, 1);
    for (int line = 0; line < kLineCount; line++)
        grid->addWidget(new QLabel(sText("lineColumnTitle").arg(line + 1), table), 0, 3 + line);
    // Remembers the last pop-up, so that Tab moves down the fields and then on to the buttons.
    QWidget* previous = nullptr;
    // Grid row 0 holds the titles, so field 0 is labelled 1, sits in row 1 and has the tags 101
    // and 201. Columns 0 to 2 hold the number, the pop-up and the chosen item's name; the preview
    // starts at column 3.
    for (int field = 0; field < kFieldCount; field++) {
        grid->addWidget(new QLabel(QString::number(field + 1), table), field + 1, 0);
        auto* popUp = new HYPopUpButton(table);
        popUp->setProperty("tag", kFirstPopUpTag + field);
        popUp->setObjectName(QString("fieldPopUpButton%1").arg(field + 1));
        popUp->setAutoDefault(false);
        popUp->setMinimumWidth(150);
        auto* name = new QLabel(table);
        name->setProperty("tag", kFirstTextFieldTag + field);
        name->setMinimumWidth(110);
        grid->addWidget(popUp, field + 1, 1);
        grid->addWidget(name, field + 1, 2);
        std::vector<QLabel*> cells;
        for (int line = 0; line < kLineCount; line++) {
            auto* cell = new QLabel(table);
            cell->setFrameShape(QFrame::StyledPanel);
            cell->setMinimumWidth(120);
            grid->addWidget(cell, field + 1, 3 + line);
            cells.push_back(cell);
        }
        // Indexed by field first and line second, the reverse of mFirstLinesArray.
        mPreviewCells.push_back(cells);
        if (previous != nullptr)
            setTabOrder(previous, popUp);
        previous = popUp;
    }
    // The last preview column takes the extra width.
    grid->setColumnStretch(3 + kLineCount - 1, 1);
    // Extra height goes below the rows, which keep together under their titles.
    grid->setRowStretch(kFieldCount + 1, 1);
    layout->addWidget(table, 1);

    auto* cancelButton = new QPushButton(sText("cancelButtonTitle"), this);
    cancelButton->setObjectName("cancelButton");
    auto* backButton = new QPushButton(sText("backButtonTitle"), this);
    backButton->setObjectName("backButton");
    mImportButton = new QPushButton(sText("importButtonTitle"), this);
    mImportButton->setObjectName("mImportButton");
    // With auto-default off, focus on Cancel or Back does not make that button the default, and
    // Return stays with Import.
    for (QPushButton* button : {cancelButton, backButton, mImportButton})
        button->setAutoDefault(false);
    mImportButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(backButton);
    buttons->addWidget(mImportButton);
    layout->addLayout(buttons);
    setTabOrder(previous, cancelButton);
    setTabOrder(cancelButton, backButton);
    setTabOrder(backButton, mImportButton);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(backButton, &QPushButton::clicked, this, [this] { back(); });
    connect(mImportButton, &QPushButton::clicked, this, [this] { import(); });
    // Stays off until an importer is set and columnRecordUpdated finds its column kinds valid.
    mImportButton->setEnabled(false);
    resize(820, 420);
}

// Rebuilds the window for an importer, whose input file and match methods must be set by then. The
// steps depend on their order: old records go before new ones take over the same pop-ups, new
// records store defaults, and saved kinds then replace them. A null importer leaves the window
// without records and lines.
void MetadataImporterIdentifyFieldsWindow::setMetadataImporter(CMetadataImporter* importer)
{
    for (MetadataImporterIdentifyFieldsColumnRecord* record : mColumnRecordsArray)
        delete record;
    mColumnRecordsArray.clear();
    MetadataImporterStepWindow::setMetadataImporter(importer);
    mFirstLinesArray.clear();
    if (importer == nullptr)
        return;

    // The file is outside data: whatever it holds, only the rows that were read are shown.
    TNArray<TArray<CString>> rows;
    (void)importer->readColumnTitles(kLineCount, rows);
    // The file may have fewer lines than the preview, and lines of different lengths; they are
    // stored as read, and objectValue fills the gaps.
    for (UInt32 i = 0; i < rows.getCount(); i++) {
        std::vector<QString> line;
        for (UInt32 j = 0; j < rows[i].getCount(); j++)
            line.push_back(sQString(rows[i][j]));
        mFirstLinesArray.push_back(std::move(line));
    }

    for (QLabel* message : mMessageTextFields)
        message->setVisible(false);
    // The clamp keeps the index within the six messages. A library method other than 0 with asset
    // method 1 gives 3 + 1 = 4, the fifth message; library method 0 with asset method 2 gives 2,
    // the third.
    UInt32 assetMethod = std::min<UInt32>(importer->getAssetMatchMethod(), 2);
    mMessageTextFields[((importer->getLibraryMatchMethod() != 0) ? 3 : 0) + assetMethod]->setVisible(true);

    // Walks the tags until no pop-up is found, so the number of fields is not repeated here. Tag
    // 203, for example, is the label of column 2, and its pop-up has tag 103.
    for (int tag = kFirstTextFieldTag;; tag++) {
        auto* popUp = dynamic_cast<HYPopUpButton*>(metadataImporterViewWithTag(this, tag - 100));
        if (popUp == nullptr)
            break;
        auto* textField = qobject_cast<QLabel*>(metadataImporterViewWithTag(this, tag));
        auto* record = new MetadataImporterIdentifyFieldsColumnRecord(tag - kFirstTextFieldTag, popUp,
                                                                      textField, importer, this);
        connect(record, &MetadataImporterIdentifyFieldsColumnRecord::columnRecordUpdated, this,
                [this] { columnRecordUpdated(); });
        mColumnRecordsArray.push_back(record);
    }

    // Applied after the defaults, column by column. With three saved kinds, columns 0 to 2 are
    // replaced and the others keep their defaults; saved kinds beyond the last column are dropped.
    // A kind that this menu does not offer becomes ignore in setMetadataID.
    TNumericArray<UInt32> saved = CPreferences::getUInt32Array(kColumnSelectionsPref);
    for (UInt32 i = 0; (i < saved.getCount()) && (i < mColumnRecordsArray.size()); i++)
        mColumnRecordsArray[i]->setMetadataID(saved[i]);

    reloadPreview();
    // Restoring sent no signal, so validity is checked here, once all the columns have their final
    // kinds.
    columnRecordUpdated();
}

// The preview is turned on its side: column is a line of the file and row is a field within it.
// Any position outside what was read gives an empty string, which covers short files and short
// lines.
QString MetadataImporterIdentifyFieldsWindow::objectValue(int column, int row) const
{
    if ((column < 0) || (size_t(column) >= mFirstLinesArray.size()))
        return QString();
    const std::vector<QString>& line = mFirstLinesArray[size_t(column)];
    return ((row >= 0) && (size_t(row) < line.size())) ? line[size_t(row)] : QString();
}

void MetadataImporterIdentifyFieldsWindow::reloadPreview()
{
    // Every cell is written, including those without a value, so no text from the previous file
    // remains.
    for (size_t row = 0; row < mPreviewCells.size(); row++)
        for (size_t column = 0; column < mPreviewCells[row].size(); column++)
            mPreviewCells[row][column]->setText(objectValue(int(column), int(row)));
}

void MetadataImporterIdentifyFieldsWindow::columnRecordUpdated()
{
    // Validity depends on the columns together, so the importer is asked again after any change,
    // whichever record sent it.
    mImportButton->setEnabled((mMetadataImporter != nullptr) && mMetadataImporter->areColumnKindsValid());
}

void MetadataImporterIdentifyFieldsWindow::import()
{
    // The button's state is checked here as well, so a call that does not come from a click cannot
    // start an import with invalid kinds.
    if ((mMetadataImporterController != nullptr) && mImportButton->isEnabled())
        mMetadataImporterController->metadataImporterControllerStepWindowImport(this);
}

void MetadataImporterIdentifyFieldsWindow::back()
{
    // The controller closes this window and opens the file panel again; choosing a file there
    // leads back here through setMetadataImporter.
    if (mMetadataImporterController != nullptr)
        mMetadataImporterController->metadataImporterControllerStepWindowBack(this);
}
