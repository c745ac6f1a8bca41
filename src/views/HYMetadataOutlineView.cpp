/*
 * Shows the metadata items of one CMetadataSource as a two-column tree, with families on top and
 * their items below, and lets the user type values, link an item to another or exclude it from
 * export. rebuildRows makes the top rows from the registry, and
 * reloadDataForOutlineViewDataSourceItem supplies a family's items. A row record holds a row kind
 * and a pointer to a family record or a registry item, which familyOfRecord and itemOfRecord tell
 * apart. Edits go into mMetadataSource and end in metadataChanged, which repaints and tells the
 * listener. Both registry and source have to be set before there are rows.
 */
#include "views/HYMetadataOutlineView.h"

#include "library/CMetadataRegistry.h"
#include "library/CMetadataSource.h"
#include "platform/TextServices.h"
#include "views/CStringsTable.h"
#include "views/HYMetadataOutlineViewCell.h"
#include "views/InterfaceAdditions.h"
#include "views/MenuAdditions.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("HYMetadataOutlineView");
// The column identifiers double as sort keys and are saved by UISettings, so renaming one makes an
// earlier saved sort unknown.
const QString kMetadataColumn = QStringLiteral("metadata");
const QString kValueColumn = QStringLiteral("value");
const CString kSortKeyKey("sortKey");
const CString kSortOrderKey("sortOrder");
const CString kExpandedCategoryIDsKey("expandedCategoryIDs");

QString sText(const QString& key)
{
    return CStringsTable::getString(kTable, key);
}

QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

// The small size of the toolkit's font, as the value cells use it.
QFont sSmallFont(bool bold)
{
    QFont font = QApplication::font();
    const qreal regular = font.pointSizeF() > 0 ? font.pointSizeF() : 13;
    // 13 points become 11, while 7 become 6 and not 5. A font sized in pixels reports -1 and is
    // treated as 13.
    font.setPointSizeF(std::max<qreal>(regular - 2, 6));
    return bold ? InterfaceAdditions::boldFont(font) : font;
}

// Case, accents, width and digit runs as a reader compares names: "Track 9" before "track 10", "Ａ" as
// "a", "é" as "e".
int sCompareTexts(const QString& text1, const QString& text2)
{
    platform::SCollationOptions options;
    options.mCaseInsensitive = true;
    options.mNumeric = true;
    options.mDiacriticInsensitive = true;
    // Lengths are counted in UTF-16 units, as the collation call takes them, so characters outside
    // the basic plane count twice.
    return platform::compareCollated(reinterpret_cast<const char16_t*>(text1.utf16()), size_t(text1.size()),
                                     reinterpret_cast<const char16_t*>(text2.utf16()), size_t(text2.size()),
                                     options);
}

} // namespace

// Held through a unique_ptr in mFamilies, so its address stays the same when that vector grows.
// Row records point straight at it.
struct HYMetadataOutlineView::SFamilyRecord
{
    UInt32 mFamilyID;
    QString mName;
};

HYMetadataOutlineView::HYMetadataOutlineView(QWidget* parent)
    : HYOutlineView(parent), mDataSource(new HYMetadataOutlineViewDataSource(this)),
      mCell(new HYMetadataOutlineViewCell(this))
{
    setObjectName(QStringLiteral("metadataOutlineView"));
    mMetadataUIHelper.setListener(this);
    mDataSource->setTableColumns(
        {kMetadataColumn, kValueColumn},
        {sText(QStringLiteral("metadataColumnTitle")), sText(QStringLiteral("valueColumnTitle"))});
    mDataSource->setDelegate(this);
    mDataSource->setOutlineView(this);
    setItemDelegate(mCell);
    setOutlineViewDelegate(this);
    setAllowsOptionClickEdit(true);
    // Nothing can be selected; the key and editing code works from the current index instead.
    setSelectionMode(NoSelection);
    setSelectionBehavior(SelectItems);
    // Editing starts from Return, the double-click setting, an Alt-click or the contextual menu.
    setEditTriggers(NoEditTriggers);
    // Lets the tree measure one row for all, so no row may be taller than the others.
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    // Room for a family name and an item name below it; the values take the rest.
    header()->resizeSection(0, 170);
    header()->setSortIndicator(0, Qt::AscendingOrder);
}

HYMetadataOutlineView::~HYMetadataOutlineView()
{
    // The view lets go of the rows before they go, and the rows ask nothing of a list being destroyed.
    mDataSource->setDelegate(nullptr);
    setModel(nullptr);
    // Deleted here while mFamilies and the other members still exist, as its rows point into them.
    delete mDataSource;
}

