/*
 * Turns database and session broadcasts into changes to the item tree and tells one listener what
 * to redraw. Rows are located through the objects they stand for: a lookup climbs a library's or
 * set's own parents to a heading, then matches object pointers on the way back down. An incoming
 * event finds or creates the item, tests whether it shows, sends a redraw event and recomputes the
 * selection if need be. Edits to libraries and sets go out as broadcasts and return by that same
 * path, while renaming or checking a bin is reported directly. Whatever must be known about an
 * item is read before it is deleted.
 */
#include "jobs/sourcelist/CSearchMasterListCore.h"

#include "framework/CEventRegistry.h"
#include "jobs/sourcelist/CSearchMasterListCoreInternals.h"
#include "library/CDatabase.h"

namespace {

// The constructor subscribes to exactly these kinds. A case added to handleEvent for another
// broadcast stays silent until its kind is listed here as well.
constexpr OSType kBroadcastKinds[] = {
    kMediaAssetLibraryAddedEventKind,         kMediaAssetLibraryUpdatedEventKind,
    kMediaAssetLibraryRemovedEventKind,       kMediaAssetSetAddedEventKind,
    kMediaAssetSetUpdatedEventKind,           kMediaAssetSetRemovedEventKind,
    kSearchSessionBinAddedEventKind,          kSearchSessionBinChangedEventKind,
    kSearchSessionRecentSearchAddedEventKind, kSearchSessionRecentSearchChangedEventKind,
};

// Searches direct children only and compares pointers, not contents. A null parent gives null, so
// the lookups below can be chained: if a library's parent has no item, the search for the library
// itself simply ends in null.
CSMLItem* sFindChildWithObject(const CSMLItem* parent, const void* object)
{
    if (parent == nullptr)
        return nullptr;
    const CSMLItemList& children = parent->getChildren();
    for (UInt32 i = 0; i < children.getCount(); i++)
        if (children[i]->getObject() == object)
            return children[i];
    return nullptr;
}

// A missing parameter gives null. The cast is unchecked, so T has to be the type the sender stored
// under this key; void serves where the pointer is only compared.
template <typename T> T* sObjectParameter(const CEvent& event, OSType key)
{
    return event.hasParameter(key) ? static_cast<T*>(event.getObjectParameter(key)) : nullptr;
}

} // namespace

// Appends the descendants depth first, each parent before its own children, and leaves out the
// item itself. With children B and D, where B holds C, the list grows by B, C, D. It stands
// outside the unnamed namespace and so has external linkage.
void sAddDescendants(const CSMLItem* item, CSMLItemList& items)
{
    const CSMLItemList& children = item->getChildren();
    for (UInt32 i = 0; i < children.getCount(); i++) {
        items.add(children[i]);
        sAddDescendants(children[i], items);
    }
}

// CSearchMasterListCoreInternals: events and lookups

CSearchMasterListCoreInternals::CSearchMasterListCoreInternals(CEventHandler* listener,
                                                               CSearchSession* session)
    : mListener(listener), mSession(session), mLibraries(kSMLItemTypeLibrariesHeading),
      mSets(kSMLItemTypeSetsHeading), mSmartSets(kSMLItemTypeSmartSetsHeading),
      mBins(kSMLItemTypeBinsHeading), mRecentSearches(kSMLItemTypeRecentSearchesHeading)
{
}

// Without a listener the event is dropped and the model keeps working. The listener's result is
// ignored, so no caller can tell whether the view acted on it.
void CSearchMasterListCoreInternals::sendToListener(const CEvent& event) const
{
    if (mListener != nullptr)
        (void)CEventHandler::sendEvent(event, mListener);
}

// The root is a plain list and not an item, which is why a null item has to select mRoot here
// instead of asking for children.
void CSearchMasterListCoreInternals::sendChildrenChanged(CSMLItem* item)
{
    CEvent event(kEventClassCustom, kSearchMasterListChildrenChangedEventKind);
    event.setObjectParameter(kSearchMasterListItemParameter, item);
    event.setObjectParameter(kSearchMasterListItemsParameter,
                             (item != nullptr) ? &item->getChildren() : &mRoot);
    sendToListener(event);
}

