/*
 * Keeps a list of file infos, the annotations and a channel map in one private record and answers
 * questions about the whole from them. Metadata getters try the object's own values first and fall
 * back to the front file. The track shortcuts go through one selector that looks only at the front
 * file, while bit rate, duration, fork sizes and joined names run over all files. Two or more
 * files switch the channel methods to a mode in which the files themselves count as channels.
 * Adding, assigning and clearing files call filesChanged so that subclasses can drop what they
 * derived; loading from a dictionary does not.
 */
#include "library/CMultiFileMediaInfo.h"

#include "framework/SDictionaryStorage.h"
#include "library/CAudioWaveformOverview.h"
#include "library/StoredDictionaries.h"
#include "library/StoredTrackValues.h"
#include "toolbox/Assertion.h"

#include <vector>

namespace {

// Both keys belong to the saved form: the dictionary constructor reads what writeToDictionary
// stores under them, so a changed text would no longer find the data of documents already written.
const CString sMediaFileMetadataKey("mediaFileMetadata");
const CString sFileInfosKey("fileInfos");
const CString sNeedsRippingText("**needs to be ripped from CD**");

// Results of the numeric audio shortcuts when no track is selected. They look like ordinary values
// of their types, so callers must compare before they calculate: 0xFFFD used as a count would mean
// 65533 channels.
constexpr UInt8 kNoAudioBits = 253;
constexpr Float32 kNoAudioSampleRate = -40;
constexpr UInt16 kNoAudioChannels = 0xFFFD;

using FileInfos = std::vector<std::unique_ptr<CFileMediaInfo>>;

// Appends copies of the annotations of one kind.
template <typename T> void sAppendCopies(TOwningPtrArray<T>& elements, const TOwningPtrArray<T>& others)
{
    // Each element is copied with new because the receiving array takes ownership, while the other
    // array keeps its own elements.
    for (TIteratorD<T> iterator = others.getIterator(); iterator.hasValue(); iterator.advance())
        elements.add(new T(*iterator));
}

// The track of the first file that a shortcut's index selects, or null.
template <typename Track>
Track* sSelectTrack(const FileInfos& files, SInt32 trackIndex, UInt32 (CFileMediaInfo::*countProc)() const,
                    Track* (CFileMediaInfo::*trackProc)(UInt32) const)
{
    // Calling front() on an empty vector is undefined, so this test has to stay ahead of it.
    if (files.empty())
        return nullptr;
    // Count and accessor come in as member pointers, which lets audio and video share these rules.
    // Both must concern the same kind of track, because the count is the only range check made
    // before the accessor is called.
    const CFileMediaInfo& file = *files.front();
    UInt32 count = (file.*countProc)();
    // With two tracks in the front file, 0 and 1 give the tracks, 2 gives null, and so does −1,
    // because it would be ambiguous. With one track, −1 and 0 give the same track.
    if (trackIndex == -1)
        return (count == 1) ? (file.*trackProc)(0) : nullptr;
    // Other negative numbers are refused before the cast to unsigned, so the comparison with the
    // count sees real indexes only.
    if ((trackIndex < 0) || (UInt32(trackIndex) >= count))
        return nullptr;
    return (file.*trackProc)(UInt32(trackIndex));
}

CAudioTrackMediaInfo* sSelectAudioTrack(const FileInfos& files, SInt32 trackIndex)
{
    return sSelectTrack(files, trackIndex, &CFileMediaInfo::getNumAudioTrackMediaInfos,
                        &CFileMediaInfo::getAudioTrackMediaInfoAtIndex);
}

CVideoTrackMediaInfo* sSelectVideoTrack(const FileInfos& files, SInt32 trackIndex)
{
    return sSelectTrack(files, trackIndex, &CFileMediaInfo::getNumVideoTrackMediaInfos,
                        &CFileMediaInfo::getVideoTrackMediaInfoAtIndex);
}

// Track 0 of a split-file set; −1 names it too, as the only track.
bool sIsSplitSetTrack(SInt32 trackIndex)
{
    return (trackIndex == 0) || (trackIndex == -1);
}

} // namespace

