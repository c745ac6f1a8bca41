#include "media/files/CMediaFileRegistry.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/MediaFormatServices.h"
#include "library/UnnamedChannelMaps.h"
#include "media/MediaFormatServicesInstall.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "media/split/SplitChannelSuffixes.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>

namespace {

// The lists, made by the first registration or lookup. The holder is a function-local static made after
// every static of the lower layers, so it goes at exit before them, running the shut-down procedures.
struct SRegistry
{
    std::vector<CMFRFileTypeInfo> mFileTypes;
    std::vector<std::unique_ptr<CMediaFileIDInfo>> mIDInfos;
    bool mIDInfosSorted = true;
    std::vector<std::unique_ptr<CMediaURLIDInfo>> mURLIDInfos;
    bool mURLIDInfosSorted = true;
    std::vector<std::unique_ptr<CMFRIDByExtensionInfo>> mByExtensionInfos;
    bool mByExtensionInfosSorted = true;
    std::vector<std::unique_ptr<CMediaFileReadInfo>> mReadInfos;
    std::vector<std::unique_ptr<CMediaFileWriteInfo>> mWriteInfos;
    bool mWriteInfosSorted = true;
    bool mStarted = false;

    SRegistry() = default;
    SRegistry(const SRegistry&) = delete;
    SRegistry& operator=(const SRegistry&) = delete;
    ~SRegistry()
    {
        for (const CMFRFileTypeInfo& fileType : mFileTypes)
            if (fileType.mShutdownProc != nullptr)
                fileType.mShutdownProc();
    }
};

std::unique_ptr<SRegistry>& sRegistryHolder()
{
    static std::unique_ptr<SRegistry> sRegistry;
    return sRegistry;
}

SRegistry& sRegistry()
{
    std::unique_ptr<SRegistry>& holder = sRegistryHolder();
    if (!holder)
        holder = std::make_unique<SRegistry>();
    return *holder;
}

// Stable: records of equal priority keep registration order, so the order in which identifiers are tried
// is the same from one launch to the next.
template <typename T> void sSortByPriority(std::vector<std::unique_ptr<T>>& records, bool& sorted)
{
    if (sorted)
        return;
    std::stable_sort(records.begin(), records.end(),
                     [](const std::unique_ptr<T>& record1, const std::unique_ptr<T>& record2) {
                         return record1->mPriority < record2->mPriority;
                     });
    sorted = true;
}

bool sSameCodeUnits(const CString& string1, const CString& string2)
{
    return (string1.getLength() == string2.getLength()) && string1.hasSuffix(string2);
}

// Whether the first length code units of the name end with the tail, in any case. The name's own end is
// upper-cased rather than the whole name, so that a character whose upper case is longer ("ß") cannot shift
// the cut: lengths stay counted in the name as spelled.
bool sEndsWith(const CString& name, UInt32 length, const CString& tail)
{
    UInt32 tailLength = tail.getLength();
    if ((tailLength == 0) || (tailLength > length))
        return false;
    return sSameCodeUnits(name.getSubString(length - tailLength, tailLength).uppercased(), tail.uppercased());
}

// The first by-extension record, in current list order, whose "." + extension ends the name.
const CMFRIDByExtensionInfo* sFindByExtensionInfo(const CString& name)
{
    for (const std::unique_ptr<CMFRIDByExtensionInfo>& record : sRegistry().mByExtensionInfos)
        if (sEndsWith(name, name.getLength(), CString::mPeriod + record->mExtension))
            return record.get();
    return nullptr;
}

CString sCount(size_t count)
{
    return CString(UInt32(count));
}

void sLogCatalogue(SRegistry& registry)
{
    logMessage(CString("\tThere are ") + sCount(registry.mIDInfos.size()) + " registered ID Media Files");
    for (const std::unique_ptr<CMediaFileIDInfo>& idInfo : registry.mIDInfos)
        logMessage(CString("\t\t") + idInfo->mName);

    logMessage(CString("\tThere are ") + sCount(registry.mURLIDInfos.size()) + " registered ID Media URLs");
    for (const std::unique_ptr<CMediaURLIDInfo>& urlIDInfo : registry.mURLIDInfos)
        logMessage(CString("\t\t") + urlIDInfo->mName);

    logMessage(CString("\tThere are ") + sCount(registry.mByExtensionInfos.size()) +
               " registered ID by extension records:");
    for (const std::unique_ptr<CMFRIDByExtensionInfo>& record : registry.mByExtensionInfos)
        logMessage(CString("\t\t.") + record->mExtension);

    logMessage(CString("\tThere are ") + sCount(registry.mReadInfos.size()) + " registered Read Media Files");
    for (const std::unique_ptr<CMediaFileReadInfo>& readInfo : registry.mReadInfos)
        logMessage(CString("\t\t") + readInfo->mName);

    logMessage(CString("\tThere are ") + sCount(registry.mWriteInfos.size()) +
               " registered Write Media Files:");
    for (const std::unique_ptr<CMediaFileWriteInfo>& writeInfo : registry.mWriteInfos) {
        logMessage(CString("\t\t") + writeInfo->mName);
        UInt32 audioCount = writeInfo->getAudioCodecEncodingSettingsCount();
        logMessage(CString("\t\t\t") + sCount(audioCount) + " Audio Codecs:");
        for (UInt32 i = 0; i < audioCount; i++)
            logMessage(CString("\t\t\t\t") + writeInfo->getAudioCodecEncodingSettingsAtIndex(i)->mName);
        UInt32 videoCount = writeInfo->getVideoCodecInfoCount();
        logMessage(CString("\t\t\t") + sCount(videoCount) + " Video Codecs:");
        for (UInt32 i = 0; i < videoCount; i++)
            logMessage(CString("\t\t\t\t") + writeInfo->getVideoCodecInfoAtIndex(i)->mName);
    }
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Registration

void CMediaFileRegistry::registerFileType(UInt32 fileType, MediaFileTypeStartupProc startupProc,
                                          MediaFileTypeShutdownProc shutdownProc)
{
    sRegistry().mFileTypes.push_back({startupProc, shutdownProc, fileType});
}

CMediaFileIDInfo* CMediaFileRegistry::registerIDMediaFile(const CString& name, SInt32 priority,
                                                          MediaFileIDProc idProc)
{
    SRegistry& registry = sRegistry();
    registry.mIDInfos.push_back(std::make_unique<CMediaFileIDInfo>(CMediaFileIDInfo{priority, idProc, name}));
    registry.mIDInfosSorted = false;
    return registry.mIDInfos.back().get();
}

void CMediaFileRegistry::addIDExtension(const CMediaFileIDInfo* idInfo, const CString& extension)
{
    if (AssertFailIfNil(idInfo))
        return;
    SRegistry& registry = sRegistry();
    registry.mByExtensionInfos.push_back(std::make_unique<CMFRIDByExtensionInfo>(
        CMFRIDByExtensionInfo{idInfo->mIDProc, idInfo->mPriority, extension.uppercased()}));
    registry.mByExtensionInfosSorted = false;
}

CMediaURLIDInfo* CMediaFileRegistry::registerIDMediaURL(const CString& name, SInt32 priority,
                                                        MediaURLIDProc idProc)
{
    SRegistry& registry = sRegistry();
    registry.mURLIDInfos.push_back(
        std::make_unique<CMediaURLIDInfo>(CMediaURLIDInfo{priority, idProc, name}));
    registry.mURLIDInfosSorted = false;
    return registry.mURLIDInfos.back().get();
}

CMediaFileReadInfo* CMediaFileRegistry::registerReadMediaFile(UInt32 fileType, const CString& name,
                                                              MediaFileCreateReaderProc createReaderProc)
{
    auto readInfo = std::make_unique<CMediaFileReadInfo>();
    readInfo->mFileType = fileType;
    readInfo->mCreateReaderProc = createReaderProc;
    readInfo->mName = name;
    sRegistry().mReadInfos.push_back(std::move(readInfo));
    return sRegistry().mReadInfos.back().get();
}

CMediaFileWriteInfo* CMediaFileRegistry::registerWriteMediaFile(UInt32 fileType, const CString& name,
                                                                MediaFileExtensionsProc extensionsProc,
                                                                MediaFileCreateWriterProc createWriterProc,
                                                                ShowFileSettingsWindowProc showSettingsProc)
{
    auto writeInfo = std::make_unique<CMediaFileWriteInfo>();
    writeInfo->mFileType = fileType;
    writeInfo->mName = name;
    writeInfo->mExtensionsProc = extensionsProc;
    writeInfo->mCreateWriterProc = createWriterProc;
    writeInfo->mShowSettingsProc = showSettingsProc;
    SRegistry& registry = sRegistry();
    registry.mWriteInfos.push_back(std::move(writeInfo));
    registry.mWriteInfosSorted = false;
    return registry.mWriteInfos.back().get();
}

//----------------------------------------------------------------------------------------------------------------------
// Start-up

namespace {

void sSortWriteInfos(SRegistry& registry)
{
    if (registry.mWriteInfosSorted)
        return;
    std::stable_sort(registry.mWriteInfos.begin(), registry.mWriteInfos.end(),
                     [](const std::unique_ptr<CMediaFileWriteInfo>& writeInfo1,
                        const std::unique_ptr<CMediaFileWriteInfo>& writeInfo2) {
                         return writeInfo1->mName.compareTo(writeInfo2->mName,
                                                            CString::kCompareFlagsDefault) < 0;
                     });
    registry.mWriteInfosSorted = true;
}

} // namespace

void CMediaFileRegistry::startup()
{
    SRegistry& registry = sRegistry();
    if (registry.mStarted)
        return;
    registry.mStarted = true;

    registerMediaFileErrorDescriptions();
    logMessage(CString("Media File Registry - Starting up..."));
    // By index, as a start-up procedure may register a further file type.
    for (size_t i = 0; i < registry.mFileTypes.size(); i++)
        registry.mFileTypes[i].mStartupProc();
    sLogCatalogue(registry);
    // Sorted here, on the thread that starts the program, so that the lookups of the threads that identify
    // and read files (imports, conversions, the player) never sort a list in place while another walks it.
    sSortByPriority(registry.mByExtensionInfos, registry.mByExtensionInfosSorted);
    sSortByPriority(registry.mIDInfos, registry.mIDInfosSorted);
    sSortByPriority(registry.mURLIDInfos, registry.mURLIDInfosSorted);
    sSortWriteInfos(registry);

    installMediaFormatServices();
}

void CMediaFileRegistry::resetForTesting()
{
    sRegistryHolder().reset();
}

//----------------------------------------------------------------------------------------------------------------------
// Identification and creation

bool CMediaFileRegistry::canIDFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata)
{
    SRegistry& registry = sRegistry();
    CString name = file->getName();

    // The extension pass: only the first record the name ends with.
    sSortByPriority(registry.mByExtensionInfos, registry.mByExtensionInfosSorted);
    MediaFileIDProc triedProc = nullptr;
    if (const CMFRIDByExtensionInfo* record = sFindByExtensionInfo(name)) {
        if (!AssertFailIfNilNamed(record->mIDProc, "canIDFile")) {
            triedProc = record->mIDProc;
            // Each attempt starts from an empty info, so that nothing a failed identifier stored (type,
            // settings, tag values, tracks) reaches the info of the one that succeeds.
            CFileMediaInfo attempt(nullptr);
            if (triedProc(file, &attempt, metadata)) {
                *info = attempt;
                return true;
            }
        }
    }

    // The priority pass.
    sSortByPriority(registry.mIDInfos, registry.mIDInfosSorted);
    for (const std::unique_ptr<CMediaFileIDInfo>& idInfo : registry.mIDInfos) {
        if (AssertFailIfNilNamed(idInfo->mIDProc, "canIDFile"))
            continue;
        if (idInfo->mIDProc == triedProc)
            continue;
        CFileMediaInfo attempt(nullptr);
        if (idInfo->mIDProc(file, &attempt, metadata)) {
            *info = attempt;
            return true;
        }
    }
    return false;
}

bool CMediaFileRegistry::canIDURL(const CURLX& url, CFileMediaInfo* info)
{
    SRegistry& registry = sRegistry();
    sSortByPriority(registry.mURLIDInfos, registry.mURLIDInfosSorted);
    for (const std::unique_ptr<CMediaURLIDInfo>& urlIDInfo : registry.mURLIDInfos) {
        if (AssertFailIfNilNamed(urlIDInfo->mIDProc, "canIDURL"))
            continue;
        CFileMediaInfo attempt(nullptr);
        if (urlIDInfo->mIDProc(url, &attempt)) {
            *info = attempt;
            return true;
        }
    }
    return false;
}

bool CMediaFileRegistry::hasIDExtension(const CFileX* file)
{
    return sFindByExtensionInfo(file->getName()) != nullptr;
}

std::unique_ptr<CMediaFile> CMediaFileRegistry::createReadMediaFile(CFileX* file, CFileMediaInfo* info)
{
    CMediaFileReadInfo* readInfo = getReadInfoForType(info->getFileTypeID());
    if (readInfo == nullptr)
        return nullptr;
    if (AssertFailIfNil(readInfo->mCreateReaderProc))
        return nullptr;
    return std::unique_ptr<CMediaFile>(readInfo->mCreateReaderProc(file, info));
}

std::unique_ptr<CMediaFile> CMediaFileRegistry::createWriteMediaFile(CMediaFileWriteInfo* writeInfo,
                                                                     CFileX* destination,
                                                                     CFileMediaInfo* info)
{
    if (AssertFailIfNil(writeInfo) || AssertFailIfNil(writeInfo->mCreateWriterProc))
        return nullptr;
    return std::unique_ptr<CMediaFile>(writeInfo->mCreateWriterProc(destination, info));
}

TArray<CString> CMediaFileRegistry::getWriteExtensions(const CMediaFileWriteInfo* writeInfo,
                                                       CFileMediaInfo* info)
{
    TArray<CString> extensions;
    if (AssertFailIfNil(writeInfo) || AssertFailIfNil(writeInfo->mExtensionsProc))
        return extensions;
    writeInfo->mExtensionsProc(info, &extensions);
    return extensions;
}

//----------------------------------------------------------------------------------------------------------------------
// Lookups

UInt32 CMediaFileRegistry::getWriteFileInfoCount()
{
    return UInt32(sRegistry().mWriteInfos.size());
}

CMediaFileWriteInfo* CMediaFileRegistry::getWriteFileInfoAtIndex(UInt32 index)
{
    SRegistry& registry = sRegistry();
    sSortWriteInfos(registry);
    if (AssertFailIf(index >= registry.mWriteInfos.size()))
        return nullptr;
    return registry.mWriteInfos[index].get();
}

CMediaFileWriteInfo* CMediaFileRegistry::getWriteFileInfoForType(UInt32 fileType)
{
    for (const std::unique_ptr<CMediaFileWriteInfo>& writeInfo : sRegistry().mWriteInfos)
        if (writeInfo->mFileType == fileType)
            return writeInfo.get();
    return nullptr;
}

CMediaFileWriteInfo* CMediaFileRegistry::findWriteFileInfo(MediaFileNamePredicate predicate, void* userData)
{
    for (const std::unique_ptr<CMediaFileWriteInfo>& writeInfo : sRegistry().mWriteInfos)
        if (predicate(writeInfo->mName, userData))
            return writeInfo.get();
    return nullptr;
}

CMediaFileReadInfo* CMediaFileRegistry::getReadInfoForType(UInt32 fileType)
{
    for (const std::unique_ptr<CMediaFileReadInfo>& readInfo : sRegistry().mReadInfos)
        if (readInfo->mFileType == fileType)
            return readInfo.get();
    return nullptr;
}

CString CMediaFileRegistry::getFileTypeNameForID(UInt32 fileType)
{
    // Types come from stored assets and settings, which may name a format this build does not read (a
    // database or settings file from elsewhere): the name is only shown, so it says so rather than stops.
    CMediaFileReadInfo* readInfo = getReadInfoForType(fileType);
    if (readInfo == nullptr)
        return CString("Unknown");
    return readInfo->mName;
}

CString CMediaFileRegistry::getVideoCodecNameForID(UInt32 fileType, UInt32 codecID)
{
    std::vector<const CMediaFileReadInfo*> searched;
    if (fileType == kMediaFileAnyReadInfoSelector) {
        for (const std::unique_ptr<CMediaFileReadInfo>& readInfo : sRegistry().mReadInfos)
            searched.push_back(readInfo.get());
    } else {
        const CMediaFileReadInfo* readInfo = getReadInfoForType(fileType);
        if (!AssertFailIfNil(readInfo))
            searched.push_back(readInfo);
    }
    for (const CMediaFileReadInfo* readInfo : searched)
        for (const CMFRIDNameInfo& nameInfo : readInfo->mVideoCodecNames)
            if (nameInfo.mID == codecID)
                return nameInfo.mName;
    return CString("Unknown");
}

//----------------------------------------------------------------------------------------------------------------------
// File names

namespace {

// Whether the first length units of the name end with the suffix after "." or "_"; if so, the suffix and
// the name before it.
bool sEndsWithChannelSuffix(const CString& name, UInt32 length, const CString& channelSuffix, CString& base,
                            CString& suffix)
{
    static const CString sUnderscore("_");
    for (const CString& separator : {CString::mPeriod, sUnderscore}) {
        CString tail = separator + channelSuffix;
        if (sEndsWith(name, length, tail)) {
            suffix = channelSuffix;
            base = name.getSubString(0, length - tail.getLength());
            return true;
        }
    }
    return false;
}

// The first channel suffix of the split-file extension sets that the first length units of the name end
// with after "." or "_". The suffix is compared upper-cased with the name's end upper-cased: the factory
// and stored sets keep mixed-case suffixes ("Ls", "Lc"), which an upper-cased name alone never ends with.
bool sFindChannelSuffix(const CString& name, UInt32 length, UInt16 channelMapFilter, CString& base,
                        CString& suffix)
{
    UInt32 setCount = CSplitAudioFileRegistry::getExtensionSetCount(0);
    for (UInt32 setIndex = 0; setIndex < setCount; setIndex++) {
        const CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(setIndex);
        std::vector<CString> channelSuffixes;
        if ((channelMapFilter == 0xFFFF) || (channelMapFilter == set->getChannelMap())) {
            for (UInt32 channel = 0; channel < set->getChannelCount(); channel++)
                channelSuffixes.push_back(set->getExtensionAtIndex(channel));
        } else if (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channelMapFilter) ==
                   set->getChannelCount()) {
            // The files of another layout the set's suffixes named, with the program's names of the
            // speakers it lacks (a 7.1 of side and rear pairs).
            channelSuffixes = splitsuffixes::getChannelSuffixes(*set, channelMapFilter);
            if (!splitsuffixes::namesSpeakersTheSetLacks(*set, channelSuffixes))
                continue;
        }
        for (const CString& channelSuffix : channelSuffixes) {
            // An empty suffix would take any name ending in "." or "_" for a channel file.
            if (channelSuffix.isEmpty())
                continue;
            if (sEndsWithChannelSuffix(name, length, channelSuffix, base, suffix))
                return true;
        }
    }
    // The names a split gives the speakers a set lacks, so that its files group again; and the only names
    // of the files of a set of speakers no layout has, whose map no set's names can stand for.
    if ((channelMapFilter == 0xFFFF) || isUnnamedChannelMap(channelMapFilter))
        for (const CString& channelSuffix : splitsuffixes::getProgramSuffixes())
            if (sEndsWithChannelSuffix(name, length, channelSuffix, base, suffix))
                return true;
    return false;
}

} // namespace

