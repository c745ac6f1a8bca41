// States 3 to 9: item by item, the destination folder is found, the copies are named, and copies that
// would land on a source of the run, copies that exist and copies to be replaced are dealt with. Every
// item is checked before the first file is copied. Nothing is removed here: an existing copy to be
// replaced is only checked to be replaceable, and stays until its new copy is whole (see CopierCopying).
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/copier/CMediaAssetCopierUI.h"
#include "jobs/naming/CNamingOption.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "jobs/processor/ProcessorFailureReasons.h"
#include "jobs/processor/SameNamedOutputs.h"
#include "jobs/settings/SettingsLocations.h"
#include "library/CMediaAssetLibrary.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr UInt32 kShortNameLimit = 31;
constexpr UInt32 kLongNameLimit = 255;

// Whether a new copy can be renamed over what is at path: nothing, or a file (not a folder) in a folder
// that takes new names (not on a read-only disk, writable by us). 0, or the error number the rename would
// meet.
int sReplaceabilityError(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return 0;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    size_t slash = path.rfind('/');
    std::string folder = (slash == std::string::npos) ? std::string(".")
                         : (slash == 0)               ? std::string("/")
                                                      : path.substr(0, slash);
    return (::access(folder.c_str(), W_OK | X_OK) == 0) ? 0 : errno;
}

} // namespace

CString getCopierDestinationName(const CMediaAssetCopierSettings& settings, const CString& sourceName,
                                 const CMediaAsset& asset, bool splitChannels, UInt32 counter, bool* invalid)
{
    if (invalid != nullptr)
        *invalid = false;
    UInt16 option = settings.mNamingOption;
    if ((option >= CMediaAssetCopierSettings::kNamingFirstRegistryOption) &&
        (UInt32(option - CMediaAssetCopierSettings::kNamingFirstRegistryOption) <
         CNamingOptionsRegistry::getNamingOptionCount())) {
        const CNamingOption* namingOption = CNamingOptionsRegistry::getNamingOptionAtIndex(
            option - CMediaAssetCopierSettings::kNamingFirstRegistryOption);
        CString base, extension, suffix;
        CMediaFileRegistry::separateFilename(sourceName, &base, &extension,
                                             splitChannels ? &suffix : nullptr);
        // A copy is the source's own bytes: it keeps the extension as the source spells it, not as the
        // file type's record does (".wav", not ".WAV"). The extension is always the end of the name.
        extension = sourceName.getSubString(sourceName.getLength() - extension.getLength());
        // The channel suffix stays with the extension, so each file of a split asset keeps a name of its
        // own and no copy replaces another.
        CString extensionPart =
            suffix.isEmpty() ? CString(".") + extension : CString(".") + suffix + CString(".") + extension;
        return namingOption->buildName(
            base, extensionPart, settings.mLimitFilenameLengthEnabled ? kShortNameLimit : kLongNameLimit,
            asset, counter);
    }
    if (option != CMediaAssetCopierSettings::kNamingSourceName) {
        // The copy still needs a name: after the report it keeps its source's.
        LogErrorCode(kParamError, CString("invalid naming option"));
        if (invalid != nullptr)
            *invalid = true;
    }
    return CFilesystemPath::makeLegalName(sourceName, CNamingOptionsRegistry::getDisallowSpacesInFilenames());
}

void CMediaAssetCopierInternals::doDestinationFolder()
{
    if (mDestination.exists()) {
        mState = CMediaAssetCopier::kStateItemFolder;
        return;
    }
    waitForAnswer(EQuestion::kChooseFolder);
    CMediaAssetCopierUI::chooseFolder(mUIInfo, &mOwner);
}

