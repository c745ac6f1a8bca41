/*
 * Keeps lists of recently used files, one per category, in memory and in one preference
 * dictionary. The public calls that take a category ID or work on the whole registry first load
 * that dictionary if needed, then work on the shared registry; those that change it write all of
 * it back. Adding an item or clearing also sends an event afterwards, so that listeners find the
 * new state. Files that no longer exist are dropped while loading, saving, counting and reading
 * items, so an item's index can change between calls.
 */
#include "framework/CRecentItemsRegistry.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CDictionary.h"
#include "toolbox/CPreferences.h"

// One list of files with its ID and name. It deletes its files when destroyed, so it is handled by
// pointer: a copy would delete the same files a second time.
class CRecentItemsCategory
{
public:
    CRecentItemsCategory(UInt32 categoryID, const CString& name) : mID(categoryID), mName(name) {}
    ~CRecentItemsCategory() { removeAllItems(); }

    // The array holds plain pointers, so the files are deleted before the array is emptied.
    void removeAllItems()
    {
        for (UInt32 i = 0; i < mItems.getCount(); i++)
            delete mItems[i];
        mItems.removeAll();
    }
    // The index isn't checked here; callers pass one below the item count.
    void removeItemAtIndex(UInt32 index)
    {
        delete mItems[index];
        mItems.removeAtIndex(index);
    }
    // Visits the items from the last to the first and deletes those whose file is gone.
    void dropMissingFiles()
    {
        // Going backwards, a removal shifts only items already visited. Counting from 3 down to 1
        // and using i - 1 visits 2, 1, 0 and keeps the unsigned index from wrapping below zero.
        for (UInt32 i = mItems.getCount(); i > 0; i--) {
            if (!mItems[i - 1]->exists())
                removeItemAtIndex(i - 1);
        }
    }
    // Drops the oldest items, which are at the end: 12 items trimmed to 10 lose index 11, then
    // index 10. A count of 0 empties the list.
    void trimTo(UInt32 count)
    {
        while (mItems.getCount() > count)
            removeItemAtIndex(mItems.getCount() - 1);
    }

    UInt32 mID;
    CString mName;
    // Newest first; owned.
    TPtrArray<CFileX*> mItems;
};