void CMediaFileRegistry::separateFilename(const CString& name, CString* base, CString* extension,
                                          CString* suffix, UInt16 channelMapFilter)
{
    if (AssertFailIf((base == nullptr) && (extension == nullptr) && (suffix == nullptr)))
        return;

    CString foundBase = name;
    CString foundExtension;
    CString foundSuffix;
    UInt32 length = name.getLength();

    // A registered extension, in the by-extension list's current order.
    const CMFRIDByExtensionInfo* record = sFindByExtensionInfo(name);
    if (record != nullptr) {
        length -= 1 + record->mExtension.getLength();
        foundBase = name.getSubString(0, length);
        foundExtension = record->mExtension;
    }

    bool foundChannelSuffix =
        (suffix != nullptr) && sFindChannelSuffix(name, length, channelMapFilter, foundBase, foundSuffix);

    // Any other extension, as spelled; the channel suffix may stand before it (Kick.R.xyz).
    if ((record == nullptr) && !foundChannelSuffix) {
        CString pathExtension = CURLX::getPathExtension(name);
        if (!pathExtension.isEmpty() && (pathExtension != name)) {
            length = name.getLength() - pathExtension.getLength() - 1;
            foundBase = name.getSubString(0, length);
            foundExtension = pathExtension;
            if (suffix != nullptr)
                sFindChannelSuffix(name, length, channelMapFilter, foundBase, foundSuffix);
        }
    }

    if (base != nullptr)
        *base = foundBase;
    if (extension != nullptr)
        *extension = foundExtension;
    if (suffix != nullptr)
        *suffix = foundSuffix;
}

CString CMediaFileRegistry::checkCustomFileExtension(const CString& customExtension,
                                                     const CString& defaultExtension)
{
    // The extension is joined to an output file name: a "/" would put the file in another folder, a NUL
    // would cut the path short, and a leading "." would double the dot or hide the file.
    bool refused = customExtension.hasPrefix(CString::mPeriod);
    const UniChar* units = customExtension.getUnicodeChars();
    for (UInt32 i = 0; !refused && (i < customExtension.getLength()); i++)
        refused = (units[i] == '/') || (units[i] == 0);
    if (!refused)
        return customExtension;

    // The NUL shown as "\0": written as it is, it would end the log line.
    static const UInt16 sNUL = 0;
    CString shown = customExtension.replacingSubStrings(CString(&sNUL, 1), CString("\\0"));
    LogWarning(CString("The custom file extension \"") + shown +
                   "\" can't be used in a file name; the extension \"" + defaultExtension +
                   "\" is used instead",
               CString("choosing the file extension"));
    return defaultExtension;
}
