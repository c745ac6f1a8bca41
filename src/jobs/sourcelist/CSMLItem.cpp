/*
 * Builds the rows of the source list as a tree of items, each pointing at the object it shows, and
 * answers the view's questions by asking that object at the time of the call. Constructing a
 * library or set item builds the items of its descendants too. Interface state is saved by walking
 * the tree into nested dictionaries and restored by matching those dictionaries to the existing
 * children, so the tree must be built before its state is restored. Names and comments pass
 * straight through to the objects, while the expanded, check and choice flags live in the items.
 */
#include "jobs/sourcelist/CSMLItem.h"

#include "framework/CArrayX.h"
#include "framework/CFolderX.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"

namespace {

// Comments of libraries and sets are metadata values of the collection.
constexpr UInt32 kLibraryCommentItemID = 'LCom';
constexpr UInt32 kSetCommentItemID = 'SCom';

// The hints start with a space because they are appended directly to the row's text.
const CString
    sLibraryAvailableHint(" Click circle arrows to refresh the Library if files have been added in the "
                          "Finder");
const CString sLibraryOfflineHint("   (offline)");
const CString sBinChoiceHint(" Click \"-\" to clear this Bin.  Click \"X\" to remove this Bin.");
const CString sBinHint(" Click \"-\" to clear this Bin.");
const CString sRecentSearchHint(" Click \"X\" to remove this Search.");

// Lets getChildren return a reference even for items without a list. The list is created on first
// use and never deleted, so the reference stays valid while the process ends.
const CSMLItemList& sEmptyList()
{
    static const CSMLItemList* const list = new CSMLItemList();
    return *list;
}

// Each output is written only when the caller passed a place for it, so callers may ask for the
// text alone. The getObjectValue methods pass their icon and buttons through here.
void sSetOutputs(const CImageX** icon, const CImageX* iconValue, UInt32* firstButton, UInt32 first,
                 UInt32* secondButton, UInt32 second)
{
    if (icon != nullptr)
        *icon = iconValue;
    if (firstButton != nullptr)
        *firstButton = first;
    if (secondButton != nullptr)
        *secondButton = second;
}

// The class-wide icons live to the end of the process: rows may still be drawn while it ends.
bool sNameMatches(const CString& a, const CString& b)
{
    return a.equals(b, CString::kCompareFlagsDefault);
}

// A set or smart set matches by its unique ID, or by its name when the settings have no ID.
bool sSetMatches(const CMediaAssetSet* set, const CDictionaryX& settings)
{
    // The presence of the key decides, not its value: settings with an ID that does not match are
    // not tried by name, so another set that merely has the same name is not taken for the saved
    // one.
    if (settings.containsKey(CSMLItem::mUniqueIDKey))
        return sNameMatches(settings.getString(CSMLItem::mUniqueIDKey), set->getUniqueID());
    return sNameMatches(settings.getString(CSMLItem::mNameKey), set->getName());
}

} // namespace

// These texts are the keys inside saved settings; state saved under an old text is no longer found
// once the text is changed.
const CString CSMLItem::mContainerOpenedKey("containerOpened");
const CString CSMLItem::mSelectedKey("selected");
const CString CSMLItem::mArrayKey("array");
const CString CSMLItem::mNameKey("name");
const CString CSMLItem::mSearchableKey("searchable");
const CString CSMLItem::mUniqueIDKey("uniqueID");

// CSMLItem

CSMLItem::CSMLItem(void* object, bool expanded, UInt8 check, bool hasChildren)
    : mExpanded(expanded ? 1 : 0), mCheck(check), mChoice(0), mObject(object),
      mChildren(hasChildren ? new CSMLItemList() : nullptr)
{
}

CSMLItem::~CSMLItem()
{
    if (mChildren != nullptr) {
        // Deleting a child runs this destructor for it in turn, so the whole subtree goes. Lists
        // held elsewhere, such as the selected items, are not told and must drop these pointers
        // themselves.
        for (UInt32 i = 0; i < mChildren->getCount(); i++)
            delete mChildren->getAt(i);
        delete mChildren;
    }
}