void HYMetadataOutlineView::setMetadataRegistry(const CMetadataRegistry* registry)
{
    if (registry == mMetadataRegistry)
        return;
    // The rows point at the old registry's items and family records of its families: none may stay.
    abortEditing();
    // Setting no top rows empties the tree. It has to come before mFamilies is cleared, whose
    // records the rows point at.
    mDataSource->setOutlineViewDataSourceItem(nullptr, nullptr, 0);
    mFamilies.clear();
    mMetadataRegistry = registry;
    if (mMetadataSource != nullptr)
        rebuildRows();
}

// The list keeps its own array, and null empties it. No row depends on the assets: they serve only
// setMetadataItemsFromMediaAsset.
void HYMetadataOutlineView::setMediaAssets(const CMediaAssetArray* assets)
{
    mMediaAssets = (assets != nullptr) ? CMediaAssetArray(*assets) : CMediaAssetArray();
}

void HYMetadataOutlineView::setMetadataSource(CMetadataSource* metadataSource)
{
    // Done while the old source is still set, so that an open editor cannot write its text into
    // the new one.
    abortEditing();
    mMetadataSource = metadataSource;
    rebuildRows();
}

void HYMetadataOutlineView::rebuildRows()
{
    std::vector<SOutlineViewDataSourceItem> records;
    // If either is missing the records stay empty, and the call below clears the list.
    if (mMetadataRegistry != nullptr && mMetadataSource != nullptr) {
        TPtrArray<const SMetadataFamily*> families = mMetadataRegistry->getFamilies(kTagFamilyCategories, 0);
        for (UInt32 i = 0; i < families.getCount(); ++i) {
            const SMetadataFamily* family = families[i];
            // A family keeps its record for the list's life: a refill finds the rows it had by it.
            auto found = std::find_if(mFamilies.begin(), mFamilies.end(), [family](const auto& record) {
                return record->mFamilyID == family->mFamilyID;
            });
            // A family seen for the first time gets a record; a known one has only its name
            // refreshed.
            if (found == mFamilies.end()) {
                mFamilies.push_back(std::make_unique<SFamilyRecord>());
                found = std::prev(mFamilies.end());
                (*found)->mFamilyID = family->mFamilyID;
            }
            (*found)->mName = sQString(family->mName);
            // The first field carries the row kind as a number in a pointer's clothing and must
            // not be dereferenced. The second is the real pointer.
            records.push_back({reinterpret_cast<void*>(intptr_t(kRowKindFamily)), found->get(), nullptr});
        }
        // This item stands at the top level, beside the families. Code walking the top rows
        // therefore has to expect items there too.
        if (const CMetadataItem* comment = mMetadataRegistry->getItem(kFinderCommentItemID))
            records.push_back({reinterpret_cast<void*>(intptr_t(kRowKindItem)),
                               const_cast<CMetadataItem*>(comment), nullptr});
    }
    mDataSource->setOutlineViewDataSourceItem(nullptr, records.data(), int(records.size()));
    // setUISettings may come before there are rows. The families to open wait until the first
    // refill that has some.
    if (!records.empty() && !mPendingExpandedFamilyIDs.empty()) {
        std::vector<UInt32> familyIDs;
        // The swap empties the waiting list before it is used, so a later refill does not open
        // families the user has closed since.
        familyIDs.swap(mPendingExpandedFamilyIDs);
        expandFamilies(familyIDs);
    }
    viewport()->update();
}

