// The asset list's rows, cells, tool tips, editing, keyboard, contextual menu and double click.
#include "views/HYMediaAssetsOutlineView.h"

#include "views/HYMediaAssetsOutlineViewPrivate.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CMetadataRegistry.h"
#include "library/CVideoTrackMediaInfo.h"
#include "library/HeldMetadataValueStorages.h"
#include "toolbox/LiveObjects.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"
#include "views/HeaderResizeCommitter.h"
#include "views/KeptHeightHeaderView.h"
#include "views/ListCells.h"
#include "views/TableViewAdditions.h"

#include <QApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <unordered_set>

namespace {

// 0 nothing, 1 plays, 2 edits the clicked cell: the choices the preferences window offers.
// No range: 1 plays, 2 edits and every other value does nothing, a stored one the window never offers among
// them; reading such a value as the default would make a double click play.
const SUInt32Pref sAssetListDoubleClickActionPref{{HYMediaAssetsOutlineView::kDoubleClickActionKey}, 1};
const SUInt32Pref sAssetListChangeAllSheetPref{{HYMediaAssetsOutlineView::kDisplayChangeAllSheetKey}, 1};
const SUInt32Pref sAssetListHelpPref{{HYMediaAssetsOutlineView::kDisplayHelpKey}, 1};

// The playback controls' keys: Space plays or pauses (with Alt through the settings), J, K and L wind back,
// play or pause and wind on, Ctrl+L loops. Ctrl+Space stays the list's own (it toggles the current row).
bool sIsTransportKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_J:
    case Qt::Key_K:
        return modifiers == Qt::NoModifier;
    case Qt::Key_L:
        return (modifiers == Qt::NoModifier) || (modifiers == Qt::ControlModifier);
    default:
        return false;
    }
}

// The keys that open the editor of the current cell: Return, and F2 as elsewhere on the desktop.
bool sIsEditKey(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    return modifiers == Qt::NoModifier &&
           (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2);
}

// The arrows alone: while the transport plays, Up and Down step between the assets it plays and Left and
// Right wind (or, tapped, skip) as its buttons do; the list would otherwise take them all for itself.
bool sIsArrow(const QKeyEvent* event)
{
    const int key = event->key();
    return ((key == Qt::Key_Up) || (key == Qt::Key_Down) || (key == Qt::Key_Left) ||
            (key == Qt::Key_Right)) &&
           ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
}

constexpr UInt32 kFilenameItemID = 'FlNm';

} // namespace

// The data source answers the view's extra roles (looks, tool tips, the bin check box) from the list.
MediaAssetsOutlineDataSource::MediaAssetsOutlineDataSource(HYMediaAssetsOutlineView* list)
    : OutlineViewDataSource(list), mList(list)
{
}

QVariant MediaAssetsOutlineDataSource::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const HYMediaAssetsOutlineViewTableColumn* column = mList->tableColumnAt(index.column());
        // The bin column shows its check box, not the number behind it.
        if (column != nullptr && column->metadataItemViewInfo() == nullptr)
            return {};
        return OutlineViewDataSource::data(index, role);
    }
    return mList->cellData(index, role);
}

bool MediaAssetsOutlineDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::CheckStateRole)
        return mList->setCellCheckState(index, value);
    return OutlineViewDataSource::setData(index, value, role);
}

Qt::ItemFlags MediaAssetsOutlineDataSource::flags(const QModelIndex& index) const
{
    return mList->cellFlags(index, OutlineViewDataSource::flags(index));
}

QString HYMediaAssetsOutlineViewTableColumn::identifierForBinColumn()
{
    return MediaAssetsOutlineView::codeText(kBinColumnID);
}

QString
HYMediaAssetsOutlineViewTableColumn::identifierForMetadataItemViewInfo(const CMetadataItemViewInfo& viewInfo)
{
    return MediaAssetsOutlineView::codeText(viewInfo.getMetadataItem().getItemID());
}

UInt32 HYMediaAssetsOutlineViewTableColumn::metadataItemID() const
{
    return mMetadataItemViewInfo != nullptr ? mMetadataItemViewInfo->getMetadataItem().getItemID()
                                            : kBinColumnID;
}

QString HYMediaAssetsOutlineViewTableColumn::identifier() const
{
    return MediaAssetsOutlineView::codeText(metadataItemID());
}

QString HYMediaAssetsOutlineViewTableColumn::title() const
{
    if (mMetadataItemViewInfo == nullptr)
        return QStringLiteral("Bin");
    return MediaAssetsOutlineView::qString(mMetadataItemViewInfo->getMetadataItem().getName(1));
}