void CMediaAssetCopierInternals::doItemFolder()
{
    CMediaAssetCopierItem& item = *getCurrentItem();
    CMediaAsset* asset = item.mAsset.get();
    // Gone from the database while the run waited: its copies are left out, as a skipped item's are.
    if (asset == nullptr) {
        item.mCopy = false;
        mState = CMediaAssetCopier::kStateNextItem;
        return;
    }
    item.mFolder = mDestination;
    CMediaAssetLibrary* library = asset->getMediaAssetLibrary();
    if (mSettings->mRetainStructureEnabled && (library != nullptr))
        item.mFolder = settingslocations::libraryStructureFolder(item.mFolder, library);
    mState = CMediaAssetCopier::kStateNameFiles;
}

void CMediaAssetCopierInternals::doNameFiles()
{
    CMediaAssetCopierItem& item = *getCurrentItem();
    const CMediaAsset* asset = item.mAsset.get();
    if (asset == nullptr) {
        item.mCopy = false;
        mState = CMediaAssetCopier::kStateNextItem;
        return;
    }
    item.mDestinations = std::make_unique<CFileWriterFileInfos>();
    item.mDestinations->setFolder(item.mFolder);
    bool split = item.getFileCount() > 1;
    bool reported = false;
    for (const auto& file : item.mFiles) {
        bool invalid = false;
        // One error line per item is enough to tell the option is invalid.
        CString name =
            reported ? CFilesystemPath::makeLegalName(file->mSource.getName(),
                                                      CNamingOptionsRegistry::getDisallowSpacesInFilenames())
                     : getCopierDestinationName(*mSettings, file->mSource.getName(), *asset, split,
                                                mIndex + 1, &invalid);
        reported = reported || invalid;
        item.mDestinations->addFileWriterFileInfo()->addFile(name);
    }
    mState = CMediaAssetCopier::kStateOverwritingSources;
}

void CMediaAssetCopierInternals::doOverwritingSources()
{
    // Every copy against every source of the run, as files on disk: a copy reached through a link, or one
    // that is another item's source, would otherwise be removed in state 8 before it is read.
    TPtrArray<CFileX*> sources;
    for (const auto& item : mItems)
        for (const auto& file : item->mFiles)
            sources.add(&file->mSource);
    CString names;
    UInt32 count = getCurrentItem()->mDestinations->getFilesSameAsSourcesText(sources, &names);
    if (count == 0) {
        mState = CMediaAssetCopier::kStateExistingFiles;
        return;
    }
    waitForAnswer(EQuestion::kOverwritingSource);
    if (count > 1)
        CMediaAssetCopierUI::overwritingSourceFiles(mUIInfo, &mOwner, names);
    else
        CMediaAssetCopierUI::overwritingSourceFile(mUIInfo, &mOwner, names);
}

void CMediaAssetCopierInternals::doExistingFiles()
{
    CMediaAssetCopierItem& item = *getCurrentItem();
    CString names;
    bool locked = false;
    // Only what is on disk: copies of this run that would meet are asked about once every item is
    // checked (state 17).
    UInt32 count = item.mDestinations->getExistingFilesText(&names, &locked);
    if (count == 0) {
        mState = CMediaAssetCopier::kStateNextItem;
        return;
    }
    // An answer for all existing copies says nothing about locked ones, and the other way round; a skip
    // for all wins over a replace for all.
    if (locked ? mSkipAllLocked : mSkipAllExisting) {
        item.mCopy = false;
        mState = CMediaAssetCopier::kStateNextItem;
        return;
    }
    if (locked ? mReplaceAllLocked : mReplaceAllExisting) {
        mState = CMediaAssetCopier::kStateCheckReplaceable;
        return;
    }
    mAskedAboutLocked = locked;
    waitForAnswer(EQuestion::kFileExists);
    if (count > 1) {
        if (locked)
            CMediaAssetCopierUI::filesAreLocked(mUIInfo, &mOwner, names);
        else
            CMediaAssetCopierUI::filesAlreadyExist(mUIInfo, &mOwner, names);
    } else {
        if (locked)
            CMediaAssetCopierUI::fileIsLocked(mUIInfo, &mOwner, names);
        else
            CMediaAssetCopierUI::fileAlreadyExists(mUIInfo, &mOwner, names);
    }
}

