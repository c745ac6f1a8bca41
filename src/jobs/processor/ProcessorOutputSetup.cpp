// States 3 to 12: the accepted assets, one by one, get their destination folder, folder structure,
// split extension set and output items; then outputs that would overwrite a source, outputs that exist
// and outputs to be replaced are dealt with before any file is touched. Last, a run in which two outputs
// would get the same path is refused.
//
// Nothing is deleted here: an existing file that is to be replaced stays as it was until its new output is
// whole (see CFileWriterFileInfo), so state 10 only makes sure that it can be replaced then.
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorFailureReasons.h"
#include "jobs/processor/SameNamedOutputs.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "jobs/settings/SettingsLocations.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"

#include <algorithm>

namespace {

const CString sQuote("\"");
const CString sListSeparator(", ");

void sAppendName(CString& names, const CString& name)
{
    if (!names.isEmpty())
        names += sListSeparator;
    names += name;
}

} // namespace

void CMediaAssetProcessorInternals::doBeginOutputSetup()
{
    if (mAssetRecords.empty()) {
        finish(true);
        return;
    }
    // Every output is held against every source of the run: gathered once, each output is one look-up.
    mSourceIdentities.clear();
    for (const auto& record : mAssetRecords)
        for (UInt32 i = 0; i < record->mSourceFiles.getCount(); i++)
            mSourceIdentities.add(*record->mSourceFiles[i]);
    mIndex = 0;
    mState = CMediaAssetProcessor::kStateDestinationFolder;
}

void CMediaAssetProcessorInternals::doDestinationFolder()
{
    CMediaAssetProcessorAsset& record = *getAssetRecordAtIndex();
    mResult = kNoError;
    if (mSettings->mDestFolderOption == CMediaAssetProcessSettings::kDestinationFolder) {
        record.mDestination = mSettings->mDestFolder;
        if (!record.mDestination.exists())
            mResult = kConverterDestinationMissingError;
    } else {
        CMediaAssetLibrary* library = record.mAsset->getMediaAssetLibrary();
        if (library != nullptr)
            record.mDestination = library->getLocation();
        else
            mResult = kConverterDestinationMissingError;
    }
    if (mResult != kNoError) {
        // Asked even in silent mode: there is nowhere to write without an answer.
        waitForAnswer();
        CMediaAssetProcessorUI::chooseFolder(mUIInfo, &mOwner);
        return;
    }
    mState = CMediaAssetProcessor::kStateFolderStructure;
}

void CMediaAssetProcessorInternals::doFolderStructure()
{
    CMediaAssetProcessorAsset& record = *getAssetRecordAtIndex();
    CMediaAssetLibrary* library = record.mAsset->getMediaAssetLibrary();
    if ((mSettings->mDestFolderOption == CMediaAssetProcessSettings::kDestinationFolder) &&
        mSettings->mRetainStructure && (library != nullptr))
        record.mDestination = settingslocations::libraryStructureFolder(record.mDestination, library);
    mState = CMediaAssetProcessor::kStateExtensionSet;
}

