// A plain tree of the database's sets, to pick one (the parent of a new set): child, regular and smart
// sets can each be hidden; the tree follows the database's set events by itself, rebuilt with every
// container closed; the selected and the double-clicked set are reported to the listener. Nothing is
// dragged out of it or dropped on it, and names are not edited in place.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "views/OutlineViewDataSource.h"

#include <QPixmap>
#include <QTreeView>

#include <memory>

class CImageX;
class CMediaAssetSet;
class HYMediaAssetSetsOutlineView;
class ImageAndTextCell;

class HYMediaAssetSetsOutlineViewListener
{
public:
    virtual ~HYMediaAssetSetsOutlineViewListener() = default;
    // None when no row is selected.
    virtual void hyMediaAssetSetsOutlineViewMediaAssetSetSelected(HYMediaAssetSetsOutlineView* view,
                                                                  CMediaAssetSet* set) = 0;
    virtual void hyMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(HYMediaAssetSetsOutlineView* view,
                                                                       CMediaAssetSet* set) = 0;
};

class HYMediaAssetSetsOutlineView : public QTreeView,
                                    public OutlineViewDataSourceDelegate,
                                    public CEventHandlerBridgeTarget
{
public:
    // Every row shows this one picture, given once at launch.
    static void setMediaAssetSetImage(const CImageX& image);

    // The rows are filled at once from the database.
    explicit HYMediaAssetSetsOutlineView(QWidget* parent = nullptr);
    ~HYMediaAssetSetsOutlineView() override;

    // Each setter rebuilds the whole tree.
    bool displayChildMediaAssetSets() const { return mDisplayChildMediaAssetSets; }
    void setDisplayChildMediaAssetSets(bool display);
    bool displayRegularMediaAssetSets() const { return mDisplayRegularMediaAssetSets; }
    void setDisplayRegularMediaAssetSets(bool display);
    bool displaySmartMediaAssetSets() const { return mDisplaySmartMediaAssetSets; }
    void setDisplaySmartMediaAssetSets(bool display);

    // Selects the set's row alone; clears the selection when the set has no visible row.
    void setSelectedMediaAssetSet(CMediaAssetSet* set);
    CMediaAssetSet* setAtIndex(const QModelIndex& index) const;

    // Not owned.
    HYMediaAssetSetsOutlineViewListener* listener() const { return mListener; }
    void setListener(HYMediaAssetSetsOutlineViewListener* listener) { mListener = listener; }
    OutlineViewDataSource* dataSource() const { return mDataSource; }

    // 'SeAd', 'SeUp' and 'SeRm' rebuild the tree.
    UInt64 handleEvent(const CEvent& event) override;

    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                               const SOutlineViewDataSourceItem* item) override;
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource*,
                                                      const SOutlineViewDataSourceItem* item) override;
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                const SOutlineViewDataSourceItem* item) override;
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                     const SOutlineViewDataSourceItem* item,
                                                     const QString& tableColumn) override;

    // The view's double action.
    void doubleClick(const QModelIndex& clicked);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void reloadAll();

    bool mDisplayChildMediaAssetSets = true;
    bool mDisplayRegularMediaAssetSets = true;
    bool mDisplaySmartMediaAssetSets = true;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    HYMediaAssetSetsOutlineViewListener* mListener = nullptr;
    OutlineViewDataSource* mDataSource;
    ImageAndTextCell* mImageAndTextCell;
};
