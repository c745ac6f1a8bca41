// The list that decides what metadata a processing run writes into its output files. It works on a
// CMetadataSource, which holds per item either a typed value or a source: the asset's own value, nothing
// (the item is left out of the output), or the value of another item. The tag families are groups with
// their items as rows, followed by one row for the file's comment; the value column shows what the output
// gets, typing edits the typed value, and a contextual menu on a value chooses its source. Rows are never
// selected: the list is a form, not a choice.
#pragma once

#include "framework/CDictionaryX.h"
#include "library/CMediaAsset.h"
#include "views/HYOutlineView.h"
#include "views/MetadataUIHelper.h"
#include "views/OutlineViewDataSource.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class CMetadataItem;
class CMetadataRegistry;
class CMetadataSource;
class HYMetadataOutlineView;
class HYMetadataOutlineViewCell;
struct SMetadataFamily;

class HYMetadataOutlineViewListener
{
public:
    virtual ~HYMetadataOutlineViewListener() = default;
    // Values or sources changed: the owner marks its settings changed.
    virtual void HYMetadataOutlineViewMetadataUpdated(HYMetadataOutlineView* outlineView) = 0;
    // The user re-sorted the list: the owner may keep the new view state.
    virtual void HYMetadataOutlineViewUIUpdated(HYMetadataOutlineView* outlineView) = 0;
};

