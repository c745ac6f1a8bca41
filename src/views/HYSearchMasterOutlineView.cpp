/*
 * Joins the list model, CSearchMasterListCore, to a Qt tree through an OutlineViewDataSource. The
 * data source asks this class for values, expansion and order, and these questions go on to the
 * core; in the other direction the core posts events, and handleEvent turns them into new records,
 * repaints, selection, expansion or an edit. The core exists only after setupWithSearchSession,
 * and until then the callbacks answer with empty values. Several flags separate what the user does
 * from what the code does itself: restoring widths, applying the model's selection, starting an
 * edit and tearing down.
 */
#include "views/HYSearchMasterOutlineView.h"

#include "views/CStringsTable.h"
#include "views/HYSearchMasterOutlineCells.h"
#include "views/HeaderResizeCommitter.h"
#include "views/InterfaceAdditions.h"
#include "views/TableViewAdditions.h"

#include "jobs/session/CSearchSession.h"
#include "toolbox/CPreferences.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// These numbers are header sections and also positions in sColumnIdentifiers, so the two must keep
// the same order.
enum EColumn { kNameColumn = 0, kSpecialColumn = 1, kCommentColumn = 2, kLocationColumn = 3 };

// The identifiers also build the keys of the column titles, such as "nameColumnTitle", and are
// what kSortTypes and the value callbacks compare with.
const QStringList sColumnIdentifiers{"name", "special", "comment", "location"};

// The application-wide widths and sort of new sessions.
constexpr SPref kVisualStatePref{"searchMasterListVisualState"};

// The session's state and the preference use the same keys, which lets sStateValue look one key up
// in both.
constexpr const char* kVisualStateKey = "visualState";
constexpr const char* kNameColumnWidthKey = "nameColumnWidth";
constexpr const char* kCommentColumnWidthKey = "commentColumnWidth";
constexpr const char* kLocationColumnWidthKey = "locationColumnWidth";
constexpr const char* kSortOrderKey = "sortOrder";
constexpr const char* kSortTypeKey = "sortType";

// The headings' subtrees in the settings, in heading order.
struct SHeadingKey
{
    UInt32 mHeadingType;
    const char* mKey;
};
constexpr SHeadingKey kHeadingKeys[] = {{kSMLItemTypeLibrariesHeading, "libraries"},
                                        {kSMLItemTypeSetsHeading, "sets"},
                                        {kSMLItemTypeSmartSetsHeading, "smartSets"},
                                        {kSMLItemTypeBinsHeading, "bins"},
                                        {kSMLItemTypeRecentSearchesHeading, "recentSearches"}};

// The sort types by column.
struct SSortType
{
    // This code goes into the stored settings in place of a column number, so the columns can be
    // rearranged without changing the meaning of a stored sort.
    OSType mType;
    const char* mColumn;
};
constexpr SSortType kSortTypes[] = {
    {'NAME', "name"}, {'SPCL', "special"}, {'COMM', "comment"}, {'PATH', "location"}};

QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

CString sCString(const QString& text)
{
    return CString(text.toUtf8().constData());
}

// A value of the session's state, else of the preference, else the default.
UInt32 sStateValue(const CDictionaryX& session, const CDictionary& preference, const char* key,
                   UInt32 defaultValue)
{
    // Decided key by key: a session that holds just one width takes the others from the
    // preference. A stored 0 counts as a value and does not fall through to the default.
    if (session.containsKey(CString(key)))
        return session.getUInt32(CString(key));
    if (preference.contains(CString(key)))
        return preference.getUInt32(CString(key));
    return defaultValue;
}

// The record carries the model's item as an untyped pointer, put there by handleEvent. A null
// record, which stands for the top level, gives a null item.
CSMLItem* sItem(const SOutlineViewDataSourceItem* record)
{
    return record != nullptr ? static_cast<CSMLItem*>(record->mItem) : nullptr;
}

} // namespace

const QString HYSearchMasterOutlineView::kMediaAssetSetDragType = QStringLiteral("'MASe'");
const QString HYSearchMasterOutlineView::kMediaAssetDragType = QStringLiteral("'MeAs'");
const QString HYSearchMasterOutlineView::kStringsTable = QStringLiteral("HYSearchMasterOutlineView");