void HYMetadataOutlineView::abortEditing()
{
    if (state() != EditingState)
        return;
    // The editor is looked up at the current index, and the revert hint closes it without storing
    // the typed text.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// Called after each change to the source, since a change can alter a row's text, its bold name and
// its grey colour. The repaint alone does not sort the rows again.
void HYMetadataOutlineView::metadataChanged()
{
    viewport()->update();
    if (mListener != nullptr)
        mListener->HYMetadataOutlineViewMetadataUpdated(this);
}

// Wraps the source in the array form that the registry and helper calls take. It has one entry, or
// none without a source.
TPtrArray<CMetadataValueStorage*> HYMetadataOutlineView::storages() const
{
    TPtrArray<CMetadataValueStorage*> storages;
    if (mMetadataSource != nullptr)
        storages.add(mMetadataSource);
    return storages;
}

// Gives null for a family row or a missing record, so callers can pass any row and test only the
// result.
const CMetadataItem* HYMetadataOutlineView::itemOfRecord(const SOutlineViewDataSourceItem* record) const
{
    if (record == nullptr || intptr_t(record->mItem) != kRowKindItem)
        return nullptr;
    return static_cast<const CMetadataItem*>(record->mItemUserData);
}

// The counterpart of itemOfRecord: the kind is checked before the cast, because the user data
// alone does not tell what it points at.
const HYMetadataOutlineView::SFamilyRecord*
HYMetadataOutlineView::familyOfRecord(const SOutlineViewDataSourceItem* record) const
{
    if (record == nullptr || intptr_t(record->mItem) != kRowKindFamily)
        return nullptr;
    return static_cast<const SFamilyRecord*>(record->mItemUserData);
}

const CMetadataItem* HYMetadataOutlineView::metadataItemAtIndex(const QModelIndex& index) const
{
    return itemOfRecord(mDataSource->outlineViewDataSourceItemAtIndex(index));
}

// A source ID of 0 means that the item uses its own value. An item that is excluded or follows
// another has no text to type over until cmMenuUseSpecifiedValue sets the ID back to 0.
bool HYMetadataOutlineView::canEditValueOfRow(const QModelIndex& index) const
{
    const CMetadataItem* item = metadataItemAtIndex(index);
    return item != nullptr && mMetadataSource != nullptr && item->isEditable() &&
           mMetadataSource->getSourceMetadataItemID(item->getItemID()) == 0;
}

QModelIndex HYMetadataOutlineView::indexOfFamily(UInt32 familyID) const
{
    for (int row = 0; row < mDataSource->rowCount(); ++row) {
        QModelIndex index = mDataSource->index(row, 0);
        const SFamilyRecord* family = familyOfRecord(mDataSource->outlineViewDataSourceItemAtIndex(index));
        if (family != nullptr && family->mFamilyID == familyID)
            return index;
    }
    return {};
}

QModelIndex HYMetadataOutlineView::indexOfMetadataItem(UInt32 itemID) const
{
    // Looked up first so that only the rows of the item's own family are walked. An item at the
    // top level is found by its ID even without a family.
    const SMetadataFamily* family =
        mMetadataRegistry != nullptr ? mMetadataRegistry->getFamilyOfItem(itemID) : nullptr;
    for (int row = 0; row < mDataSource->rowCount(); ++row) {
        QModelIndex index = mDataSource->index(row, 0);
        const SOutlineViewDataSourceItem* record = mDataSource->outlineViewDataSourceItemAtIndex(index);
        if (const CMetadataItem* item = itemOfRecord(record)) {
            if (item->getItemID() == itemID)
                return index;
            // A top-level item has no rows below it to search.
            continue;
        }
        const SFamilyRecord* group = familyOfRecord(record);
        if (group == nullptr || family == nullptr || group->mFamilyID != family->mFamilyID)
            continue;
        for (int child = 0; child < mDataSource->rowCount(index); ++child) {
            QModelIndex childIndex = mDataSource->index(child, 0, index);
            const CMetadataItem* item = metadataItemAtIndex(childIndex);
            if (item != nullptr && item->getItemID() == itemID)
                return childIndex;
        }
    }
    return {};
}

// An item's name is bold once something was set for it: a value of its own, another item as
// source, or exclusion, which is a source ID other than 0 too. Values and family names stay
// regular.
QFont HYMetadataOutlineView::fontForIndex(const QModelIndex& index) const
{
    const CMetadataItem* item = metadataItemAtIndex(index);
    if (index.column() == valueColumn() || item == nullptr || mMetadataSource == nullptr)
        return sSmallFont(false);
    const UInt32 itemID = item->getItemID();
    return sSmallFont(mMetadataSource->getSourceMetadataItemID(itemID) != 0 ||
                      mMetadataSource->hasValue(itemID));
}

QColor HYMetadataOutlineView::textColorForIndex(const QModelIndex& index) const
{
    const CMetadataItem* item = metadataItemAtIndex(index);
    // Only the value cell turns grey; the name keeps its colour, and is bold as fontForIndex
    // treats exclusion as a source.
    const bool excluded = index.column() == valueColumn() && item != nullptr && mMetadataSource != nullptr &&
                          mMetadataSource->getSourceMetadataItemID(item->getItemID()) ==
                              CMetadataSource::kExcludedSourceMetadataItemID;
    return excluded ? QColor(Qt::gray) : QColor(Qt::black);
}

QString HYMetadataOutlineView::titleStringForItem(int rowKind, const void* itemUserData) const
{
    if (itemUserData == nullptr)
        return {};
    if (rowKind == kRowKindFamily)
        return static_cast<const SFamilyRecord*>(itemUserData)->mName;
    if (rowKind == kRowKindItem)
        return sQString(static_cast<const CMetadataItem*>(itemUserData)->getName(0));
    return {};
}

QString HYMetadataOutlineView::valueStringForMetadataItem(const CMetadataItem* item) const
{
    if (item == nullptr || mMetadataSource == nullptr)
        return {};
    const UInt32 sourceItemID = mMetadataSource->getSourceMetadataItemID(item->getItemID());
    // The item's own value, in the form for reading. The editor asks for the same value with true
    // instead.
    if (sourceItemID == 0)
        return sQString(CMetadataRegistry::getCommonValueString(*item, storages(), false));
    // Has to come before the registry lookup, because this ID is a marker and not an item to show
    // by name.
    if (sourceItemID == CMetadataSource::kExcludedSourceMetadataItemID)
        return sText(QStringLiteral("excludeDuringExportValue"));
    const CMetadataItem* sourceItem =
        mMetadataRegistry != nullptr ? mMetadataRegistry->getItem(sourceItemID) : nullptr;
    const SMetadataFamily* sourceFamily =
        mMetadataRegistry != nullptr ? mMetadataRegistry->getFamilyOfItem(sourceItemID) : nullptr;
    // Both texts go in with one arg call, so a name that contains "%2" is not replaced a second
    // time. A source item unknown to the registry is shown by its key, with an empty family name.
    return sText(QStringLiteral("sourceFormat"))
        .arg(sourceFamily != nullptr ? sQString(sourceFamily->mName) : QString(),
             sourceItem != nullptr ? sQString(sourceItem->getName(1))
                                   : sQString(getMetadataItemKey(sourceItemID)));
}

// --- Data source delegate ---

bool HYMetadataOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                                                  const SOutlineViewDataSourceItem* item)
{
    // A family counts as a container even if it turns out to have no items.
    return familyOfRecord(item) != nullptr;
}

