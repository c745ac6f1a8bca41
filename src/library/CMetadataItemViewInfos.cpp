/*
 * Keeps the column settings of a list of metadata items, loads and saves them through
 * CPreferences, and builds the tree through which the choices are edited. The constructor reads
 * the saved dictionaries; addMetadataItem then makes one setting per item from its dictionary or
 * the caller's defaults, and files the same pointer in the list, by item ID and by family. A
 * configurator tree built from the filled list holds pending copies of two flags, which apply
 * moves into the settings and saveToPreferences then writes out. Items added after a tree was
 * built are not in that tree.
 */
#include "library/CMetadataItemViewInfos.h"

#include "library/CMetadataRegistry.h"
#include "library/MediaInfoItemNames.h"
#include "toolbox/Assertion.h"
#include "toolbox/CPreferences.h"

#include <string>

namespace {

// Keys of the saved form, made on first use.
struct SViewInfoKeys
{
    // The texts are part of the saved preference: after a change here, values stored under the old
    // text are no longer found and the defaults of the reading constructor take their place.
    CString mTypeID{"typeID"};
    CString mIsDisplayed{"isDisplayed"};
    CString mIsSearched{"isSearched"};
    CString mWidth{"width"};
};

const SViewInfoKeys& sKeys()
{
    static const SViewInfoKeys keys;
    return keys;
}

// Item IDs and family IDs go through this one conversion, for the saved settings, the lookup by ID
// and the grouping alike. A key built another way could miss its entry.
CString sKeyForID(UInt32 id)
{
    return CString::forOSType(id, false);
}

// Names compare ignoring case and with runs of digits by value.
int sCompareNames(CMetadataItemViewInfoConfigurator* node1, CMetadataItemViewInfoConfigurator* node2, void*)
{
    return node1->getName().compareTo(node2->getName(), CString::kCompareFlagsSortDefault);
}

// The state of a group from its children's: that of the first when all agree on on or off, else mixed.
template <typename TState, typename TTakes>
UInt32 sGroupState(const CMetadataItemViewInfoConfigurators& children, TState state, TTakes takes)
{
    // Only off versus not off is compared, which is enough because a group's children are leaves
    // and report either on or off. The states on, on, off give mixed at the third child. When no
    // child is taken, first keeps its off and so the group reads off.
    bool haveFirst = false;
    UInt32 first = CMetadataItemViewInfoConfigurator::kStateOff;
    for (UInt32 i = 0; i < children.getCount(); i++) {
        const CMetadataItemViewInfoConfigurator& child = *children[i];
        if (!takes(child))
            continue;
        UInt32 childState = state(child);
        if (!haveFirst) {
            haveFirst = true;
            first = childState;
        } else if ((childState == CMetadataItemViewInfoConfigurator::kStateOff) !=
                   (first == CMetadataItemViewInfoConfigurator::kStateOff))
            return CMetadataItemViewInfoConfigurator::kStateMixed;
    }
    return (first != CMetadataItemViewInfoConfigurator::kStateOff)
               ? CMetadataItemViewInfoConfigurator::kStateOn
               : CMetadataItemViewInfoConfigurator::kStateOff;
}

} // namespace

// MARK: CMetadataItemViewInfo

CMetadataItemViewInfo::CMetadataItemViewInfo(const CMetadataItem& item, bool searchable, bool displayed,
                                             bool searched, UInt16 width)
    : mMetadataItem(&item), mIsSearchable(searchable), mIsDisplayed(displayed), mIsSearched(searched),
      mWidth(width)
{
}

// A flag is true for the number 1 alone, so a saved 2 hides the column. The searchable flag comes
// from the caller even though the rest comes from the dictionary.
CMetadataItemViewInfo::CMetadataItemViewInfo(const CMetadataItem& item, bool searchable,
                                             const CDictionary& dictionary, bool searchedDefault)
    : mMetadataItem(&item), mIsSearchable(searchable),
      mIsDisplayed(dictionary.getUInt32(sKeys().mIsDisplayed, 0) == 1),
      mIsSearched(dictionary.getUInt32(sKeys().mIsSearched, searchedDefault ? 1 : 0) == 1),
      mWidth(dictionary.getUInt16(sKeys().mWidth, 0))
{
}