void CSearchMasterListCoreInternals::sendRowsChanged(const CSMLItemList& items)
{
    CEvent event(kEventClassCustom, kSearchMasterListRowsChangedEventKind);
    event.setObjectParameter(kSearchMasterListItemsParameter, &items);
    sendToListener(event);
}

void CSearchMasterListCoreInternals::sendRowChanged(CSMLItem* item)
{
    // The temporary list lives until the end of this full expression, so the pointer put in the
    // event stays valid while the listener runs.
    sendRowsChanged(CSMLItemList{item});
}

void CSearchMasterListCoreInternals::sendEditItem(CSMLItem* item)
{
    CEvent event(kEventClassCustom, kSearchMasterListEditItemEventKind);
    event.setObjectParameter(kSearchMasterListItemParameter, item);
    sendToListener(event);
}

void CSearchMasterListCoreInternals::sendExpandItem(CSMLItem* item)
{
    CSMLItemList items{item};
    CEvent event(kEventClassCustom, kSearchMasterListExpandItemsEventKind);
    event.setObjectParameter(kSearchMasterListItemsParameter, &items);
    sendToListener(event);
}

void CSearchMasterListCoreInternals::sendSelectionChanged()
{
    sendToListener(CEvent(kEventClassCustom, kSearchMasterListSelectionChangedEventKind));
}

void CSearchMasterListCoreInternals::sendBinsChanged()
{
    sendToListener(CEvent(kEventClassCustom, kSearchMasterListBinsChangedEventKind));
}

// The headings are members of the internals, not heap objects: the pointers stay good as long as
// the internals do and must not be deleted. A type that is no heading gives null, which callers
// have to check.
CSMLItemHeading* CSearchMasterListCoreInternals::getHeading(UInt32 type)
{
    switch (type) {
    case kSMLItemTypeLibrariesHeading:
        return &mLibraries;
    case kSMLItemTypeSetsHeading:
        return &mSets;
    case kSMLItemTypeSmartSetsHeading:
        return &mSmartSets;
    case kSMLItemTypeBinsHeading:
        return &mBins;
    case kSMLItemTypeRecentSearchesHeading:
        return &mRecentSearches;
    default:
        return nullptr;
    }
}

// Works in mutual recursion with findLibraryItem. For library C inside B inside A, the calls climb
// to A, find A's item under the heading, then B's under A's and C's under B's. The result is null
// when an ancestor has no item; the library itself must not be null.
CSMLItem* CSearchMasterListCoreInternals::findLibraryParentItem(const CMediaAssetLibrary* library)
{
    return (library->getParent() != nullptr) ? findLibraryItem(library->getParent()) : &mLibraries;
}

CSMLItem* CSearchMasterListCoreInternals::findLibraryItem(const CMediaAssetLibrary* library)
{
    return sFindChildWithObject(findLibraryParentItem(library), library);
}

// Only a top-level set is asked whether it is smart. A child set is placed by its parent alone,
// which matches how findOrCreateSetItem files it.
CSMLItem* CSearchMasterListCoreInternals::findSetParentItem(const CMediaAssetSet* set)
{
    if (set->getParent() != nullptr)
        return findSetItem(set->getParent());
    return set->isSmartSet() ? static_cast<CSMLItem*>(&mSmartSets) : &mSets;
}

CSMLItem* CSearchMasterListCoreInternals::findSetItem(const CMediaAssetSet* set)
{
    return sFindChildWithObject(findSetParentItem(set), set);
}

CSMLItem* CSearchMasterListCoreInternals::findBinItem(const CMediaAssetBin* bin)
{
    return sFindChildWithObject(&mBins, bin);
}