const CSMLItemList& CSMLItem::getChildren() const
{
    return (mChildren != nullptr) ? *mChildren : sEmptyList();
}

bool CSMLItem::isEditable() const
{
    return false;
}

void CSMLItem::setObjectValue(const CString&) {}

UInt32 CSMLItem::getCheckState() const
{
    return kSMLItemCheckStateNone;
}

CString CSMLItem::getCheckToolTip() const
{
    return CString();
}

CString CSMLItem::getComment() const
{
    return CString();
}

void CSMLItem::setComment(const CString&) {}

CString CSMLItem::getLocation() const
{
    return CString();
}

UInt32 CSMLItem::getAttribute() const
{
    return 0;
}

// Writes what is common to all items; overrides call it first and add what identifies their
// object. Flags are stored only when set, because restoring looks for the key and not for its
// value.
CDictionaryX CSMLItem::getBaseUISettings(const CSMLItemList& selectedItems) const
{
    CDictionaryX settings;
    if (isExpanded())
        settings.setBool(mContainerOpenedKey, true);
    // The cast is needed only because the list holds non-const pointers; the item is not changed.
    if (selectedItems.contains(const_cast<CSMLItem*>(this)))
        settings.setBool(mSelectedKey, true);
    const CSMLItemList& children = getChildren();
    if (children.getCount() > 0) {
        CArrayX array;
        // The call is virtual, so each child adds its own keys and its own subtree. Children of a
        // collapsed item are saved as well.
        for (UInt32 i = 0; i < children.getCount(); i++)
            array += children[i]->getUISettings(selectedItems);
        settings.setArray(mArrayKey, array);
    }
    return settings;
}

void CSMLItem::addSearchable(CDictionaryX& settings) const
{
    // Bins use the same flag for the current bin, which is why their getUISettings does not call
    // this.
    if (mCheck != 0)
        settings.setBool(mSearchableKey, true);
}

CDictionaryX CSMLItem::getUISettings(const CSMLItemList& selectedItems) const
{
    return getBaseUISettings(selectedItems);
}

// Headings, bins and recent searches keep this answer, so the child loop of setUISettings hands
// them no saved entry. A heading's state has to be given to it by calling setUISettings on it
// directly.
bool CSMLItem::matchesUISettings(const CDictionaryX&) const
{
    return false;
}

void CSMLItem::setUISettings(const CDictionaryX& settings, CSMLItemList& selectedItems)
{
    // A missing key collapses the item, including a heading that was constructed expanded.
    setExpanded(settings.containsKey(mContainerOpenedKey));
    // The same item restored twice (two saved entries matching it) is still selected once.
    if (settings.containsKey(mSelectedKey))
        selectedItems.add(this, true);
    // A leaf has no children to restore, and the kind of the value is checked before it is read as
    // an array.
    if ((mChildren == nullptr) || (settings.getValueType(mArrayKey) != kDictionaryValueTypeArray))
        return;
    CArrayX array = settings.getArray(mArrayKey);
    for (UInt32 i = 0; i < array.getCount(); i++) {
        // The settings come from a session file: an entry of another kind is no child's state.
        if (array.getValueTypeAtIndex(i) != kDictionaryValueTypeDictionary)
            continue;
        CDictionaryX childSettings = array.getStoredDictionaryAtIndex(i);
        // The break gives each entry to one child at most. If two entries match the same child,
        // both are applied and the later one decides its flags; a child that no entry matches
        // keeps the state it has.
        for (UInt32 j = 0; j < mChildren->getCount(); j++)
            if (mChildren->getAt(j)->matchesUISettings(childSettings)) {
                mChildren->getAt(j)->setUISettings(childSettings, selectedItems);
                break;
            }
    }
}

// CSMLItemHeading

CSMLItemHeading::CSMLItemHeading(UInt32 type) : CSMLItem(nullptr, true, 0, true), mType(type) {}