// Defined only here, so fields can be added or changed without touching the header or its users.
struct CMultiFileMediaInfo::SRecord
{
    CMediaFileMetadata mMediaFileMetadata;
    // The order matters: the front file answers metadata and track questions, and isEqual compares
    // by position.
    FileInfos mFileInfos;
    // 0 means that no map was set. Only setAudioChannelMap changes the map and the mask; clearing
    // the files leaves both as they are.
    UInt16 mChannelMap = 0;
    // The speakers of a map that names none, set with it.
    UInt32 mChannelMask = 0;
};

// Both constructors create the record and nothing resets it later, so the other methods use it
// without a null test.
CMultiFileMediaInfo::CMultiFileMediaInfo() : mRecord(std::make_unique<SRecord>()) {}

CMultiFileMediaInfo::CMultiFileMediaInfo(const CDictionaryX& dictionary, UInt32 loadFlags)
    : CMediaInfo(dictionary), mRecord(std::make_unique<SRecord>())
{
    // This replaces the annotations as a whole, so it must come before the loop, which appends to
    // them.
    mRecord->mMediaFileMetadata = CMediaFileMetadata(dictionary.getDictionary(sMediaFileMetadataKey));

    for (const CDictionaryX& fileDictionary : CStoredDictionaries(dictionary, sFileInfosKey)) {
        auto fileMediaInfo = std::make_unique<CFileMediaInfo>(this, fileDictionary, loadFlags);
        // True for the first dictionary only, because the file info joins the list at the end of
        // the loop body. Moving push_back above this test would switch the step off.
        if (mRecord->mFileInfos.empty()) {
            // Older documents kept the annotations in the first file info.
            CMediaFileMetadata legacy(fileDictionary);
            // Legacy entries go behind those already read and none is dropped as a duplicate: two
            // markers from "mediaFileMetadata" and three legacy ones make five.
            CMediaFileMetadata& metadata = mRecord->mMediaFileMetadata;
            sAppendCopies(metadata.mFades, legacy.mFades);
            sAppendCopies(metadata.mLoops, legacy.mLoops);
            sAppendCopies(metadata.mMarkers, legacy.mMarkers);
            sAppendCopies(metadata.mRegions, legacy.mRegions);
        }
        // Settings that came with the stored dictionary are dropped. Files that arrive through
        // addFileMediaInfo or assignment don't pass this step.
        fileMediaInfo->setFileSettings(CData());
        // Done before the file info joins the list, so the getters of this object don't meet the
        // track values as they were stored.
        setAsideUnusableStoredTrackValues(*fileMediaInfo);
        // The list is filled directly, without addFileMediaInfo or filesChanged: in a constructor
        // a virtual call reaches this class's version and not a subclass's, whose part of the
        // object doesn't exist yet.
        mRecord->mFileInfos.push_back(std::move(fileMediaInfo));
    }
}

// Has to be defined where SRecord is complete, since unique_ptr deletes it here; defaulted in the
// header, it would not compile.
CMultiFileMediaInfo::~CMultiFileMediaInfo() = default;

// Works through the default constructor and operator=, as the copy constructor is deleted. The
// clone therefore gets just what operator= copies, and its channel map starts at 0. The caller
// owns the result.
CMetadataValueProvider* CMultiFileMediaInfo::clone() const
{
    CMultiFileMediaInfo* mediaInfo = new CMultiFileMediaInfo();
    *mediaInfo = *this;
    return mediaInfo;
}

CDictionaryX CMultiFileMediaInfo::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = CMediaInfo::writeToDictionary(storage);
    dictionary.setDictionary(sMediaFileMetadataKey, mRecord->mMediaFileMetadata.getDictionary(&storage));
    if (!mRecord->mFileInfos.empty()) {
        // The array comes from the same storage that each file info writes with, so one storage
        // serves the whole tree.
        CArrayX fileInfos = storage.newArray();
        for (const std::unique_ptr<CFileMediaInfo>& fileMediaInfo : mRecord->mFileInfos)
            fileInfos += fileMediaInfo->writeToDictionary(storage);
        dictionary.setArray(sFileInfosKey, fileInfos);
    }
    return dictionary;
}