class HYMetadataOutlineView : public HYOutlineView,
                              public OutlineViewDataSourceDelegate,
                              public HYOutlineViewDelegate,
                              public MetadataUIHelperListener
{
    Q_OBJECT

public:
    // Row kinds, in a record's mItem.
    enum : int {
        kRowKindFamily = 1,
        kRowKindItem = 2,
    };
    // The comment of the file itself, shown after the tag families.
    static constexpr UInt32 kFinderCommentItemID = 'FlFC';
    // The family categories shown as groups.
    static constexpr UInt32 kTagFamilyCategories = 1;

    explicit HYMetadataOutlineView(QWidget* parent = nullptr);
    ~HYMetadataOutlineView() override;

    // Set up by the owner; a new settings object or registry rebuilds the rows.
    void setMetadataRegistry(const CMetadataRegistry* registry);
    const CMetadataRegistry* metadataRegistry() const { return mMetadataRegistry; }
    // The family categories whose items the source submenus offer.
    void setMetadataItemsCategories(UInt32 categories) { mMetadataItemsCategories = categories; }
    UInt32 metadataItemsCategories() const { return mMetadataItemsCategories; }
    // A shared copy of the array; the assets are not owned. Null clears them.
    void setMediaAssets(const CMediaAssetArray* assets);
    // Not owned.
    void setMetadataSource(CMetadataSource* metadataSource);
    CMetadataSource* metadataSource() const { return mMetadataSource; }
    bool showContextualMenu() const { return mShowContextualMenu; }
    void setShowContextualMenu(bool show) { mShowContextualMenu = show; }
    // Not owned.
    HYMetadataOutlineViewListener* listener() const { return mListener; }
    void setListener(HYMetadataOutlineViewListener* listener) { mListener = listener; }

    // The owner's buttons: copy the first asset's tag values into the settings, or clear every value and
    // source.
    Q_INVOKABLE void setMetadataItemsFromMediaAsset(QObject* sender = nullptr);
    Q_INVOKABLE void resetAllMetadataItems(QObject* sender = nullptr);

    // The view state: "sortKey", "sortOrder" and "expandedCategoryIDs". Groups listed before there are
    // rows open once the rows are built.
    CDictionaryX UISettings() const;
    void setUISettings(const CDictionaryX* settings);

    // The family's name for a group row, the item's short name for an item row.
    QString titleStringForItem(int rowKind, const void* itemUserData) const;
    // What the output gets for the item, as the value column shows it.
    QString valueStringForMetadataItem(const CMetadataItem* item) const;

    // The contextual menu's actions, on the row the menu was opened on.
    Q_INVOKABLE void cmMenuUseAssetValue(QObject* sender = nullptr);
    Q_INVOKABLE void cmMenuUseSpecifiedValue(QObject* sender = nullptr);
    Q_INVOKABLE void cmMenuExcludeDuringExport(QObject* sender = nullptr);
    // The sender's data is the source item's ID.
    Q_INVOKABLE void cmMenuUseSource(QObject* sender);

    // The menu of an item row's value cell, owned by the caller; none elsewhere or when switched off.
    QMenu* menuForTableColumn(int tableColumn, const QModelIndex& item) override;

    // The row of an item or a family, column 0; invalid when it is not shown (a closed group's children
    // are loaded when asked for).
    QModelIndex indexOfMetadataItem(UInt32 itemID) const;
    QModelIndex indexOfFamily(UInt32 familyID) const;
    // The metadata item of an item row, else null.
    const CMetadataItem* metadataItemAtIndex(const QModelIndex& index) const;
    // Whether the value cell of the row may be edited in place: an item row whose item has no source and
    // is editable.
    bool canEditValueOfRow(const QModelIndex& index) const;
    // Whether a value is being typed.
    bool isEditingValue() const { return state() == EditingState; }

    // The look of a cell as the list draws it: the small font, bold for the name of an item that has a
    // source or a value, gray for the value of an item left out of the output.
    QFont fontForIndex(const QModelIndex& index) const;
    QColor textColorForIndex(const QModelIndex& index) const;

    MetadataUIHelper* metadataUIHelper() { return &mMetadataUIHelper; }
    OutlineViewDataSource* dataSource() { return mDataSource; }
    int valueColumn() const { return 1; }

    // OutlineViewDataSourceDelegate
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource* dataSource,
                                               const SOutlineViewDataSourceItem* item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource* dataSource,
                                                      const SOutlineViewDataSourceItem* item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                                const SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                                     const SOutlineViewDataSourceItem* item,
                                                     const QString& tableColumn) override;
    void setObjectValue(OutlineViewDataSource* dataSource, const QVariant& value,
                        const SOutlineViewDataSourceItem* item, const QString& tableColumn) override;
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource* dataSource) override;
    ESortHook sortHook() const override { return ESortHook::kCompare; }
    int compareOutlineViewDataSourceItem(OutlineViewDataSource* dataSource,
                                         const SOutlineViewDataSourceItem* item1,
                                         const SOutlineViewDataSourceItem* item2,
                                         const OutlineViewSortDescriptors& oldDescriptors,
                                         const OutlineViewSortDescriptors& newDescriptors) override;

    // HYOutlineViewDelegate
    bool outlineViewShouldEditTableColumn(HYOutlineView* outlineView, int tableColumn,
                                          const QModelIndex& item) override;

    // MetadataUIHelperListener
    QWidget* metadataUIHelperParentWindow(MetadataUIHelper* helper) override;
    void metadataUIHelperShowingSheet(MetadataUIHelper*) override {}
    void metadataUIHelperHidingSheet(MetadataUIHelper*) override {}
    void metadataUIHelperMetadataEditsPending(MetadataUIHelper* helper,
                                              const TPtrArray<CMetadataValueStorage*>& storages) override;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class HYMetadataOutlineViewCell;

    struct SFamilyRecord;

    void rebuildRows();
    void expandFamilies(const std::vector<UInt32>& familyIDs);
    // Opens the sheet of the row's value as its button does; false when the value has none.
    bool openSheetOfRow(const QModelIndex& index);
    void abortEditing();
    // Redraws the values and tells the listener the settings changed.
    void metadataChanged();
    const CMetadataItem* itemOfRecord(const SOutlineViewDataSourceItem* record) const;
    const SFamilyRecord* familyOfRecord(const SOutlineViewDataSourceItem* record) const;
    QString sortTextOfRecord(const SOutlineViewDataSourceItem* record, const QString& key) const;
    // The settings object as the only storage.
    TPtrArray<CMetadataValueStorage*> storages() const;
    QString toolTipForIndex(const QModelIndex& index) const;

    bool mShowContextualMenu = true;
    bool mIsEditing = false;
    CMediaAssetArray mMediaAssets;
    CMetadataSource* mMetadataSource = nullptr;
    const CMetadataRegistry* mMetadataRegistry = nullptr;
    HYMetadataOutlineViewListener* mListener = nullptr;
    UInt32 mMetadataItemsCategories = kTagFamilyCategories;
    // Set while the view state is restored: a sort set from it is not the user's.
    bool mRestoringUISettings = false;
    MetadataUIHelper mMetadataUIHelper;
    // Owned; its rows are never selectable and only editable values are editable.
    OutlineViewDataSource* mDataSource = nullptr;
    HYMetadataOutlineViewCell* mCell = nullptr;
    // Groups of restored view state still to open, when it came before the rows.
    std::vector<UInt32> mPendingExpandedFamilyIDs;
    // The item of the row the contextual menu was opened on.
    UInt32 mSelectedMetadataItemID = 0;
    std::vector<std::unique_ptr<SFamilyRecord>> mFamilies;
};