// Types of ordinary items, such as 1 for a library, give an empty text.
CString CSMLItemHeading::getHeadingName(UInt32 type)
{
    switch (type) {
    case kSMLItemTypeLibrariesHeading:
        return CString("Libraries");
    case kSMLItemTypeSetsHeading:
        return CString("Sets");
    case kSMLItemTypeSmartSetsHeading:
        return CString("Smart Sets");
    case kSMLItemTypeBinsHeading:
        return CString("Bins");
    case kSMLItemTypeRecentSearchesHeading:
        return CString("Recent Searches");
    default:
        return CString();
    }
}

CString CSMLItemHeading::getObjectValue(UInt32, const CImageX** icon, UInt32* firstButton,
                                        UInt32* secondButton) const
{
    sSetOutputs(icon, nullptr, firstButton, kSMLItemButtonNone, secondButton, kSMLItemButtonNone);
    return getHeadingName(mType);
}

UInt32 CSMLItemHeading::getAttribute() const
{
    return kSMLItemAttributeBold;
}

// CSMLItemLibrary

CSMLItemLibrary::CSMLItemLibrary(CMediaAssetLibrary* library)
    : CSMLItem(library, false, 1, true), mIcon(library->getLocation().getIcon())
{
    // Each new item does the same for its own children, so one call builds the whole branch. It
    // mirrors the libraries as they are now; later changes to them do not alter the items by
    // themselves.
    for (UInt32 i = 0; i < library->getNumChildren(); i++)
        getMutableChildren()->add(new CSMLItemLibrary(library->getChildAtIndex(i)));
}

bool CSMLItemLibrary::isAvailable() const
{
    // An availability other than 1 counts as offline: the row turns gray, loses its update button
    // and gets the offline hint.
    return getLibrary()->getAvailability() == 1;
}

CString CSMLItemLibrary::getObjectValue(UInt32 mode, const CImageX** icon, UInt32* firstButton,
                                        UInt32* secondButton) const
{
    bool available = isAvailable();
    // The icon handed out points into this item, so it must not be used after the item is deleted.
    sSetOutputs(icon, &mIcon, firstButton, kSMLItemButtonNone, secondButton,
                available ? kSMLItemButtonUpdateLibrary : kSMLItemButtonNone);
    CMediaAssetLibrary* library = getLibrary();
    // Mode 0 passes true as the second argument and mode 4 passes false, so the text changes when
    // the row is expanded. Editing takes the plain name, since setObjectValue stores the edited
    // text as the name.
    CString text = ((mode & kSMLValueModeEditing) != 0)
                       ? library->getName()
                       : library->getDisplayName(true, (mode & kSMLValueModeExpanded) == 0);
    // Tested apart from the editing bit: mode 3 gives the plain name followed by a hint.
    if ((mode & kSMLValueModeToolTip) != 0)
        text += available ? sLibraryAvailableHint : sLibraryOfflineHint;
    return text;
}

void CSMLItemLibrary::setObjectValue(const CString& text)
{
    getLibrary()->setName(text);
}

UInt32 CSMLItemLibrary::getCheckState() const
{
    return (getCheckFlag() != 0) ? kSMLItemCheckStateSearched : kSMLItemCheckStateNotSearched;
}

CString CSMLItemLibrary::getCheckToolTip() const
{
    return CString("Toggle including this Library in new searches.");
}

CString CSMLItemLibrary::getComment() const
{
    return getLibrary()->getString(kLibraryCommentItemID);
}

void CSMLItemLibrary::setComment(const CString& comment)
{
    getLibrary()->setString(kLibraryCommentItemID, comment);
}

CString CSMLItemLibrary::getLocation() const
{
    return getLibrary()->getLocation().getPath();
}

UInt32 CSMLItemLibrary::getAttribute() const
{
    return isAvailable() ? 0u : UInt32(kSMLItemAttributeGray);
}

CDictionaryX CSMLItemLibrary::getUISettings(const CSMLItemList& selectedItems) const
{
    CDictionaryX settings = getBaseUISettings(selectedItems);
    // Libraries are recognized by name alone, so a library renamed after its state was saved is
    // not matched by that state.
    settings.setString(mNameKey, getLibrary()->getName());
    addSearchable(settings);
    return settings;
}