CMultiFileMediaInfo& CMultiFileMediaInfo::operator=(const CMultiFileMediaInfo& other)
{
    // Without this test a self-assignment would clear the very list it is about to copy.
    if (this == &other)
        return *this;
    // Calls filesChanged with the list empty; the call after the loop then reports the finished
    // list. An override must cope with both states.
    removeAllFileMediaInfos();
    // Each file info is duplicated, so the two media infos share none and either may be destroyed
    // first.
    for (const std::unique_ptr<CFileMediaInfo>& otherFile : other.mRecord->mFileInfos) {
        CFileMediaInfo* fileMediaInfo = new CFileMediaInfo(this);
        *fileMediaInfo = *otherFile;
        mRecord->mFileInfos.emplace_back(fileMediaInfo);
    }
    // Comes before the annotations and base values are copied, so an override sees the new files
    // together with the old annotations and values.
    filesChanged();
    mRecord->mMediaFileMetadata = other.mRecord->mMediaFileMetadata;
    // Named through the base class on purpose: a plain assignment of other to *this would call
    // this operator again without end.
    CMediaInfo::operator=(other);
    return *this;
}

bool CMultiFileMediaInfo::isEqual(const CMultiFileMediaInfo& other) const
{
    const FileInfos& files = mRecord->mFileInfos;
    const FileInfos& otherFiles = other.mRecord->mFileInfos;
    // Comparing the counts first keeps otherFiles[i] in range below. The same two files in a
    // different order are not equal.
    if (files.size() != otherFiles.size())
        return false;
    for (size_t i = 0; i < files.size(); i++)
        if (!files[i]->isEqual(*otherFiles[i]))
            return false;
    return CMediaInfo::isEqual(other);
}

//----------------------------------------------------------------------------------------------------------------------
// Metadata

bool CMultiFileMediaInfo::hasValue(UInt32 itemID) const
{
    if (CMediaInfo::hasValue(itemID))
        return true;
    // A caller learns that a value exists but not where. The getters below therefore repeat the
    // base-class test to tell the two places apart.
    return !mRecord->mFileInfos.empty() && mRecord->mFileInfos.front()->hasValue(itemID);
}

// CMediaInfo::hasValue is named on purpose: this class's override is also true for values that
// only the first file has, and the getter would then look for them among its own. Without files
// the base class answers even for an item it lacks, so the caller gets its result for a missing
// value.
#define FORWARD_GET(type, name)                                                                              \
    type CMultiFileMediaInfo::name(UInt32 itemID) const                                                      \
    {                                                                                                        \
        if (mRecord->mFileInfos.empty() || CMediaInfo::hasValue(itemID))                                     \
            return CMediaInfo::name(itemID);                                                                 \
        return mRecord->mFileInfos.front()->name(itemID);                                                    \
    }
// getStringUnits takes a second parameter and getUInt64 has a special case, so those two are
// written out by hand.
FORWARD_GET(CData, getData)
FORWARD_GET(CDictionaryX, getDictionary)
FORWARD_GET(Float32, getFloat32)
FORWARD_GET(Float64, getFloat64)
FORWARD_GET(SInt8, getSInt8)
FORWARD_GET(SInt16, getSInt16)
FORWARD_GET(SInt32, getSInt32)
FORWARD_GET(SInt64, getSInt64)
FORWARD_GET(UInt8, getUInt8)
FORWARD_GET(UInt16, getUInt16)
FORWARD_GET(UInt32, getUInt32)
FORWARD_GET(CString, getString)
#undef FORWARD_GET

std::u16string_view CMultiFileMediaInfo::getStringUnits(UInt32 itemID, CString& holder) const
{
    if (mRecord->mFileInfos.empty() || CMediaInfo::hasValue(itemID))
        return CMediaInfo::getStringUnits(itemID, holder);
    return mRecord->mFileInfos.front()->getStringUnits(itemID, holder);
}