namespace {

constexpr UInt32 kDefaultMaxItemsCount = 10;
constexpr SPref kRecentItemsPref = {"recentItems"};

// The program-wide registry. Made on first use and never destroyed, so that no file or text of it
// outlives the values it shares storage with at exit.
struct SRegistry
{
    // True once the preference has been read; unload sets it back so that the next use reads
    // again.
    bool mLoaded = false;
    UInt32 mMaxItemsCount = kDefaultMaxItemsCount;
    TPtrArray<CRecentItemsCategory*> mCategories;
};

SRegistry& sRegistry()
{
    static SRegistry* sInstance = new SRegistry();
    return *sInstance;
}

// The file an item dictionary names: by its bookmark, or by the older alias data when it has no
// bookmark. Null when it names no existing file: an item that can't be resolved is dropped, never kept
// as some other location such as the root folder.
CFileX* sCreateItemFile(const CDictionary& item)
{
    CURLX url;
    if (item.contains("bookmarkData"))
        url = CURLX::getFilesystemURLFromBookmarkData(item.getData("bookmarkData"), false);
    else if (item.contains("alias"))
        url = CURLX::getFilesystemURLFromAliasData(item.getData("alias"), false);
    if (url.isEmpty() || (url.getFilesystemPath() == CString("/")))
        return nullptr;
    // The caller owns the returned file.
    CFileX* file = new CFileX(url);
    if (!file->exists()) {
        delete file;
        return nullptr;
    }
    return file;
}

// Fills the registry from the preference on first use and returns at once afterwards, so every
// entry point can call it cheaply.
void sLoad()
{
    SRegistry& registry = sRegistry();
    if (registry.mLoaded)
        return;
    // Set before reading, so that a nested call would return instead of adding the categories
    // twice.
    registry.mLoaded = true;

    CDictionary preference = CPreferences::getDictionary(kRecentItemsPref);
    registry.mMaxItemsCount = preference.getUInt32("maxItemsCount", kDefaultMaxItemsCount);
    TArray<CDictionary> categories = preference.getArrayOfDictionaries("items");
    for (UInt32 i = 0; i < categories.getCount(); i++) {
        const CDictionary& categoryDictionary = categories[i];
        CRecentItemsCategory* category = new CRecentItemsCategory(categoryDictionary.getUInt32("ID", 0),
                                                                  categoryDictionary.getString("name"));
        TArray<CDictionary> items = categoryDictionary.getArrayOfDictionaries("items");
        for (UInt32 j = 0; j < items.getCount(); j++) {
            CFileX* file = sCreateItemFile(items[j]);
            // Appending keeps the saved order, which is newest first.
            if (file != nullptr)
                category->mItems.add(file);
        }
        registry.mCategories.add(category);
    }
}

// Writes the whole registry, not just the changed category. It also removes missing files from the
// lists in memory, so item indexes and counts taken before a save may no longer hold.
void sSave()
{
    SRegistry& registry = sRegistry();
    CDictionary preference;
    preference.set("maxItemsCount", registry.mMaxItemsCount);
    TArray<CDictionary> categories;
    for (UInt32 i = 0; i < registry.mCategories.getCount(); i++) {
        CRecentItemsCategory* category = registry.mCategories[i];
        // A file deleted since it was listed is not saved.
        category->dropMissingFiles();
        CDictionary categoryDictionary;
        categoryDictionary.set("ID", category->mID);
        categoryDictionary.set("name", category->mName);
        // A category without items is still saved with its ID and name, so it is there again after
        // loading.
        if (category->mItems.getCount() > 0) {
            TArray<CDictionary> items;
            for (UInt32 j = 0; j < category->mItems.getCount(); j++) {
                CDictionary item;
                // Only bookmarks are written, so an item that was loaded from alias data becomes a
                // bookmark item at the next save.
                item.set("bookmarkData", category->mItems[j]->getURL().getFilesystemBookmarkData());
                items.add(item);
            }
            categoryDictionary.set("items", items);
        }
        categories.add(categoryDictionary);
    }
    if (categories.getCount() > 0)
        preference.set("items", categories);
    CPreferences::setDictionary(kRecentItemsPref, preference);
}

void sBroadcast(UInt32 categoryID)
{
    CEvent event(kEventClassCustom, kRecentItemsChangedEventKind);
    event.setParameter(kRecentItemsCategoryParameter, kEventParameterTypeUInt32, sizeof(categoryID),
                       &categoryID);
    CEventRegistry::sendEvent(event);
}

// Answers null for an unknown ID; the callers treat that as nothing to do or return an empty
// result.
CRecentItemsCategory* sFindCategory(UInt32 categoryID)
{
    SRegistry& registry = sRegistry();
    for (UInt32 i = 0; i < registry.mCategories.getCount(); i++) {
        if (registry.mCategories[i]->mID == categoryID)
            return registry.mCategories[i];
    }
    return nullptr;
}

} // namespace

// Adding an ID that exists only renames the category and keeps its items, so a program can call
// this at each start. It must come before addItem, which ignores unknown categories.
void CRecentItemsRegistry::addCategory(UInt32 categoryID, const CString& name)
{
    sLoad();
    CRecentItemsCategory* category = sFindCategory(categoryID);
    if (category != nullptr)
        category->mName = name;
    else
        sRegistry().mCategories.add(new CRecentItemsCategory(categoryID, name));
    sSave();
}

// A lower limit shortens every category at once; a higher one doesn't bring back items trimmed
// earlier.
void CRecentItemsRegistry::setMaxItemsCount(UInt32 maxItemsCount)
{
    sLoad();
    SRegistry& registry = sRegistry();
    registry.mMaxItemsCount = maxItemsCount;
    for (UInt32 i = 0; i < registry.mCategories.getCount(); i++)
        registry.mCategories[i]->trimTo(maxItemsCount);
    sSave();
}

// Puts the file at the front and keeps each file once. With a limit of 3 and the list A, B, C,
// adding C gives C, A, B; adding D then gives D, C, A, and B is deleted.
void CRecentItemsRegistry::addItem(UInt32 categoryID, const CFileX& file)
{
    sLoad();
    CRecentItemsCategory* category = sFindCategory(categoryID);
    if (category == nullptr)
        return;

    TPtrArray<CFileX*>& items = category->mItems;
    // The search ends with index equal to the count when the file isn't listed yet.
    UInt32 index = 0;
    while ((index < items.getCount()) && (*items[index] != file))
        index++;
    if (index < items.getCount()) {
        CFileX* item = items[index];
        // This takes out the pointer without deleting the file, so the same object can go back in
        // at the front.
        items.removeAtIndex(index);
        items.insertAtIndex(item, 0);
    } else
        items.insertAtIndex(new CFileX(file), 0);

    // Trimming comes after the insertion, so the oldest item makes room for the new one; with a
    // limit of 0 the new item goes too.
    category->trimTo(sRegistry().mMaxItemsCount);
    sSave();
    sBroadcast(categoryID);
}

