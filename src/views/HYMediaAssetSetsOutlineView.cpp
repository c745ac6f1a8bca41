/*
 * Shows the database's sets as a single-column, read-only tree and passes the selected or
 * double-clicked one to a listener. The view is its data source's delegate: the source asks it for
 * children, container state and text, and each record carries a set pointer that the view reads
 * but does not own. The three display flags filter the rows, and a changed flag or a set event
 * leads to the same full rebuild through reloadAll().
 */
#include "views/HYMediaAssetSetsOutlineView.h"

#include "views/HYSearchMasterOutlineCells.h"
#include "views/InterfaceAdditions.h"
#include "views/ListCells.h"
#include "views/PickerOutlineViews.h"

#include "framework/CEventRegistry.h"
#include "framework/CImageX.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetSet.h"

#include <QMouseEvent>

namespace {

// Held inside a function so that the pixmap is first constructed on use: Qt needs its GUI
// application object to exist before a QPixmap is made. The reference lets the setter replace the
// picture that the cells read.
QPixmap& sSetImage()
{
    static QPixmap sImage;
    return sImage;
}

CMediaAssetSet* sSet(const SOutlineViewDataSourceItem* record)
{
    return record != nullptr ? static_cast<CMediaAssetSet*>(record->mItem) : nullptr;
}

// Each code packs the event class into the upper 32 bits and the kind into the lower 32;
// handleEvent() tests the two halves separately.
const UInt64 kSetEventCodes[] = {
    (UInt64(kEventClassCustom) << 32) | kMediaAssetSetAddedEventKind,
    (UInt64(kEventClassCustom) << 32) | kMediaAssetSetUpdatedEventKind,
    (UInt64(kEventClassCustom) << 32) | kMediaAssetSetRemovedEventKind,
};

// The one cell of the list: the set picture and the small system font, alike for regular and smart sets.
class SetCell : public ImageAndTextCell
{
public:
    explicit SetCell(QObject* parent) : ImageAndTextCell(parent) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // Set again each time a row's style is prepared, so a picture given after the list was
        // built is still picked up. The cast is needed because this override is const.
        const_cast<SetCell*>(this)->setImage(sSetImage());
        ImageAndTextCell::initStyleOption(option, index);
        SearchMasterCells::setTextStyle(option, SearchMasterCells::smallSystemFont(), false);
    }
};

} // namespace

void HYMediaAssetSetsOutlineView::setMediaAssetSetImage(const CImageX& image)
{
    sSetImage() = InterfaceAdditions::nsImageFromCImageX(image);
}

HYMediaAssetSetsOutlineView::HYMediaAssetSetsOutlineView(QWidget* parent)
    : QTreeView(parent), mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)),
      mDataSource(new OutlineViewDataSource(this)), mImageAndTextCell(new SetCell(this))
{
    // The delegate, column and view are connected before reloadAll() below fills the first rows.
    mDataSource->setDelegate(this);
    mDataSource->setTableColumns({"name"});
    mDataSource->setOutlineView(this);
    mImageAndTextCell->setImageLeftSpacing(2.0);
    mImageAndTextCell->setImageRightSpacing(2.0);
    mImageAndTextCell->setImageMaxSize(QSizeF(14.0, 14.0));
    setItemDelegate(mImageAndTextCell);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(NoEditTriggers);
    setDragDropMode(NoDragDrop);
    setExpandsOnDoubleClick(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    reloadAll();
    CEventRegistry::addHandler(kSetEventCodes, UInt32(std::size(kSetEventCodes)), mEventHandlerBridge.get());
}

// Order matters here: the handler is unregistered before its bridge is destroyed, and the source
// loses its delegate and its view before it is deleted, so neither can call into a view that is
// going away.
HYMediaAssetSetsOutlineView::~HYMediaAssetSetsOutlineView()
{
    CEventRegistry::removeHandlerFromAll(mEventHandlerBridge.get());
    mEventHandlerBridge.reset();
    mDataSource->setDelegate(nullptr);
    setModel(nullptr);
    delete mDataSource;
}

void HYMediaAssetSetsOutlineView::reloadAll()
{
    reloadDataForOutlineViewDataSourceItem(mDataSource, nullptr);
    collapseAll();
}

void HYMediaAssetSetsOutlineView::setDisplayChildMediaAssetSets(bool display)
{
    // The flag is stored first because the rebuild reads it to choose the rows.
    mDisplayChildMediaAssetSets = display;
    reloadAll();
}

void HYMediaAssetSetsOutlineView::setDisplayRegularMediaAssetSets(bool display)
{
    mDisplayRegularMediaAssetSets = display;
    reloadAll();
}

void HYMediaAssetSetsOutlineView::setDisplaySmartMediaAssetSets(bool display)
{
    mDisplaySmartMediaAssetSets = display;
    reloadAll();
}

CMediaAssetSet* HYMediaAssetSetsOutlineView::setAtIndex(const QModelIndex& index) const
{
    return sSet(mDataSource->outlineViewDataSourceItemAtIndex(index));
}

void HYMediaAssetSetsOutlineView::setSelectedMediaAssetSet(CMediaAssetSet* set)
{
    PickerOutlineViews::selectItemRowAlone(this, mDataSource, set);
}

UInt64 HYMediaAssetSetsOutlineView::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    // The event's set is not looked at: whichever set changed, all rows are filled again.
    switch (event.getKind()) {
    case kMediaAssetSetAddedEventKind:
    case kMediaAssetSetUpdatedEventKind:
    case kMediaAssetSetRemovedEventKind:
        reloadAll();
        return 0;
    default:
        return kEventNotHandledResult;
    }
}

