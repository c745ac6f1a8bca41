// The list of media assets of the search and the convert window: one row per asset and, for an asset of one
// file with several tracks, one child row per track; one column per shown metadata item (chosen in the column
// settings of the window's list) and, in the search window, a check-box column that puts an asset into the
// current bin or takes it out.
//
// Users keep 100,000 assets in it, so it holds no widget per row: rows are records of the shared outline data
// source, values and looks are computed per painted cell, and every lookup of an asset's row, of bin
// membership or of a saved selection goes through a hash keyed by the asset.
//
// The column layout is not its own: which items are shown and their widths live in the window's column
// settings (CMetadataItemViewInfos); the order lives in a preference of the window that the list writes when
// the user moves a column.
#pragma once

#include "toolbox/CPreferences.h"
#include "toolbox/ResultCodes.h"
#include "views/HYNotificationObserver.h"
#include "views/HYOutlineView.h"
#include "views/MetadataUIHelper.h"
#include "views/OutlineViewDataSource.h"

#include "library/CMediaAsset.h"
#include "library/HeldMetadataValueStorages.h"

#include <QFont>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class CArrayX;
class CFileX;
class CMetadataItemViewInfo;
class CMetadataItemViewInfos;
class CMetadataRegistry;
class HeaderResizeCommitter;
class HYMediaAssetsOutlineView;
class MediaAssetsOutlineDataSource;

// What the window is told and asked. Every call has the list first.
class HYMediaAssetsOutlineViewListener
{
public:
    virtual ~HYMediaAssetsOutlineViewListener() = default;
    // Also right before a play request by double click.
    virtual void hyMediaAssetsOutlineViewSelectionChanged(HYMediaAssetsOutlineView*) {}
    virtual void hyMediaAssetsOutlineViewContainerOpenedOrClosed(HYMediaAssetsOutlineView*) {}
    virtual void hyMediaAssetsOutlineViewWillBeginEditing(HYMediaAssetsOutlineView*) {}
    virtual void hyMediaAssetsOutlineViewMetadataUpdated(HYMediaAssetsOutlineView*) {}
    virtual void hyMediaAssetsOutlineViewSortingChanged(HYMediaAssetsOutlineView*) {}
    virtual void hyMediaAssetsOutlineViewPlaySelectedMediaAssets(HYMediaAssetsOutlineView*) {}
    virtual bool hyMediaAssetsOutlineViewIsMediaAssetInBin(HYMediaAssetsOutlineView*, CMediaAsset*)
    {
        return false;
    }
    virtual void hyMediaAssetsOutlineViewMediaAssetsAddedToCurrentBin(HYMediaAssetsOutlineView*,
                                                                      const CMediaAssetArray&)
    {
    }
    virtual void hyMediaAssetsOutlineViewMediaAssetsRemovedFromCurrentBin(HYMediaAssetsOutlineView*,
                                                                          const CMediaAssetArray&)
    {
    }
};

// One column of the list: the bin column (no view info) or the column of one metadata item. The outline
// column, which carries the disclosure triangles, is the view's first and has no description.
class HYMediaAssetsOutlineViewTableColumn
{
public:
    static const UInt32 kBinColumnID = 'Bin ';

    static QString identifierForBinColumn();
    static QString identifierForMetadataItemViewInfo(const CMetadataItemViewInfo& viewInfo);

    // The bin column.
    HYMediaAssetsOutlineViewTableColumn() = default;
    // The item's column; the view info is not owned.
    explicit HYMediaAssetsOutlineViewTableColumn(CMetadataItemViewInfo* viewInfo)
        : mMetadataItemViewInfo(viewInfo)
    {
    }

    // 'Bin ' for the bin column.
    UInt32 metadataItemID() const;
    CMetadataItemViewInfo* metadataItemViewInfo() const { return mMetadataItemViewInfo; }
    QString identifier() const;
    // The item's full name, read anew (the preferences may rename nothing, but the list never caches it).
    QString title() const;

private:
    CMetadataItemViewInfo* mMetadataItemViewInfo = nullptr;
};