HYSearchMasterOutlineView::HYSearchMasterOutlineView(QWidget* parent)
    : HYOutlineView(parent), mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)),
      mDataSource(new OutlineViewDataSource(this)),
      mImageAndTextAndButtonAndButtonCell(new SearchMasterNameCell(this)),
      mSpecialCell(new SearchMasterSpecialCell(this)), mTextCell(new SearchMasterTextCell(this))
{
    mDataSource->setDelegate(this);
    QStringList titles;
    for (const QString& identifier : sColumnIdentifiers)
        titles << CStringsTable::getString(kStringsTable, identifier + "ColumnTitle");
    mDataSource->setTableColumns(sColumnIdentifiers, titles);
    mDataSource->setOutlineView(this);
    setOutlineViewDelegate(this);
    setAllowsOptionClickEdit(true);

    // The spacing and the size limit also enter defaultNameColumnWidth: 2 + 14 + 2 gives 18 pixels
    // for the icon.
    mImageAndTextAndButtonAndButtonCell->setImageLeftSpacing(2.0);
    mImageAndTextAndButtonAndButtonCell->setImageRightSpacing(2.0);
    mImageAndTextAndButtonAndButtonCell->setImageMaxSize(QSizeF(14.0, 14.0));
    setItemDelegateForColumn(kNameColumn, mImageAndTextAndButtonAndButtonCell);
    setItemDelegateForColumn(kSpecialColumn, mSpecialCell);
    setItemDelegateForColumn(kCommentColumn, mTextCell);
    setItemDelegateForColumn(kLocationColumn, mTextCell);
    setTextElideMode(Qt::ElideRight);

    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setAllColumnsShowFocus(true);
    // Lets Qt measure one row and use its height for all, so the cells must not ask for different
    // heights.
    setUniformRowHeights(true);
    // Edits start only where the list allows them: Return, a double-click, an Alt-click, the commands.
    setEditTriggers(NoEditTriggers);
    // Double-clicks are handled in mouseDoubleClickEvent, so Qt's own expansion must not act on
    // them too.
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::CopyAction);

    // The widths are the user's, kept as they were set, and stored once a drag of a column's edge ends.
    header()->setStretchLastSection(false);
    mResizeCommitter = new HeaderResizeCommitter(header(), [this] { saveVisualStateToPreferences(); });
    connect(header(), &QHeaderView::sectionResized, this, [this] { columnResized(); });
    // Qt also emits this for the expand calls in handleEvent, so the core is told of an expansion
    // it asked for itself.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (CSMLItem* item = itemAtIndex(index); item != nullptr && mSearchMasterListCore)
            mSearchMasterListCore->setItemExpanded(item, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (CSMLItem* item = itemAtIndex(index); item != nullptr && mSearchMasterListCore)
            mSearchMasterListCore->setItemExpanded(item, false);
    });
}

HYSearchMasterOutlineView::~HYSearchMasterOutlineView()
{
    // The model may still report while it goes; nothing of the view answers any more.
    mTearingDown = true;
    mSearchMasterListCore.reset();
    // The records named the model's items: nobody may ask about them now.
    mDataSource->setDelegate(nullptr);
    // The tree lets go of its model while that object still exists; the data source is deleted
    // right after.
    setModel(nullptr);
    delete mDataSource;
    // Goes last, since the core was built with a pointer to this bridge and is already destroyed.
    mEventHandlerBridge.reset();
}

// --- Set-up and visual state ---

void HYSearchMasterOutlineView::setupWithSearchSession(CSearchSession* session,
                                                       const CDictionaryX& uiSettings)
{
    mSearchSession = session;
    mSearchMasterListCore = std::make_unique<CSearchMasterListCore>(mEventHandlerBridge.get(), session);

    // Two sources for the same values: what this session stored, and the application-wide state
    // that fills the gaps.
    CDictionary preference = CPreferences::getDictionary(kVisualStatePref);
    CDictionaryX state = uiSettings.getDictionary(CString(kVisualStateKey));
    header()->resizeSection(kNameColumn, int(sStateValue(state, preference, kNameColumnWidthKey,
                                                         UInt32(defaultNameColumnWidth()))));
    // Not read from the settings, because this width follows from the style and the header.
    header()->resizeSection(kSpecialColumn, specialColumnWidth());
    header()->resizeSection(kCommentColumn, int(sStateValue(state, preference, kCommentColumnWidthKey, 100)));
    header()->resizeSection(kLocationColumn,
                            int(sStateValue(state, preference, kLocationColumnWidthKey, 100)));
    OSType sortType = sStateValue(state, preference, kSortTypeKey, 'NAME');
    // Only 1 means ascending; with no stored order the default of 1 applies.
    bool ascending = sStateValue(state, preference, kSortOrderKey, 1) == 1;
    int sortColumn = kNameColumn;
    // A type that is not in the table leaves the name column as the sort column.
    for (const SSortType& entry : kSortTypes)
        if (entry.mType == sortType)
            sortColumn = int(sColumnIdentifiers.indexOf(QString::fromLatin1(entry.mColumn)));
    // Set before the items are posted below, so the header already holds the order when the rows
    // arrive.
    header()->setSortIndicator(sortColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);

    // Empty settings leave the headings as the core set them up, instead of handing each one an
    // empty subtree.
    if (uiSettings.getCount() > 0)
        for (const SHeadingKey& heading : kHeadingKeys)
            mSearchMasterListCore->setHeadingUISettings(heading.mHeadingType,
                                                        uiSettings.getDictionary(CString(heading.mKey)));
    // A null item means the top level. The rows are not returned here; they come in through
    // handleEvent.
    mSearchMasterListCore->postItemsChanged(nullptr);
    // Turned on at the end, so the resizeSection calls above are not taken for the user's resizing
    // and stored as preferences.
    mRespondToColumnDidResize = true;
}