CDictionary CMetadataItemViewInfo::writeToDictionary() const
{
    // The number types match the getters of the reading constructor: UInt32 for the flags, UInt16
    // for the width. Change both sides together.
    CDictionary dictionary;
    dictionary.set(sKeys().mTypeID, mMetadataItem->getItemID());
    dictionary.set(sKeys().mIsDisplayed, UInt32(mIsDisplayed ? 1 : 0));
    dictionary.set(sKeys().mIsSearched, UInt32(mIsSearched ? 1 : 0));
    dictionary.set(sKeys().mWidth, mWidth);
    return dictionary;
}

// MARK: CMetadataItemViewInfos

CMetadataItemViewInfos::CMetadataItemViewInfos(const CString& preferenceKey) : mPreferenceKey(preferenceKey)
{
    // The SPref is built from a pointer into this string, so the string has to stay alive for the
    // whole call.
    std::string key = preferenceKey.getUTF8String();
    TNArray<CDictionary> saved = CPreferences::getDictionaryArray(SPref{key.c_str()});
    // An entry without a type ID is filed under the key of ID 0.
    for (UInt32 i = 0; i < saved.getCount(); i++)
        mSavedSettings.set(sKeyForID(saved[i].getUInt32(sKeys().mTypeID, 0)), saved[i]);
}

CMetadataItemViewInfos::~CMetadataItemViewInfos()
{
    // The family arrays go first, and only the arrays: their elements are the same pointers as in
    // mViewInfos, which the second loop deletes once each.
    for (TDictionaryXIterator<TPtrArray<CMetadataItemViewInfo*>*> iterator = mViewInfosByFamily.getIterator();
         iterator.hasValue(); iterator.advance())
        delete iterator.getItem();
    for (UInt32 i = 0; i < mViewInfos.getCount(); i++)
        delete mViewInfos[i];
}

void CMetadataItemViewInfos::addMetadataItem(const CMetadataItem* item, bool searchable, bool displayed,
                                             bool searched, UInt16 width, const SMetadataFamily* family)
{
    if (AssertFailIfNil(item))
        return;
    CString key = sKeyForID(item->getItemID());
    // The first call for an item wins. Leaving here also keeps an item from getting a second
    // setting in the list and in its family's group.
    if (mViewInfosByID.contains(key))
        return;

    // An empty dictionary means that nothing was saved for the item. With a saved "isDisplayed" of
    // 0 and "width" of 80, an item added as displayed with width 120 starts hidden and 80 wide.
    CDictionary saved = mSavedSettings.getDictionary(key);
    CMetadataItemViewInfo* viewInfo =
        saved.isEmpty() ? new CMetadataItemViewInfo(*item, searchable, displayed, searched, width)
                        : new CMetadataItemViewInfo(*item, searchable, saved, searched);
    mViewInfos.add(viewInfo);
    mViewInfosByID.set(key, viewInfo);

    CString familyKey = sKeyForID((family != nullptr) ? family->mFamilyID : kNoFamilyID);
    TOptional<TPtrArray<CMetadataItemViewInfo*>*> familyViewInfos = mViewInfosByFamily.get(familyKey);
    // The first item of a family creates the family's array. It must be put into the dictionary
    // here, since familyViewInfos is only a local copy of the pointer; later items reach the same
    // array through the lookup.
    if (!familyViewInfos.hasValue()) {
        familyViewInfos = new TPtrArray<CMetadataItemViewInfo*>();
        mViewInfosByFamily.set(familyKey, *familyViewInfos);
    }
    (*familyViewInfos)->add(viewInfo);
    // The name given with the family's first item stays; a different name in a later call is
    // ignored.
    if ((family != nullptr) && !mFamilyNames.contains(familyKey))
        mFamilyNames.set(familyKey, family->mName);
}

void CMetadataItemViewInfos::addMetadataItems(const TPtrArray<const CMetadataItem*>& items,
                                              const SMetadataFamily* family)
{
    for (UInt32 i = 0; i < items.getCount(); i++) {
        const CMetadataItem* item = items[i];
        // The entries must not be null, as they are read here before addMetadataItem makes its own
        // check.
        if (item->isDisplayable() || item->hasCustomEditor())
            addMetadataItem(item, true, true, false, sGetDefaultColumnWidth(), family);
    }
}

// Has no value for an item that was not added, even when the preference holds a saved setting for
// it. The pointer stays owned by the list.
TOptional<CMetadataItemViewInfo*> CMetadataItemViewInfos::getMetadataItemViewInfo(UInt32 itemID) const
{
    return mViewInfosByID.get(sKeyForID(itemID));
}