bool HYMetadataOutlineView::isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource*,
                                                                         const SOutlineViewDataSourceItem*)
{
    // Families start closed; those to be open are opened afterwards by expandFamilies.
    return false;
}

void HYMetadataOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                                                   const SOutlineViewDataSourceItem* item)
{
    // No item stands for the whole list, which rebuildRows fills.
    if (item == nullptr) {
        rebuildRows();
        return;
    }
    const SFamilyRecord* family = familyOfRecord(item);
    std::vector<SOutlineViewDataSourceItem> records;
    if (family != nullptr && mMetadataRegistry != nullptr) {
        // Items that cannot be shown as text are listed too if they have an editor of their own,
        // since openSheetOfRow can open it.
        TPtrArray<const CMetadataItem*> items = mMetadataRegistry->getItemsOfFamily(
            family->mFamilyID, CMetadataRegistry::kListFlagDisplayableOrCustomEditor, 0);
        for (UInt32 i = 0; i < items.getCount(); ++i)
            records.push_back({reinterpret_cast<void*>(intptr_t(kRowKindItem)),
                               const_cast<CMetadataItem*>(items[i]), nullptr});
    }
    // Also called with no records, which leaves the row without children.
    dataSource->setOutlineViewDataSourceItem(item, records.data(), int(records.size()));
}

QVariant HYMetadataOutlineView::objectValueForOutlineViewDataSourceItem(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item, const QString& tableColumn)
{
    if (tableColumn == kMetadataColumn)
        return titleStringForItem(int(intptr_t(item->mItem)), item->mItemUserData);
    const CMetadataItem* metadataItem = itemOfRecord(item);
    if (metadataItem == nullptr || mMetadataSource == nullptr)
        return QString();
    // The editor starts from the text a person types, the cell shows the text a person reads.
    if (mIsEditing && mMetadataSource->getSourceMetadataItemID(metadataItem->getItemID()) == 0)
        return sQString(CMetadataRegistry::getCommonValueString(*metadataItem, storages(), true));
    return valueStringForMetadataItem(metadataItem);
}