// Builds the dictionary that setupWithSearchSession reads back: the visual state under one key and
// a subtree for each heading. The width of the special column is left out, as it is computed anew
// at set-up.
CDictionaryX HYSearchMasterOutlineView::UISettings() const
{
    CDictionaryX state;
    state.setUInt16(CString(kNameColumnWidthKey), UInt16(header()->sectionSize(kNameColumn)));
    state.setUInt16(CString(kCommentColumnWidthKey), UInt16(header()->sectionSize(kCommentColumn)));
    state.setUInt16(CString(kLocationColumnWidthKey), UInt16(header()->sectionSize(kLocationColumn)));
    OutlineViewSortDescriptors descriptors = mDataSource->sortDescriptors();
    OSType sortType = 0;
    bool ascending = true;
    // Without a descriptor the type stays 0. That matches no entry of kSortTypes, so reading it
    // back selects the name column, ascending.
    if (!descriptors.isEmpty()) {
        ascending = descriptors.first().mAscending;
        for (const SSortType& entry : kSortTypes)
            if (descriptors.first().mKey == QLatin1String(entry.mColumn))
                sortType = entry.mType;
    }
    state.setUInt16(CString(kSortOrderKey), ascending ? 1 : 0);
    state.setUInt32(CString(kSortTypeKey), sortType);

    CDictionaryX settings;
    settings.setDictionary(CString(kVisualStateKey), state);
    if (mSearchMasterListCore)
        for (const SHeadingKey& heading : kHeadingKeys)
            settings.setDictionary(CString(heading.mKey),
                                   mSearchMasterListCore->getHeadingUISettings(heading.mHeadingType));
    return settings;
}

void HYSearchMasterOutlineView::saveVisualStateToPreferences()
{
    // Taken from UISettings, so the session and the preference agree on what the visual state is.
    // The headings' subtrees are not copied: they stay with the session. The values are moved one
    // at a time because the two dictionary types differ.
    CDictionaryX state = UISettings().getDictionary(CString(kVisualStateKey));
    CDictionary preference;
    for (const char* key :
         {kNameColumnWidthKey, kCommentColumnWidthKey, kLocationColumnWidthKey, kSortOrderKey})
        preference.set(CString(key), state.getUInt16(CString(key)));
    preference.set(CString(kSortTypeKey), state.getUInt32(CString(kSortTypeKey)));
    CPreferences::setDictionary(kVisualStatePref, preference);
}

CMediaAssetArray HYSearchMasterOutlineView::searchedMediaAssets() const
{
    return mSearchMasterListCore ? mSearchMasterListCore->getSearchedMediaAssets() : CMediaAssetArray();
}

int HYSearchMasterOutlineView::defaultNameColumnWidth() const
{
    // A library is a row below its heading: two steps of indentation.
    QFontMetrics metrics(SearchMasterCells::smallSystemFont());
    SListCellButton button;
    // Room is kept for the update button, the one a library row shows. Its images are loaded here
    // just to learn the width.
    SearchMasterCells::loadButtonImages(kSMLItemButtonUpdateLibrary, button);
    int icon = int(std::ceil(mImageAndTextAndButtonAndButtonCell->imageLeftSpacing() +
                             mImageAndTextAndButtonAndButtonCell->imageMaxSize().width() +
                             mImageAndTextAndButtonAndButtonCell->imageRightSpacing()));
    int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // With an indentation of 20, an average character of 6, a button of 14 and a frame margin of 2
    // this gives 40 + 18 + 168 + 14 + 6 = 246 pixels.
    return 2 * indentation() + icon + metrics.averageCharWidth() * 28 + int(std::ceil(button.normalWidth())) +
           margins;
}

