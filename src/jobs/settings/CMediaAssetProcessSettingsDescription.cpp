// The summary lines of a processing run's settings, as the rapid-convert window shows them.
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/MediaFormatServices.h"

namespace {

// An option other than "same as source" is taken as a folder. The folder is looked up on the disk
// at each call, so the line can turn to "Destination not valid" while the settings stay the same.
CString sDestinationLine(const CMediaAssetProcessSettings& settings)
{
    if (settings.mDestFolderOption == CMediaAssetProcessSettings::kDestinationSameAsSource)
        return CString("Destination same as source file(s) location");
    return settings.mDestFolder.exists() ? settings.mDestFolder.getPath() : CString("Destination not valid");
}

CString sNamingLine(SInt32 namingOption)
{
    switch (namingOption) {
    case CMediaAssetProcessSettings::kNamingChangeExtension:
        return CString("Original filename (change extension)");
    case CMediaAssetProcessSettings::kNamingAddExtension:
        return CString("Original filename (add extension)");
    case CMediaAssetProcessSettings::kNamingNoChange:
        return CString("Original filename (no change)");
    default:
        break;
    }
    // Entry n of the registry is option 4 + n, so 6 means index 2. The test keeps smaller numbers
    // away from the unsigned cast, where 0 would become 4294967292; an index past the registered
    // options ends as "Unknown" too.
    if (namingOption >= CMediaAssetProcessSettings::kNamingFirstRegistryOption) {
        UInt32 index = UInt32(namingOption - CMediaAssetProcessSettings::kNamingFirstRegistryOption);
        if (index < CNamingOptionsRegistry::getNamingOptionCount())
            return CNamingOptionsRegistry::getNamingOptionAtIndex(index)->getName();
    }
    return CString("Unknown");
}

CString sOpenWithLine(const CFolderX* application)
{
    // Also covers null, so the pointer can be followed below.
    if (!CMediaAssetProcessSettings::sApplicationExists(application))
        return CString("No open with application");
    // Only the bundle suffix goes: a name such as "My.apple.app" keeps the rest of its dots.
    CString name = application->getURL().getFilesystemLastPathComponent();
    const CString suffix(".app");
    // Here 12 characters less 4 leave "My.apple"; a plain executable name such as "player" stays
    // whole.
    if (name.hasSuffix(suffix))
        name = name.getSubString(0, name.getLength() - suffix.getLength());
    return name;
}

CString sExportLine(SInt32 exportOption)
{
    switch (exportOption) {
    case CMediaAssetProcessSettings::kExportEntireContent:
        return CString("Export entire content");
    case CMediaAssetProcessSettings::kExportSpecifiedPortion:
        return CString("Export specified portion");
    case CMediaAssetProcessSettings::kExportRegions:
        return CString("Export Regions");
    case CMediaAssetProcessSettings::kExportLoops:
        return CString("Export Loops");
    // An unknown option gives an empty line, where the naming line says "Unknown".
    default:
        return CString();
    }
}

CString sAudioLine(const CMediaAssetProcessSettings& settings)
{
    const CFileMediaInfo& output = settings.mFileMediaInfo;
    // Track 0 is asked for below, so an output without tracks has to leave here.
    if (output.getNumAudioTrackMediaInfos() == 0)
        return CString("No audio settings");
    CString line =
        CMediaFormatServices::getFileTypeNameForID(output.getFileTypeID()) + CString(", ") +
        output.getAudioTrackMediaInfoAtIndex(0)->getFormatDescription(true, true, false, false, false, false);
    // The third option, kSplitWhenSourceIsSplit, adds no text.
    if (settings.mSplitAudioFileOption == CMediaAssetProcessSettings::kSplitInterleaved)
        line += CString(", create interleaved files");
    else if (settings.mSplitAudioFileOption == CMediaAssetProcessSettings::kSplitAlways)
        line += CString(", create split files");
    return line;
}

CString sForcedRateLine(const CMediaAssetProcessSettings& settings)
{
    if (!settings.mForceSampleRateEnabled)
        return CString("Force Sample Rate Off");
    // Every option but 0 reads as "post-SRC".
    return CString("Force Sample Rate ") +
           CString(settings.mForceSampleRateOption != 0 ? "post-SRC" : "pre-SRC") + CString(" to ") +
           CAudioTrackMediaInfo::sSampleRateToString(true, settings.mForceSampleRateSampleRate);
}

CString sPluginsLine(const CMediaAssetProcessSettings& settings)
{
    CString line;
    for (UInt32 i = 0; i < settings.mAudioPipeline.getCount(); i++) {
        if (i > 0)
            line += CString(", ");
        line += settings.mAudioPipeline.getAt(i).getName();
    }
    // This assignment has to come before the tails text, which it would otherwise wipe out. A
    // record at its defaults gives "No plugins, Extend for Tails"; plug-ins A and B give "A, B,
    // Extend for Tails".
    if (settings.mAudioPipeline.getCount() == 0)
        line = CString("No plugins");
    if (settings.mExtendAudioForTails)
        line += CString(", Extend for Tails");
    return line;
}

} // namespace

CString CMediaAssetProcessSettings::getDescription(UInt32 line) const
{
    switch (line) {
    case 0:
        return sDestinationLine(*this);
    case 1:
        return CString(mRetainStructure ? "Retain original folder structure"
                                        : "Place all files in the same folder");
    case 2:
        return sNamingLine(mNamingOption);
    case 3:
        return CString("Limit filenames to ") + CString(mLimitFilenameLength ? "31" : "255") +
               CString(" characters");
    case 4:
        return sOpenWithLine(mOpenWithApp);
    case 5:
        return sExportLine(mExportPortionOption);
    case 6:
        return sAudioLine(*this);
    case 7:
        return CString(mNormalizeEnabled ? "Normalizing Active" : "Normalizing Off");
    case 8:
        return CString(mRetainVideoTracks ? "Retain video tracks" : "No video settings");
    case 9:
        // Only 0 has a text. Another value gives the empty text, as a line number above 12 does,
        // so an empty answer does not mark the end of the lines.
        return (mDitheringOption == 0) ? CString("No Dithering") : CString();
    case 10:
        return sForcedRateLine(*this);
    case 11:
        return sPluginsLine(*this);
    case 12:
        return CString(mMetadataOptions != 0 ? "Produce metadata" : "No metadata");
    default:
        return CString();
    }
}
