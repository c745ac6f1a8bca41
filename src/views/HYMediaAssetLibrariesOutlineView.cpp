/*
 * Shows the media asset libraries as a single-selection tree and tells a listener which one is
 * selected or double-clicked. The rows come from the database through a data source, which asks
 * this view, as its delegate, for children and text. Library events rebuild the whole tree in
 * reloadAll, which puts the selection back. Two members steer a rebuild: mLeavingLibrary hides a
 * library that is being removed, and mReloading keeps passing selection changes from the listener.
 */
#include "views/HYMediaAssetLibrariesOutlineView.h"

#include "views/HYSearchMasterOutlineCells.h"
#include "views/InterfaceAdditions.h"
#include "views/ListCells.h"
#include "views/PickerOutlineViews.h"

#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/CImageX.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace {

// The cast from the untyped item holds because reloadAll and
// reloadDataForOutlineViewDataSourceItem put nothing but CMediaAssetLibrary pointers into the data
// source. Another kind of row would break every caller.
CMediaAssetLibrary* sLibrary(const SOutlineViewDataSourceItem* record)
{
    return record != nullptr ? static_cast<CMediaAssetLibrary*>(record->mItem) : nullptr;
}

// The events the view registers for. A kind added here also needs a case in handleEvent, which
// otherwise answers that it was not handled.
const UInt64 kLibraryEventCodes[] = {
    makeEventClassAndKind(kEventClassCustom, kMediaAssetLibraryAddedEventKind),
    makeEventClassAndKind(kEventClassCustom, kMediaAssetLibraryUpdatedEventKind),
    makeEventClassAndKind(kEventClassCustom, kMediaAssetLibraryRemovedEventKind),
};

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
        // Comes after the base call, which fills the option from the index and would otherwise
        // overwrite the font and color.
        SearchMasterCells::setTextStyle(option, SearchMasterCells::smallSystemFont(),
                                        mView->isRowGray(index));
    }