CSMLItem* CSearchMasterListCoreInternals::findRecentSearchItem(const CMediaAssetRecentSearch* recentSearch)
{
    return sFindChildWithObject(&mRecentSearches, recentSearch);
}

// Derives the parent from the item's type and object and does not check that the item is really
// among that parent's children. Headings fall to the default and give null, which ends an upward
// walk such as the one in isVisible.
CSMLItem* CSearchMasterListCoreInternals::findParentItem(const CSMLItem* item)
{
    switch (item->getType()) {
    case kSMLItemTypeLibrary:
        return findLibraryParentItem(static_cast<const CSMLItemLibrary*>(item)->getLibrary());
    case kSMLItemTypeSet:
        return findSetParentItem(static_cast<const CSMLItemSet*>(item)->getSet());
    case kSMLItemTypeSmartSet:
        return &mSmartSets;
    case kSMLItemTypeBin:
        return &mBins;
    case kSMLItemTypeRecentSearch:
        return &mRecentSearches;
    default:
        return nullptr;
    }
}

// Returns the library's item and hands back its parent through the reference. The parent is
// assigned even when the result is null and may then be null itself, so callers test the item
// first.
CSMLItem* CSearchMasterListCoreInternals::findOrCreateLibraryItem(CMediaAssetLibrary* library,
                                                                  CSMLItem*& parent)
{
    if (library->getParent() != nullptr) {
        // A parent without an item gets one first, which brings items for its whole subtree along.
        CSMLItem* grandparent = nullptr;
        parent = findOrCreateLibraryItem(library->getParent(), grandparent);
    } else {
        parent = &mLibraries;
    }
    // An ancestor without a place in the tree leaves none for its descendants.
    if ((parent == nullptr) || (parent->getMutableChildren() == nullptr))
        return nullptr;
    // The search has to come after the parent was found or created. If the parent's item was made
    // just now, it may already have brought an item for this library, and adding another without
    // looking would show the library twice. It also makes a repeated announcement harmless to the
    // tree.
    CSMLItem* item = sFindChildWithObject(parent, library);
    if (item == nullptr) {
        item = new CSMLItemLibrary(library);
        parent->getMutableChildren()->add(item);
    }
    return item;
}

// Follows the same steps as findOrCreateLibraryItem, but a top-level set must first be assigned to
// one of two headings. The heading chosen here has to agree with findSetParentItem, or later
// lookups would miss the item.
CSMLItem* CSearchMasterListCoreInternals::findOrCreateSetItem(CMediaAssetSet* set, CSMLItem*& parent)
{
    if (set->getParent() != nullptr) {
        CSMLItem* grandparent = nullptr;
        parent = findOrCreateSetItem(set->getParent(), grandparent);
    } else {
        parent = set->isSmartSet() ? static_cast<CSMLItem*>(&mSmartSets) : &mSets;
    }
    // A smart set's row takes no children: a set placed under one has no place in the tree.
    if ((parent == nullptr) || (parent->getMutableChildren() == nullptr))
        return nullptr;
    // As with libraries, a parent created a moment ago may already hold this set, so an existing
    // item is reused.
    CSMLItem* item = sFindChildWithObject(parent, set);
    if (item == nullptr) {
        // Child sets always get regular set items; smart sets are top-level.
        if ((set->getParent() == nullptr) && set->isSmartSet())
            item = new CSMLItemSmartSet(set);
        else
            item = new CSMLItemSet(set);
        parent->getMutableChildren()->add(item);
    }
    return item;
}

// Tells whether the item's row can show, which needs every ancestor up to the heading to be
// expanded; the item's own state does not count. For set S under P, both P and the sets heading
// must be expanded.
bool CSearchMasterListCoreInternals::isVisible(const CSMLItem* item)
{
    // Headings count as not visible here. A caller that asks about a parent before redrawing its
    // row therefore sends nothing when that parent is a heading.
    if (item->isHeading())
        return false;
    for (CSMLItem* parent = findParentItem(item); parent != nullptr; parent = findParentItem(parent)) {
        // Expansion is tested before the heading check, so a collapsed heading hides its children
        // too.
        if (!parent->isExpanded())
            return false;
        if (parent->isHeading())
            return true;
    }
    // An item whose parent chain no longer leads to a heading is not in the tree.
    return false;
}