void HYMetadataOutlineView::setObjectValue(OutlineViewDataSource*, const QVariant& value,
                                           const SOutlineViewDataSourceItem* item, const QString& tableColumn)
{
    const CMetadataItem* metadataItem = itemOfRecord(item);
    if (tableColumn != kValueColumn || metadataItem == nullptr || mMetadataSource == nullptr)
        return;
    // Typing a value also makes it the item's source. A typed value's editor starts from the text for
    // typing, and confirming that unchanged changes nothing.
    const CString text(value.toString().toStdString());
    if (mMetadataSource->getSourceMetadataItemID(metadataItem->getItemID()) == 0) {
        // The text the editor started from is worked out again and handed over for comparison.
        // When nothing was changed the method returns early, so the listener hears of no edit.
        if (!MetadataUIHelper::setValueFromEditedText(
                *metadataItem, text, CMetadataRegistry::getCommonValueString(*metadataItem, storages(), true),
                storages()))
            return;
    } else {
        // With a source set there is no earlier typed text to compare with, so the text is stored
        // as it is.
        metadataItem->setValueFromString(text, storages());
    }
    metadataChanged();
}

void HYMetadataOutlineView::outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource*)
{
    // Restoring a saved sort must not look like a change by the user, or the listener would be
    // told of settings it has just supplied.
    if (mListener != nullptr && !mRestoringUISettings)
        mListener->HYMetadataOutlineViewUIUpdated(this);
}

// In the value column a family has no item and so gives an empty text. Families therefore tie
// there and fall back to their names.
QString HYMetadataOutlineView::sortTextOfRecord(const SOutlineViewDataSourceItem* record,
                                                const QString& key) const
{
    if (key == kValueColumn)
        return valueStringForMetadataItem(itemOfRecord(record));
    return titleStringForItem(int(intptr_t(record->mItem)), record->mItemUserData);
}

int HYMetadataOutlineView::compareOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                            const SOutlineViewDataSourceItem* item1,
                                                            const SOutlineViewDataSourceItem* item2,
                                                            const OutlineViewSortDescriptors&,
                                                            const OutlineViewSortDescriptors& newDescriptors)
{
    if (newDescriptors.isEmpty())
        return 0;
    const SOutlineViewSortDescriptor& first = newDescriptors.first();
    QString text1 = sortTextOfRecord(item1, first.mKey);
    QString text2 = sortTextOfRecord(item2, first.mKey);
    // Descending swaps the two texts instead of reversing the final result. The comparison by name
    // below thus stays ascending in both directions: rows "B" and "A" with equal values come as
    // "A", "B" either way.
    int result = first.mAscending ? sCompareTexts(text1, text2) : sCompareTexts(text2, text1);
    // Equal values (the many empty ones) stand by name, so that a restored view state shows the order the
    // user left, whatever order the rows had before.
    if (result == 0 && first.mKey == kValueColumn)
        result =
            sCompareTexts(sortTextOfRecord(item1, kMetadataColumn), sortTextOfRecord(item2, kMetadataColumn));
    return result;
}

// --- Editing ---

bool HYMetadataOutlineView::outlineViewShouldEditTableColumn(HYOutlineView*, int tableColumn,
                                                             const QModelIndex& item)
{
    // Also asked by mouseDoubleClickEvent, so both ways into editing follow the same rule.
    return tableColumn == valueColumn() && canEditValueOfRow(item);
}

bool HYMetadataOutlineView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The editor is filled while the view opens it: with the flag set it gets the text for typing.
    const bool wasEditing = mIsEditing;
    // objectValueForOutlineViewDataSourceItem reads this flag, so it has to be set before the base
    // class opens the editor and asks for the text.
    mIsEditing = true;
    const bool result = HYOutlineView::edit(index, trigger, event);
    // The earlier value is put back, not false, so that a nested call does not end the outer one's
    // editing state.
    mIsEditing = wasEditing;
    return result;
}

void HYMetadataOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Return types into a value, or opens the sheet of a value that is not typed; Space opens the sheet
    // of any value that has one, as its button does; Return on a group opens or closes it.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool isSpace = event->key() == Qt::Key_Space;
    const QModelIndex current = currentIndex();
    // While an editor is open these keys are left to the base class, as are keys pressed with a
    // modifier.
    if ((isReturn || isSpace) && current.isValid() && state() != EditingState &&
        event->modifiers() == Qt::NoModifier) {
        // Typing comes first for Return. An item that can be typed and also has a sheet is edited
        // in place with Return, and opens its sheet with Space.
        bool handled = isReturn && canEditValueOfRow(current);
        if (handled)
            editColumn(valueColumn(), current.siblingAtColumn(0), event);
        else
            handled = openSheetOfRow(current);
        // Reached only if neither editing nor a sheet took the key. Space does nothing special on
        // a family and goes on to the base class.
        if (!handled && isReturn && familyOfRecord(mDataSource->outlineViewDataSourceItemAtIndex(current))) {
            setExpanded(current.siblingAtColumn(0), !isExpanded(current.siblingAtColumn(0)));
            handled = true;
        }
        if (handled) {
            event->accept();
            return;
        }
    }
    HYOutlineView::keyPressEvent(event);
}