private:
    // One cell object draws every row, so the icon must be set anew before each paint and
    // measurement. A row without a library gets an empty pixmap, or it would show the icon of the
    // row drawn before. The cast is needed because Qt's paint and sizeHint are const.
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
    : QTreeView(parent), mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)),
      mDataSource(new OutlineViewDataSource(this)), mImageAndTextCell(new LibraryCell(this))
{
    // The delegate is set before reloadAll below fills the rows, as the data source turns to it
    // for their contents.
    mDataSource->setDelegate(this);
    mDataSource->setTableColumns({"name"});
    mDataSource->setOutlineView(this);
    mImageAndTextCell->setImageLeftSpacing(2.0);
    mImageAndTextCell->setImageRightSpacing(2.0);
    mImageAndTextCell->setImageMaxSize(QSizeF(14.0, 14.0));
    setItemDelegate(mImageAndTextCell);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(NoEditTriggers);
    // A double click is reported to the listener instead of opening the row.
    setExpandsOnDoubleClick(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    reloadAll();
    CEventRegistry::addHandler(kLibraryEventCodes, UInt32(std::size(kLibraryEventCodes)),
                               mEventHandlerBridge.get());
}

HYMediaAssetLibrariesOutlineView::~HYMediaAssetLibrariesOutlineView()
{
    // Unregistered before the bridge is destroyed, so that no event reaches a dead handler. The
    // data source then loses its delegate and the tree its model before the data source is
    // deleted.
    CEventRegistry::removeHandlerFromAll(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    mDataSource->setDelegate(nullptr);
    setModel(nullptr);
    delete mDataSource;
}

UInt64 HYMediaAssetLibrariesOutlineView::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    switch (event.getKind()) {
    case kMediaAssetLibraryRemovedEventKind:
        // Set just for the reload: isLeaving reads it while the rows are rebuilt, and clearing it
        // afterwards lets later reloads list every library again.
        mLeavingLibrary =
            static_cast<const CMediaAssetLibrary*>(event.getObjectParameter(kMediaAssetLibraryParameter));
        reloadAll();
        mLeavingLibrary = nullptr;
        return 0;
    case kMediaAssetLibraryAddedEventKind:
    case kMediaAssetLibraryUpdatedEventKind:
        reloadAll();
        return 0;
    default:
        return kEventNotHandledResult;
    }
}

// True for the library being removed and for everything below it. If A is leaving and B is its
// child, the walk from B reaches A and B counts as leaving too. Outside a removal, and for null,
// the answer is false.
bool HYMediaAssetLibrariesOutlineView::isLeaving(const CMediaAssetLibrary* library) const
{
    // While a removal is told the library and its ancestors are all still there.
    for (const CMediaAssetLibrary* node = library; (node != nullptr) && (mLeavingLibrary != nullptr);
         node = node->getParent())
        if (node == mLeavingLibrary)
            return true;
    return false;
}

void HYMediaAssetLibrariesOutlineView::reloadAll()
{
    // Taken before the rows are replaced, because the selection goes with them.
    CMediaAssetLibrary* selected = libraryAtIndex(PickerOutlineViews::firstSelectedRow(this));
    QList<void*> libraries;
    const TPtrArray<CMediaAssetLibrary*>& all = CDatabase::getMediaAssetLibraries();
    for (UInt32 i = 0; i < all.getCount(); i++)
        if (!isLeaving(all[i]))
            libraries.append(all[i]);
    // Emptying the tree and selecting again both change the selection. With the flag up
    // selectionChanged stays silent, so a library that is kept causes no report.
    mReloading = true;
    // Every row is made again: children loaded before may name a library that went.
    mDataSource->setOutlineViewDataSourceItem(nullptr, QList<void*>());
    mDataSource->setOutlineViewDataSourceItem(nullptr, libraries);
    const bool kept = (selected != nullptr) && !isLeaving(selected);
    if (kept)
        setSelectedMediaAssetLibrary(selected);
    mReloading = false;
    // The one report of a rebuild: the selected library left, so the listener hears null and can
    // let go of its pointer.
    if ((selected != nullptr) && !kept && (mListener != nullptr))
        mListener->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(this, nullptr);
}

CMediaAssetLibrary* HYMediaAssetLibrariesOutlineView::libraryAtIndex(const QModelIndex& index) const
{
    return sLibrary(mDataSource->outlineViewDataSourceItemAtIndex(index));
}

bool HYMediaAssetLibrariesOutlineView::isRowGray(const QModelIndex& index) const
{
    CMediaAssetLibrary* library = libraryAtIndex(index);
    // Any availability other than 1 turns the row gray; a row without a library is not gray.
    return library != nullptr && library->getAvailability() != 1;
}

void HYMediaAssetLibrariesOutlineView::setSelectedMediaAssetLibrary(CMediaAssetLibrary* library)
{
    // Outside a reload, a selection changed here reaches the listener through selectionChanged,
    // just as a click does.
    PickerOutlineViews::selectItemRowAlone(this, mDataSource, library);
}

bool HYMediaAssetLibrariesOutlineView::isOutlineViewDataSourceItemAContainer(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item)
{
    CMediaAssetLibrary* library = sLibrary(item);
    // With child display off, a library with children is shown as a plain row that cannot be
    // opened.
    return mDisplayChildMediaAssetLibraries && library != nullptr && library->getNumChildren() > 0;
}

bool HYMediaAssetLibrariesOutlineView::isOutlineViewDataSourceContainerItemExpanded(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem*)
{
    // No expansion is remembered, so the answer is the same for every library.
    return false;
}

void HYMediaAssetLibrariesOutlineView::reloadDataForOutlineViewDataSourceItem(
    OutlineViewDataSource* dataSource, const SOutlineViewDataSourceItem* item)
{
    // Filters with isLeaving as reloadAll does for the top level, so a removed child does not come
    // back when its parent is loaded. With child display off the item gets an empty list.
    QList<void*> children;
    if (CMediaAssetLibrary* library = sLibrary(item); library != nullptr && mDisplayChildMediaAssetLibraries)
        for (UInt32 i = 0; i < library->getNumChildren(); i++)
            if (!isLeaving(library->getChildAtIndex(i)))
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
    // Reads the selection as it now stands instead of the two arguments, which hold only the
    // difference.
    if ((mListener != nullptr) && !mReloading)
        mListener->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(
            this, libraryAtIndex(PickerOutlineViews::firstSelectedRow(this)));
}

void HYMediaAssetLibrariesOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called; the helper settles the row and doubleClick decides whether
    // to report it.
    doubleClick(PickerOutlineViews::selectDoubleClickedRow(this, event));
}

void HYMediaAssetLibrariesOutlineView::doubleClick(const QModelIndex& clicked)
{
    // The clicked index only decides whether to report: a double click outside the rows is
    // dropped. The library passed on is that of the selected row.
    QModelIndex selected = PickerOutlineViews::firstSelectedRow(this);
    if (clicked.isValid() && selected.isValid() && mListener != nullptr)
        mListener->hyMediaAssetLibrariesOutlineViewMediaAssetLibraryDoubleClicked(this,
                                                                                  libraryAtIndex(selected));
}