namespace MediaAssetsOutlineView {

QString qString(const CString& string)
{
    return QString::fromStdString(string.getUTF8String());
}

CString cString(const QString& string)
{
    return CString(string.toStdString());
}

QString codeText(UInt32 code)
{
    const char chars[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromLatin1(chars, 4);
}

UInt32 codeFromText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.size() != 4)
        return 0;
    return (UInt32(UInt8(bytes[0])) << 24) | (UInt32(UInt8(bytes[1])) << 16) |
           (UInt32(UInt8(bytes[2])) << 8) | UInt32(UInt8(bytes[3]));
}

CMediaInfo* rowObject(const SOutlineViewDataSourceItem* item)
{
    return item != nullptr ? static_cast<CMediaInfo*>(item->mItem) : nullptr;
}

void* rowItem(CMediaInfo* mediaInfo)
{
    return static_cast<void*>(mediaInfo);
}

} // namespace MediaAssetsOutlineView

using namespace MediaAssetsOutlineView;

HYMediaAssetsOutlineView::HYMediaAssetsOutlineView(QWidget* parent)
    : HYOutlineView(parent), mMetadataUIHelper(new MetadataUIHelper(this)),
      mDataSource(new MediaAssetsOutlineDataSource(this))
{
    setAllowsOptionClickEdit(true);
    setOutlineViewDelegate(this);
    mMetadataUIHelper->setListener(this);
    mDataSource->setDelegate(this);
    // Thousands of rows, asked about on every layout; whether one is a container changes with the asset's
    // files, which the list learns of through a refill or currentMediaAssetsUpdated().
    mDataSource->setKeepsContainerAnswers(true);
    mColumns.emplace_back(std::nullopt);
    mDataSource->setTableColumns({QString()});
    // As the tree view's own header is made.
    auto* keptHeightHeader = new KeptHeightHeaderView(Qt::Horizontal, this);
    keptHeightHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHeader(keptHeightHeader);
    mDataSource->setOutlineView(this);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Editing only when asked for (Alt+click, the double-click action, Return or F2, the Rename command):
    // a click on a selected row is a click, and the keys typed after it are the transport's or Delete's,
    // not a new file name.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    // A double click does what the shared action says and nothing more: rows open and close by their
    // disclosure triangles and the arrow keys.
    setExpandsOnDoubleClick(false);
    QHeaderView* header = this->header();
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(24);
    header->setMaximumSectionSize(2000);
    connect(header, &QHeaderView::sectionMoved, this, [this](int logical, int oldVisual, int newVisual) {
        columnMoved(logical, oldVisual, newVisual);
    });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int logical, int oldSize, int newSize) { columnResized(logical, oldSize, newSize); });
    // A drag of a column's edge sets the width at every step; the set is stored once, when the drag ends.
    mResizeCommitter = new HeaderResizeCommitter(header, [this] {
        if (mMetadataItemViewInfos != nullptr)
            mMetadataItemViewInfos->saveToPreferences();
    });
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder) {
        // The data source tells only of a sort by a column; a sort by none is the list's own news.
        if (!mApplyingSortDescriptor && (section < 0 || section >= mDataSource->columnCount()))
            outlineViewDataSourceSortDescriptorsChanged(mDataSource);
    });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { doubleClick(index); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex&) {
        if (mListener != nullptr)
            mListener->hyMediaAssetsOutlineViewContainerOpenedOrClosed(this);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex&) {
        if (mListener != nullptr)
            mListener->hyMediaAssetsOutlineViewContainerOpenedOrClosed(this);
    });
    registerNotificationObserver(CNotificationCenter::getStandard(),
                                 CString(kPreferencesWereUpdatedNotification));
}

HYMediaAssetsOutlineView::~HYMediaAssetsOutlineView()
{
    // The records point at assets the list does not own; the view lets go of the model first.
    mDataSource->setDelegate(nullptr);
}

OutlineViewDataSource* HYMediaAssetsOutlineView::dataSource() const
{
    return mDataSource;
}

UInt32 HYMediaAssetsOutlineView::doubleClickAction()
{
    return UInt32(CPreferences::getSInt32(sAssetListDoubleClickActionPref));
}

void HYMediaAssetsOutlineView::setDoubleClickAction(UInt64 action)
{
    CPreferences::set(sAssetListDoubleClickActionPref, UInt32(action));
}

void HYMediaAssetsOutlineView::setSortTypePref(const SUInt32Pref& pref)
{
    mSortTypePrefKey = QByteArray(pref.mKeyString != nullptr ? pref.mKeyString : "");
    mSortTypePref = SUInt32Pref{{mSortTypePrefKey.constData()}, pref.mDefaultValue};
}

void HYMediaAssetsOutlineView::setSortOrderPref(const SUInt32Pref& pref)
{
    mSortOrderPrefKey = QByteArray(pref.mKeyString != nullptr ? pref.mKeyString : "");
    mSortOrderPref = SUInt32Pref{{mSortOrderPrefKey.constData()}, pref.mDefaultValue};
}

// Rows.

void HYMediaAssetsOutlineView::setOptions(UInt64 options)
{
    mOptions = options;
    // Whether a row has child rows depends on them.
    mDataSource->forgetContainerAnswers();
}

