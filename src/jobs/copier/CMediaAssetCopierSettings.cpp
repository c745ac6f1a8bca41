/*
 * Turns the copier's settings into a keyed dictionary and back. Writing and reading share the key
 * constants below, so renaming one would make sessions already saved fall back to the default for
 * that value. The destination is stored as a bookmark and resolved again on reading, while the
 * application is stored by name only and looked up again.
 */
#include "jobs/copier/CMediaAssetCopierSettings.h"

#include "framework/SDictionaryStorage.h"
#include "jobs/settings/SettingsLocations.h"
#include "library/COpenWithApplicationsRegistry.h"

namespace {

const CString sDestinationBookmarkDataKey("destinationBookmarkData");
// Holds alias data, not a bookmark, so it needs a resolver of its own and can't share the key
// above.
const CString sLegacyDestinationKey("destination");
const CString sRetainStructureEnabledKey("retainStructureEnabled");
const CString sLimitFilenameLengthEnabledKey("limitFilenameLengthEnabled");
const CString sNamingOptionKey("namingOption");
const CString sOpenWithEnabledKey("openWithEnabled");
const CString sOpenWithApplicationKey("openWithApplication");

} // namespace

CMediaAssetCopierSettings::CMediaAssetCopierSettings()
    : mDestination(settingslocations::defaultDestination()),
      mOpenWithApplication(settingslocations::firstOpenWithApplication())
{
}

// The member initialisers have run before this body, so passing a member as the fallback keeps its
// default when the key is absent: without "namingOption" the option stays 1.
CMediaAssetCopierSettings::CMediaAssetCopierSettings(const CDictionaryX& dictionary)
{
    readDestination(dictionary);
    mRetainStructureEnabled = dictionary.getBool(sRetainStructureEnabledKey, mRetainStructureEnabled);
    mLimitFilenameLengthEnabled =
        dictionary.getBool(sLimitFilenameLengthEnabledKey, mLimitFilenameLengthEnabled);
    // Taken over without a range check: a stored 5 means registry index 3 (5 - 2), whether or not
    // the registry reaches that far.
    mNamingOption = dictionary.getUInt16(sNamingOptionKey, mNamingOption);
    // Opening with an application needs one to open with.
    mOpenWithEnabled = dictionary.getBool(sOpenWithEnabledKey, false) &&
                       (COpenWithApplicationsRegistry::getNumOpenWithApplications() > 0);
    // Read even when opening is switched off, so the chosen application is still there when it is
    // switched on again.
    mOpenWithApplication = settingslocations::readOpenWithApplication(dictionary, sOpenWithApplicationKey);
}

void CMediaAssetCopierSettings::readDestination(const CDictionaryX& dictionary)
{
    // The default destination until a stored folder is found. A bookmark that does not resolve leaves it
    // there, and the older alias record is tried only when the destination is still missing.
    mDestination = settingslocations::defaultDestination();
    CData bookmarkData = dictionary.getData(sDestinationBookmarkDataKey);
    if (!bookmarkData.isEmpty()) {
        CURLX url = CURLX::getFilesystemURLFromBookmarkData(bookmarkData, true);
        if (settingslocations::isUsableDestination(url))
            mDestination = CFolderX(url);
    }
    if (!mDestination.exists()) {
        CData aliasData = dictionary.getData(sLegacyDestinationKey);
        if (!aliasData.isEmpty()) {
            CURLX url = CURLX::getFilesystemURLFromAliasData(aliasData, true);
            if (settingslocations::isUsableDestination(url))
                mDestination = CFolderX(url);
        }
    }
}

CDictionaryX CMediaAssetCopierSettings::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = storage.newDictionary();
    // A folder that is gone has no bookmark; asking for one would only report it again.
    if (mDestination.exists())
        dictionary.setData(sDestinationBookmarkDataKey, mDestination.getURL().getFilesystemBookmarkData());
    dictionary.setBool(sRetainStructureEnabledKey, mRetainStructureEnabled);
    dictionary.setBool(sLimitFilenameLengthEnabledKey, mLimitFilenameLengthEnabled);
    dictionary.setUInt16(sNamingOptionKey, mNamingOption);
    dictionary.setBool(sOpenWithEnabledKey, mOpenWithEnabled);
    // Only the last component is kept, for instance "Preview.app" of "/Applications/Preview.app".
    // Without an application the key is left out.
    if (mOpenWithApplication != nullptr)
        dictionary.setString(sOpenWithApplicationKey,
                             mOpenWithApplication->getURL().getFilesystemLastPathComponent());
    return dictionary;
}