// Returns false without side effects if the row has no sheet to open, which lets keyPressEvent try
// the next meaning of the key. An item with a source is refused, as it shows no value of its own.
bool HYMetadataOutlineView::openSheetOfRow(const QModelIndex& index)
{
    const CMetadataItem* item = metadataItemAtIndex(index);
    if (item == nullptr || mMetadataSource == nullptr || !item->hasCustomEditor() ||
        mMetadataSource->getSourceMetadataItemID(item->getItemID()) != 0 ||
        mMetadataUIHelper.sheetForMetadataItemID(item->getItemID()) == nullptr)
        return false;
    QStyledItemDelegate* cell = mMetadataUIHelper.dataCellForMetadataItem(item);
    // The cell has to be set up first: buttonClicked gets nothing but the cell and learns from it
    // which item and values to edit. The result comes back through
    // metadataUIHelperMetadataEditsPending.
    mMetadataUIHelper.setupDataCell(cell, *item, mMetadataRegistry, storages(), false,
                                    MetadataUIHelper::kOptionSmallFont);
    mMetadataUIHelper.buttonClicked(cell);
    return true;
}

void HYMetadataOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex item = itemAtY(point.y());
    const int column = columnAt(point.x());
    // The setting has to be 1 and the click has to hit an editable value. Anything else, such as a
    // double-click on a family, is left to the base class.
    if (doubleClickAction() == 1 && item.isValid() && event->button() == Qt::LeftButton &&
        outlineViewShouldEditTableColumn(this, column, item)) {
        editColumn(column, item, event);
        event->accept();
        return;
    }
    HYOutlineView::mouseDoubleClickEvent(event);
}

// Gives the same text as the cell, also when an editor is open on it. A family's value column
// gives an empty text, which hides the tip.
QString HYMetadataOutlineView::toolTipForIndex(const QModelIndex& index) const
{
    const SOutlineViewDataSourceItem* record = mDataSource->outlineViewDataSourceItemAtIndex(index);
    if (record == nullptr)
        return {};
    if (index.column() != valueColumn())
        return titleStringForItem(int(intptr_t(record->mItem)), record->mItemUserData);
    return valueStringForMetadataItem(itemOfRecord(record));
}

bool HYMetadataOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip = toolTipForIndex(indexAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Reported as handled even when no tip is shown, so the base class does not look for one
        // of its own.
        return true;
    }
    return HYOutlineView::viewportEvent(event);
}

// --- Contextual menu ---