bool CSMLItemLibrary::matchesUISettings(const CDictionaryX& settings) const
{
    return sNameMatches(settings.getString(mNameKey), getLibrary()->getName());
}

void CSMLItemLibrary::setUISettings(const CDictionaryX& settings, CSMLItemList& selectedItems)
{
    CSMLItem::setUISettings(settings, selectedItems);
    // New items start searchable, but a dictionary without the key turns that off: when saved, a
    // missing key meant unchecked. The base method does not touch this flag, so it has to be set
    // here.
    setCheckFlag(settings.containsKey(mSearchableKey) ? 1 : 0);
}

// CSMLItemSetBase

void CSMLItemSetBase::setObjectValue(const CString& text)
{
    getSet()->setName(text);
}

UInt32 CSMLItemSetBase::getCheckState() const
{
    return (getCheckFlag() != 0) ? kSMLItemCheckStateSearched : kSMLItemCheckStateNotSearched;
}

CString CSMLItemSetBase::getComment() const
{
    return getSet()->getString(kSetCommentItemID);
}

void CSMLItemSetBase::setComment(const CString& comment)
{
    getSet()->setString(kSetCommentItemID, comment);
}

CDictionaryX CSMLItemSetBase::getUISettings(const CSMLItemList& selectedItems) const
{
    CDictionaryX settings = getBaseUISettings(selectedItems);
    // Only the ID is written, so a set renamed since then is still found. Matching by name serves
    // settings that have no ID.
    settings.setString(mUniqueIDKey, getSet()->getUniqueID());
    addSearchable(settings);
    return settings;
}

bool CSMLItemSetBase::matchesUISettings(const CDictionaryX& settings) const
{
    return sSetMatches(getSet(), settings);
}

void CSMLItemSetBase::setUISettings(const CDictionaryX& settings, CSMLItemList& selectedItems)
{
    CSMLItem::setUISettings(settings, selectedItems);
    // As with libraries, a missing key means not searched, although new set items start checked.
    setCheckFlag(settings.containsKey(mSearchableKey) ? 1 : 0);
}

// CSMLItemSet

CSMLItemSet::CSMLItemSet(CMediaAssetSet* set) : CSMLItemSetBase(set, false, 1, true)
{
    // Builds the whole branch by recursion, as the library items do.
    for (UInt32 i = 0; i < set->getNumChildren(); i++)
        getMutableChildren()->add(new CSMLItemSet(set->getChildAtIndex(i)));
}

CString CSMLItemSet::getObjectValue(UInt32 mode, const CImageX** icon, UInt32* firstButton,
                                    UInt32* secondButton) const
{
    // The class icon is null until setImage has been called, and the row then has no icon. A later
    // setImage deletes the old image, so the pointer should not be kept.
    sSetOutputs(icon, sImage, firstButton, kSMLItemButtonNone, secondButton, kSMLItemButtonNone);
    // The tooltip bit is not looked at here: sets have no hint to append.
    if ((mode & kSMLValueModeEditing) != 0)
        return getSet()->getName();
    return getSet()->getDisplayName(true, (mode & kSMLValueModeExpanded) == 0);
}

CString CSMLItemSet::getCheckToolTip() const
{
    return CString("Toggle including this Set in new searches.");
}

// CSMLItemSmartSet

CSMLItemSmartSet::CSMLItemSmartSet(CMediaAssetSet* set) : CSMLItemSetBase(set, false, 1, false) {}

CString CSMLItemSmartSet::getObjectValue(UInt32 mode, const CImageX** icon, UInt32* firstButton,
                                         UInt32* secondButton) const
{
    sSetOutputs(icon, sImage, firstButton, kSMLItemButtonNone, secondButton, kSMLItemButtonNone);
    if ((mode & kSMLValueModeEditing) != 0)
        return getSet()->getName();
    // The second argument is fixed because a smart set item has no children, so the expanded bit
    // makes no difference to its text.
    return getSet()->getDisplayName(true, false);
}

CString CSMLItemSmartSet::getCheckToolTip() const
{
    return CString("Toggle including this Smart Set in new searches.");
}

