/*
 * Gives a settings record its defaults, copying, comparison and the way to and from a dictionary.
 * Construction from a dictionary sets the defaults first and then reads over them, so the values
 * already in the fields serve as fallbacks. Reading and writing use the same keys, apart from two
 * older ones that are only read. Comparing and saving also look at the disk, so their result can
 * change after a folder or application has gone. A new field needs a place in the assignment, the
 * comparison, the reader and the writer.
 */
#include "jobs/settings/CMediaAssetProcessSettings.h"

#include "framework/SDictionaryStorage.h"
#include "jobs/settings/SettingsLocations.h"
#include "jobs/settings/SettingsValues.h"
#include "library/COpenWithApplicationsRegistry.h"

#include <sys/stat.h>

namespace {

// These texts are the file format: a key that is renamed makes the values in existing files read
// as absent.
const CString sFileMediaInfoKey("fileMediaInfo");
const CString sDestinationOptionKey("destinationOption");
const CString sDestinationBookmarkDataKey("destinationBookmarkData");
// Read only for files without a bookmark; the writer does not produce it.
const CString sLegacyDestinationKey("destination");
const CString sRetainStructureEnabledKey("retainStructureEnabled");
const CString sLimitFilenameLengthEnabledKey("limitFilenameLengthEnabled");
const CString sNamingOptionKey("namingOption");
const CString sOpenWithEnabledKey("openWithEnabled");
const CString sOpenWithApplicationKey("openWithApplication");
const CString sExportPortionOptionKey("exportPortionOption");
const CString sExportSpecifiedPortionSettingsKey("exportSpecifiedPortionSettings");
const CString sExportRegionsSettingsKey("exportRegionsSettings");
const CString sExportLoopsSettingsKey("exportLoopsSettings");
const CString sNormalizeEnabledKey("normalizeEnabled");
const CString sNormalizeSettingsKey("normalizeSettings");
const CString sSplitAudioFileOptionKey("splitAudioFileOption");
const CString sMetadataSourceKey("metadataSource");
const CString sLegacyMetadataKey("metadata");
const CString sMetadataOptionsKey("metadataOptions");
const CString sRetainVideoTracksKey("retainVideoTracks");
const CString sDitheringOptionKey("ditheringOption");
const CString sForceSampleRateEnabledKey("forceSampleRateEnabled");
const CString sForceSampleRateOptionKey("forceSampleRateOption");
const CString sForceSampleRateSampleRateKey("forceSampleRateSampleRate");
const CString sExtendAudioForTailsKey("extendAudioForTails");
const CString sExtendAudioForTailsSettingsKey("extendAudioForTailsSettings");
const CString sAudioPipelineKey("audioPipeline");

} // namespace

bool CMediaAssetProcessSettings::sApplicationExists(const CFolderX* application)
{
    if (application == nullptr)
        return false;
    struct stat status;
    // stat follows symbolic links, so a link whose target is gone counts as no application; a path
    // that may not be searched does too.
    return ::stat(application->getPath().getUTF8String().c_str(), &status) == 0;
}

CMediaAssetProcessSettings::CMediaAssetProcessSettings()
    : mFileMediaInfo(nullptr), mDestFolder(settingslocations::defaultDestination()),
      mOpenWithApp(settingslocations::firstOpenWithApplication())
{
}

CMediaAssetProcessSettings::CMediaAssetProcessSettings(const CDictionaryX& dictionary)
    : CMediaAssetProcessSettings()
{
    // The delegated constructor has finished by now. The reader relies on that, since it passes
    // the current fields as fallbacks and leaves mDestFolder alone when no stored folder is
    // usable.
    readFromDictionary(dictionary);
}

// Lets the assignment fill the record, so the list of fields to copy exists once and the default
// destination is not looked up for nothing.
CMediaAssetProcessSettings::CMediaAssetProcessSettings(const CMediaAssetProcessSettings& other)
    : mFileMediaInfo(nullptr)
{
    *this = other;
}

CMediaAssetProcessSettings::~CMediaAssetProcessSettings() = default;

