// A plain list of the database's libraries, for windows where the user picks one (the library of a folder
// import, the library step of the metadata importer): the top-level libraries and, unless turned off, their
// child libraries as a tree, each with the icon of its folder; the selected and the double-clicked library
// are reported to the listener. The rows follow the database's libraries as they are added, changed and
// removed, so that a list left open (a step of the metadata importer) never names a library that went.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "views/OutlineViewDataSource.h"

#include <QTreeView>

#include <memory>

class CMediaAssetLibrary;
class HYMediaAssetLibrariesOutlineView;
class ImageAndTextCell;

class HYMediaAssetLibrariesOutlineViewListener
{
public:
    virtual ~HYMediaAssetLibrariesOutlineViewListener() = default;
    // None when no row is selected.
    virtual void
    hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(HYMediaAssetLibrariesOutlineView* view,
                                                              CMediaAssetLibrary* library) = 0;
    virtual void
    hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(HYMediaAssetLibrariesOutlineView* view,
                                                                   CMediaAssetLibrary* library) = 0;
};

class HYMediaAssetLibrariesOutlineView : public QTreeView,
                                         public OutlineViewDataSourceDelegate,
                                         public CEventHandlerBridgeTarget
{
public:
    // The rows are filled at once from the database.
    explicit HYMediaAssetLibrariesOutlineView(QWidget* parent = nullptr);
    ~HYMediaAssetLibrariesOutlineView() override;

    // Selects the library's row alone; clears the selection when the library is not shown.
    void setSelectedMediaAssetLibrary(CMediaAssetLibrary* library);
    // Read when rows are next asked for: it does not reload by itself.
    bool displayChildMediaAssetLibraries() const { return mDisplayChildMediaAssetLibraries; }
    void setDisplayChildMediaAssetLibraries(bool display) { mDisplayChildMediaAssetLibraries = display; }

    // Not owned.
    HYMediaAssetLibrariesOutlineViewListener* listener() const { return mListener; }
    void setListener(HYMediaAssetLibrariesOutlineViewListener* listener) { mListener = listener; }

    OutlineViewDataSource* dataSource() const { return mDataSource; }
    CMediaAssetLibrary* libraryAtIndex(const QModelIndex& index) const;
    // Whether the row's text is drawn gray (its library is not available).
    bool isRowGray(const QModelIndex& index) const;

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

    // The database's library events ('LiAD', 'LiUp', 'LiRm'): the rows are filled again. A removal is told
    // while the library is still in the database: it is left out, with its child libraries, and when the
    // selection was in it the listener hears that none is selected.
    UInt64 handleEvent(const CEvent& event) override;

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Fills the rows from the database, leaving out the library on its way out; the selected library stays
    // selected while it is still listed.
    void reloadAll();
    bool isLeaving(const CMediaAssetLibrary* library) const;

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    // The library a removal is announcing, while the rows are filled again.
    const CMediaAssetLibrary* mLeavingLibrary = nullptr;
    // Set while the rows are filled again: the selection's changes then are not the user's.
    bool mReloading = false;
    bool mDisplayChildMediaAssetLibraries = true;
    HYMediaAssetLibrariesOutlineViewListener* mListener = nullptr;
    OutlineViewDataSource* mDataSource;
    ImageAndTextCell* mImageAndTextCell;
};