int HYSearchMasterOutlineView::specialColumnWidth() const
{
    // An indicator of 16 and a frame margin of 2 need 16 + 4 + 4 = 24 pixels. The header's hint
    // wins when it is larger, so the column's title still fits.
    int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
              2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 4;
    return std::max(box, header()->sectionSizeHint(kSpecialColumn));
}

QSize HYSearchMasterOutlineView::sizeHint() const
{
    QSize size = HYOutlineView::sizeHint();
    // The preferred width covers the name and special columns, the frame and the scroll bar; the
    // comment and location columns are not counted.
    size.setWidth(header()->sectionSize(kNameColumn) + header()->sectionSize(kSpecialColumn) +
                  2 * frameWidth() + verticalScrollBar()->sizeHint().width());
    return size;
}

void HYSearchMasterOutlineView::columnResized()
{
    if (mRespondToColumnDidResize)
        mResizeCommitter->resized();
}

// --- Items and rows ---

CSMLItem* HYSearchMasterOutlineView::itemAtIndex(const QModelIndex& index) const
{
    return sItem(mDataSource->outlineViewDataSourceItemAtIndex(index));
}

// Finds the row of a model item as long as it can be seen. A null item, an item the data source
// has not loaded and one below a collapsed parent all give an invalid index, which callers have to
// check.
QModelIndex HYSearchMasterOutlineView::indexForItem(const CSMLItem* item) const
{
    if (item == nullptr)
        return {};
    SOutlineViewDataSourceItem* record = mDataSource->outlineViewDataSourceItemForItem(item, nullptr);
    if (record == nullptr)
        return {};
    QModelIndex index = mDataSource->indexForOutlineViewItem(record->mReserved);
    // A row inside a collapsed group is not shown.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        if (!isExpanded(parent))
            return {};
    return index;
}

// Nothing is cached, so each paint, measurement or hit test sees the model's current state. An
// index without an item, or a view without its core, gets the small font and otherwise the
// defaults.
HYSearchMasterOutlineView::SRowLook HYSearchMasterOutlineView::rowLook(const QModelIndex& index) const
{
    SRowLook look;
    look.mFont = SearchMasterCells::smallSystemFont();
    CSMLItem* item = itemAtIndex(index);
    if (item == nullptr || !mSearchMasterListCore)
        return look;
    // The call below is made for the icon and the two button kinds; the text it returns is
    // dropped.
    const CImageX* icon = nullptr;
    // Qt keeps the expansion with column 0, so the index is moved there and callers may pass any
    // column of the row.
    UInt32 mode = isExpanded(index.siblingAtColumn(0)) ? UInt32(kSMLValueModeExpanded) : 0;
    (void)mSearchMasterListCore->getItemObjectValue(item, mode, &icon, &look.mButtonKinds[0],
                                                    &look.mButtonKinds[1]);
    if (icon != nullptr)
        look.mIcon = InterfaceAdditions::nsImageFromCImageX(*icon);
    look.mCheckState = mSearchMasterListCore->getItemCheckState(item);
    UInt32 attribute = mSearchMasterListCore->getItemAttribute(item);
    if ((attribute & kSMLItemAttributeBold) != 0)
        look.mFont.setBold(true);
    look.mGray = (attribute & kSMLItemAttributeGray) != 0;
    return look;
}

// Runs the action of a row button. The kind is asked for again at the click instead of being taken
// from the cell, whose buttons may by then have been prepared for another row.
void HYSearchMasterOutlineView::rowButtonClicked(const QModelIndex& index, int slot)
{
    CSMLItem* item = itemAtIndex(index);
    if (item == nullptr)
        return;
    SRowLook look = rowLook(index);
    static const char* const kActions[] = {nullptr, "itemActionUpdateLibrary", "itemActionClearBin",
                                           "itemActionRemoveBin", "itemActionRemoveRecentSearch"};
    UInt32 kind = look.mButtonKinds[slot == kRowButton1 ? 0 : 1];
    // Button 1 exists only for clearing a bin.
    if (slot == kRowButton1 && kind != kSMLItemButtonClearBin)
        return;
    // The range check guards the table, whose slot 0 is a filler. Kind 3 on the second button
    // performs "itemActionRemoveBin" on the row's item.
    if (kind >= 1 && kind <= 4)
        performAction(QString::fromLatin1(kActions[kind]), item);
}

// --- Data source ---

bool HYSearchMasterOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                                                      const SOutlineViewDataSourceItem* item)
{
    return mSearchMasterListCore && sItem(item) != nullptr &&
           mSearchMasterListCore->isItemExpandable(sItem(item));
}

bool HYSearchMasterOutlineView::isOutlineViewDataSourceContainerItemExpanded(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item)
{
    return mSearchMasterListCore && sItem(item) != nullptr &&
           mSearchMasterListCore->isItemExpanded(sItem(item));
}

void HYSearchMasterOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                                       const SOutlineViewDataSourceItem* item)
{
    // Only passes the request on: the children come back as an event, and handleEvent hands them
    // to the data source.
    if (mSearchMasterListCore)
        mSearchMasterListCore->postItemsChanged(sItem(item));
}

QVariant HYSearchMasterOutlineView::objectValueForOutlineViewDataSourceItem(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* record, const QString& tableColumn)
{
    CSMLItem* item = sItem(record);
    if (item == nullptr || !mSearchMasterListCore)
        return {};
    if (tableColumn == QLatin1String("name")) {
        // Editing takes precedence over expansion, since the editor must get the plain name even
        // for an open group.
        UInt32 mode = 0;
        if (mEditingActive)
            mode = kSMLValueModeEditing;
        else if (isExpanded(mDataSource->indexForOutlineViewItem(record->mReserved)))
            mode = kSMLValueModeExpanded;
        return sQString(mSearchMasterListCore->getItemObjectValue(item, mode));
    }
    if (tableColumn == QLatin1String("special")) {
        UInt32 state = mSearchMasterListCore->getItemCheckState(item);
        // No value at all means that the row has no indicator, which differs from 0, an indicator
        // that is off.
        if (state == kSMLItemCheckStateNone)
            return {};
        return (state == kSMLItemCheckStateSearched || state == kSMLItemCheckStateCurrentBin) ? 1 : 0;
    }
    if (tableColumn == QLatin1String("comment"))
        return sQString(mSearchMasterListCore->getItemComment(item));
    return sQString(mSearchMasterListCore->getItemLocation(item));
}

void HYSearchMasterOutlineView::setObjectValue(OutlineViewDataSource*, const QVariant& value,
                                               const SOutlineViewDataSourceItem* record,
                                               const QString& tableColumn)
{
    CSMLItem* item = sItem(record);
    if (item == nullptr || !mSearchMasterListCore)
        return;
    // mAcceptNameChange is false after a press on a row button, and a name that arrives then is
    // dropped.
    if (tableColumn == QLatin1String("name")) {
        if (mAcceptNameChange)
            mSearchMasterListCore->renameItem(item, sCString(value.toString()));
    } else if (tableColumn == QLatin1String("special")) {
        // On or off is sent as 1 or 0, for check boxes and radio buttons alike.
        mSearchMasterListCore->setItemCheckState(item, value.toBool() ? 1 : 0);
    } else {
        // The location column would end up here too, but outlineViewShouldEditTableColumn does not
        // let it be edited.
        mSearchMasterListCore->setItemComment(item, sCString(value.toString()));
    }
}

void HYSearchMasterOutlineView::outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource*)
{
    // The sort goes into the application-wide preference at once, before the listener hears of the
    // change.
    saveVisualStateToPreferences();
    if (mListener != nullptr)
        mListener->hySearchMasterOutlineViewUIChanged(this);
}

int HYSearchMasterOutlineView::compareOutlineViewDataSourceItem(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item1, const SOutlineViewDataSourceItem* item2,
    const OutlineViewSortDescriptors&, const OutlineViewSortDescriptors& newDescriptors)
{
    if (newDescriptors.isEmpty() || !mSearchMasterListCore)
        return 0;
    // The headings keep the model's order whatever the sort: the model ranks a heading before anything,
    // itself included, which a sort cannot use both ways round.
    if (mSearchMasterListCore->isHeadingItem(sItem(item1)) ||
        mSearchMasterListCore->isHeadingItem(sItem(item2)))
        return 0;
    // Only the first descriptor counts. The direction is passed to the core and not applied here
    // by negating the result, so the core can decide what a reversed order affects.
    const SOutlineViewSortDescriptor& first = newDescriptors.first();
    // The core numbers the columns as EColumn does: a sort by "comment" passes 2, and a key that
    // is not recognised counts as the location.
    UInt32 column = 3;
    if (first.mKey == QLatin1String("name"))
        column = 0;
    else if (first.mKey == QLatin1String("special"))
        column = 1;
    else if (first.mKey == QLatin1String("comment"))
        column = 2;
    return mSearchMasterListCore->compareItems(column, sItem(item1), sItem(item2), first.mAscending);
}

// --- Model events ---