void CMediaAssetProcessorInternals::doExtensionSet()
{
    CMediaAssetProcessorAsset& record = *getAssetRecordAtIndex();
    CMediaAsset* asset = record.mAsset;
    UInt32 fileCount = asset->getNumFileMediaInfos();
    UInt16 assetChannels = asset->getAudioChannels(0);

    CString base, extension, suffix;
    bool wantSuffix =
        (fileCount > 1) ||
        ((mSettings->mSplitAudioFileOption == CMediaAssetProcessSettings::kSplitWhenSourceIsSplit) &&
         (assetChannels == 1));
    CString firstName = (record.mSourceFiles.getCount() > 0)
                            ? record.mSourceFiles[0]->getName()
                            : asset->getFileMediaInfoAtIndex(0)->getFilename();
    CMediaFileRegistry::separateFilename(firstName, &base, &extension, wantSuffix ? &suffix : nullptr,
                                         asset->getAudioChannelMap(0));
    // A set's files were joined by a suffix of any set or by a speaker's name (WAVE's "FL" of a set that
    // joined as 5.1): the set is named by its base as the importer saw it, not by its first file.
    if ((fileCount > 1) && suffix.isEmpty())
        CMediaFileRegistry::separateFilename(firstName, &base, &extension, &suffix, 0xFFFF);
    record.mBaseName = base;

    bool split = (mSettings->mSplitAudioFileOption == CMediaAssetProcessSettings::kSplitAlways) ||
                 ((mSettings->mSplitAudioFileOption == CMediaAssetProcessSettings::kSplitWhenSourceIsSplit) &&
                  ((fileCount >= 2) || ((assetChannels == 1) && !suffix.isEmpty())));
    record.mExtensionSet = nullptr;
    if (split) {
        UInt16 channels = (record.mOutputTrack != nullptr) ? record.mOutputTrack->getChannels() : 0;
        record.mExtensionSet = CSplitAudioFileRegistry::getDefaultExtensionSet(channels);
        if (record.mExtensionSet == nullptr) {
            mResult = kConverterNoExtensionSetError;
            if (mSilent) {
                LogError(CString("No extension set defined for ") + CString(UInt32(channels)) +
                             CString(" channels."),
                         CString());
                mState = CMediaAssetProcessor::kStateCommitItems;
            } else {
                waitForAnswer();
                CMediaAssetProcessorUI::noExtensionSetDefined(mUIInfo, &mOwner, CString(UInt32(channels)),
                                                              asset->getFilenamesString());
            }
            return;
        }
    }
    mState = CMediaAssetProcessor::kStateCreateItems;
}

void CMediaAssetProcessorInternals::doCreateItems()
{
    createItems(*getAssetRecordAtIndex());
    mState = CMediaAssetProcessor::kStateOutputsAreSources;
}

UInt32 CMediaAssetProcessorInternals::countOutputsThatAreSources(const CMediaAssetProcessorItem& item,
                                                                 CString& names) const
{
    // Against the sources of every accepted asset, not only the item's own: replacing an output that is
    // another asset's source would destroy that source before it is read.
    CString text;
    const UInt32 count = item.mFileSets.getFilesSameAsSourcesText(mSourceIdentities, &text);
    if (count > 0)
        sAppendName(names, text);
    return count;
}

void CMediaAssetProcessorInternals::doOutputsAreSources()
{
    CString names;
    UInt32 count = 0;
    for (const auto& item : mCurrentItems)
        count += countOutputsThatAreSources(*item, names);
    if (count == 0) {
        mState = CMediaAssetProcessor::kStateOutputsExist;
        return;
    }

    mResult = kConverterOutputIsSourceError;
    if (mSilent) {
        LogError(CString((count > 1) ? "Destination files same as source files: "
                                     : "Destination file same as source file: ") +
                     sQuote + names + sQuote + CString(", skipping"),
                 CString());
        mState = CMediaAssetProcessor::kStateCommitItems;
    } else {
        waitForAnswer();
        if (count > 1)
            CMediaAssetProcessorUI::overwritingSourceFiles(mUIInfo, &mOwner, names);
        else
            CMediaAssetProcessorUI::overwritingSourceFile(mUIInfo, &mOwner, names);
    }
}

void CMediaAssetProcessorInternals::doOutputsExist()
{
    UInt32 count = 0;
    CString names;
    bool locked = false;
    for (const auto& item : mCurrentItems) {
        CString text;
        bool itemLocked = false;
        UInt32 existing = item->mFileSets.getExistingFilesText(&text, &itemLocked);
        if (existing > 0) {
            count += existing;
            sAppendName(names, text);
            locked = locked || itemLocked;
        }
    }
    if (count == 0) {
        mState = CMediaAssetProcessor::kStateCommitItems;
        return;
    }

    bool plural = count != 1;
    if (mSilent) {
        const char* ending = plural ? (locked ? " exist and are locked, skipping" : " exist, skipping")
                                    : (locked ? " exists and is locked, skipping" : " exists, skipping");
        LogError(CString(plural ? "Destination files " : "Destination file ") + sQuote + names + sQuote +
                     CString(ending),
                 CString());
        mResult = kConverterOutputsExistError;
        mState = CMediaAssetProcessor::kStateCommitItems;
        return;
    }
    // An answer for all existing files says nothing about locked ones, and the other way round.
    if (locked ? mSkipAllLocked : mSkipAll) {
        mResult = kConverterOutputsExistError;
        mState = CMediaAssetProcessor::kStateCommitItems;
        return;
    }
    if (locked ? mReplaceAllLocked : mReplaceAll) {
        mState = CMediaAssetProcessor::kStateCheckReplaceableOutputs;
        return;
    }
    mAskedAboutLocked = locked;
    waitForAnswer();
    if (plural) {
        if (locked)
            CMediaAssetProcessorUI::filesAreLocked(mUIInfo, &mOwner, names);
        else
            CMediaAssetProcessorUI::filesAlreadyExist(mUIInfo, &mOwner, names);
    } else {
        if (locked)
            CMediaAssetProcessorUI::fileIsLocked(mUIInfo, &mOwner, names);
        else
            CMediaAssetProcessorUI::fileAlreadyExists(mUIInfo, &mOwner, names);
    }
}