// CSMLItemBin

CSMLItemBin::CSMLItemBin(CMediaAssetBin* bin) : CSMLItem(bin, false, 0, false) {}

CString CSMLItemBin::getObjectValue(UInt32 mode, const CImageX** icon, UInt32* firstButton,
                                    UInt32* secondButton) const
{
    CMediaAssetBin* bin = getBin();
    bool holdsAssets = bin->getNumMediaAssets() > 0;
    // An empty bin offers no clear button.
    UInt32 clear = holdsAssets ? kSMLItemButtonClearBin : kSMLItemButtonNone;
    // Clearing moves to the second button when there is no choice of bins, and removal is then not
    // offered. A lone bin with 3 assets shows none and clear; one of two bins shows clear and
    // remove, or none and remove when it is empty.
    if (getChoiceFlag())
        sSetOutputs(icon, sImage, firstButton, clear, secondButton, kSMLItemButtonRemoveBin);
    else
        sSetOutputs(icon, sImage, firstButton, kSMLItemButtonNone, secondButton, clear);
    CString text = ((mode & kSMLValueModeEditing) != 0) ? bin->getName() : bin->getDisplayName(true);
    // The hint follows the choice flag alone, so it names the clear button even while the bin is
    // empty.
    if ((mode & kSMLValueModeToolTip) != 0)
        text += getChoiceFlag() ? sBinChoiceHint : sBinHint;
    return text;
}

void CSMLItemBin::setObjectValue(const CString& text)
{
    getBin()->setName(text);
}

UInt32 CSMLItemBin::getCheckState() const
{
    // Without a choice there is no check box, whatever the check flag says. With one, the flag
    // tells the current bin from the others, so the model has to keep both flags up to date.
    if (!getChoiceFlag())
        return kSMLItemCheckStateNone;
    return (getCheckFlag() != 0) ? kSMLItemCheckStateCurrentBin : kSMLItemCheckStateOtherBin;
}

CString CSMLItemBin::getCheckToolTip() const
{
    return CString("Set the current Bin.");
}

CString CSMLItemBin::getComment() const
{
    return getBin()->getComment();
}

void CSMLItemBin::setComment(const CString& comment)
{
    getBin()->setComment(comment);
}

CDictionaryX CSMLItemBin::getUISettings(const CSMLItemList& selectedItems) const
{
    CDictionaryX settings = getBaseUISettings(selectedItems);
    // The check flag is not saved with the bin, since it tells which bin is current and not
    // whether it is searched.
    settings.setString(mUniqueIDKey, getBin()->getUniqueID());
    return settings;
}

// CSMLItemRecentSearch

CSMLItemRecentSearch::CSMLItemRecentSearch(CMediaAssetRecentSearch* recentSearch)
    : CSMLItem(recentSearch, false, 0, false)
{
}

CString CSMLItemRecentSearch::getObjectValue(UInt32 mode, const CImageX** icon, UInt32* firstButton,
                                             UInt32* secondButton) const
{
    // Removal is offered in every state, unlike the buttons of a bin, which depend on its contents
    // and the choice flag.
    sSetOutputs(icon, sImage, firstButton, kSMLItemButtonNone, secondButton,
                kSMLItemButtonRemoveRecentSearch);
    // The editing and expanded bits are ignored; only the tooltip bit changes the text.
    CString text = getRecentSearch()->getDisplayName(true);
    if ((mode & kSMLValueModeToolTip) != 0)
        text += sRecentSearchHint;
    return text;
}

CString CSMLItemRecentSearch::getComment() const
{
    return getRecentSearch()->getComment();
}

void CSMLItemRecentSearch::setComment(const CString& comment)
{
    getRecentSearch()->setComment(comment);
}

CDictionaryX CSMLItemRecentSearch::getUISettings(const CSMLItemList& selectedItems) const
{
    CDictionaryX settings = getBaseUISettings(selectedItems);
    // Adds the ID to the common keys. The searchable key is left out, as a recent search has no
    // check box.
    settings.setString(mUniqueIDKey, getRecentSearch()->getUniqueID());
    return settings;
}