bool CSearchMasterListCoreInternals::isSelected(const CSMLItem* item) const
{
    return mSelected.contains(const_cast<CSMLItem*>(item));
}

// Covers the item itself and its descendants at any depth. The removal path needs this, because
// deleting a parent also takes selected items below it.
bool CSearchMasterListCoreInternals::isSubtreeSelected(const CSMLItem* item) const
{
    if (isSelected(item))
        return true;
    const CSMLItemList& children = item->getChildren();
    for (UInt32 i = 0; i < children.getCount(); i++)
        if (isSubtreeSelected(children[i]))
            return true;
    return false;
}

// Detaches the item, clears it from the selection and only then deletes it, so neither the tree
// nor the selection is left with a dangling pointer. The caller's item pointer is dead afterwards.
// No event is sent and nothing is recomputed; the caller does both.
void CSearchMasterListCoreInternals::removeItem(CSMLItem* item, CSMLItem* parent)
{
    if ((parent != nullptr) && (parent->getMutableChildren() != nullptr))
        parent->getMutableChildren()->remove(item);
    // The descendants are deleted with the item: none may stay selected.
    CSMLItemList subtree{item};
    sAddDescendants(item, subtree);
    // The inner loop repeats until no entry is left, so an item that stands in the selection twice
    // is cleared completely.
    for (UInt32 i = 0; i < subtree.getCount(); i++)
        while (mSelected.contains(subtree[i]))
            mSelected.remove(subtree[i]);
    delete item;
}

// Sets the flags of all bin rows together, since both depend on the whole group. With three bins
// and the second one current, the check flags become 0, 1, 0 and the choice flag is on for all;
// with a single bin the choice flag is off.
void CSearchMasterListCoreInternals::refreshBinItems(bool send)
{
    CSMLItemList items = mBins.getChildren();
    CMediaAssetBin* current = mSession->getCurrentMediaAssetBin();
    bool choice = items.getCount() > 1;
    for (UInt32 i = 0; i < items.getCount(); i++) {
        items[i]->setCheckFlag((items[i]->getObject() == current) ? 1 : 0);
        items[i]->setChoiceFlag(choice);
    }
    if (send)
        sendRowsChanged(items);
}

void CSearchMasterListCoreInternals::markModified()
{
    mSession->setModified(true);
}

// CSearchMasterListCore

CSearchMasterListCore::CSearchMasterListCore(CEventHandler* listener, CSearchSession* session)
    : mInternals(new CSearchMasterListCoreInternals(listener, session))
{
    // The order of these calls is the order of the headings in the list.
    CSearchMasterListCoreInternals& in = *mInternals;
    in.mRoot.add(&in.mLibraries);
    in.mRoot.add(&in.mSets);
    in.mRoot.add(&in.mSmartSets);
    in.mRoot.add(&in.mBins);
    in.mRoot.add(&in.mRecentSearches);

    // Items are added directly under the heading; a library's item brings the items of its child
    // libraries along.
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetLibraries(); i++)
        in.mLibraries.getMutableChildren()->add(
            new CSMLItemLibrary(CDatabase::getMediaAssetLibraryAtIndex(i)));
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++) {
        CMediaAssetSet* set = CDatabase::getMediaAssetSetAtIndex(i);
        if (set->isSmartSet())
            in.mSmartSets.getMutableChildren()->add(new CSMLItemSmartSet(set));
        else
            in.mSets.getMutableChildren()->add(new CSMLItemSet(set));
    }
    for (UInt32 i = 0; i < session->getMediaAssetBinCount(); i++)
        in.mBins.getMutableChildren()->add(new CSMLItemBin(session->getMediaAssetBinAt(i)));
    for (UInt32 i = 0; i < session->getRecentSearchCount(); i++)
        in.mRecentSearches.getMutableChildren()->add(new CSMLItemRecentSearch(session->getRecentSearchAt(i)));
    // Runs after all bins are in, because the choice flag depends on their number. No event is
    // sent: the flags are part of the initial state.
    in.refreshBinItems(false);

    // Registration comes last, so the first broadcast to arrive meets a complete tree.
    for (OSType kind : kBroadcastKinds)
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kind), this);
}