UInt64 CMultiFileMediaInfo::getUInt64(UInt32 itemID) const
{
    // The fork sizes of a split-file set are those of all its files.
    if ((itemID == 'FIrs') || (itemID == 'FIda')) {
        // The object's own values are not consulted for these two items: files of 100, 200 and 300
        // bytes give 600, and no files give 0. Read through another getter, such as getUInt32, the
        // same items follow the general rule instead.
        UInt64 sum = 0;
        for (const std::unique_ptr<CFileMediaInfo>& fileMediaInfo : mRecord->mFileInfos)
            sum += fileMediaInfo->getUInt64(itemID);
        return sum;
    }
    if (mRecord->mFileInfos.empty() || CMediaInfo::hasValue(itemID))
        return CMediaInfo::getUInt64(itemID);
    return mRecord->mFileInfos.front()->getUInt64(itemID);
}

void CMultiFileMediaInfo::removeValue(UInt32 itemID)
{
    // Both places have to be cleared. With only the own value removed, hasValue would find the
    // first file's and the item would seem to be still there; the later files count too, since the
    // fork sizes are summed over them.
    CMediaInfo::removeValue(itemID);
    for (const std::unique_ptr<CFileMediaInfo>& fileMediaInfo : mRecord->mFileInfos)
        fileMediaInfo->removeValue(itemID);
}

//----------------------------------------------------------------------------------------------------------------------
// Files

UInt32 CMultiFileMediaInfo::getBitRate() const
{
    // Two files of 705600 each give 1411200; without files the result is 0.
    UInt32 bitRate = 0;
    for (const std::unique_ptr<CFileMediaInfo>& fileMediaInfo : mRecord->mFileInfos)
        bitRate += fileMediaInfo->getBitRate();
    return bitRate;
}

CTimeInfo CMultiFileMediaInfo::getDuration() const
{
    // Computed afresh, so that removed or replaced files leave no stale length behind.
    CTimeInfo longest = gZeroTime;
    // Not a sum, because the files of a set carry channels of the same recording: 10, 12 and 11
    // seconds make 12.
    for (const std::unique_ptr<CFileMediaInfo>& fileMediaInfo : mRecord->mFileInfos) {
        CTimeInfo duration = fileMediaInfo->getDuration();
        if (duration > longest)
            longest = duration;
    }
    return longest;
}

void CMultiFileMediaInfo::addFileMediaInfo(CFileMediaInfo* fileMediaInfo)
{
    // The pointer goes into a unique_ptr, so it must come from new and have no other owner. Null
    // leaves the list untouched.
    if (AssertFailIfNil(fileMediaInfo))
        return;
    // Set before the file joins the list and before filesChanged, so an override already finds the
    // new file with its owner in place.
    fileMediaInfo->setOwner(this);
    mRecord->mFileInfos.emplace_back(fileMediaInfo);
    filesChanged();
}

UInt32 CMultiFileMediaInfo::getNumFileMediaInfos() const
{
    return UInt32(mRecord->mFileInfos.size());
}

CFileMediaInfo* CMultiFileMediaInfo::getFileMediaInfoAtIndex(UInt32 index) const
{
    // The assertion's result is used as the test, so a bad index gives null and doesn't read past
    // the end of the list.
    if (AssertFailIf(index >= mRecord->mFileInfos.size()))
        return nullptr;
    return mRecord->mFileInfos[index].get();
}

void CMultiFileMediaInfo::removeAllFileMediaInfos()
{
    // Destroys the file infos, so pointers obtained from getFileMediaInfoAtIndex are no longer
    // valid afterwards. The annotations stay.
    mRecord->mFileInfos.clear();
    filesChanged();
}

CString CMultiFileMediaInfo::getFilenamesString() const
{
    if (mRecord->mFileInfos.empty())
        return sNeedsRippingText;
    // Most assets are one file: its name as it is, without building a new text (a sort reads them all).
    if (mRecord->mFileInfos.size() == 1)
        return mRecord->mFileInfos.front()->getFilename();
    CString text;
    for (const std::unique_ptr<CFileMediaInfo>& fileMediaInfo : mRecord->mFileInfos) {
        // The separator depends on the text so far, not on the position: "a.wav" and "b.wav" give
        // "a.wav, b.wav", while an empty first name followed by "b.wav" gives just "b.wav".
        if (!text.isEmpty())
            text = text + CString(", ");
        text = text + fileMediaInfo->getFilename();
    }
    return text;
}