TPtrArray<const CMetadataItem*> CMetadataItemViewInfos::getSearchedMetadataItems() const
{
    TPtrArray<const CMetadataItem*> items;
    for (UInt32 i = 0; i < mViewInfos.getCount(); i++) {
        // Only the searched flag decides; whether the item is searchable is not looked at. Choices
        // still pending in a configurator don't count until they are applied.
        if (mViewInfos[i]->isSearched())
            items.add(&mViewInfos[i]->getMetadataItem());
    }
    return items;
}

void CMetadataItemViewInfos::saveToPreferences() const
{
    // Reads the settings themselves, so a configurator tree has to be applied first for its
    // pending choices to be saved.
    TNArray<CDictionary> dictionaries;
    for (UInt32 i = 0; i < mViewInfos.getCount(); i++)
        dictionaries.add(mViewInfos[i]->writeToDictionary());
    std::string key = mPreferenceKey.getUTF8String();
    CPreferences::setDictionaryArray(SPref{key.c_str()}, dictionaries);
}

CMetadataItemViewInfos& CMetadataItemViewInfos::getConvertColumnSettings()
{
    // The preference is read once, in the first call; later calls return the same list with
    // whatever was added or changed since.
    static CMetadataItemViewInfos sViewInfos(CString("convertColumnSettings"));
    return sViewInfos;
}

CMetadataItemViewInfos& CMetadataItemViewInfos::getSearchColumnSettings()
{
    static CMetadataItemViewInfos sViewInfos(CString("searchColumnSettings"));
    return sViewInfos;
}

// MARK: CMetadataItemViewInfoConfigurators

CMetadataItemViewInfoConfigurators::CMetadataItemViewInfoConfigurators(
    const CMetadataItemViewInfos& viewInfos)
{
    // The leaves made below point at the list's settings, so the list has to outlive the tree.
    // Family-less items are recognised by their key and become leaves at the top with name index
    // 1, while a family's leaves get index 0 inside their group.
    const CString noFamilyKey = sKeyForID(CMetadataItemViewInfos::kNoFamilyID);
    for (TDictionaryXIterator<TPtrArray<CMetadataItemViewInfo*>*> iterator =
             viewInfos.mViewInfosByFamily.getIterator();
         iterator.hasValue(); iterator.advance()) {
        const TPtrArray<CMetadataItemViewInfo*>& familyViewInfos = *iterator.getItem();
        if (iterator.getKey() == noFamilyKey) {
            for (UInt32 i = 0; i < familyViewInfos.getCount(); i++)
                add(new CMetadataItemViewInfoConfigurator(*familyViewInfos[i], 1));
        } else
            add(new CMetadataItemViewInfoConfigurator(familyViewInfos,
                                                      viewInfos.mFamilyNames.getString(iterator.getKey())));
    }
    // Groups and top leaves are sorted together as one sequence, so the order in which the
    // dictionary was walked doesn't matter.
    sort(sCompareNames);
}

CMetadataItemViewInfoConfigurators::~CMetadataItemViewInfoConfigurators()
{
    for (UInt32 i = 0; i < getCount(); i++)
        delete getAt(i);
}

bool CMetadataItemViewInfoConfigurators::hasSearchedItems() const
{
    // Looks at pending values, so the answer follows the check boxes before anything is applied. A
    // group with one of two searchable leaves on is mixed, which counts.
    for (UInt32 i = 0; i < getCount(); i++) {
        if (getAt(i)->getSearchedState() != CMetadataItemViewInfoConfigurator::kStateOff)
            return true;
    }
    return false;
}

// Only the array is const here: the nodes are reached through its pointers, and applying changes
// the settings behind them.
void CMetadataItemViewInfoConfigurators::apply() const
{
    for (UInt32 i = 0; i < getCount(); i++)
        getAt(i)->apply();
}

void CMetadataItemViewInfoConfigurators::revert() const
{
    for (UInt32 i = 0; i < getCount(); i++)
        getAt(i)->revert();
}

// MARK: CMetadataItemViewInfoConfigurator

CMetadataItemViewInfoConfigurator::CMetadataItemViewInfoConfigurator(CMetadataItemViewInfo& viewInfo,
                                                                     UInt32 nameIndex)
    : mViewInfo(&viewInfo), mNameIndex(nameIndex), mPendingDisplayed(viewInfo.isDisplayed()),
      mPendingSearched(viewInfo.isSearched())
{
}