void HYMediaAssetsOutlineView::setMediaAssets(const CMediaAssetArray& mediaAssets)
{
    mMediaAssets = CMediaAssetArray(mediaAssets);
    mediaAssetsChanged();
}

void HYMediaAssetsOutlineView::addMediaAssets(const CMediaAssetArray& mediaAssets)
{
    CMediaAssetArray assets(mMediaAssets.getCount() + mediaAssets.getCount());
    for (UInt32 i = 0; i < mMediaAssets.getCount(); i++)
        assets.add(mMediaAssets[i]);
    for (UInt32 i = 0; i < mediaAssets.getCount(); i++)
        assets.add(mediaAssets[i]);
    mMediaAssets = assets;
    mediaAssetsChanged();
}

void HYMediaAssetsOutlineView::removeMediaAssets(const CMediaAssetArray& mediaAssets)
{
    std::unordered_set<const CMediaAsset*> removed;
    removed.reserve(mediaAssets.getCount());
    for (UInt32 i = 0; i < mediaAssets.getCount(); i++)
        removed.insert(mediaAssets[i]);
    CMediaAssetArray kept(mMediaAssets.getCount());
    for (UInt32 i = 0; i < mMediaAssets.getCount(); i++)
        if (removed.count(mMediaAssets[i]) == 0)
            kept.add(mMediaAssets[i]);
    mMediaAssets = kept;
    mediaAssetsChanged();
}

void HYMediaAssetsOutlineView::mediaAssetsChanged()
{
    closeEditorOfUnlistedRow();
    QList<void*> items;
    items.reserve(qsizetype(mMediaAssets.getCount()));
    for (UInt32 i = 0; i < mMediaAssets.getCount(); i++)
        items.append(rowItem(mMediaAssets[i]));
    mRowIndexValid = false;
    mDataSource->setOutlineViewDataSourceItem(nullptr, items);
    mRowIndexValid = false;
}

void HYMediaAssetsOutlineView::closeEditorOfUnlistedRow()
{
    // Rows leave the list in a change of its layout, and the toolkit then lets the editor of a row that left
    // go without ending its editing: no editor would open again. An edit that takes its asset out of what
    // the list shows (a file renamed out of the smart set shown) ends here while it is committed, its value
    // taken already.
    if (state() != EditingState || !mEditedIndex.isValid())
        return;
    QWidget* editor = indexWidget(mEditedIndex);
    // The top row's asset, known by its place: a removed asset may be deleted by now, and is not read.
    QModelIndex top = mEditedIndex;
    while (top.parent().isValid())
        top = top.parent();
    CMediaAsset* asset = rowAsset(mDataSource->outlineViewDataSourceItemAtIndex(top));
    if (editor != nullptr && (asset == nullptr || !mMediaAssets.contains(asset))) {
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        mEditorClosedEarly = editor;
    }
}

void HYMediaAssetsOutlineView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The cell closes the editor it committed from: one closed already when its row left the list is no
    // longer the toolkit's to close.
    if (editor != nullptr && editor == mEditorClosedEarly) {
        mEditorClosedEarly = nullptr;
        return;
    }
    HYOutlineView::closeEditor(editor, hint);
}

void HYMediaAssetsOutlineView::currentMediaAssetsUpdated()
{
    mDataSource->forgetContainerAnswers();
    viewport()->update();
}

void HYMediaAssetsOutlineView::setCurrentPlaybackMediaAsset(CMediaAsset* asset)
{
    mCurrentPlaybackMediaAsset = asset;
    viewport()->update();
}

bool HYMediaAssetsOutlineView::selectAdjacentMediaAsset(const CMediaAsset* asset, bool next)
{
    const QModelIndex row = indexForMediaAsset(asset);
    if (!row.isValid())
        return false;
    const QModelIndex neighbour = model()->index(row.row() + (next ? 1 : -1), 0, row.parent());
    if (!neighbour.isValid())
        return false;
    selectionModel()->setCurrentIndex(neighbour,
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(neighbour);
    return true;
}

void HYMediaAssetsOutlineView::rebuildRowIndex() const
{
    mRowIndex.clear();
    OutlineViewItem* root = mDataSource->rootItem();
    if (root == nullptr) {
        mRowIndexValid = true;
        return;
    }
    mRowIndex.reserve(size_t(root->loadedChildCount()));
    for (int i = 0; i < root->loadedChildCount(); ++i) {
        OutlineViewItem* child = root->childItemAtIndex(i);
        CMediaInfo* object = rowObject(child->outlineViewDataSourceItem());
        if (object != nullptr && object->getTypeID() == 'MeAs')
            mRowIndex.emplace(static_cast<CMediaAsset*>(object), child);
    }
    mRowIndexValid = true;
}

QModelIndex HYMediaAssetsOutlineView::indexForMediaAsset(const CMediaAsset* asset) const
{
    if (!mRowIndexValid)
        rebuildRowIndex();
    auto found = mRowIndex.find(asset);
    if (found == mRowIndex.end())
        return {};
    return mDataSource->indexForOutlineViewItem(found->second, 0);
}

CMediaInfo* HYMediaAssetsOutlineView::mediaInfoAtIndex(const QModelIndex& index) const
{
    return rowObject(mDataSource->outlineViewDataSourceItemAtIndex(index));
}

CMediaAsset* HYMediaAssetsOutlineView::mediaAssetOfMediaInfo(const CMediaInfo* mediaInfo)
{
    return CHeldMetadataValueStorages::getMediaAssetOfStorage(mediaInfo);
}

// The rows of the data source.

bool HYMediaAssetsOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                                                     const SOutlineViewDataSourceItem* item)
{
    if ((mOptions & kOptionTracksAsChildRows) == 0)
        return false;
    const CMediaAsset* asset = rowAsset(item);
    return (asset != nullptr) && (asset->getSingleFileTrackCount() > 1);
}