class HYMediaAssetsOutlineView : public HYOutlineView,
                                 public OutlineViewDataSourceDelegate,
                                 public MetadataUIHelperListener,
                                 public HYOutlineViewDelegate,
                                 public HYNotificationObserver
{
public:
    enum : UInt64 {
        kOptionTracksAsChildRows = 1,
        kOptionDragOut = 2,
        kOptionEditFilename = 4,
        kOptionBinColumn = 8,
    };
    // The look of a cell, as option bits of the metadata cells: small, bold, italic, gray (and 16, which the
    // cells ignore).
    enum : UInt64 {
        kStylePresent = 17,
        kStylePlaying = 19,
        kStyleMissing = 25,
        kStyleNoFiles = 29,
    };

    static constexpr const char* kDoubleClickActionKey = "mediaFileBrowserDoubleClickAction";
    static constexpr const char* kDisplayChangeAllSheetKey = "mediaFileBrowserDisplayChangeAllSheet";
    static constexpr const char* kDisplayHelpKey = "mediaFileBrowserDisplayHelp";
    static constexpr const char* kPreferencesWereUpdatedNotification =
        "hyMediaAssetsOutlineViewPreferencesWereUpdatedNotification";
    static constexpr const char* kStringsTable = "HYMediaAssetsOutlineView";
    // The in-process asset type of a drag: the code between single quotes.
    static constexpr const char* kMediaAssetPasteboardType = "'MeAs'";

    explicit HYMediaAssetsOutlineView(QWidget* parent = nullptr);
    ~HYMediaAssetsOutlineView() override;

    // Class-wide settings of every asset list. The double-click action: 0 nothing, 1 plays, 2 edits the
    // clicked cell; any other stored number reads as 1, the default.
    static UInt32 doubleClickAction();
    static void setDoubleClickAction(UInt64 action);
    // Tells every open asset list that the column settings changed.
    static void preferencesWereUpdated();

    // Rows.
    void setMediaAssets(const CMediaAssetArray& mediaAssets);
    void addMediaAssets(const CMediaAssetArray& mediaAssets);
    void removeMediaAssets(const CMediaAssetArray& mediaAssets);
    // The shown assets changed: their rows are drawn anew, and whether a row opens is asked again.
    void currentMediaAssetsUpdated();
    // Lays the rows out now rather than when the list is next painted: what the layout changes of the
    // list's own frame (a scroll bar appearing or going) is then settled before that paint, not after it
    // with a second one.
    void layOutRowsNow() { executeDelayedItemsLayout(); }
    void setCurrentPlaybackMediaAsset(CMediaAsset* asset);
    // While it answers true, the arrow keys go on to the window (its transport steps through what it plays
    // and winds) instead of moving the selection or the current column.
    void setArrowKeysGoToTransport(std::function<bool()> goToTransport)
    {
        mArrowKeysGoToTransport = std::move(goToTransport);
    }
    // Selects the row before or after the asset's (rows of assets, in the order shown) and scrolls to it;
    // false when there is none.
    bool selectAdjacentMediaAsset(const CMediaAsset* asset, bool next);
    CMediaAsset* currentPlaybackMediaAsset() const { return mCurrentPlaybackMediaAsset; }

    HYMediaAssetsOutlineViewListener* listener() const { return mListener; }
    void setListener(HYMediaAssetsOutlineViewListener* listener) { mListener = listener; }
    UInt64 options() const { return mOptions; }
    void setOptions(UInt64 options);
    QMenu* contextualMenu() const { return mContextualMenu; }
    void setContextualMenu(QMenu* menu) { mContextualMenu = menu; }
    MetadataUIHelper* metadataUIHelper() const { return mMetadataUIHelper; }
    OutlineViewDataSource* dataSource() const;

    // Sorting.
    const SUInt32Pref& sortTypePref() const { return mSortTypePref; }
    // The key is copied.
    void setSortTypePref(const SUInt32Pref& pref);
    const SUInt32Pref& sortOrderPref() const { return mSortOrderPref; }
    void setSortOrderPref(const SUInt32Pref& pref);
    // The sorted column's code and 1 ascending, 2 descending; unsorted, the records' defaults.
    void currentSortType(UInt32* outSortType, UInt32* outSortOrder) const;
    // Sorts as a click on the column's header does: by the column with the code, in the order.
    void sortByColumn(UInt32 sortType, bool ascending);

    // What the user means.
    TPtrArray<CMediaInfo*> selectedMediaInfos() const;
    CMediaAssetArray selectedMediaAssets() const;
    CMediaAssetArray actionMediaAssets() const;
    UInt32 actionMediaAssetsCount() const;
    CMediaAssetArray allMediaAssets() const;
    // The assets of the rows in displayed order, track rows left out.
    CMediaAssetArray displayedMediaAssets() const;
    bool isRenameSelectedMediaAssetAvailable() const;
    void renameSelectedMediaAsset();

    // Saved state, as the session files keep it.
    void mediaAssetsOpenedAsContainers(CArrayX& outArray) const;
    void setMediaAssetsOpenedAsContainersArray(const CArrayX& array);
    void selectedMediaInfos(CArrayX& outArray) const;
    void setSelectedMediaInfosArray(const CArrayX& array);

    // Columns.
    void setup(const CMetadataItemViewInfos* viewInfos, const CMetadataRegistry* registry,
               const SPref& displayedColumnsArrayPref, UInt32 sortType, UInt32 sortOrder);
    void updateMetadataItemViewInfos(bool rebuild, UInt32* outFirstColumnMetadataID);
    // The column with the code (the outline column excluded), its logical index; −1 when there is none.
    int tableColumnForMetadataItemID(UInt32 itemID) const;
    // The columns but the outline column, in displayed order.
    std::vector<HYMediaAssetsOutlineViewTableColumn> displayedTableColumns() const;
    void updateDisplayedColumnsArrayInPreferences() const;
    // The logical index of the column with the code; the outline column is 0.
    const HYMediaAssetsOutlineViewTableColumn* tableColumnAt(int logicalIndex) const;

    // Writes every asset of the list, in the order given to it, one line per asset; 0 or the first error.
    ResultCode exportAllMediaAssetsAsCSVToFile(const CFileX& file) const;

    // The row (column 0) of an asset at the top level; invalid when the asset has no row.
    QModelIndex indexForMediaAsset(const CMediaAsset* asset) const;
    // The row object of an index: an asset or a track.
    CMediaInfo* mediaInfoAtIndex(const QModelIndex& index) const;
    // The asset a row shows; none for a track row. The top rows are the list's assets, known by their
    // place without asking the object what it is: a layout asks it of every row.
    CMediaAsset* rowAsset(const SOutlineViewDataSourceItem* item) const;
    // The asset a row object stands for: itself, or a track's owner.
    static CMediaAsset* mediaAssetOfMediaInfo(const CMediaInfo* mediaInfo);
    // The cell option bits of a row object's cells.
    UInt64 styleForMediaInfo(const CMediaInfo* mediaInfo) const;
    // The drag image of rows, in their order: the first present asset's file icon, else a text.
    QPixmap dragImageForMediaInfos(const std::vector<CMediaInfo*>& mediaInfos) const;
    // The file paths a drag of the assets carries: the first file of each present one.
    static QStringList dragFilePaths(const std::vector<CMediaAsset*>& assets);

    // The editing rules, as a click, a key or the double click asks them.
    bool shouldEditTableColumn(int column, const QModelIndex& index, const QEvent* event);
    using HYOutlineView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QMenu* menuForTableColumn(int tableColumn, const QModelIndex& item) override;
    void doubleClick(const QModelIndex& index);
    void keyboardSearch(const QString& search) override;
    // A cell's editor is open.
    bool isEditing() const { return state() == EditingState; }

    // OutlineViewDataSourceDelegate.
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                               const SOutlineViewDataSourceItem*) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource*,
                                                      const SOutlineViewDataSourceItem*) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                const SOutlineViewDataSourceItem*) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                     const SOutlineViewDataSourceItem*,
                                                     const QString& tableColumn) override;
    void setObjectValue(OutlineViewDataSource*, const QVariant&, const SOutlineViewDataSourceItem*,
                        const QString& tableColumn) override;
    bool writeItems(OutlineViewDataSource*, const SOutlineViewDataSourceItem* const* items, int count,
                    QMimeData* pasteboard) override;
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource*) override;
    ESortHook sortHook() const override { return ESortHook::kSortItems; }
    void sortOutlineViewDataSourceItems(OutlineViewDataSource*, const SOutlineViewDataSourceItem* parent,
                                        SOutlineViewDataSourceItem** items, int count,
                                        const OutlineViewSortDescriptors&) override;

    // MetadataUIHelperListener.
    QWidget* metadataUIHelperParentWindow(MetadataUIHelper*) override;
    void metadataUIHelperShowingSheet(MetadataUIHelper*) override;
    void metadataUIHelperHidingSheet(MetadataUIHelper*) override;
    void metadataUIHelperMetadataEditsPending(MetadataUIHelper*,
                                              const TPtrArray<CMetadataValueStorage*>& storages) override;

    // HYOutlineViewDelegate.
    bool outlineViewShouldEditTableColumn(HYOutlineView*, int tableColumn, const QModelIndex& item) override;

    // HYNotificationObserver.
    void handleNotification(const CString& name, const void* sender, void* info) override;

    // Values of cells, as the data source answers the view.
    QVariant cellData(const QModelIndex& index, int role) const;
    Qt::ItemFlags cellFlags(const QModelIndex& index, Qt::ItemFlags base) const;
    bool setCellCheckState(const QModelIndex& index, const QVariant& value);
    // The bin state of an asset as the listener reports it.
    bool isMediaAssetInBin(CMediaAsset* asset) const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    friend class MediaAssetsOutlineDataSource;

    // Return or F2: edits the current cell, else the current row's file name, when they may be edited.
    void editCurrentCell(QKeyEvent* event);
    // The asset list changed: the data source gets it whole, in order.
    void mediaAssetsChanged();
    // Closes the open editor when the list no longer holds the asset of its row.
    void closeEditorOfUnlistedRow();
    std::vector<QModelIndex> selectedRows() const;
    // What an edit of the row's value reaches: the selected rows when the row is one of them, else the row
    // alone (an edit button reached on a row outside the selection edits that row).
    std::vector<CMediaInfo*> editTargets(CMediaInfo* editedObject) const;
    // The rows as they are shown, top to bottom, children of open rows included.
    std::vector<QModelIndex> shownRows() const;
    // Calls decided with whether an edit reaches every target or only the edited row: at once for one target
    // or with the question suppressed, else once the change-all question is answered.
    void askWhetherToChangeAll(size_t targetCount, const std::function<void(bool all)>& decided);
    // The row objects an edit is to reach, held by their assets while their rows exist: by the time the
    // change-all question is answered any may be gone.
    static CHeldMetadataValueStorages heldEditTargets(const std::vector<CMediaInfo*>& targets);
    // The held objects that still exist: their asset is alive and still holds them. Nothing gone is read.
    static std::vector<CMediaInfo*> liveEditTargets(const CHeldMetadataValueStorages& held);
    // The listed asset, or the track of a listed asset, that is the storage; none when no row shows it. The
    // storage itself is not read.
    CMediaInfo* listedRowObject(const CMetadataValueStorage* storage) const;
    // Applies an edited text to the targets, asking first when several rows would change.
    void applyEdit(const std::vector<CMediaInfo*>& targets, CMediaInfo* editedObject,
                   const std::function<void(const std::vector<CMediaInfo*>&)>& apply);
    void finishEdit(const std::vector<CMediaInfo*>& announced);
    // Whether the asset has a file name to edit: exactly one file.
    static bool isRenamableMediaAsset(const CMediaAsset* asset);
    // An edited file name renames the asset's file: an empty or blank name is refused, one without the
    // file's extension gets it, another extension is asked about first, the same name changes nothing.
    // A name that can't be given is said in an alert.
    void renameMediaAsset(CMediaAsset* asset, const QString& typedName);
    void giveMediaAssetFileName(CMediaAsset* asset, const QString& newName);
    void refuseRename(CMediaAsset* asset, const QString& newName, ResultCode result);
    // The columns' descriptions became different: the model gets them, widths follow.
    void columnsChanged(bool rebuilt);
    void columnMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void columnResized(int logicalIndex, int oldSize, int newSize);
    void applySortDescriptor(UInt32 sortType, bool ascending);
    QFont fontForStyle(UInt64 style) const;
    QColor colorForStyle(UInt64 style) const;
    void rebuildRowIndex() const;

    bool mMetadataUIHelperSheetVisible = false;
    bool mIgnoreColumnResizeNotifications = false;
    bool mIgnoreColumnMoves = false;
    bool mApplyingSortDescriptor = false;
    bool mWasJustFocused = false;
    HYMediaAssetsOutlineViewListener* mListener = nullptr;
    CMediaAssetArray mMediaAssets;
    const CMetadataItemViewInfos* mMetadataItemViewInfos = nullptr;
    const CMetadataRegistry* mHYMetadataRegistry = nullptr;
    MetadataUIHelper* mMetadataUIHelper;
    HeaderResizeCommitter* mResizeCommitter = nullptr;
    MediaAssetsOutlineDataSource* mDataSource;
    UInt64 mOptions = 0;
    QByteArray mDisplayedColumnsArrayPrefKey;
    SPref mDisplayedColumnsArrayPref{nullptr};
    QByteArray mSortTypePrefKey;
    QByteArray mSortOrderPrefKey;
    SUInt32Pref mSortTypePref{{nullptr}, 0};
    SUInt32Pref mSortOrderPref{{nullptr}, 1};
    CMediaAsset* mCurrentPlaybackMediaAsset = nullptr;
    std::function<bool()> mArrowKeysGoToTransport;
    QPointer<QMenu> mContextualMenu;
    // Logical order: the outline column first (no description), then the others as they were added.
    std::vector<std::optional<HYMediaAssetsOutlineViewTableColumn>> mColumns;
    // The top-level row of each asset, built on demand after each refill or sort.
    mutable std::unordered_map<const CMediaAsset*, OutlineViewItem*> mRowIndex;
    mutable bool mRowIndexValid = false;
    // The cell looks per style, made once.
    mutable std::unordered_map<UInt64, std::pair<QFont, QColor>> mStyleCache;
    // The cell of the editor last opened.
    QPersistentModelIndex mEditedIndex;
    // The editor closed when its row left the list, before its cell closed it.
    QPointer<QWidget> mEditorClosedEarly;
    // Type-to-select: the keys typed so far and when the last came.
    QString mKeyboardSearchText;
    qint64 mKeyboardSearchTime = 0;
};