UInt64 HYSearchMasterOutlineView::handleEvent(const CEvent& event)
{
    if (mTearingDown)
        return 0;
    CSMLItem* item = nullptr;
    if (event.hasParameter(kSearchMasterListItemParameter))
        item = static_cast<CSMLItem*>(event.getObjectParameter(kSearchMasterListItemParameter));
    const CSMLItemList* items = nullptr;
    if (event.hasParameter(kSearchMasterListItemsParameter))
        items = static_cast<const CSMLItemList*>(event.getObjectParameter(kSearchMasterListItemsParameter));
    // With no list in the event the count is 0, so the loops below do nothing and the null pointer
    // is not touched.
    const UInt32 count = items != nullptr ? items->getCount() : 0;

    switch (event.getKind()) {
    case kSearchMasterListChildrenChangedEventKind: {
        // Stays null for an event without an item, which replaces the top level.
        const SOutlineViewDataSourceItem* parent = nullptr;
        if (item != nullptr) {
            parent = mDataSource->outlineViewDataSourceItemForItem(item, nullptr);
            // Children of an item that is not loaded are asked for when it is.
            if (parent == nullptr)
                break;
        }
        // The event carries the full list of children, not a difference. An empty list arrives as
        // zero records and so leaves the parent without children.
        std::vector<SOutlineViewDataSourceItem> records(count);
        for (UInt32 i = 0; i < count; i++)
            records[i].mItem = items->getAt(i);
        mDataSource->setOutlineViewDataSourceItem(parent, records.data(), int(records.size()));
        break;
    }
    case kSearchMasterListRowsChangedEventKind: {
        for (UInt32 i = 0; i < count; i++) {
            QModelIndex index = indexForItem(items->getAt(i));
            if (!index.isValid()) {
                // One item without a visible row is enough to repaint everything, after which the
                // remaining items need no lookup.
                viewport()->update();
                break;
            }
            // Spans the whole row, because the icon, font and check box of any column may have
            // changed.
            emit mDataSource->dataChanged(index, index.siblingAtColumn(mDataSource->columnCount() - 1));
        }
        break;
    }
    case kSearchMasterListEditItemEventKind:
        // A missing or hidden item gives an invalid index, which editName ignores.
        editName(indexForItem(item));
        break;
    case kSearchMasterListExpandItemsEventKind:
        // indexForItem finds visible rows only, so a group nested in a collapsed one can be
        // expanded here only if its parent comes earlier in the list.
        for (UInt32 i = 0; i < count; i++)
            if (QModelIndex index = indexForItem(items->getAt(i)); index.isValid())
                expand(index);
        break;
    case kSearchMasterListSelectionChangedEventKind:
        if (mSearchMasterListCore)
            selectItems(mSearchMasterListCore->getSelectedItems());
        break;
    case kSearchMasterListShowAssetsEventKind:
        if (mListener != nullptr && event.hasParameter(kMediaAssetArrayEventParameter))
            mListener->hySearchMasterOutlineViewShowMediaAssets(
                this, *static_cast<const CMediaAssetArray*>(
                          event.getObjectParameter(kMediaAssetArrayEventParameter)));
        break;
    case kSearchMasterListBinsChangedEventKind:
        if (mListener != nullptr)
            mListener->hySearchMasterOutlineViewUpdateShownMediaAssets(this);
        break;
    default:
        break;
    }
    return 0;
}

void HYSearchMasterOutlineView::selectItems(const CSMLItemList& items)
{
    // The model chose this selection itself: it is not handed back.
    mSelectingFromModel = true;
    // Items without a visible row are left out, and an empty list clears the selection.
    QItemSelection selection;
    for (UInt32 i = 0; i < items.getCount(); i++)
        if (QModelIndex index = indexForItem(items[i]); index.isValid())
            selection.select(index, index.siblingAtColumn(mDataSource->columnCount() - 1));
    // One call for all rows. It runs selectionChanged before it returns, which is why the flag is
    // lifted only afterwards.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    mSelectingFromModel = false;
}

// --- Selection, editing and keyboard ---

bool HYSearchMasterOutlineView::shouldSelectItem(const QModelIndex& item) const
{
    CSMLItem* smlItem = itemAtIndex(item);
    return smlItem != nullptr && mSearchMasterListCore && !mSearchMasterListCore->isHeadingItem(smlItem);
}

QItemSelectionModel::SelectionFlags HYSearchMasterOutlineView::selectionCommand(const QModelIndex& index,
                                                                                const QEvent* event) const
{
    // NoUpdate leaves the selection as it was, so neither a click on a heading nor one on a row
    // button or check box disturbs it. An invalid index, from a click below the rows, goes on to
    // the base class.
    if (index.isValid() && !shouldSelectItem(index))
        return QItemSelectionModel::NoUpdate;
    if (event != nullptr && event->type() == QEvent::MouseButtonPress &&
        pressHitsButton(static_cast<const QMouseEvent*>(event)->position().toPoint()))
        return QItemSelectionModel::NoUpdate;
    return HYOutlineView::selectionCommand(index, event);
}