CMediaAsset* HYMediaAssetsOutlineView::rowAsset(const SOutlineViewDataSourceItem* item) const
{
    CMediaInfo* object = rowObject(item);
    if (object == nullptr)
        return nullptr;
    if ((item->mReserved != nullptr) && (item->mReserved->parentItem() != nullptr) &&
        (item->mReserved->parentItem() == mDataSource->rootItem()))
        return static_cast<CMediaAsset*>(object);
    return (object->getTypeID() == 'MeAs') ? static_cast<CMediaAsset*>(object) : nullptr;
}

bool HYMediaAssetsOutlineView::isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource*,
                                                                            const SOutlineViewDataSourceItem*)
{
    // Expansion comes back through the saved state instead.
    return false;
}

void HYMediaAssetsOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                                                      const SOutlineViewDataSourceItem* item)
{
    QList<void*> tracks;
    if (isOutlineViewDataSourceItemAContainer(dataSource, item)) {
        const CFileMediaInfo* file =
            static_cast<const CMediaAsset*>(rowObject(item))->getFileMediaInfoAtIndex(0);
        for (UInt32 i = 0; i < file->getNumAudioTrackMediaInfos(); i++)
            tracks.append(rowItem(file->getAudioTrackMediaInfoAtIndex(i)));
        for (UInt32 i = 0; i < file->getNumVideoTrackMediaInfos(); i++)
            tracks.append(rowItem(file->getVideoTrackMediaInfoAtIndex(i)));
    }
    dataSource->setOutlineViewDataSourceItem(item, tracks);
}

bool HYMediaAssetsOutlineView::isMediaAssetInBin(CMediaAsset* asset) const
{
    return mListener != nullptr && asset != nullptr &&
           mListener->hyMediaAssetsOutlineViewIsMediaAssetInBin(const_cast<HYMediaAssetsOutlineView*>(this),
                                                                asset);
}

QVariant HYMediaAssetsOutlineView::objectValueForOutlineViewDataSourceItem(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item, const QString& tableColumn)
{
    if (tableColumn.isEmpty())
        return {};
    CMediaInfo* object = rowObject(item);
    if (object == nullptr)
        return {};
    const UInt32 code = codeFromText(tableColumn);
    if (code == HYMediaAssetsOutlineViewTableColumn::kBinColumnID) {
        if (object->getTypeID() != 'MeAs')
            return 0;
        return isMediaAssetInBin(static_cast<CMediaAsset*>(object)) ? 1 : 0;
    }
    const int column = tableColumnForMetadataItemID(code);
    const HYMediaAssetsOutlineViewTableColumn* description = tableColumnAt(column);
    if (description == nullptr || description->metadataItemViewInfo() == nullptr)
        return {};
    return qString(description->metadataItemViewInfo()->getMetadataItem().getValueAsString(*object, false));
}

// Looks.

UInt64 HYMediaAssetsOutlineView::styleForMediaInfo(const CMediaInfo* mediaInfo) const
{
    const CMediaAsset* asset = mediaAssetOfMediaInfo(mediaInfo);
    // A row of neither kind counts as present.
    if (asset == nullptr)
        return kStylePresent;
    switch (asset->getAvailability()) {
    case CMediaAsset::kAvailabilityNoFiles:
        return kStyleNoFiles;
    case CMediaAsset::kAvailabilityMissing:
        return kStyleMissing;
    default:
        return asset == mCurrentPlaybackMediaAsset ? kStylePlaying : kStylePresent;
    }
}