void CMediaAssetCopierInternals::doCheckReplaceable()
{
    CMediaAssetCopierItem& item = *getCurrentItem();
    // Gone from the database while its own question was up: the answer no longer concerns anything, and
    // its existing copies stay.
    if (item.mAsset.get() == nullptr) {
        item.mCopy = false;
        mState = CMediaAssetCopier::kStateNextItem;
        return;
    }
    // A locked copy needs no unlocking: the new copy takes its place by a rename of the folder's entry.
    for (UInt32 i = 0; i < item.getFileCount(); i++) {
        const CFileX& destination = item.getDestinationAtIndex(i);
        std::string path = destination.getURL().getFilesystemPath().getUTF8String();
        if (int error = sReplaceabilityError(path); error != 0) {
            ResultCode result = makePOSIXResultCode(error);
            LogFileErrorCode(destination, result, CString("checking the copy can be replaced"));
            waitForAnswer(EQuestion::kCantDelete);
            CMediaAssetCopierUI::cantDeleteFile(mUIInfo, &mOwner, destination.getName(),
                                                getConversionFailureReason(result));
            return;
        }
    }
    mState = CMediaAssetCopier::kStateNextItem;
}

void CMediaAssetCopierInternals::doNextItem()
{
    CMediaAssetCopierItem& item = *getCurrentItem();
    if (!item.mCopy)
        mBytesDone += item.mTotalBytes;
    mIndex++;
    mState = (mIndex < mItems.size()) ? CMediaAssetCopier::kStateDestinationFolder
                                      : CMediaAssetCopier::kStateNameCollisions;
}

void CMediaAssetCopierInternals::doNameCollisions()
{
    // Nothing is on disk yet, so two copies bound for one place (same source name from two folders, a
    // naming option without a counter, rebuilt library paths that meet) would pass every check above and
    // the later would replace the earlier without a word. The copies of the items kept, in the run's
    // order: of each group the last stays. Their places are compared as the disk compares names (on a
    // memory card "Take.wav" and "take.wav" are one file).
    struct SCopy
    {
        const CMediaAssetCopierItemFileInfo* mFile;
        const CFileX* mDestination;
    };
    std::vector<SCopy> copies;
    std::vector<std::string> paths;
    for (const auto& item : mItems) {
        if (!item->mCopy || !item->mDestinations || (item->mAsset.get() == nullptr))
            continue;
        for (UInt32 i = 0; i < item->getFileCount(); i++) {
            const CFileX& destination = item->getDestinationAtIndex(i);
            copies.push_back({item->mFiles[i].get(), &destination});
            paths.push_back(item->mFolder.getPath().getUTF8String() + "/" +
                            destination.getName().getUTF8String());
        }
    }
    const std::vector<std::vector<size_t>> groups = findSameNamedOutputs(getOutputPlaces(paths));
    if (groups.empty()) {
        mState = CMediaAssetCopier::kStateBeginCopying;
        return;
    }
    if (!mSameNamesAccepted) {
        waitForAnswer(EQuestion::kNameCollision);
        CMediaAssetCopierUI::filesAreIdentical(
            mUIInfo, &mOwner, copies[groups.front().front()].mDestination->getPathForDisplay());
        return;
    }
    // Going on: one line names every source that is left without a copy, and the one whose copy takes
    // its place.
    CString line("No copy is left of ");
    for (const std::vector<size_t>& group : groups) {
        const SCopy& kept = copies[group.back()];
        for (size_t i = 0; i + 1 < group.size(); i++) {
            if (&group != &groups.front() || (i > 0))
                line += CString("; ");
            line += CString("\"") + copies[group[i]].mFile->mSource.getPathForDisplay() + CString("\"");
            line += CString(" (the copy of \"") + kept.mFile->mSource.getPathForDisplay() +
                    CString("\" replaces it as \"") + kept.mDestination->getPathForDisplay() + CString("\")");
        }
    }
    LogError(line, CString("copying files of the same name into one folder"));
    mState = CMediaAssetCopier::kStateBeginCopying;
}