// Copies field by field: a field left out of this list would keep its former value in the target,
// and its class default in a copy-constructed record.
CMediaAssetProcessSettings& CMediaAssetProcessSettings::operator=(const CMediaAssetProcessSettings& other)
{
    if (this == &other)
        return *this;
    mFileMediaInfo = other.mFileMediaInfo;
    mDestFolderOption = other.mDestFolderOption;
    mDestFolder = other.mDestFolder;
    mRetainStructure = other.mRetainStructure;
    mLimitFilenameLength = other.mLimitFilenameLength;
    mNamingOption = other.mNamingOption;
    mOpenWithEnabled = other.mOpenWithEnabled;
    mOpenWithApp = other.mOpenWithApp;
    mExportPortionOption = other.mExportPortionOption;
    mExportSpecifiedPortionSettings = other.mExportSpecifiedPortionSettings;
    mExportRegionsSettings = other.mExportRegionsSettings;
    mExportLoopsSettings = other.mExportLoopsSettings;
    mNormalizeEnabled = other.mNormalizeEnabled;
    mNormalizeSettings = other.mNormalizeSettings;
    mSplitAudioFileOption = other.mSplitAudioFileOption;
    mMetadataSource = other.mMetadataSource;
    mMetadataOptions = other.mMetadataOptions;
    mRetainVideoTracks = other.mRetainVideoTracks;
    mDitheringOption = other.mDitheringOption;
    mForceSampleRateEnabled = other.mForceSampleRateEnabled;
    mForceSampleRateOption = other.mForceSampleRateOption;
    mForceSampleRateSampleRate = other.mForceSampleRateSampleRate;
    mExtendAudioForTails = other.mExtendAudioForTails;
    mExtendAudioForTailsSettings = other.mExtendAudioForTailsSettings;
    mAudioPipeline = other.mAudioPipeline;
    return *this;
}

bool CMediaAssetProcessSettings::operator==(const CMediaAssetProcessSettings& other) const
{
    // The application is missing from this chain because it needs the disk and is compared last.
    // The pipeline compares family and name only, so two records that differ just in a plug-in's
    // settings are equal here.
    if (!mFileMediaInfo.isEqual(other.mFileMediaInfo) || (mDestFolderOption != other.mDestFolderOption) ||
        (mDestFolder != other.mDestFolder) || (mRetainStructure != other.mRetainStructure) ||
        (mLimitFilenameLength != other.mLimitFilenameLength) || (mNamingOption != other.mNamingOption) ||
        (mOpenWithEnabled != other.mOpenWithEnabled) ||
        (mExportPortionOption != other.mExportPortionOption) ||
        (mExportSpecifiedPortionSettings != other.mExportSpecifiedPortionSettings) ||
        (mExportRegionsSettings != other.mExportRegionsSettings) ||
        (mExportLoopsSettings != other.mExportLoopsSettings) ||
        (mNormalizeEnabled != other.mNormalizeEnabled) || (mNormalizeSettings != other.mNormalizeSettings) ||
        (mSplitAudioFileOption != other.mSplitAudioFileOption) ||
        !mMetadataSource.isEqual(other.mMetadataSource) || (mMetadataOptions != other.mMetadataOptions) ||
        (mRetainVideoTracks != other.mRetainVideoTracks) || (mDitheringOption != other.mDitheringOption) ||
        (mForceSampleRateEnabled != other.mForceSampleRateEnabled) ||
        (mForceSampleRateOption != other.mForceSampleRateOption) ||
        !settingsvalues::levelsEqual(mForceSampleRateSampleRate, other.mForceSampleRateSampleRate) ||
        (mExtendAudioForTails != other.mExtendAudioForTails) ||
        (mExtendAudioForTailsSettings != other.mExtendAudioForTailsSettings) ||
        (mAudioPipeline != other.mAudioPipeline))
        return false;

    // Applications that are gone count as none.
    bool exists = sApplicationExists(mOpenWithApp);
    bool otherExists = sApplicationExists(other.mOpenWithApp);
    // One present and one gone or null differ; two that are gone are equal, whatever their paths
    // were.
    if (exists != otherExists)
        return false;
    // The test of exists also keeps a null pointer from being followed.
    return !exists || (mOpenWithApp->getURL() == other.mOpenWithApp->getURL());
}