QFont HYMediaAssetsOutlineView::fontForStyle(UInt64 style) const
{
    auto found = mStyleCache.find(style);
    if (found != mStyleCache.end())
        return found->second.first;
    // The metadata cells decide the look; any plain item serves to ask them.
    CStringMetadataItem item('    ', CString(), CString(), CMetadataItem::kFlagDisplayable);
    QStyledItemDelegate* cell = mMetadataUIHelper->dataCellForMetadataItem(&item);
    SMetadataCellSetup setup = mMetadataUIHelper->setupDataCell(
        cell, item, mHYMetadataRegistry, TPtrArray<CMetadataValueStorage*>(), false, style);
    mStyleCache[style] = {setup.mFont, setup.mTextColor};
    return setup.mFont;
}

QColor HYMediaAssetsOutlineView::colorForStyle(UInt64 style) const
{
    fontForStyle(style);
    return mStyleCache[style].second;
}

QVariant HYMediaAssetsOutlineView::cellData(const QModelIndex& index, int role) const
{
    const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(index.column());
    if (column == nullptr)
        return {};
    CMediaInfo* object = mediaInfoAtIndex(index);
    if (object == nullptr)
        return {};
    const bool isBinColumn = column->metadataItemViewInfo() == nullptr;
    switch (role) {
    case Qt::CheckStateRole:
        if (!isBinColumn || object->getTypeID() != 'MeAs')
            return {};
        return isMediaAssetInBin(static_cast<CMediaAsset*>(object)) ? Qt::Checked : Qt::Unchecked;
    case Qt::FontRole:
        return fontForStyle(styleForMediaInfo(object));
    case Qt::ForegroundRole:
        if (isBinColumn)
            return {};
        return colorForStyle(styleForMediaInfo(object));
    case Qt::ToolTipRole: {
        if (CPreferences::getSInt32(sAssetListHelpPref) != 1)
            return {};
        if (isBinColumn) {
            if (object->getTypeID() != 'MeAs')
                return {};
            return CStringsTable::getString(kStringsTable,
                                            isMediaAssetInBin(static_cast<CMediaAsset*>(object))
                                                ? QStringLiteral("mediaAssetIsInTheBinToolTip")
                                                : QStringLiteral("mediaAssetIsNotInTheBinToolTip"));
        }
        return qString(column->metadataItemViewInfo()->getMetadataItem().getValueAsString(*object, false));
    }
    default:
        return {};
    }
}

Qt::ItemFlags HYMediaAssetsOutlineView::cellFlags(const QModelIndex& index, Qt::ItemFlags base) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = base & ~(Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled);
    if (mOptions & kOptionDragOut)
        flags |= Qt::ItemIsDragEnabled;
    const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(index.column());
    if (column == nullptr || rowAsset(mDataSource->outlineViewDataSourceItemAtIndex(index)) == nullptr)
        return flags;
    if (column->metadataItemViewInfo() == nullptr)
        return flags | Qt::ItemIsUserCheckable;
    const CMetadataItem& item = column->metadataItemViewInfo()->getMetadataItem();
    if (item.isEditable() || (item.getItemID() == kFilenameItemID && (mOptions & kOptionEditFilename)))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool HYMediaAssetsOutlineView::setCellCheckState(const QModelIndex& index, const QVariant& value)
{
    const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(index.column());
    SOutlineViewDataSourceItem* record = mDataSource->outlineViewDataSourceItemAtIndex(index);
    if (column == nullptr || column->metadataItemViewInfo() != nullptr || record == nullptr)
        return false;
    setObjectValue(mDataSource, value.toInt() == Qt::Checked ? 1 : 0, record, column->identifier());
    emit mDataSource->dataChanged(index, index);
    return true;
}

// Editing.

bool HYMediaAssetsOutlineView::shouldEditTableColumn(int column, const QModelIndex& index,
                                                     const QEvent* event)
{
    const HYMediaAssetsOutlineViewTableColumn* description = tableColumnAt(column);
    CMediaInfo* object = mediaInfoAtIndex(index);
    if (description == nullptr || object == nullptr || description->metadataItemViewInfo() == nullptr)
        return false;
    if (event != nullptr && event->type() == QEvent::KeyPress &&
        static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Backtab && mWasJustFocused)
        return false;
    mWasJustFocused = false;
    const CMetadataItem& item = description->metadataItemViewInfo()->getMetadataItem();
    if (object->getTypeID() != 'MeAs')
        return false;
    if (item.getItemID() == kFilenameItemID &&
        !isRenamableMediaAsset(static_cast<const CMediaAsset*>(object)))
        return false;
    return item.isEditable() || (item.getItemID() == kFilenameItemID && (mOptions & kOptionEditFilename));
}

bool HYMediaAssetsOutlineView::outlineViewShouldEditTableColumn(HYOutlineView*, int tableColumn,
                                                                const QModelIndex& item)
{
    return shouldEditTableColumn(tableColumn, item, nullptr);
}

