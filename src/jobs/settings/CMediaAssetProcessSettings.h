// Everything that describes one processing run: the output format, where the outputs go and how they are
// named, which part of each asset is exported, normalisation, channel splitting, metadata, a forced
// sample rate, the plug-in pipeline and whether plug-in tails are kept. A plain value record: sessions
// keep one and save it in their files, the rapid-convert window keeps one in a preference, presets derive
// from it, and the processor reads it while it runs.
//
// The record persists as a dictionary and reads back from one with a default for every absent key, so
// that files of older versions (with their older keys "destination" and "metadata") still open. Users
// keep these settings for years: a stored destination that can no longer be found leaves the outputs in
// the default destination (the desktop folder when there is one), never somewhere the user did not choose.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CFolderX.h"
#include "jobs/settings/CAudioPluginPipeline.h"
#include "jobs/settings/CProcessSubSettings.h"
#include "library/CFileMediaInfo.h"
#include "library/CMetadataSource.h"

struct SDictionaryStorage;

class CMediaAssetProcessSettings
{
public:
    // mDestFolderOption
    enum : SInt32 {
        kDestinationSameAsSource = 0,
        kDestinationFolder = 1,
    };
    // mNamingOption: 4 + n is naming option n of the naming options registry.
    enum : SInt32 {
        kNamingChangeExtension = 1,
        kNamingAddExtension = 2,
        kNamingNoChange = 3,
        kNamingFirstRegistryOption = 4,
    };
    // mExportPortionOption
    enum : SInt32 {
        kExportEntireContent = 0,
        kExportSpecifiedPortion = 1,
        kExportRegions = 2,
        kExportLoops = 3,
    };
    // mSplitAudioFileOption
    enum : SInt32 {
        kSplitInterleaved = 0,
        kSplitAlways = 1,
        kSplitWhenSourceIsSplit = 2,
    };
    // mForceSampleRateOption
    enum : SInt32 {
        kForceSampleRatePreSRC = 0,
        kForceSampleRatePostSRC = 1,
    };

    // Every field at its default.
    CMediaAssetProcessSettings();
    // Starts from the defaults and reads every key it finds.
    explicit CMediaAssetProcessSettings(const CDictionaryX& dictionary);
    CMediaAssetProcessSettings(const CMediaAssetProcessSettings& other);
    virtual ~CMediaAssetProcessSettings();

    // Every field; the pipeline gets clones of the other's plug-ins, mOpenWithApp the same pointer.
    CMediaAssetProcessSettings& operator=(const CMediaAssetProcessSettings& other);
    bool operator==(const CMediaAssetProcessSettings& other) const;
    bool operator!=(const CMediaAssetProcessSettings& other) const { return !(*this == other); }

    // A new dictionary (from the storage, which the file media info and the metadata source write into
    // too) with every key in a fixed order; "openWithApplication" only when an application is chosen and
    // "audioPipeline" only when the pipeline holds a plug-in.
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const;

    // One summary line for display, lines 0 to 12; the empty text for any other line.
    CString getDescription(UInt32 line) const;

    // On Linux an application is mostly an executable file, not a folder: it exists when anything is at
    // its path. False for none.
    static bool sApplicationExists(const CFolderX* application);

    CFileMediaInfo mFileMediaInfo;
    SInt32 mDestFolderOption = kDestinationFolder;
    CFolderX mDestFolder;
    bool mRetainStructure = false;
    // Limits output names to 31 characters instead of 255.
    bool mLimitFilenameLength = false;
    SInt32 mNamingOption = kNamingChangeExtension;
    bool mOpenWithEnabled = false;
    // An entry of the open-with applications registry, which keeps it: never freed here.
    CFolderX* mOpenWithApp = nullptr;
    SInt32 mExportPortionOption = kExportEntireContent;
    CExportSpecifiedPortionSettings mExportSpecifiedPortionSettings;
    CExportRegionsSettings mExportRegionsSettings;
    CExportLoopsSettings mExportLoopsSettings;
    bool mNormalizeEnabled = false;
    CNormalizeSettings mNormalizeSettings;
    SInt32 mSplitAudioFileOption = kSplitWhenSourceIsSplit;
    CMetadataSource mMetadataSource;
    // Handed to the output unit; 0 writes no metadata.
    UInt32 mMetadataOptions = 3;
    bool mRetainVideoTracks = false;
    // Stored, compared and described; processing does not act on it.
    UInt32 mDitheringOption = 0;
    bool mForceSampleRateEnabled = false;
    SInt32 mForceSampleRateOption = kForceSampleRatePreSRC;
    Float32 mForceSampleRateSampleRate = 44100.0f;
    bool mExtendAudioForTails = true;
    CExtendAudioForTailsSettings mExtendAudioForTailsSettings;
    CAudioPluginPipeline mAudioPipeline;

private:
    void readFromDictionary(const CDictionaryX& dictionary);
    void readDestinationFolder(const CDictionaryX& dictionary);
};