QModelIndex HYSearchMasterOutlineView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // In the rows A, heading, B, pressing Down on A first gives the heading and the loop then
    // moves on to B. Other keys keep the base class's target even if it is a heading, which
    // selectionCommand then refuses to select.
    QModelIndex index = HYOutlineView::moveCursor(cursorAction, modifiers);
    if (cursorAction != MoveUp && cursorAction != MoveDown)
        return index;
    // The arrows step over the headings, which cannot be selected; with nothing beyond, the row stays.
    while (index.isValid() && !shouldSelectItem(index))
        index = cursorAction == MoveDown ? indexBelow(index) : indexAbove(index);
    return index.isValid() ? index : currentIndex();
}

void HYSearchMasterOutlineView::selectionChanged(const QItemSelection& selected,
                                                 const QItemSelection& deselected)
{
    HYOutlineView::selectionChanged(selected, deselected);
    if (mSelectingFromModel || !mSearchMasterListCore)
        return;
    // A range selection can sweep over headings: they never stay selected.
    QItemSelection headings;
    // selectedIndexes lists every column of a row; looking at column 0 handles each row once.
    for (const QModelIndex& index : selectedIndexes())
        if (index.column() == 0 && !shouldSelectItem(index))
            headings.select(index, index.siblingAtColumn(mDataSource->columnCount() - 1));
    if (!headings.isEmpty()) {
        // This deselection runs selectionChanged again with the headings gone, and that inner call
        // reports to the core. Going on here would report a second time.
        selectionModel()->select(headings, QItemSelectionModel::Deselect);
        return;
    }
    CSMLItemList items;
    for (const QModelIndex& index : TableViewAdditions::selectedItems(this))
        if (CSMLItem* item = itemAtIndex(index))
            items.add(item);
    // The core receives the whole selection, not the rows that changed.
    mSearchMasterListCore->setSelectedItems(items);
}

// Tells whether a point in viewport coordinates lies on a row button or an indicator. Selection,
// single presses and double-clicks all ask this, so they agree on what counts as a button.
bool HYSearchMasterOutlineView::pressHitsButton(const QPoint& point) const
{
    QModelIndex index = indexAt(point);
    if (!index.isValid())
        return false;
    QRectF bounds(visualRect(index));
    // A hit on the icon or the text has other bits set but not the trackable one, and so does not
    // count.
    if (index.column() == kNameColumn)
        return (mImageAndTextAndButtonAndButtonCell->hitTest(QPointF(point), bounds, index) &
                kCellHitTrackableArea) != 0;
    if (index.column() == kSpecialColumn)
        return (mSpecialCell->hitTest(QPointF(point), bounds, index) & kCellHitTrackableArea) != 0;
    return false;
}

bool HYSearchMasterOutlineView::outlineViewShouldEditTableColumn(HYOutlineView*, int tableColumn,
                                                                 const QModelIndex& item)
{
    if (tableColumn < 0 || !mSearchMasterListCore)
        return false;
    // Used up by the first question after the focus arrived, whatever the answer.
    if (mWasJustFocused) {
        // Arriving by back-tab edits nothing.
        mWasJustFocused = false;
        if (mFocusReasonWasBacktab)
            return false;
    }
    CSMLItem* smlItem = itemAtIndex(item);
    if (smlItem == nullptr)
        return false;
    // The name follows the core's own rule, a comment can be edited on any selectable item, the
    // special column needs an indicator, and the location is read-only.
    switch (tableColumn) {
    case kNameColumn:
        return mSearchMasterListCore->isItemEditable(smlItem);
    case kCommentColumn:
        return mSearchMasterListCore->isItemSelectable(smlItem);
    case kSpecialColumn:
        return mSearchMasterListCore->getItemCheckState(smlItem) != kSMLItemCheckStateNone;
    default:
        return false;
    }
}

void HYSearchMasterOutlineView::editColumn(int column, const QModelIndex& item, QEvent* event)
{
    // The editor reads the plain name while the edit starts; the flags cover this one edit.
    mEditingActive = true;
    mAcceptNameChange = true;
    // The base class opens the editor, which fetches the name through
    // objectValueForOutlineViewDataSourceItem while mEditingActive is set.
    HYOutlineView::editColumn(column, item, event);
    // Cleared as soon as the editor is open, so later repaints get the displayed name again.
    // mAcceptNameChange stays set, since the new name comes in only when the edit ends.
    mEditingActive = false;
    // No editor is found here when the edit was refused. In a line edit the whole text is
    // selected, so typing replaces it.
    if (QWidget* editor = indexWidget(item.siblingAtColumn(column)))
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
}

