#include "jobs/copier/CMediaAssetCopierSettings.h"

#include "framework/SDictionaryStorage.h"
#include "library/COpenWithApplicationsRegistry.h"

namespace {

const CString sDestinationBookmarkDataKey("destinationBookmarkData");
const CString sLegacyDestinationKey("destination");
const CString sRetainStructureEnabledKey("retainStructureEnabled");
const CString sLimitFilenameLengthEnabledKey("limitFilenameLengthEnabled");
const CString sNamingOptionKey("namingOption");
const CString sOpenWithEnabledKey("openWithEnabled");
const CString sOpenWithApplicationKey("openWithApplication");

CFolderX* sFirstOpenWithApplication()
{
    return (COpenWithApplicationsRegistry::getNumOpenWithApplications() > 0)
               ? COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0)
               : nullptr;
}

// A resolved location that may take the copies. A location that could not be resolved is empty here; the
// root folder is what other systems answer for one, and nobody copies into the root of the disk, so it is
// refused too rather than accepted as the place the user chose.
bool sIsUsableDestination(const CURLX& url)
{
    if (url.isEmpty() || (url.getFilesystemPath() == CString("/")))
        return false;
    return CFolderX(url).exists();
}

} // namespace

CMediaAssetCopierSettings::CMediaAssetCopierSettings() : mOpenWithApplication(sFirstOpenWithApplication()) {}

CMediaAssetCopierSettings::CMediaAssetCopierSettings(const CDictionaryX& dictionary)
{
    readDestination(dictionary);
    mRetainStructureEnabled = dictionary.getBool(sRetainStructureEnabledKey, mRetainStructureEnabled);
    mLimitFilenameLengthEnabled =
        dictionary.getBool(sLimitFilenameLengthEnabledKey, mLimitFilenameLengthEnabled);
    mNamingOption = dictionary.getUInt16(sNamingOptionKey, mNamingOption);
    // Opening with an application needs one to open with.
    mOpenWithEnabled = dictionary.getBool(sOpenWithEnabledKey, false) &&
                       (COpenWithApplicationsRegistry::getNumOpenWithApplications() > 0);
    readOpenWithApplication(dictionary);
}

void CMediaAssetCopierSettings::readDestination(const CDictionaryX& dictionary)
{
    // The Desktop until a stored folder is found. A bookmark that does not resolve leaves it there, and
    // the older alias record is tried only when the destination is still missing.
    mDestination = CFolderX();
    CData bookmarkData = dictionary.getData(sDestinationBookmarkDataKey);
    if (!bookmarkData.isEmpty()) {
        CURLX url = CURLX::getFilesystemURLFromBookmarkData(bookmarkData, true);
        if (sIsUsableDestination(url))
            mDestination = CFolderX(url);
    }
    if (!mDestination.exists()) {
        CData aliasData = dictionary.getData(sLegacyDestinationKey);
        if (!aliasData.isEmpty()) {
            CURLX url = CURLX::getFilesystemURLFromAliasData(aliasData, true);
            if (sIsUsableDestination(url))
                mDestination = CFolderX(url);
        }
    }
}

void CMediaAssetCopierSettings::readOpenWithApplication(const CDictionaryX& dictionary)
{
    mOpenWithApplication = nullptr;
    UInt32 count = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    if (count == 0)
        return;

    CString name = dictionary.getString(sOpenWithApplicationKey);
    if (!name.isEmpty())
        // From the last entry to the first, the first found taken.
        for (UInt32 i = count; i-- > 0;) {
            CFolderX* application = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(i);
            if (application->getURL().getFilesystemLastPathComponent().equals(
                    name, CString::kCompareFlagsDefault)) {
                mOpenWithApplication = application;
                return;
            }
        }
    // A stored application that is no longer listed, or none stored: the list's first.
    mOpenWithApplication = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0);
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
    if (mOpenWithApplication != nullptr)
        dictionary.setString(sOpenWithApplicationKey,
                             mOpenWithApplication->getURL().getFilesystemLastPathComponent());
    return dictionary;
}
