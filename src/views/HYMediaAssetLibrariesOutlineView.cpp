#include "views/HYMediaAssetLibrariesOutlineView.h"

#include "views/HYSearchMasterOutlineCells.h"
#include "views/InterfaceAdditions.h"
#include "views/ListCells.h"
#include "views/PickerOutlineViews.h"

#include "framework/CFolderX.h"
#include "framework/CImageX.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace {

CMediaAssetLibrary* sLibrary(const SOutlineViewDataSourceItem* record)
{
    return record != nullptr ? static_cast<CMediaAssetLibrary*>(record->mItem) : nullptr;
}

// The one cell of the list: the folder's icon, the small system font, gray for a library that is away.
class LibraryCell : public ImageAndTextCell
{
public:
    explicit LibraryCell(HYMediaAssetLibrariesOutlineView* view) : ImageAndTextCell(view), mView(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        prepare(index);
        ImageAndTextCell::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        prepare(index);
        return ImageAndTextCell::sizeHint(option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        ImageAndTextCell::initStyleOption(option, index);
        SearchMasterCells::setTextStyle(option, SearchMasterCells::smallSystemFont(),
                                        mView->isRowGray(index));
    }

private:
    void prepare(const QModelIndex& index) const
    {
        QPixmap icon;
        if (CMediaAssetLibrary* library = mView->libraryAtIndex(index))
            icon = InterfaceAdditions::nsImageFromCImageX(library->getLocation().getIcon());
        const_cast<LibraryCell*>(this)->setImage(icon);
    }

    HYMediaAssetLibrariesOutlineView* mView;
};

} // namespace

HYMediaAssetLibrariesOutlineView::HYMediaAssetLibrariesOutlineView(QWidget* parent)
    : QTreeView(parent), mDataSource(new OutlineViewDataSource(this)),
      mImageAndTextCell(new LibraryCell(this))
{
    mDataSource->setDelegate(this);
    mDataSource->setTableColumns({"name"});
    mDataSource->setOutlineView(this);
    mImageAndTextCell->setImageLeftSpacing(2.0);
    mImageAndTextCell->setImageRightSpacing(2.0);
    mImageAndTextCell->setImageMaxSize(QSizeF(14.0, 14.0));
    setItemDelegate(mImageAndTextCell);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setHeaderHidden(true);
    setUniformRowHeights(true);

    QList<void*> libraries;
    const TPtrArray<CMediaAssetLibrary*>& all = CDatabase::getMediaAssetLibraries();
    for (UInt32 i = 0; i < all.getCount(); i++)
        libraries.append(all[i]);
    mDataSource->setOutlineViewDataSourceItem(nullptr, libraries);
}

HYMediaAssetLibrariesOutlineView::~HYMediaAssetLibrariesOutlineView()
{
    mDataSource->setDelegate(nullptr);
    setModel(nullptr);
    delete mDataSource;
}

CMediaAssetLibrary* HYMediaAssetLibrariesOutlineView::libraryAtIndex(const QModelIndex& index) const
{
    return sLibrary(mDataSource->outlineViewDataSourceItemAtIndex(index));
}

bool HYMediaAssetLibrariesOutlineView::isRowGray(const QModelIndex& index) const
{
    CMediaAssetLibrary* library = libraryAtIndex(index);
    return library != nullptr && library->getAvailability() != 1;
}

void HYMediaAssetLibrariesOutlineView::setSelectedMediaAssetLibrary(CMediaAssetLibrary* library)
{
    PickerOutlineViews::selectItemRowAlone(this, mDataSource, library);
}

bool HYMediaAssetLibrariesOutlineView::isOutlineViewDataSourceItemAContainer(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item)
{
    CMediaAssetLibrary* library = sLibrary(item);
    return mDisplayChildMediaAssetLibraries && library != nullptr && library->getNumChildren() > 0;
}

bool HYMediaAssetLibrariesOutlineView::isOutlineViewDataSourceContainerItemExpanded(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem*)
{
    return false;
}

void HYMediaAssetLibrariesOutlineView::reloadDataForOutlineViewDataSourceItem(
    OutlineViewDataSource* dataSource, const SOutlineViewDataSourceItem* item)
{
    QList<void*> children;
    if (CMediaAssetLibrary* library = sLibrary(item); library != nullptr && mDisplayChildMediaAssetLibraries)
        for (UInt32 i = 0; i < library->getNumChildren(); i++)
            children.append(library->getChildAtIndex(i));
    dataSource->setOutlineViewDataSourceItem(item, children);
}

QVariant HYMediaAssetLibrariesOutlineView::objectValueForOutlineViewDataSourceItem(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item, const QString&)
{
    CMediaAssetLibrary* library = sLibrary(item);
    if (library == nullptr)
        return {};
    return QString::fromStdString(library->getDisplayName(false, false).getUTF8String());
}

void HYMediaAssetLibrariesOutlineView::selectionChanged(const QItemSelection& selected,
                                                        const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (mListener != nullptr)
        mListener->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
            this, libraryAtIndex(PickerOutlineViews::firstSelectedRow(this)));
}

void HYMediaAssetLibrariesOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    doubleClick(PickerOutlineViews::selectDoubleClickedRow(this, event));
}

void HYMediaAssetLibrariesOutlineView::doubleClick(const QModelIndex& clicked)
{
    QModelIndex selected = PickerOutlineViews::firstSelectedRow(this);
    if (clicked.isValid() && selected.isValid() && mListener != nullptr)
        mListener->hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(this,
                                                                                  libraryAtIndex(selected));
}