CMediaFileMetadata& CMultiFileMediaInfo::getMediaFileMetadata()
{
    // This is the stored object itself, so edits take effect at once, and filesChanged is not
    // called for them.
    return mRecord->mMediaFileMetadata;
}

const CMediaFileMetadata& CMultiFileMediaInfo::getMediaFileMetadata() const
{
    return mRecord->mMediaFileMetadata;
}

//----------------------------------------------------------------------------------------------------------------------
// Track shortcuts

UInt32 CMultiFileMediaInfo::getAudioCodecTypeID(SInt32 trackIndex) const
{
    // The shortcuts in this section share one pattern: select the track, ask it, or return a fixed
    // value when the selector gives null. Keep the null test in any new one; it is what lets them
    // be called without files.
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getCodecTypeID() : 0;
}

UInt8 CMultiFileMediaInfo::getAudioBits(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getBits() : kNoAudioBits;
}

CString CMultiFileMediaInfo::getAudioBitsAsString(SInt32 trackIndex) const
{
    // Tests the track and doesn't go through getAudioBits, whose 253 would be turned into text
    // like a real bit depth.
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sBitsToString(track->getBits(), false)
                              : CString::mEmpty;
}

Float32 CMultiFileMediaInfo::getAudioSampleRate(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getSampleRate(false) : kNoAudioSampleRate;
}

CString CMultiFileMediaInfo::getAudioSampleRateAsString(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sSampleRateToString(true, track->getSampleRate(false))
                              : CString::mEmpty;
}

Float32 CMultiFileMediaInfo::getAudioPeakValue(SInt32 trackIndex) const
{
    // −1 tells a missing track from a silent one, whose peak is 0.
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getPeakValue() : -1;
}

Float32 CMultiFileMediaInfo::getAudioRMSValue(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getRMSValue() : -1;
}

CString CMultiFileMediaInfo::getAudioPeakValueAsPercentString(SInt32 trackIndex) const
{
    // The percent and decibel texts differ only in the formatter called. Testing the track here
    // keeps the −1 that getAudioPeakValue gives for a missing track from being formatted as a
    // level.
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sGetPercentString(track->getPeakValue(), 1.0f)
                              : CString::mEmpty;
}

CString CMultiFileMediaInfo::getAudioRMSValueAsPercentString(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sGetPercentString(track->getRMSValue(), 1.0f)
                              : CString::mEmpty;
}

CString CMultiFileMediaInfo::getAudioPeakValueAsDecibelString(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sGetDecibelString(track->getPeakValue(), 1.0f)
                              : CString::mEmpty;
}

CString CMultiFileMediaInfo::getAudioRMSValueAsDecibelString(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sGetDecibelString(track->getRMSValue(), 1.0f)
                              : CString::mEmpty;
}

CAudioWaveformOverview& CMultiFileMediaInfo::getAudioWaveformOverview(SInt32 trackIndex) const
{
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    // A reference can't be null, so the case without a track needs a real object that outlives the
    // call.
    if (track != nullptr)
        return track->getAudioWaveformOverview();

    // Made once, on whichever thread asks first; being empty, reading it changes nothing.
    static CAudioWaveformOverview sEmptyOverview(CDictionaryX(), 256);
    return sEmptyOverview;
}

UInt32 CMultiFileMediaInfo::getVideoCodecTypeID(SInt32 trackIndex) const
{
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getCodecTypeID() : 0;
}

Float32 CMultiFileMediaInfo::getVideoFrameWidth(SInt32 trackIndex) const
{
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getFrameWidth() : -1;
}

Float32 CMultiFileMediaInfo::getVideoFrameHeight(SInt32 trackIndex) const
{
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getFrameHeight() : -1;
}

CString CMultiFileMediaInfo::getVideoFrameWidthAsString(SInt32 trackIndex) const
{
    // The argument true asks for the unit; the frame size and frame rate texts pass false.
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getFrameWidthAsString(true) : CString::mEmpty;
}