QMenu* HYMetadataOutlineView::menuForTableColumn(int tableColumn, const QModelIndex& item)
{
    const CMetadataItem* clicked = metadataItemAtIndex(item);
    // Null means no menu. Only the value cell of an item has one, and the commands need the source
    // to act on.
    if (!mShowContextualMenu || tableColumn != valueColumn() || clicked == nullptr ||
        mMetadataSource == nullptr || mMetadataRegistry == nullptr)
        return nullptr;
    abortEditing();
    // The commands run later and find their item through this ID. An ID survives a refill of the
    // rows, which a model index would not.
    mSelectedMetadataItemID = clicked->getItemID();

    auto* menu = new QMenu(this);
    // The menu deletes itself once closed, and takes its submenus with it as their parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A contextual menu is no part of the main menu: its items send their actions once registered.
    NSMenuAdditionsSetup::shared()->registerSubmenu(menu);
    // The command is named by a string, so the compiler does not notice if the method is renamed.
    // This holds for each entry here.
    MenuAdditions::addEnabledItemWithTitle(menu, sText(QStringLiteral("useAssetValue")), this,
                                           "cmMenuUseAssetValue", QString());
    MenuAdditions::addEnabledItemWithTitle(menu, sText(QStringLiteral("useSpecifiedValue")), this,
                                           "cmMenuUseSpecifiedValue", QString());
    MenuAdditions::addEnabledItemWithTitle(menu, sText(QStringLiteral("excludeDuringExportTitle")), this,
                                           "cmMenuExcludeDuringExport", QString());
    menu->addSeparator();

    TPtrArray<const SMetadataFamily*> families =
        mMetadataRegistry->getFamilies(mMetadataItemsCategories, CMetadataRegistry::kListFlagSortByName);
    for (UInt32 i = 0; i < families.getCount(); ++i) {
        const SMetadataFamily* family = families[i];
        TPtrArray<const CMetadataItem*> items = mMetadataRegistry->getItemsOfFamily(
            family->mFamilyID,
            CMetadataRegistry::kListFlagDisplayableOrCustomEditor | CMetadataRegistry::kListFlagSortByName,
            0);
        // Created with the first suitable item, so a family without one does not show up as an
        // empty submenu.
        QMenu* submenu = nullptr;
        for (UInt32 j = 0; j < items.getCount(); ++j) {
            const CMetadataItem* candidate = items[j];
            // An item cannot be its own source.
            if (candidate->getItemID() == clicked->getItemID())
                continue;
            // A typed value takes any text; a value of its own kind takes only an equivalent item's.
            const bool keep = (clicked->isEditable() && candidate->isDisplayable()) ||
                              mMetadataRegistry->isEquivalent(*clicked, *candidate);
            if (!keep)
                continue;
            if (submenu == nullptr) {
                submenu = new QMenu(menu);
                NSMenuAdditionsSetup::shared()->registerSubmenu(submenu);
            }
            // The candidate's ID travels in the action's data, where cmMenuUseSource reads it back
            // as an unsigned number.
            MenuAdditions::addEnabledItemWithTitle(submenu, sQString(candidate->getName(0)), this,
                                                   "cmMenuUseSource", QString(),
                                                   QVariant(uint(candidate->getItemID())));
        }
        if (submenu != nullptr)
            MenuAdditions::addSubmenu(menu, submenu, sQString(family->mName));
    }
    return menu;
}

// Clears both the source and the own value. With only the source cleared, a value typed earlier
// would show again.
void HYMetadataOutlineView::cmMenuUseAssetValue(QObject*)
{
    if (mMetadataSource == nullptr || mSelectedMetadataItemID == 0)
        return;
    mMetadataSource->setSourceMetadataItemID(mSelectedMetadataItemID, 0);
    mMetadataSource->removeValue(mSelectedMetadataItemID);
    metadataChanged();
}

// Switches the item back to its own value and opens the editor on it. The source has to be cleared
// first, because canEditValueOfRow refuses an item that has one.
void HYMetadataOutlineView::cmMenuUseSpecifiedValue(QObject*)
{
    if (mMetadataSource == nullptr || mSelectedMetadataItemID == 0)
        return;
    mMetadataSource->setSourceMetadataItemID(mSelectedMetadataItemID, 0);
    metadataChanged();
    // Looked up after metadataChanged, since the listener may have refilled the rows in the
    // meantime and an earlier index would be stale.
    QModelIndex row = indexOfMetadataItem(mSelectedMetadataItemID);
    if (!row.isValid())
        return;
    // Closing and reopening an editor that is already on this cell would throw away what was
    // typed.
    const bool alreadyEditing =
        state() == EditingState && currentIndex() == row.siblingAtColumn(valueColumn());
    if (alreadyEditing)
        return;
    abortEditing();
    editColumn(valueColumn(), row, nullptr);
}

void HYMetadataOutlineView::cmMenuExcludeDuringExport(QObject*)
{
    if (mMetadataSource == nullptr || mSelectedMetadataItemID == 0)
        return;
    // Exclusion is stored as a special source ID, so choosing a source or a specified value later
    // replaces it.
    mMetadataSource->setSourceMetadataItemID(mSelectedMetadataItemID,
                                             CMetadataSource::kExcludedSourceMetadataItemID);
    metadataChanged();
}

void HYMetadataOutlineView::cmMenuUseSource(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (mMetadataSource == nullptr || mSelectedMetadataItemID == 0 || item == nullptr)
        return;
    const UInt32 sourceItemID = item->data().toUInt();
    // 0 would mean no source at all, and it is also what toUInt gives if the action carries no
    // number.
    if (sourceItemID == 0)
        return;
    mMetadataSource->setSourceMetadataItemID(mSelectedMetadataItemID, sourceItemID);
    metadataChanged();
}

// --- Panel buttons ---

void HYMetadataOutlineView::setMetadataItemsFromMediaAsset(QObject*)
{
    // Needs at least one asset, as only the first is copied from, however many there are.
    if (mMetadataSource == nullptr || mMetadataRegistry == nullptr || mMediaAssets.getCount() == 0)
        return;
    abortEditing();
    // Derived items (what media info tells of the file) are skipped by the copy.
    mMetadataRegistry->copyValues(kTagFamilyCategories, *mMediaAssets[0], *mMetadataSource);
    metadataChanged();
}