CSearchMasterListCore::~CSearchMasterListCore()
{
    // Leaves the registry before the internals go, because handleEvent uses them for every custom
    // event it receives.
    CEventRegistry::removeHandlerFromAll(this);
    delete mInternals;
}

void CSearchMasterListCore::postItemsChanged(CSMLItem* item)
{
    mInternals->sendChildrenChanged(item);
}

const CSMLItemList& CSearchMasterListCore::getRootItems() const
{
    return mInternals->mRoot;
}

CSMLItem* CSearchMasterListCore::getHeadingItem(UInt32 type) const
{
    return mInternals->getHeading(type);
}

UInt32 CSearchMasterListCore::getItemType(const CSMLItem* item) const
{
    return item->getType();
}

void* CSearchMasterListCore::getItemObject(const CSMLItem* item) const
{
    return item->getObject();
}

// Depends on the children present now, so a row gains or loses this property as items are added
// and removed. This is why handleEvent redraws a visible parent when a hidden child is added.
bool CSearchMasterListCore::isItemExpandable(const CSMLItem* item) const
{
    return item->getChildren().getCount() > 0;
}

bool CSearchMasterListCore::isItemExpanded(const CSMLItem* item) const
{
    return item->isExpanded();
}

CString CSearchMasterListCore::getItemObjectValue(const CSMLItem* item, UInt32 mode, const CImageX** icon,
                                                  UInt32* firstButton, UInt32* secondButton) const
{
    return item->getObjectValue(mode, icon, firstButton, secondButton);
}

bool CSearchMasterListCore::isItemEditable(const CSMLItem* item) const
{
    return item->isEditable();
}

UInt32 CSearchMasterListCore::getItemCheckState(const CSMLItem* item) const
{
    return item->getCheckState();
}

CString CSearchMasterListCore::getItemCheckToolTip(const CSMLItem* item) const
{
    return item->getCheckToolTip();
}

CString CSearchMasterListCore::getItemComment(const CSMLItem* item) const
{
    return item->getComment();
}

CString CSearchMasterListCore::getItemLocation(const CSMLItem* item) const
{
    return item->getLocation();
}

UInt32 CSearchMasterListCore::getItemAttribute(const CSMLItem* item) const
{
    return item->getAttribute();
}

bool CSearchMasterListCore::isItemSelectable(const CSMLItem* item) const
{
    return !item->isHeading();
}

bool CSearchMasterListCore::isHeadingItem(const CSMLItem* item) const
{
    return item->isHeading();
}

// A call that repeats the present state returns early, so it neither marks the session modified
// nor recomputes the selection. The new state is stored before the recompute, which has to see it.
void CSearchMasterListCore::setItemExpanded(CSMLItem* item, bool expanded)
{
    if (item->isExpanded() == expanded)
        return;
    item->setExpanded(expanded);
    // An expanded library or set shows its own assets, a collapsed one those of its subtree too.
    if (mInternals->isSelected(item))
        mInternals->recomputeSelection();
    mInternals->markModified();
}

namespace {

// Tells everyone that shows the library or set of the item (this list among them) that it changed.
void sSendObjectUpdated(const CSMLItem* item, const void* sender)
{
    // Anything that is not a library is announced as a set, smart sets included. The callers
    // ensure that only libraries, sets and smart sets get here.
    bool library = item->getType() == kSMLItemTypeLibrary;
    CEvent event(kEventClassCustom,
                 library ? kMediaAssetLibraryUpdatedEventKind : kMediaAssetSetUpdatedEventKind);
    event.setObjectParameter(library ? kMediaAssetLibraryParameter : kMediaAssetSetParameter,
                             item->getObject());
    CEventRegistry::sendEvent(event, sender);
}

} // namespace

