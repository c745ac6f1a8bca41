// The search window's source list: five headings ("Libraries", "Sets", "Smart Sets", "Bins", "Recent
// Searches") over the database's libraries, sets and smart sets and the session's bins and recent searches.
// The tree, the texts, the check boxes and every change come from the source-list model, which this view
// creates and owns; the view shows the model through the outline data source, turns clicks, edits,
// expansion and selection into calls on the model, and the model's events (which reach the view only
// through its own event bridge, synchronously) into refills, expansions, selections and edits.
//
// Its commands (menu bar, contextual menus, row buttons) and its drag and drop are in
// HYSearchMasterOutlineViewActions.cpp. Sets drag as "'MASe'", assets arrive as "'MeAs'"; both carry the
// in-process payload, so a drop from another process or run is refused and only live objects are used.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CEventHandlerBridge.h"
#include "jobs/sourcelist/CSearchMasterListCore.h"
#include "views/HYOutlineView.h"
#include "views/OutlineViewDataSource.h"

#include <QPointer>

#include <memory>

class CMediaAssetLibrary;
class CMediaAssetSet;
class CSearchSession;
class HeaderResizeCommitter;
class HYSearchMasterOutlineView;
class QAction;
class QMenu;
class SearchMasterNameCell;
class SearchMasterSpecialCell;
class SearchMasterTextCell;

// The window controller's side. The view is the first argument of each.
class HYSearchMasterOutlineViewListener
{
public:
    virtual ~HYSearchMasterOutlineViewListener() = default;
    virtual void hySearchMasterOutlineViewShowMediaAssets(HYSearchMasterOutlineView* view,
                                                          const CMediaAssetArray& assets) = 0;
    virtual void hySearchMasterOutlineViewUpdateShownMediaAssets(HYSearchMasterOutlineView* view) = 0;
    virtual CMediaAssetArray
    hySearchMasterOutlineViewGetSelectedMediaAssets(HYSearchMasterOutlineView* view) = 0;
    virtual void
    hySearchMasterOutlineViewUpdateMediaAssetLibraries(HYSearchMasterOutlineView* view,
                                                       const TPtrArray<CMediaAssetLibrary*>& libraries) = 0;
    virtual void hySearchMasterOutlineViewReconnectMediaAssetLibrary(HYSearchMasterOutlineView* view,
                                                                     CMediaAssetLibrary* library) = 0;
    virtual void
    hySearchMasterOutlineViewRemoveMediaAssetLibraries(HYSearchMasterOutlineView* view,
                                                       const TPtrArray<CMediaAssetLibrary*>& libraries) = 0;
    virtual void hySearchMasterOutlineViewNewMediaAssetSet(HYSearchMasterOutlineView* view) = 0;
    virtual void hySearchMasterOutlineViewNewMediaAssetSmartSet(HYSearchMasterOutlineView* view) = 0;
    virtual void hySearchMasterOutlineViewEditMediaAssetSmartSet(HYSearchMasterOutlineView* view,
                                                                 CMediaAssetSet* smartSet) = 0;
    virtual void hySearchMasterOutlineViewRemoveMediaAssetSets(HYSearchMasterOutlineView* view,
                                                               const TPtrArray<CMediaAssetSet*>& sets) = 0;
    virtual void hySearchMasterOutlineViewUIChanged(HYSearchMasterOutlineView* view) = 0;
};