void CMediaAssetProcessorInternals::doCheckReplaceableOutputs()
{
    for (const auto& item : mCurrentItems) {
        CString name;
        ResultCode result = item->mFileSets.checkExistingFilesReplaceable(&name);
        if (result == kNoError)
            continue;
        mResult = result;
        if (mSilent) {
            LogError(CString("Can't delete file ") + sQuote + name + sQuote + CString(" error ") +
                         getErrorDescription(result) + CString(", skipping."),
                     CString());
            mState = CMediaAssetProcessor::kStateCommitItems;
        } else {
            waitForAnswer();
            CMediaAssetProcessorUI::cantDeleteFile(mUIInfo, &mOwner, name,
                                                   getConversionFailureReason(result));
        }
        return;
    }
    mState = CMediaAssetProcessor::kStateCommitItems;
}

void CMediaAssetProcessorInternals::doCommitItems()
{
    if (mResult != kNoError) {
        // All of an item's work leaves the total, its measuring included.
        for (const auto& item : mCurrentItems)
            mTotal -= getItemWorkDuration(*item);
        // An asset refused before it had items is still in the total: it counts as done (a cancelled
        // folder choice has counted it already).
        CMediaAssetProcessorAsset* record = getAssetRecordAtIndex();
        if (mCurrentItems.empty() && (mResult != kConverterDestinationMissingError) && (record != nullptr))
            mDone += getWorkDuration(*record);
    } else {
        for (auto& item : mCurrentItems)
            mItems.push_back(std::move(item));
    }
    mCurrentItems.clear();
    mResult = kNoError;
    mIndex++;
    mState = (mIndex < mAssetRecords.size()) ? CMediaAssetProcessor::kStateDestinationFolder
                                             : CMediaAssetProcessor::kStateNameCollisions;
}

void CMediaAssetProcessorInternals::doNameCollisions()
{
    std::vector<CString> paths;
    for (const auto& item : mItems) {
        TArray<CString> itemPaths = item->mFileSets.getFilePaths();
        // A set without files has no path and is no collision; it fails when its writer is made.
        for (UInt32 i = 0; i < itemPaths.getCount(); i++)
            paths.push_back(itemPaths[i]);
    }
    // Compared as the disk compares them: on a memory card "Take.wav" and "take.wav" are one file.
    std::vector<std::string> pathTexts;
    for (const CString& path : paths)
        pathTexts.push_back(path.getUTF8String());
    const std::vector<std::vector<size_t>> groups = findSameNamedOutputs(getOutputPlaces(pathTexts));
    if (groups.empty()) {
        mState = CMediaAssetProcessor::kStateBeginItems;
        return;
    }
    if (!mSilent) {
        waitForAnswer();
        CMediaAssetProcessorUI::filesAreIdentical(mUIInfo, &mOwner, paths[groups.front().front()]);
        return;
    }
    // One line for each output that another of the same name follows.
    for (const std::vector<size_t>& group : groups)
        for (size_t i = 1; i < group.size(); i++)
            LogError(CString("Multiple destination files will have the same name: ") + paths[group[i]] +
                         CString(", stopping"),
                     CString());
    finish(true);
}