// Sub-records are rebuilt from their own dictionaries, while most single values keep what the
// field holds when their key is absent. In a record just made, a dictionary with only
// "namingOption" 2 therefore gives naming option 2 and leaves the forced sample rate at 44100.
void CMediaAssetProcessSettings::readFromDictionary(const CDictionaryX& dictionary)
{
    mExportSpecifiedPortionSettings =
        CExportSpecifiedPortionSettings(dictionary.getDictionary(sExportSpecifiedPortionSettingsKey));
    mExportRegionsSettings = CExportRegionsSettings(dictionary.getDictionary(sExportRegionsSettingsKey));
    mExportLoopsSettings = CExportLoopsSettings(dictionary.getDictionary(sExportLoopsSettingsKey));
    mNormalizeSettings = CNormalizeSettings(dictionary.getDictionary(sNormalizeSettingsKey));
    mExtendAudioForTailsSettings =
        CExtendAudioForTailsSettings(dictionary.getDictionary(sExtendAudioForTailsSettingsKey));
    mAudioPipeline = CAudioPluginPipeline(dictionary.getDictionary(sAudioPipelineKey));

    {
        CFileMediaInfo fileMediaInfo(nullptr, dictionary.getDictionary(sFileMediaInfoKey), 0);
        mFileMediaInfo = fileMediaInfo;
        // Whatever the file says, the first track is taken as interleaved; without a track there
        // is nothing to set.
        if (mFileMediaInfo.getNumAudioTrackMediaInfos() > 0)
            mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setDataIsInterleaved(true);
    }

    // Option fields are 32 bits wide but stored in 16, hence the casts of the fallbacks. A number
    // outside the known options stays in the field; the naming and export lines of the description
    // deal with it in their default branches.
    mDestFolderOption = dictionary.getUInt16(sDestinationOptionKey, UInt16(mDestFolderOption));
    readDestinationFolder(dictionary);

    mRetainStructure = dictionary.getBool(sRetainStructureEnabledKey, mRetainStructure);
    mLimitFilenameLength = dictionary.getBool(sLimitFilenameLengthEnabledKey, mLimitFilenameLength);
    mNamingOption = dictionary.getUInt16(sNamingOptionKey, UInt16(mNamingOption));

    // Falls back to false rather than to the field, and stays off where no application is
    // registered even if the file says on; the next save then stores it as off.
    mOpenWithEnabled = dictionary.getBool(sOpenWithEnabledKey, false) &&
                       (COpenWithApplicationsRegistry::getNumOpenWithApplications() > 0);
    mOpenWithApp = settingslocations::readOpenWithApplication(dictionary, sOpenWithApplicationKey);

    mExportPortionOption = dictionary.getUInt16(sExportPortionOptionKey, UInt16(mExportPortionOption));
    mNormalizeEnabled = dictionary.getBool(sNormalizeEnabledKey, mNormalizeEnabled);
    mSplitAudioFileOption = dictionary.getUInt16(sSplitAudioFileOptionKey, UInt16(mSplitAudioFileOption));

    // Presence decides, not content: an empty "metadataSource" still wins over the older key.
    mMetadataSource = CMetadataSource(dictionary.getDictionary(
        dictionary.containsKey(sMetadataSourceKey) ? sMetadataSourceKey : sLegacyMetadataKey));

    mMetadataOptions = dictionary.getUInt32(sMetadataOptionsKey, mMetadataOptions);
    mRetainVideoTracks = dictionary.getBool(sRetainVideoTracksKey, mRetainVideoTracks);
    mDitheringOption = dictionary.getUInt32(sDitheringOptionKey, mDitheringOption);
    mForceSampleRateEnabled = dictionary.getBool(sForceSampleRateEnabledKey, mForceSampleRateEnabled);
    mForceSampleRateOption = dictionary.getUInt16(sForceSampleRateOptionKey, UInt16(mForceSampleRateOption));
    mForceSampleRateSampleRate =
        dictionary.getFloat32(sForceSampleRateSampleRateKey, mForceSampleRateSampleRate);
    mExtendAudioForTails = dictionary.getBool(sExtendAudioForTailsKey, mExtendAudioForTails);
}