// Headings and recent searches are left unchanged.
void CSearchMasterListCore::renameItem(CSMLItem* item, const CString& text)
{
    switch (item->getType()) {
    case kSMLItemTypeLibrary:
    case kSMLItemTypeSet:
    case kSMLItemTypeSmartSet:
        item->setObjectValue(text);
        // The view is not told directly here. The broadcast comes back to handleEvent, whose
        // update case redraws the row if it shows and recomputes the selection if the item is in
        // it.
        sSendObjectUpdated(item, this);
        break;
    case kSMLItemTypeBin:
        item->setObjectValue(text);
        // A bin's name belongs to the session, so the session is marked modified and the view
        // hears of it straight from here.
        mInternals->markModified();
        mInternals->sendChildrenChanged(&mInternals->mBins);
        break;
    default:
        break;
    }
}

void CSearchMasterListCore::setItemComment(CSMLItem* item, const CString& text)
{
    switch (item->getType()) {
    case kSMLItemTypeLibrary:
    case kSMLItemTypeSet:
    case kSMLItemTypeSmartSet:
        item->setComment(text);
        sSendObjectUpdated(item, this);
        break;
    case kSMLItemTypeBin:
    // Bins and recent searches only mark the session modified; unlike a rename, a new comment
    // sends the view no event.
    case kSMLItemTypeRecentSearch:
        item->setComment(text);
        mInternals->markModified();
        break;
    default:
        break;
    }
}

// What a check means depends on the type: libraries and sets pass the state down to their subtree,
// a smart set keeps it to itself, and a bin takes part in a one-of-many choice.
void CSearchMasterListCore::setItemCheckState(CSMLItem* item, UInt32 state)
{
    switch (item->getType()) {
    case kSMLItemTypeLibrary:
    case kSMLItemTypeSet: {
        CSMLItemList descendants;
        // For a set P with children C and D, all three flags are set and the event then lists C
        // and D; P's own row is not in it. The state spreads downward only: unchecking C later
        // leaves P's flag alone.
        sAddDescendants(item, descendants);
        item->setCheckFlag(UInt8(state));
        for (UInt32 i = 0; i < descendants.getCount(); i++)
            descendants[i]->setCheckFlag(UInt8(state));
        mInternals->markModified();
        mInternals->sendRowsChanged(descendants);
        break;
    }
    case kSMLItemTypeSmartSet:
        item->setCheckFlag(UInt8(state));
        mInternals->markModified();
        break;
    case kSMLItemTypeBin:
        // Checking a bin makes it current, whatever the state given.
        (void)mInternals->mSession->setCurrentMediaAssetBin(static_cast<CSMLItemBin*>(item)->getBin());
        // Must follow the switch of the current bin, since the check flags are worked out from
        // what the session then reports as current.
        mInternals->refreshBinItems(true);
        mInternals->sendBinsChanged();
        break;
    default:
        break;
    }
}

// The selection goes along so that the heading can record which of its items are selected.
CDictionaryX CSearchMasterListCore::getHeadingUISettings(UInt32 headingType) const
{
    CSMLItemHeading* heading = mInternals->getHeading(headingType);
    return (heading != nullptr) ? heading->getUISettings(mInternals->mSelected) : CDictionaryX();
}

void CSearchMasterListCore::setHeadingUISettings(UInt32 headingType, const CDictionaryX& settings)
{
    if (CSMLItemHeading* heading = mInternals->getHeading(headingType))
        heading->setUISettings(settings, mInternals->mSelected);
}

