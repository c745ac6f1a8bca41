/*
 * Finds the places where outputs go and the application that opens them. Applications are looked
 * up in the open-with registry, by stored name or simply as the first entry, and an empty registry
 * is answered with null before an entry is asked for. Destinations are checked against the disk,
 * and the folders that mirror a library's ancestry are created on it as a side effect of asking
 * for them.
 */
#include "jobs/settings/SettingsLocations.h"

#include "library/CMediaAssetLibrary.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "platform/StandardFolders.h"

#include <vector>

CFolderX settingslocations::defaultDestination()
{
    return CFolderX(CURLX(CString(platform::getDefaultOutputFolderPath()), true, CURLX::kPathStylePOSIX));
}

CFolderX* settingslocations::firstOpenWithApplication()
{
    return (COpenWithApplicationsRegistry::getNumOpenWithApplications() > 0)
               ? COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0)
               : nullptr;
}

CFolderX* settingslocations::readOpenWithApplication(const CDictionaryX& dictionary, const CString& key)
{
    // The count is taken once and guards both the search and the fallback to entry 0 at the end.
    UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    if (count == 0)
        return nullptr;

    CString name = dictionary.getString(key);
    // With three entries the loop visits 2, 1, 0, so of two applications with the same name the
    // later one is found. An empty name skips the search.
    if (!name.isEmpty())
        for (UInt32 i = count; i-- > 0;) {
            CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(i);
            if (application->getURL().getFilesystemLastPathComponent().equals(name,
                                                                              CString::kCompareFlagsDefault))
                return application;
        }
    return COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0);
}

bool settingslocations::isUsableDestination(const CURLX& url)
{
    // Refused by the address alone, before the disk is asked whether the folder exists.
    if (url.isEmpty() || (url.getFilesystemPath() == CString("/")))
        return false;
    return CFolderX(url).exists();
}

CFolderX settingslocations::libraryStructureFolder(const CFolderX& base, CMediaAssetLibrary* library)
{
    std::vector<CMediaAssetLibrary*> chain;
    // The walk goes upward from the library, and inserting at the front turns the order round: C
    // inside B inside A gives A, B, C. A null library gives an empty chain, and base comes back
    // unchanged.
    for (CMediaAssetLibrary* level = library; level != nullptr; level = level->getParent())
        chain.insert(chain.begin(), level);
    CFolderX result = base;
    for (CMediaAssetLibrary* level : chain) {
        CFolderX folder(result, level->getLocation().getName());
        if (!folder.exists())
            (void)folder.create();
        // Existence is asked again instead of relying on the result of create. If B of A, B, C
        // cannot be made, result stays at A and C is made directly in A.
        if (folder.exists())
            result = folder;
    }
    return result;
}