void HYMetadataOutlineView::resetAllMetadataItems(QObject*)
{
    if (mMetadataSource == nullptr)
        return;
    abortEditing();
    mMetadataSource->removeAllValues();
    // Both calls are needed: without this one, items linked to another or excluded would stay so
    // after their values are gone.
    mMetadataSource->removeAllSourceMetadataItemIDs();
    metadataChanged();
}

// --- View state ---

CDictionaryX HYMetadataOutlineView::UISettings() const
{
    CDictionaryX settings;
    OutlineViewSortDescriptors descriptors = mDataSource->sortDescriptors();
    // Without a sort both keys are left out, and setUISettings then leaves the sort as it is.
    if (!descriptors.isEmpty()) {
        settings.setString(kSortKeyKey, CString(descriptors.first().mKey.toStdString()));
        settings.setBool(kSortOrderKey, descriptors.first().mAscending);
    }
    CArrayX expanded;
    for (int row = 0; row < mDataSource->rowCount(); ++row) {
        QModelIndex index = mDataSource->index(row, 0);
        const SFamilyRecord* family = familyOfRecord(mDataSource->outlineViewDataSourceItemAtIndex(index));
        if (family != nullptr && isExpanded(index))
            expanded += CNumber(family->mFamilyID);
    }
    settings.setArray(kExpandedCategoryIDsKey, expanded);
    return settings;
}

void HYMetadataOutlineView::setUISettings(const CDictionaryX* settings)
{
    if (settings == nullptr)
        return;
    // Set only around the change of the sort indicator, so that
    // outlineViewDataSourceSortDescriptorsChanged stays silent.
    mRestoringUISettings = true;
    if (settings->containsKey(kSortKeyKey)) {
        QString key = sQString(settings->getString(kSortKeyKey, CString()));
        // A column name that is no longer known gives -1 and leaves the sort alone.
        int column = mDataSource->tableColumnIdentifiers().indexOf(key);
        // If the saved settings have a column but no direction, the default of false means
        // descending.
        if (column >= 0)
            header()->setSortIndicator(column, settings->getBool(kSortOrderKey, false) ? Qt::AscendingOrder
                                                                                       : Qt::DescendingOrder);
    }
    mRestoringUISettings = false;
    CArrayX expanded = settings->getArray(kExpandedCategoryIDsKey);
    std::vector<UInt32> familyIDs;
    for (UInt32 i = 0; i < expanded.getCount(); ++i)
        familyIDs.push_back(expanded.getNumberAtIndex(i).getUInt32());
    // Without rows there is nothing to open yet, so the IDs wait for rebuildRows. They replace any
    // that were waiting.
    if (mDataSource->rowCount() == 0)
        mPendingExpandedFamilyIDs = familyIDs;
    else
        expandFamilies(familyIDs);
}

// Only opens: families missing from the list keep their state, and IDs without a row are ignored.
void HYMetadataOutlineView::expandFamilies(const std::vector<UInt32>& familyIDs)
{
    for (int row = 0; row < mDataSource->rowCount(); ++row) {
        QModelIndex index = mDataSource->index(row, 0);
        const SFamilyRecord* family = familyOfRecord(mDataSource->outlineViewDataSourceItemAtIndex(index));
        if (family != nullptr &&
            std::find(familyIDs.begin(), familyIDs.end(), family->mFamilyID) != familyIDs.end())
            expand(index);
    }
}

// --- Metadata helper listener ---

QWidget* HYMetadataOutlineView::metadataUIHelperParentWindow(MetadataUIHelper*)
{
    // The helper's sheets are attached to the window this view is in at the time of asking.
    return window();
}

void HYMetadataOutlineView::metadataUIHelperMetadataEditsPending(MetadataUIHelper* helper,
                                                                 const TPtrArray<CMetadataValueStorage*>&)
{
    // The sheet was up for a while: the edit goes to the settings object the list edits now, never to the
    // one it was opened on, which its owner may have let go meanwhile.
    const TPtrArray<CMetadataValueStorage*> current = storages();
    // The source may have been taken away while the sheet was open; the edits are then dropped.
    if (current.getCount() == 0)
        return;
    // Applied before metadataChanged, so that the repaint and the listener see the new values.
    helper->applyMetadataEditsToMetadataValueStorages(current);
    metadataChanged();
}