// Finds at most one URL and puts it through a single test at the end; a URL that fails leaves
// mDestFolder as it was, which is the default folder when a constructor leads here.
void CMediaAssetProcessSettings::readDestinationFolder(const CDictionaryX& dictionary)
{
    // The older alias record is only for files that have no bookmark at all: a bookmark that no longer
    // resolves means the chosen folder is gone, and the default destination stays.
    CData bookmarkData = dictionary.getData(sDestinationBookmarkDataKey);
    CURLX url;
    // An empty bookmark counts as none. The writer stores one for a folder that is gone, and since
    // it never writes the alias key, such a record reads back with no URL from either source.
    if (!bookmarkData.isEmpty())
        url = CURLX::getFilesystemURLFromBookmarkData(bookmarkData, false);
    else {
        CData aliasData = dictionary.getData(sLegacyDestinationKey);
        if (!aliasData.isEmpty())
            url = CURLX::getFilesystemURLFromAliasData(aliasData, false);
    }
    if (settingslocations::isUsableDestination(url))
        mDestFolder = CFolderX(url);
}

// Mirrors readFromDictionary under the current keys. Starting from a new dictionary drops the
// older ones, so settings read from "metadata" are under "metadataSource" after a save.
CDictionaryX CMediaAssetProcessSettings::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = storage.newDictionary();
    dictionary.setDictionary(sFileMediaInfoKey, mFileMediaInfo.writeToDictionary(storage));
    // The cast keeps the low 16 bits, so an option must lie from 0 to 65535 to survive a round
    // trip.
    dictionary.setUInt16(sDestinationOptionKey, UInt16(mDestFolderOption));
    // A folder that is gone has no bookmark; asking for one would only report it again.
    dictionary.setData(sDestinationBookmarkDataKey,
                       mDestFolder.exists() ? mDestFolder.getURL().getFilesystemBookmarkData() : CData());
    dictionary.setBool(sRetainStructureEnabledKey, mRetainStructure);
    dictionary.setBool(sLimitFilenameLengthEnabledKey, mLimitFilenameLength);
    dictionary.setUInt16(sNamingOptionKey, UInt16(mNamingOption));
    dictionary.setBool(sOpenWithEnabledKey, mOpenWithEnabled);
    // Stores the last path component alone: an application at /usr/bin/player is stored as
    // "player", and the reader has to find it again by that name.
    if (mOpenWithApp != nullptr)
        dictionary.setString(sOpenWithApplicationKey,
                             mOpenWithApp->getURL().getFilesystemLastPathComponent());
    dictionary.setUInt16(sExportPortionOptionKey, UInt16(mExportPortionOption));
    dictionary.setDictionary(sExportSpecifiedPortionSettingsKey,
                             mExportSpecifiedPortionSettings.writeToDictionary());
    dictionary.setDictionary(sExportRegionsSettingsKey, mExportRegionsSettings.writeToDictionary());
    dictionary.setDictionary(sExportLoopsSettingsKey, mExportLoopsSettings.writeToDictionary());
    dictionary.setBool(sNormalizeEnabledKey, mNormalizeEnabled);
    dictionary.setDictionary(sNormalizeSettingsKey, mNormalizeSettings.writeToDictionary());
    dictionary.setUInt16(sSplitAudioFileOptionKey, UInt16(mSplitAudioFileOption));
    dictionary.setDictionary(sMetadataSourceKey, mMetadataSource.writeToDictionary(storage));
    dictionary.setUInt32(sMetadataOptionsKey, mMetadataOptions);
    dictionary.setBool(sRetainVideoTracksKey, mRetainVideoTracks);
    dictionary.setUInt32(sDitheringOptionKey, mDitheringOption);
    dictionary.setBool(sForceSampleRateEnabledKey, mForceSampleRateEnabled);
    dictionary.setUInt16(sForceSampleRateOptionKey, UInt16(mForceSampleRateOption));
    dictionary.setFloat32(sForceSampleRateSampleRateKey, mForceSampleRateSampleRate);
    dictionary.setBool(sExtendAudioForTailsKey, mExtendAudioForTails);
    dictionary.setDictionary(sExtendAudioForTailsSettingsKey,
                             mExtendAudioForTailsSettings.writeToDictionary());
    // Leaving the key out is enough: the reader then gets an empty dictionary, no entries and an
    // empty pipeline.
    if (mAudioPipeline.getCount() > 0)
        dictionary.setDictionary(sAudioPipelineKey, mAudioPipeline.writeToDictionary());
    return dictionary;
}