CString CMultiFileMediaInfo::getVideoFrameHeightAsString(SInt32 trackIndex) const
{
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getFrameHeightAsString(true) : CString::mEmpty;
}

CString CMultiFileMediaInfo::getVideoFrameSizeAsString(SInt32 trackIndex) const
{
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getFrameSizeAsString(false) : CString::mEmpty;
}

Float32 CMultiFileMediaInfo::getVideoFramerate(SInt32 trackIndex) const
{
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getFramerate() : -1;
}

CString CMultiFileMediaInfo::getVideoFramerateAsString(SInt32 trackIndex) const
{
    CVideoTrackMediaInfo* track = sSelectVideoTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getFramerateAsString(false) : CString::mEmpty;
}

//----------------------------------------------------------------------------------------------------------------------
// Channels

UInt16 CMultiFileMediaInfo::getAudioChannels(SInt32 trackIndex) const
{
    UInt32 fileCount = getNumFileMediaInfos();
    // Three files answer 3 for track 0 or −1 and 0xFFFD for track 1, without asking the files for
    // their own channel counts. One file or none goes on to the selector.
    if (fileCount >= 2)
        return sIsSplitSetTrack(trackIndex) ? UInt16(fileCount) : kNoAudioChannels;
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getChannels() : kNoAudioChannels;
}

CString CMultiFileMediaInfo::getAudioChannelsAsString(SInt32 trackIndex) const
{
    UInt32 fileCount = getNumFileMediaInfos();
    // The file count itself is handed over as a map: a set of two files goes in as 2.
    if (fileCount >= 2)
        return sIsSplitSetTrack(trackIndex)
                   ? CAudioTrackMediaInfo::sChannelMapToString(UInt16(fileCount), true)
                   : CString::mEmpty;
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sChannelMapToString(track->getChannelMap(), true)
                              : CString::mEmpty;
}

UInt16 CMultiFileMediaInfo::getAudioChannelMap(SInt32 trackIndex) const
{
    UInt32 fileCount = getNumFileMediaInfos();
    if (fileCount >= 2) {
        if (mRecord->mChannelMap != 0)
            return mRecord->mChannelMap;
        // Without a stored map the number of files serves as one, so six files give 6 for track 0.
        return sIsSplitSetTrack(trackIndex) ? UInt16(fileCount) : 0;
    }
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getChannelMap() : 0;
}

UInt32 CMultiFileMediaInfo::getAudioChannelMask(SInt32 trackIndex) const
{
    if (getNumFileMediaInfos() >= 2)
        return sIsSplitSetTrack(trackIndex) ? mRecord->mChannelMask : 0;
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? track->getChannelMask() : 0;
}

CString CMultiFileMediaInfo::getAudioChannelMapName(SInt32 trackIndex) const
{
    UInt32 fileCount = getNumFileMediaInfos();
    if (fileCount >= 2) {
        // There is no fallback to the file count here: six files have the map 6 but an empty name
        // until setAudioChannelMap is called.
        if (!sIsSplitSetTrack(trackIndex) || (mRecord->mChannelMap == 0))
            return CString::mEmpty;
        return CAudioTrackMediaInfo::sGetChannelMapName(mRecord->mChannelMap);
    }
    CAudioTrackMediaInfo* track = sSelectAudioTrack(mRecord->mFileInfos, trackIndex);
    return (track != nullptr) ? CAudioTrackMediaInfo::sGetChannelMapName(track->getChannelMap())
                              : CString::mEmpty;
}

void CMultiFileMediaInfo::setAudioChannelMap(SInt32 trackIndex, UInt16 channelMap, UInt32 channelMask)
{
    // One file is refused because its track would answer and the stored map would not be read. No
    // files at all is allowed, so the map may be set before the files are added; it takes effect
    // once there are two.
    if (AssertFailIf(!sIsSplitSetTrack(trackIndex) || (getNumFileMediaInfos() == 1)))
        return;
    // Map and mask are replaced together, so a call without a mask resets an earlier one to 0.
    // filesChanged is not called.
    mRecord->mChannelMap = channelMap;
    mRecord->mChannelMask = channelMask;
}