bool HYMediaAssetSetsOutlineView::isOutlineViewDataSourceItemAContainer(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item)
{
    // A set whose children are all hidden stays a container: it has child sets, it just opens to nothing.
    CMediaAssetSet* set = sSet(item);
    return mDisplayChildMediaAssetSets && set != nullptr && set->getNumChildren() > 0;
}

bool HYMediaAssetSetsOutlineView::isOutlineViewDataSourceContainerItemExpanded(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem*)
{
    return false;
}

void HYMediaAssetSetsOutlineView::reloadDataForOutlineViewDataSourceItem(
    OutlineViewDataSource* dataSource, const SOutlineViewDataSourceItem* item)
{
    QList<void*> kept;
    auto keep = [this, &kept](CMediaAssetSet* set) {
        // The filter works level by level, and children are asked for only under a listed row.
        // With regular sets hidden, a smart set inside a regular one is therefore not shown
        // either, though smart sets are on.
        if (set->isSmartSet() ? mDisplaySmartMediaAssetSets : mDisplayRegularMediaAssetSets)
            kept.append(set);
    };
    // A null item stands for the root and takes the top-level sets. For a set while child sets are
    // hidden, the list stays empty and is still handed over.
    if (item == nullptr) {
        for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
            keep(CDatabase::getMediaAssetSetAtIndex(i));
    } else if (CMediaAssetSet* set = sSet(item); set != nullptr && mDisplayChildMediaAssetSets) {
        for (UInt32 i = 0; i < set->getNumChildren(); i++)
            keep(set->getChildAtIndex(i));
    }
    dataSource->setOutlineViewDataSourceItem(item, kept);
}

QVariant HYMediaAssetSetsOutlineView::objectValueForOutlineViewDataSourceItem(
    OutlineViewDataSource*, const SOutlineViewDataSourceItem* item, const QString&)
{
    CMediaAssetSet* set = sSet(item);
    // A record without a set gives an invalid QVariant, so the cell has no text.
    if (set == nullptr)
        return {};
    return QString::fromStdString(set->getDisplayName(false, false).getUTF8String());
}

void HYMediaAssetSetsOutlineView::selectionChanged(const QItemSelection& selected,
                                                   const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // Asks for the current selection instead of using the arguments, which hold only what changed.
    // Selecting a row from code reaches the listener as well.
    if (mListener != nullptr)
        mListener->hyMediaAssetSetsOutlineViewMediaAssetSetSelected(
            this, setAtIndex(PickerOutlineViews::firstSelectedRow(this)));
}

void HYMediaAssetSetsOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    doubleClick(PickerOutlineViews::selectDoubleClickedRow(this, event));
}

void HYMediaAssetSetsOutlineView::doubleClick(const QModelIndex& clicked)
{
    QModelIndex selected = PickerOutlineViews::firstSelectedRow(this);
    // The clicked index only decides whether to report; the set comes from the selected row. A
    // double click on empty space reports nothing, even while a row is selected.
    if (clicked.isValid() && selected.isValid() && mListener != nullptr)
        mListener->hyMediaAssetSetsOutlineViewMediaAssetSetDoubleClicked(this, setAtIndex(selected));
}