bool HYMediaAssetsOutlineView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The toolkit also sends clicks on the check box through here: only the opening of an editor is ruled.
    const bool opensEditor = (trigger == AllEditTriggers || (editTriggers() & trigger)) &&
                             (mDataSource->flags(index) & Qt::ItemIsEditable) && state() != EditingState;
    if (opensEditor) {
        if (!shouldEditTableColumn(index.column(), index, event))
            return false;
        if (mListener != nullptr)
            mListener->hyMediaAssetsOutlineViewWillBeginEditing(this);
    }
    const bool edited = HYOutlineView::edit(index, trigger, event);
    if (opensEditor && state() == EditingState)
        mEditedIndex = index;
    return edited;
}

void HYMediaAssetsOutlineView::setObjectValue(OutlineViewDataSource*, const QVariant& value,
                                              const SOutlineViewDataSourceItem* item,
                                              const QString& tableColumn)
{
    CMediaInfo* object = rowObject(item);
    if (object == nullptr)
        return;
    const UInt32 code = codeFromText(tableColumn);
    if (code == HYMediaAssetsOutlineViewTableColumn::kBinColumnID) {
        CMediaAsset* asset = object->getTypeID() == 'MeAs' ? static_cast<CMediaAsset*>(object) : nullptr;
        if (asset == nullptr || mListener == nullptr)
            return;
        CMediaAssetArray assets;
        assets.add(asset);
        if (value.toInt() != 0 || value.toBool())
            mListener->hyMediaAssetsOutlineViewMediaAssetsAddedToCurrentBin(this, assets);
        else
            mListener->hyMediaAssetsOutlineViewMediaAssetsRemovedFromCurrentBin(this, assets);
        return;
    }
    if (code == kFilenameItemID) {
        // Only the edited asset's file: names are one per folder, so the selected rows can't all take it.
        if (object->getTypeID() == 'MeAs')
            renameMediaAsset(static_cast<CMediaAsset*>(object), value.toString());
        return;
    }
    const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(tableColumnForMetadataItemID(code));
    if (column == nullptr || column->metadataItemViewInfo() == nullptr)
        return;
    const CMetadataItem* metadataItem = &column->metadataItemViewInfo()->getMetadataItem();
    const CString text = cString(value.toString());
    // The cell's editor starts from the text the cell shows. Confirmed unchanged, it leaves its own row as
    // it is (a comment shown with its description is not typed back as one text, no empty value is added);
    // the other selected rows still take the text once the user agreed.
    const bool unchanged = (text == metadataItem->getValueAsString(*object, false));
    const std::vector<CMediaInfo*> targets = editTargets(object);
    if (unchanged && (targets.size() == 1))
        return;
    applyEdit(targets, object,
              [metadataItem, text, object, unchanged](const std::vector<CMediaInfo*>& storages) {
                  TPtrArray<CMetadataValueStorage*> array;
                  for (CMediaInfo* storage : storages)
                      if (!unchanged || (storage != object))
                          array.add(storage);
                  metadataItem->setValueFromString(text, array);
              });
}

void HYMediaAssetsOutlineView::askWhetherToChangeAll(size_t targetCount,
                                                     const std::function<void(bool all)>& decided)
{
    if (targetCount < 2 || CPreferences::getSInt32(sAssetListChangeAllSheetPref) != 1) {
        decided(true);
        return;
    }
    QPointer<HYMediaAssetsOutlineView> self(this);
    HYAlert::showWindowModal(
        HYAlert::kStyleInformational,
        SAlertKeys::fromStem(kStringsTable, QStringLiteral("changeAllMediaAssets"), true), {}, window(),
        [self, decided](UInt32 response, bool suppressionButtonOn) {
            if (self == nullptr)
                return;
            // Whatever the button, the box decides whether the question comes again.
            CPreferences::set(sAssetListChangeAllSheetPref, suppressionButtonOn ? UInt32(0) : UInt32(1));
            decided(response == HYAlert::kFirstButtonResponse);
        });
}

CHeldMetadataValueStorages HYMediaAssetsOutlineView::heldEditTargets(const std::vector<CMediaInfo*>& targets)
{
    TPtrArray<CMetadataValueStorage*> storages(UInt32(targets.size()));
    for (CMediaInfo* target : targets)
        storages.add(target);
    return CHeldMetadataValueStorages(storages);
}

std::vector<CMediaInfo*> HYMediaAssetsOutlineView::liveEditTargets(const CHeldMetadataValueStorages& held)
{
    // Every held storage was a row object: what is left of them still is.
    const TPtrArray<CMetadataValueStorage*> live = held.getLiveStorages();
    std::vector<CMediaInfo*> alive;
    alive.reserve(live.getCount());
    for (UInt32 i = 0; i < live.getCount(); i++)
        alive.push_back(static_cast<CMediaInfo*>(live[i]));
    return alive;
}

CMediaInfo* HYMediaAssetsOutlineView::listedRowObject(const CMetadataValueStorage* storage) const
{
    for (UInt32 i = 0; i < mMediaAssets.getCount(); i++) {
        CMediaAsset* asset = mMediaAssets[i];
        if ((asset == nullptr) || !LiveObjects::contains(LiveObjects::Kind::kMediaAsset, asset))
            continue;
        if (CMediaInfo* object = CHeldMetadataValueStorages::getPartOfMediaAsset(*asset, storage))
            return object;
    }
    return nullptr;
}