// A null mViewInfo is what marks a node as a group, and the other methods branch on it. The leaves
// are owned by mChildren and deleted with it.
CMetadataItemViewInfoConfigurator::CMetadataItemViewInfoConfigurator(
    const TPtrArray<CMetadataItemViewInfo*>& viewInfos, const CString& groupName)
    : mViewInfo(nullptr), mGroupName(groupName), mNameIndex(0), mPendingDisplayed(false),
      mPendingSearched(false)
{
    for (UInt32 i = 0; i < viewInfos.getCount(); i++)
        mChildren.add(new CMetadataItemViewInfoConfigurator(*viewInfos[i], 0));
    mChildren.sort(sCompareNames);
}

CString CMetadataItemViewInfoConfigurator::getName() const
{
    return (mViewInfo != nullptr) ? mViewInfo->getMetadataItem().getName(mNameIndex) : mGroupName;
}

// Every child counts here, unlike for the searched state. A group with leaves on and off reads
// mixed, one without leaves reads off.
UInt32 CMetadataItemViewInfoConfigurator::getDisplayedState() const
{
    if (mViewInfo != nullptr)
        return mPendingDisplayed ? kStateOn : kStateOff;
    return sGroupState(
        mChildren, [](const CMetadataItemViewInfoConfigurator& child) { return child.getDisplayedState(); },
        [](const CMetadataItemViewInfoConfigurator&) { return true; });
}

// A node does one half of this: a leaf has no children, and a group has no setting of its own. The
// value stays pending until apply.
void CMetadataItemViewInfoConfigurator::setDisplayed(bool displayed)
{
    if (mViewInfo != nullptr)
        mPendingDisplayed = displayed;
    for (UInt32 i = 0; i < mChildren.getCount(); i++)
        mChildren[i]->setDisplayed(displayed);
}

// A group leaves out the leaves without the searched choice: the preferences window never shows their
// check box, so they could neither be set on their own nor let the group ever read fully on.
UInt32 CMetadataItemViewInfoConfigurator::getSearchedState() const
{
    if (mViewInfo != nullptr)
        return mPendingSearched ? kStateOn : kStateOff;
    return sGroupState(
        mChildren, [](const CMetadataItemViewInfoConfigurator& child) { return child.getSearchedState(); },
        [](const CMetadataItemViewInfoConfigurator& child) { return child.hasSearchableItem(); });
}

// The filter sits in the parent: a leaf called directly takes the value whether or not it is
// searchable. In a group of a searchable and an unsearchable leaf, setting true changes the first
// alone, and getSearchedState then still reads on, because it skips the second too.
void CMetadataItemViewInfoConfigurator::setSearched(bool searched)
{
    if (mViewInfo != nullptr)
        mPendingSearched = searched;
    for (UInt32 i = 0; i < mChildren.getCount(); i++) {
        if (mChildren[i]->hasSearchableItem())
            mChildren[i]->setSearched(searched);
    }
}

// False for a group without a searchable leaf; setSearched then changes nothing in it and its
// searched state reads off.
bool CMetadataItemViewInfoConfigurator::hasSearchableItem() const
{
    if (mViewInfo != nullptr)
        return mViewInfo->isSearchable();
    for (UInt32 i = 0; i < mChildren.getCount(); i++) {
        if (mChildren[i]->hasSearchableItem())
            return true;
    }
    return false;
}

// Moves only the two flags; the column's width has no pending value and stays as it is in the
// setting.
void CMetadataItemViewInfoConfigurator::apply()
{
    if (mViewInfo != nullptr) {
        mViewInfo->setDisplayed(mPendingDisplayed);
        mViewInfo->setSearched(mPendingSearched);
    }
    for (UInt32 i = 0; i < mChildren.getCount(); i++)
        mChildren[i]->apply();
}

// Reads the setting as it is now, so a change made to it directly since the tree was built is
// picked up as well.
void CMetadataItemViewInfoConfigurator::revert()
{
    if (mViewInfo != nullptr) {
        mPendingDisplayed = mViewInfo->isDisplayed();
        mPendingSearched = mViewInfo->isSearched();
    }
    for (UInt32 i = 0; i < mChildren.getCount(); i++)
        mChildren[i]->revert();
}