void CRecentItemsRegistry::clearCategory(UInt32 categoryID)
{
    sLoad();
    CRecentItemsCategory* category = sFindCategory(categoryID);
    if (category == nullptr)
        return;
    category->removeAllItems();
    sSave();
    sBroadcast(categoryID);
}

// Empties the lists but keeps the categories, and sends one event for all of them instead of one
// each.
void CRecentItemsRegistry::clearAll()
{
    sLoad();
    SRegistry& registry = sRegistry();
    for (UInt32 i = 0; i < registry.mCategories.getCount(); i++)
        registry.mCategories[i]->removeAllItems();
    sSave();
    sBroadcast(kRecentItemsAllCategories);
}

UInt32 CRecentItemsRegistry::getCategoryCount()
{
    sLoad();
    return sRegistry().mCategories.getCount();
}

// Valid indexes run from 0 to getCategoryCount() - 1; one beyond that asserts and answers 0.
UInt32 CRecentItemsRegistry::getCategoryIDAtIndex(UInt32 index)
{
    sLoad();
    SRegistry& registry = sRegistry();
    if (AssertFailIf(index >= registry.mCategories.getCount()))
        return 0;
    return registry.mCategories[index]->mID;
}

CString CRecentItemsRegistry::getCategoryNameAtIndex(UInt32 index)
{
    sLoad();
    SRegistry& registry = sRegistry();
    if (AssertFailIf(index >= registry.mCategories.getCount()))
        return CString();
    return registry.mCategories[index]->mName;
}

// Missing files are dropped before counting, so the count matches the indexes that getItemName and
// getItemFile accept, as long as no listed file disappears in between.
UInt32 CRecentItemsRegistry::getItemCount(UInt32 categoryID)
{
    sLoad();
    CRecentItemsCategory* category = sFindCategory(categoryID);
    if (category == nullptr)
        return 0;
    category->dropMissingFiles();
    return category->mItems.getCount();
}

CString CRecentItemsRegistry::getItemName(UInt32 categoryID, UInt32 index)
{
    sLoad();
    CRecentItemsCategory* category = sFindCategory(categoryID);
    return (category != nullptr) ? getItemNameAtIndex(category, index) : CString();
}

// An unknown category gives the placeholder file, the same answer as an index out of range.
CFileX CRecentItemsRegistry::getItemFile(UInt32 categoryID, UInt32 index)
{
    sLoad();
    CRecentItemsCategory* category = sFindCategory(categoryID);
    return (category != nullptr) ? getItemFileAtIndex(category, index) : CFileX::getPlaceholderFile();
}

CString CRecentItemsRegistry::getItemNameAtIndex(CRecentItemsCategory* category, UInt32 index)
{
    // Dropping comes before the range check, since it can shorten the list and move later items
    // down.
    category->dropMissingFiles();
    if (AssertFailIf(index >= category->mItems.getCount()))
        return CString();
    return category->mItems[index]->getName();
}

CFileX CRecentItemsRegistry::getItemFileAtIndex(CRecentItemsCategory* category, UInt32 index)
{
    category->dropMissingFiles();
    if (AssertFailIf(index >= category->mItems.getCount()))
        return CFileX::getPlaceholderFile();
    return *category->mItems[index];
}

// Frees the categories without saving; changes were already written by the calls that made them.
// The registry object stays, reset to its defaults, and the next call loads it again. Category
// pointers obtained earlier are invalid after this.
void CRecentItemsRegistry::unload()
{
    SRegistry& registry = sRegistry();
    for (UInt32 i = 0; i < registry.mCategories.getCount(); i++)
        delete registry.mCategories[i];
    registry.mCategories.removeAll();
    registry.mMaxItemsCount = kDefaultMaxItemsCount;
    registry.mLoaded = false;
}