void HYSearchMasterOutlineView::editName(const QModelIndex& row)
{
    if (!row.isValid())
        return;
    // Scrolled first, so the editor opens on a row that is in view.
    scrollTo(row);
    editColumn(kNameColumn, row.siblingAtColumn(0), nullptr);
}

void HYSearchMasterOutlineView::focusInEvent(QFocusEvent* event)
{
    // Remembered for outlineViewShouldEditTableColumn, until that asks or a key or mouse press
    // clears it.
    mWasJustFocused = true;
    mFocusReasonWasBacktab = event->reason() == Qt::BacktabFocusReason;
    HYOutlineView::focusInEvent(event);
}

void HYSearchMasterOutlineView::keyPressEvent(QKeyEvent* event)
{
    // With an editor open, Return and the menu key take the normal path through the base class.
    if (state() != EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            QModelIndex row = currentIndex().siblingAtColumn(0);
            // Right after arriving by back-tab the first Return just uses up the focus flag; the
            // next one starts the edit.
            if (row.isValid() && outlineViewShouldEditTableColumn(this, kNameColumn, row))
                editName(row);
            // Accepted even when nothing can be edited, so the key does not travel on to the
            // parent widget.
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Menu) {
            QModelIndex row = currentIndex().siblingAtColumn(0);
            if (QMenu* menu = menuForTableColumn(kNameColumn, row)) {
                // The menu opens under the current row, or at the top left of the viewport when
                // there is no row or it is not laid out.
                QRect rect = row.isValid() ? visualRect(row) : QRect();
                menu->popup(viewport()->mapToGlobal(rect.isValid() ? rect.bottomLeft() : QPoint()));
            }
            event->accept();
            return;
        }
    }
    mWasJustFocused = false;
    HYOutlineView::keyPressEvent(event);
}

void HYSearchMasterOutlineView::mousePressEvent(QMouseEvent* event)
{
    // A click on a row button must not store a rename that the click ended.
    mAcceptNameChange = !pressHitsButton(event->position().toPoint());
    mWasJustFocused = false;
    HYOutlineView::mousePressEvent(event);
}

void HYSearchMasterOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPoint point = event->position().toPoint();
    if (pressHitsButton(point)) {
        // A quick second click on a button is a click of the button, not an edit.
        HYOutlineView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // Right of the last column columnAt gives -1, a column that outlineViewShouldEditTableColumn
    // refuses.
    doubleClick(itemAtY(point.y()), columnAt(point.x()));
}

bool HYSearchMasterOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QModelIndex index = indexAt(help->pos());
        // The column picks the kind of text, while the item and its expansion are looked up
        // through column 0.
        QString text = index.isValid() ? toolTipForCell(index.column(), index.siblingAtColumn(0)) : QString();
        // An empty text takes away the tip of the cell the mouse was over before. The cell's
        // rectangle given to showText makes the tip vanish once the mouse leaves that cell.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        // Handled in both cases, so Qt does not go on to ask the delegate for a tip of its own.
        return true;
    }
    return HYOutlineView::viewportEvent(event);
}

QString HYSearchMasterOutlineView::toolTipForCell(int column, const QModelIndex& item) const
{
    CSMLItem* smlItem = itemAtIndex(item);
    if (smlItem == nullptr || !mSearchMasterListCore)
        return {};
    switch (column) {
    case kNameColumn: {
        // The modes are bits that can be combined: an open group asks for its tool tip text with
        // both set.
        UInt32 mode = kSMLValueModeToolTip | (isExpanded(item) ? UInt32(kSMLValueModeExpanded) : 0);
        return sQString(mSearchMasterListCore->getItemObjectValue(smlItem, mode));
    }
    case kSpecialColumn: {
        // Indexed by check state with slot 0 as a filler. State 2 gives
        // "specialCanBeSearchedToolTip", and the test below keeps other values out of the table.
        static const char* const kKeys[] = {nullptr, "specialIsSearchedToolTip",
                                            "specialCanBeSearchedToolTip", "specialIsCurrentToolTip",
                                            "specialCanBeCurrentToolTip"};
        UInt32 state = mSearchMasterListCore->getItemCheckState(smlItem);
        if (state < 1 || state > 4)
            return {};
        return CStringsTable::getString(kStringsTable, QString::fromLatin1(kKeys[state]));
    }
    case kCommentColumn:
        return sQString(mSearchMasterListCore->getItemComment(smlItem));
    default:
        return sQString(mSearchMasterListCore->getItemLocation(smlItem));
    }
}