namespace {

// The item of the library (or else the set) an event names, and the item that holds it; none where the event
// names no such object or the list holds no item for it.
CSMLItem* sLibraryOrSetItem(CSearchMasterListCoreInternals& in, const CEvent& event, bool library,
                            CSMLItem*& parent)
{
    // The final else belongs to this outer test: a library event that names no library gives null
    // and is not tried as a set. The parent may be set even when no item is found, so callers must
    // look at the result first.
    if (library) {
        if (auto* named = sObjectParameter<CMediaAssetLibrary>(event, kMediaAssetLibraryParameter)) {
            parent = in.findLibraryParentItem(named);
            return in.findLibraryItem(named);
        }
    } else if (auto* set = sObjectParameter<CMediaAssetSet>(event, kMediaAssetSetParameter)) {
        parent = in.findSetParentItem(set);
        return in.findSetItem(set);
    }
    return nullptr;
}

} // namespace

// Deals with database broadcasts in the first switch and with session broadcasts after it, once
// their sender is checked. Kinds it knows return 0 even when it ignores them; everything else is
// reported as not handled.
UInt64 CSearchMasterListCore::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    CSearchMasterListCoreInternals& in = *mInternals;
    OSType kind = event.getKind();
    switch (kind) {
    case kMediaAssetLibraryAddedEventKind: {
        auto* library = sObjectParameter<CMediaAssetLibrary>(event, kMediaAssetLibraryParameter);
        // Convert sessions announce their own libraries too: only the database's belong here.
        if ((library == nullptr) || !CDatabase::containsMediaAssetLibrary(library))
            return 0;
        CSMLItem* parent = nullptr;
        CSMLItem* item = in.findOrCreateLibraryItem(library, parent);
        if (item == nullptr)
            return 0;
        // A visible item means its parent is expanded, and an expanded parent shows only its own
        // assets, so this branch needs no recompute for it. The expand request follows the
        // children event, so the view has heard of the new row first.
        if (in.isVisible(item)) {
            in.sendChildrenChanged(parent);
            in.sendExpandItem(parent);
        } else {
            // The new item is hidden, but its parent's row may still change: going from no
            // children to one makes it expandable. If the parent is selected and collapsed, its
            // assets include those of the subtree, hence the recompute.
            if (in.isVisible(parent))
                in.sendRowChanged(parent);
            if (in.isSelected(parent))
                in.recomputeSelection();
        }
        return 0;
    }
    case kMediaAssetSetAddedEventKind: {
        auto* set = sObjectParameter<CMediaAssetSet>(event, kMediaAssetSetParameter);
        if (set == nullptr)
            return 0;
        CSMLItem* parent = nullptr;
        // A set that already has an item gets no second one; the events below are then merely sent
        // again. A null result means the set has no place in the tree, and the view hears nothing.
        CSMLItem* item = in.findOrCreateSetItem(set, parent);
        if (item == nullptr)
            return 0;
        if (in.isVisible(item)) {
            in.sendChildrenChanged(parent);
            in.sendExpandItem(parent);
        } else {
            if (in.isVisible(parent))
                in.sendRowChanged(parent);
            if (in.isSelected(parent))
                in.recomputeSelection();
        }
        return 0;
    }
    case kMediaAssetLibraryUpdatedEventKind:
    case kMediaAssetSetUpdatedEventKind: {
        CSMLItem* parent = nullptr;
        CSMLItem* item = sLibraryOrSetItem(in, event, kind == kMediaAssetLibraryUpdatedEventKind, parent);
        if (item == nullptr)
            return 0;
        // Display and selection are tested separately, because a selected item can lie hidden
        // under a collapsed parent: then no redraw is sent, but its assets are still recomputed.
        if (in.isVisible(item))
            in.sendChildrenChanged(parent);
        if (in.isSelected(item))
            in.recomputeSelection();
        return 0;
    }
    case kMediaAssetLibraryRemovedEventKind:
    case kMediaAssetSetRemovedEventKind: {
        CSMLItem* parent = nullptr;
        // The lookup asks the named object for its parent, so the broadcast must arrive while the
        // object still exists and still knows where it belonged.
        CSMLItem* item = sLibraryOrSetItem(in, event, kind == kMediaAssetLibraryRemovedEventKind, parent);
        if (item == nullptr)
            return 0;
        // Both answers must be taken before removeItem, which deletes the item and strips its
        // subtree from the selection. The parent stays valid and can be used afterwards.
        bool visible = in.isVisible(item);
        bool selected = in.isSubtreeSelected(item);
        in.removeItem(item, parent);
        if (visible)
            in.sendChildrenChanged(parent);
        if (selected)
            in.recomputeSelection();
        return 0;
    }
    default:
        break;
    }

    // The session's broadcasts: another search window's session changes nothing here.
    if ((kind == kSearchSessionBinAddedEventKind) || (kind == kSearchSessionBinChangedEventKind) ||
        (kind == kSearchSessionRecentSearchAddedEventKind) ||
        (kind == kSearchSessionRecentSearchChangedEventKind)) {
        // The sender is compared by pointer. An event without a sender gives null here and is
        // ignored like one from another session.
        if (sObjectParameter<void>(event, kEventRegistrySenderParameter) != in.mSession)
            return 0;
        switch (kind) {
        case kSearchSessionBinAddedEventKind: {
            auto* bin = sObjectParameter<CMediaAssetBin>(event, kSearchSessionBinParameter);
            // A bin that already has a row is skipped, so a repeated announcement does not add it
            // twice.
            if ((bin == nullptr) || (in.findBinItem(bin) != nullptr))
                return 0;
            in.mBins.getMutableChildren()->add(new CSMLItemBin(bin));
            in.sendChildrenChanged(&in.mBins);
            in.sendExpandItem(&in.mBins);
            // One new bin can change the rows of the others: going from one bin to two turns the
            // choice flag on for both. So all bin rows are updated, after the new one has been
            // added.
            in.refreshBinItems(true);
            return 0;
        }
        case kSearchSessionBinChangedEventKind: {
            auto* bin = sObjectParameter<CMediaAssetBin>(event, kSearchSessionBinParameter);
            CSMLItem* item = (bin != nullptr) ? in.findBinItem(bin) : nullptr;
            if (item == nullptr)
                return 0;
            in.sendRowChanged(item);
            // The bin's assets may be part of what is shown, so a selected bin needs a recompute
            // as well as a redraw.
            if (in.isSelected(item))
                in.recomputeSelection();
            return 0;
        }
        case kSearchSessionRecentSearchAddedEventKind: {
            auto* search =
                sObjectParameter<CMediaAssetRecentSearch>(event, kSearchSessionRecentSearchParameter);
            if ((search == nullptr) || (in.findRecentSearchItem(search) != nullptr))
                return 0;
            CSMLItem* item = new CSMLItemRecentSearch(search);
            in.mRecentSearches.getMutableChildren()->add(item);
            // The order counts: the view first learns of the new row and expands the heading, then
            // the selection is replaced by this one item and announced, and last its assets are
            // computed. Announced earlier, the selection would name a row the view had not yet
            // been told of.
            in.sendChildrenChanged(&in.mRecentSearches);
            in.sendExpandItem(&in.mRecentSearches);
            in.mSelected.removeAll();
            in.mSelected.add(item);
            in.sendSelectionChanged();
            in.recomputeSelection();
            return 0;
        }
        // Only the recent-search-changed kind can reach this default, because the condition around
        // the switch admits four kinds and the other three have cases.
        default: {
            auto* search =
                sObjectParameter<CMediaAssetRecentSearch>(event, kSearchSessionRecentSearchParameter);
            CSMLItem* item = (search != nullptr) ? in.findRecentSearchItem(search) : nullptr;
            if (item == nullptr)
                return 0;
            in.sendRowChanged(item);
            if (in.isSelected(item))
                in.recomputeSelection();
            return 0;
        }
        }
    }
    return kEventNotHandledResult;
}