class HYSearchMasterOutlineView : public HYOutlineView,
                                  public CEventHandlerBridgeTarget,
                                  public OutlineViewDataSourceDelegate,
                                  public HYOutlineViewDelegate
{
public:
    // The drag types: the four-character codes between single quotes.
    static const QString kMediaAssetSetDragType; // "'MASe'"
    static const QString kMediaAssetDragType;    // "'MeAs'"
    // The strings table of the tool tips and the menu titles.
    static const QString kStringsTable;

    // The row buttons a model item can ask for.
    enum ERowButton { kRowButton1 = 1, kRowButton2 = 2 };

    explicit HYSearchMasterOutlineView(QWidget* parent = nullptr);
    ~HYSearchMasterOutlineView() override;

    // Once, by the search window: creates the model over the session and applies the visual state.
    void setupWithSearchSession(CSearchSession* session, const CDictionaryX& uiSettings);
    // The widths, the sort and the headings' states, as setup takes them.
    CDictionaryX UISettings() const;
    // The widths and sort as the defaults of new sessions (the preference "searchMasterListVisualState").
    void saveVisualStateToPreferences();
    // The assets a search of the window covers: those of the checked libraries, sets and smart sets.
    CMediaAssetArray searchedMediaAssets() const;

    // The name column's width where nothing is stored: a library's name of some twenty-eight characters
    // shows whole beside its icon and button, at the depth of a library.
    int defaultNameColumnWidth() const;
    // The search column's width: its check boxes and its title.
    int specialColumnWidth() const;
    // Wide enough for the name and search columns; the comment and location columns come after them.
    QSize sizeHint() const override;

    // The model's events, through the bridge.
    UInt64 handleEvent(const CEvent& event) override;

    HYSearchMasterOutlineViewListener* listener() const { return mListener; }
    void setListener(HYSearchMasterOutlineViewListener* listener) { mListener = listener; }
    CSearchSession* searchSession() const { return mSearchSession; }
    CSearchMasterListCore* searchMasterListCore() const { return mSearchMasterListCore.get(); }
    OutlineViewDataSource* dataSource() const { return mDataSource; }

    // The six contextual menus; not owned. Their actions are named after the commands ("cmNewBin", …);
    // choosing one performs it, and each is validated before the menu shows.
    QMenu* masterContextualMenu() const { return mMasterContextualMenu; }
    void setMasterContextualMenu(QMenu* menu) { mMasterContextualMenu = wireMenu(menu); }
    QMenu* libraryContextualMenu() const { return mLibraryContextualMenu; }
    void setLibraryContextualMenu(QMenu* menu) { mLibraryContextualMenu = wireMenu(menu); }
    QMenu* setContextualMenu() const { return mSetContextualMenu; }
    void setSetContextualMenu(QMenu* menu) { mSetContextualMenu = wireMenu(menu); }
    QMenu* smartSetContextualMenu() const { return mSmartSetContextualMenu; }
    void setSmartSetContextualMenu(QMenu* menu) { mSmartSetContextualMenu = wireMenu(menu); }
    QMenu* binContextualMenu() const { return mBinContextualMenu; }
    void setBinContextualMenu(QMenu* menu) { mBinContextualMenu = wireMenu(menu); }
    QMenu* recentSearchContextualMenu() const { return mRecentSearchContextualMenu; }
    void setRecentSearchContextualMenu(QMenu* menu) { mRecentSearchContextualMenu = wireMenu(menu); }
    // The standard six menus, children of the parent, set on the view.
    void installStandardContextualMenus(QWidget* parent);

    // The model item of a row, and the row of an item (invalid when it is not in the tree).
    CSMLItem* itemAtIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(const CSMLItem* item) const;

    // The commands, by action name: the menu-bar ones ("mbNewBin", …, and "removeAsset"), the contextual
    // ones ("cmNewBin", …) and the row buttons ("itemActionClearBin", …, acting on item).
    void performAction(const QString& action, CSMLItem* item = nullptr);
    // Enables a command and gives its menu item the title it takes now; unknown actions are disabled.
    bool isActionEnabled(const QString& action, QAction* menuItem);
    bool validateMenuItem(QAction* menuItem);
    void setMenuItemTitleWithResourceKey(QAction* menuItem, const char* key);
    void doubleClick(const QModelIndex& clicked, int column);

    // The answers the toolkit asks of the list.
    bool outlineViewShouldEditTableColumn(HYOutlineView* outlineView, int tableColumn,
                                          const QModelIndex& item) override;
    bool shouldSelectItem(const QModelIndex& item) const;
    QString toolTipForCell(int column, const QModelIndex& item) const;
    QMenu* menuForTableColumn(int tableColumn, const QModelIndex& item) override;
    void editColumn(int column, const QModelIndex& item, QEvent* event) override;

    // What the cells draw for a row.
    struct SRowLook
    {
        QPixmap mIcon;
        UInt32 mButtonKinds[2] = {0, 0};
        UInt32 mCheckState = 0;
        QFont mFont;
        bool mGray = false;
    };
    SRowLook rowLook(const QModelIndex& index) const;
    // A click on a row button: the item it was drawn for and the slot.
    void rowButtonClicked(const QModelIndex& index, int slot);

    // Outline data source.
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                               const SOutlineViewDataSourceItem* item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource*,
                                                      const SOutlineViewDataSourceItem* item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                const SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                     const SOutlineViewDataSourceItem* item,
                                                     const QString& tableColumn) override;
    void setObjectValue(OutlineViewDataSource*, const QVariant& value, const SOutlineViewDataSourceItem* item,
                        const QString& tableColumn) override;
    bool writeItems(OutlineViewDataSource*, const SOutlineViewDataSourceItem* const* items, int count,
                    QMimeData* pasteboard) override;
    Qt::DropAction validateDrop(OutlineViewDataSource*, const QMimeData* info,
                                const SOutlineViewDataSourceItem* container, int childIndex,
                                const SOutlineViewDataSourceItem* child) override;
    bool acceptDrop(OutlineViewDataSource*, const QMimeData* info,
                    const SOutlineViewDataSourceItem* container, int childIndex,
                    const SOutlineViewDataSourceItem* child) override;
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource*) override;
    ESortHook sortHook() const override { return ESortHook::kCompare; }
    int compareOutlineViewDataSourceItem(OutlineViewDataSource*, const SOutlineViewDataSourceItem* item1,
                                         const SOutlineViewDataSourceItem* item2,
                                         const OutlineViewSortDescriptors& oldDescriptors,
                                         const OutlineViewSortDescriptors& newDescriptors) override;

    bool isEditing() const { return state() == EditingState; }
    // The flags of one edit or focus change, for the tests.
    bool acceptsNameChange() const { return mAcceptNameChange; }
    bool wasJustFocused() const { return mWasJustFocused; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    QMenu* wireMenu(QMenu* menu);
    void columnResized();
    void selectItems(const CSMLItemList& items);
    // The rename commands: column 0 of the row, the text selected; items not in the tree are skipped.
    void editName(const QModelIndex& row);
    // Whether a press at the point lands on a button of the name cell or the box of the "special" cell.
    bool pressHitsButton(const QPoint& point) const;
    bool isDropTargetAllowed(const SOutlineViewDataSourceItem* container, int childIndex,
                             CMediaAssetSet** targetSet) const;

    bool mAcceptNameChange = true;
    bool mEditingActive = false;
    bool mRespondToColumnDidResize = false;
    bool mWasJustFocused = false;
    bool mFocusReasonWasBacktab = false;
    bool mSelectingFromModel = false;
    bool mTearingDown = false;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CSearchMasterListCore> mSearchMasterListCore;
    CSearchSession* mSearchSession = nullptr;
    HYSearchMasterOutlineViewListener* mListener = nullptr;
    OutlineViewDataSource* mDataSource;
    SearchMasterNameCell* mImageAndTextAndButtonAndButtonCell;
    SearchMasterSpecialCell* mSpecialCell;
    SearchMasterTextCell* mTextCell;
    HeaderResizeCommitter* mResizeCommitter;
    QPointer<QMenu> mMasterContextualMenu;
    QPointer<QMenu> mLibraryContextualMenu;
    QPointer<QMenu> mSetContextualMenu;
    QPointer<QMenu> mSmartSetContextualMenu;
    QPointer<QMenu> mBinContextualMenu;
    QPointer<QMenu> mRecentSearchContextualMenu;
};