void HYMediaAssetsOutlineView::applyEdit(const std::vector<CMediaInfo*>& targets, CMediaInfo* editedObject,
                                         const std::function<void(const std::vector<CMediaInfo*>&)>& apply)
{
    // The targets are rows now; while the question is up any of them may go.
    const CHeldMetadataValueStorages held = heldEditTargets(targets);
    askWhetherToChangeAll(targets.size(), [this, held, editedObject, apply](bool all) {
        // Only the targets still alive are touched.
        const std::vector<CMediaInfo*> alive = liveEditTargets(held);
        const bool editedAlive = std::find(alive.begin(), alive.end(), editedObject) != alive.end();
        apply(all ? alive
                  : (editedAlive ? std::vector<CMediaInfo*>{editedObject} : std::vector<CMediaInfo*>{}));
        finishEdit(alive);
    });
}

void HYMediaAssetsOutlineView::finishEdit(const std::vector<CMediaInfo*>& announced)
{
    CMediaAssetArray assets;
    for (CMediaInfo* object : announced)
        if (object->getTypeID() == 'MeAs')
            assets.add(static_cast<CMediaAsset*>(object));
    assets.postMediaAssetsUpdated(this);
    viewport()->update();
    if (mListener != nullptr)
        mListener->hyMediaAssetsOutlineViewMetadataUpdated(this);
}

// The edit sheets.

QWidget* HYMediaAssetsOutlineView::metadataUIHelperParentWindow(MetadataUIHelper*)
{
    return window();
}

void HYMediaAssetsOutlineView::metadataUIHelperShowingSheet(MetadataUIHelper*)
{
    mMetadataUIHelperSheetVisible = true;
}

void HYMediaAssetsOutlineView::metadataUIHelperHidingSheet(MetadataUIHelper*)
{
    mMetadataUIHelperSheetVisible = false;
}

void HYMediaAssetsOutlineView::metadataUIHelperMetadataEditsPending(
    MetadataUIHelper* helper, const TPtrArray<CMetadataValueStorage*>& storages)
{
    // The cell's storage is the row object the list gave it when the sheet opened. The sheet was up for a
    // while: unless the row is still listed, its asset may be gone, and there is nothing left to edit.
    CMediaInfo* clicked = (storages.getCount() > 0) ? listedRowObject(storages[0]) : nullptr;
    const std::vector<CMediaInfo*> targets =
        (clicked != nullptr) ? editTargets(clicked) : std::vector<CMediaInfo*>();
    const CHeldMetadataValueStorages held = heldEditTargets(targets);
    // The sheets announce the assets they changed themselves.
    askWhetherToChangeAll(targets.size(), [this, helper, held, clicked](bool all) {
        // The assets may have gone while the question was up too: only those still alive are written.
        const std::vector<CMediaInfo*> alive = liveEditTargets(held);
        TPtrArray<CMetadataValueStorage*> array;
        for (CMediaInfo* target : alive)
            if (all || (target == clicked))
                array.add(target);
        if (array.getCount() > 0)
            helper->applyMetadataEditsToMetadataValueStorages(array);
        viewport()->update();
        if ((array.getCount() > 0) && (mListener != nullptr))
            mListener->hyMediaAssetsOutlineViewMetadataUpdated(this);
    });
}

// Selection, keyboard and mouse.

std::vector<QModelIndex> HYMediaAssetsOutlineView::selectedRows() const
{
    std::vector<QModelIndex> rows;
    for (const QModelIndex& index : TableViewAdditions::selectedItems(this))
        rows.push_back(index);
    return rows;
}

std::vector<CMediaInfo*> HYMediaAssetsOutlineView::editTargets(CMediaInfo* editedObject) const
{
    std::vector<CMediaInfo*> targets;
    for (const QModelIndex& row : selectedRows())
        if (CMediaInfo* selected = mediaInfoAtIndex(row))
            targets.push_back(selected);
    if (std::find(targets.begin(), targets.end(), editedObject) == targets.end())
        return {editedObject};
    return targets;
}

void HYMediaAssetsOutlineView::selectionChanged(const QItemSelection& selected,
                                                const QItemSelection& deselected)
{
    HYOutlineView::selectionChanged(selected, deselected);
    if (mListener != nullptr)
        mListener->hyMediaAssetsOutlineViewSelectionChanged(this);
}

void HYMediaAssetsOutlineView::focusInEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        mWasJustFocused = true;
    HYOutlineView::focusInEvent(event);
}

void HYMediaAssetsOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (mMetadataUIHelperSheetVisible) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Tab && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget::focusNextPrevChild(true);
        return;
    }
    if (event->key() == Qt::Key_Backtab) {
        QWidget::focusNextPrevChild(false);
        return;
    }
    // The transport's keys go on to the window's playback controls, which are not in the list's way; any
    // other letter still selects by typing.
    if (sIsTransportKey(event) || (sIsArrow(event) && mArrowKeysGoToTransport && mArrowKeysGoToTransport())) {
        event->ignore();
        return;
    }
    if (sIsEditKey(event) && state() != EditingState) {
        editCurrentCell(event);
        return;
    }
    HYOutlineView::keyPressEvent(event);
}

void HYMediaAssetsOutlineView::editCurrentCell(QKeyEvent* event)
{
    // The current cell, or when it shows nothing to edit (the arrow keys leave it in the first column) the
    // row's file name.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    QModelIndex cell = current;
    if (!shouldEditTableColumn(current.column(), current, event)) {
        const int column = tableColumnForMetadataItemID(kFilenameItemID);
        if (column < 0)
            return;
        cell = current.siblingAtColumn(column);
    }
    if (!shouldEditTableColumn(cell.column(), cell, event))
        return;
    setCurrentIndex(cell);
    edit(cell, EditKeyPressed, event);
}

void HYMediaAssetsOutlineView::mousePressEvent(QMouseEvent* event)
{
    if (mMetadataUIHelperSheetVisible) {
        event->ignore();
        return;
    }
    // A value edited in a sheet: its cell's button edits the row under the click, so the cell learns it
    // before the click reaches the button.
    const QModelIndex index = indexAt(event->position().toPoint());
    const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(index.column());
    if (column != nullptr && column->metadataItemViewInfo() != nullptr) {
        const CMetadataItem& item = column->metadataItemViewInfo()->getMetadataItem();
        auto* cell = qobject_cast<QStyledItemDelegate*>(itemDelegateForColumn(index.column()));
        if (CMediaInfo* object = mediaInfoAtIndex(index); cell != nullptr && object != nullptr) {
            TPtrArray<CMetadataValueStorage*> storages;
            storages.add(object);
            mMetadataUIHelper->setupDataCell(cell, item, mHYMetadataRegistry, storages, false,
                                             styleForMediaInfo(object));
        }
    }
    HYOutlineView::mousePressEvent(event);
}

QMenu* HYMediaAssetsOutlineView::menuForTableColumn(int, const QModelIndex& item)
{
    if (!item.isValid())
        return nullptr;
    // A menu over an open editor ends the editing without taking its text.
    // The editor holds the window's focus, also while the window is not the active one.
    if (QWidget* editor = window()->focusWidget();
        state() == EditingState && editor != nullptr && viewport()->isAncestorOf(editor))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    const QModelIndex row = item.siblingAtColumn(0);
    if (!selectionModel()->isRowSelected(row.row(), row.parent())) {
        selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    }
    return mContextualMenu;
}

void HYMediaAssetsOutlineView::doubleClick(const QModelIndex& index)
{
    switch (doubleClickAction()) {
    case 1:
        if (mListener != nullptr) {
            mListener->hyMediaAssetsOutlineViewSelectionChanged(this);
            mListener->hyMediaAssetsOutlineViewPlaySelectedMediaAssets(this);
        }
        break;
    case 2:
        if (index.isValid())
            edit(index, AllEditTriggers, nullptr);
        break;
    default:
        break;
    }
}

void HYMediaAssetsOutlineView::keyboardSearch(const QString& search)
{
    // The outline column shows no text: the search looks at the first column that does, in displayed order.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - mKeyboardSearchTime > QApplication::keyboardInputInterval())
        mKeyboardSearchText.clear();
    mKeyboardSearchTime = now;
    mKeyboardSearchText += search;
    int textColumn = -1;
    for (int visual = 0; visual < header()->count() && textColumn < 0; ++visual) {
        const int logical = header()->logicalIndex(visual);
        const HYMediaAssetsOutlineViewTableColumn* column = tableColumnAt(logical);
        if (column != nullptr && column->metadataItemViewInfo() != nullptr)
            textColumn = logical;
    }
    if (textColumn < 0 || mKeyboardSearchText.isEmpty())
        return;
    const QModelIndex start = currentIndex().isValid() ? currentIndex().siblingAtColumn(0) : QModelIndex();
    // A repeated single key moves on to the next match; a longer text may still match the current row.
    QModelIndex index = start.isValid() ? (mKeyboardSearchText.size() == 1 ? indexBelow(start) : start)
                                        : mDataSource->index(0, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (; index.isValid(); index = indexBelow(index)) {
            const QString text = index.siblingAtColumn(textColumn).data(Qt::DisplayRole).toString();
            if (text.startsWith(mKeyboardSearchText, Qt::CaseInsensitive)) {
                setCurrentIndex(index);
                scrollTo(index);
                return;
            }
            if (pass == 1 && index == start)
                return;
        }
        index = mDataSource->index(0, 0);
    }
}
