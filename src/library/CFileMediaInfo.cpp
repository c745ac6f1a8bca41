/*
 * Holds what is known of one media file: its name, type, settings and its audio and video tracks,
 * kept in a record the object owns. It reads and writes these as a dictionary, copies and compares
 * them, and derives bit rate and duration from the tracks. Changes to the filename or the track
 * lists are reported through tellOwnerFilesChanged to the owner, if there is one. Removing tracks
 * first saves the current duration in mDurationBase, from which getDuration starts.
 */
#include "library/CFileMediaInfo.h"

#include "framework/SDictionaryStorage.h"
#include "library/CMultiFileMediaInfo.h"
#include "library/StoredDictionaries.h"
#include "toolbox/Assertion.h"

#include <vector>

namespace {

// The reading constructor and writeToDictionary share these keys; with a changed key, entries
// stored under the old one would no longer be found.
const CString sFilenameKey("filename");
const CString sFileTypeIDKey("fileTypeID");
const CString sFileSettingsKey("fileSettings");
const CString sAudioTracksKey("audioTracks");
const CString sVideoTracksKey("videoTracks");

// Stores the tracks in list order, which is also the order sTracksEqual compares. An empty list
// leaves the key out instead of storing an empty array.
template <typename T>
void sWriteTracks(CDictionaryX& dictionary, const CString& key, const std::vector<std::unique_ptr<T>>& tracks,
                  const SDictionaryStorage& storage)
{
    if (tracks.empty())
        return;
    CArrayX array = storage.newArray();
    for (const std::unique_ptr<T>& track : tracks)
        array += track->writeToDictionary(storage);
    dictionary.setArray(key, array);
}

// Compares position by position, so the same tracks in another order are not equal. The size check
// must come first, as the loop indexes both lists by the size of the first.
template <typename T>
bool sTracksEqual(const std::vector<std::unique_ptr<T>>& tracks1,
                  const std::vector<std::unique_ptr<T>>& tracks2)
{
    if (tracks1.size() != tracks2.size())
        return false;
    for (size_t i = 0; i < tracks1.size(); i++)
        if (!tracks1[i]->isEqual(*tracks2[i]))
            return false;
    return true;
}

} // namespace

struct CFileMediaInfo::SRecord
{
    explicit SRecord(CMultiFileMediaInfo* owner) : mOwner(owner) {}

    CData mFileSettings; // empty: none
    // Not owned, and null for a file without an owner, such as a fresh clone.
    CMultiFileMediaInfo* mOwner;
    CString mFilename;
    // What the duration is computed from: the last value of removed tracks, then the tracks themselves.
    CTimeInfo mDurationBase;
    UInt32 mFileTypeID = 0;
    std::vector<std::unique_ptr<CAudioTrackMediaInfo>> mAudioTracks;
    std::vector<std::unique_ptr<CVideoTrackMediaInfo>> mVideoTracks;
};

CFileMediaInfo::CFileMediaInfo(CMultiFileMediaInfo* owner) : mRecord(std::make_unique<SRecord>(owner)) {}

// Puts the tracks straight into the lists instead of using the add methods, so it does not report
// each one to the owner. The load flags go to the audio tracks only, and mDurationBase keeps its
// default.
CFileMediaInfo::CFileMediaInfo(CMultiFileMediaInfo* owner, const CDictionaryX& dictionary, UInt32 loadFlags)
    : CMediaInfo(dictionary), mRecord(std::make_unique<SRecord>(owner))
{
    mRecord->mFilename = dictionary.getString(sFilenameKey);
    mRecord->mFileTypeID = dictionary.getUInt32(sFileTypeIDKey, 0);
    setFileSettings(dictionary.getData(sFileSettingsKey));
    for (const CDictionaryX& trackDictionary : CStoredDictionaries(dictionary, sAudioTracksKey))
        mRecord->mAudioTracks.push_back(
            std::make_unique<CAudioTrackMediaInfo>(this, trackDictionary, loadFlags));
    for (const CDictionaryX& trackDictionary : CStoredDictionaries(dictionary, sVideoTracksKey))
        mRecord->mVideoTracks.push_back(std::make_unique<CVideoTrackMediaInfo>(this, trackDictionary));
}

CFileMediaInfo::~CFileMediaInfo() = default;

// The copy has no owner, so the removals and additions made by the assignment are reported to
// nobody. The caller owns the returned object.
CFileMediaInfo* CFileMediaInfo::clone() const
{
    CFileMediaInfo* fileMediaInfo = new CFileMediaInfo(nullptr);
    *fileMediaInfo = *this;
    return fileMediaInfo;
}

CDictionaryX CFileMediaInfo::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = CMediaInfo::writeToDictionary(storage);
    dictionary.setString(sFilenameKey, mRecord->mFilename);
    dictionary.setUInt32(sFileTypeIDKey, mRecord->mFileTypeID);
    if (!mRecord->mFileSettings.isEmpty())
        dictionary.setData(sFileSettingsKey, mRecord->mFileSettings);
    sWriteTracks(dictionary, sAudioTracksKey, mRecord->mAudioTracks, storage);
    sWriteTracks(dictionary, sVideoTracksKey, mRecord->mVideoTracks, storage);
    return dictionary;
}

// Copies the contents but keeps this object's own mOwner. With an owner set, copying a file with
// one audio and one video track reports four changes: two from the removal and one for each added
// track.
CFileMediaInfo& CFileMediaInfo::operator=(const CFileMediaInfo& other)
{
    // Without this check, assigning an object to itself would clear the very tracks it is about to
    // copy.
    if (this == &other)
        return *this;
    mRecord->mFilename = other.mRecord->mFilename;
    mRecord->mFileTypeID = other.mRecord->mFileTypeID;
    setFileSettings(other.getFileSettings());
    // Has to come before the base is copied, because the removal writes the old duration of this
    // object into mDurationBase.
    removeAllTrackMediaInfos();
    // The base of the duration goes with the tracks, so that a copy equals its original.
    mRecord->mDurationBase = other.mRecord->mDurationBase;
    // Tracks are copied by value into new ones made with this file as their parent, so the two
    // files share no track objects.
    for (const std::unique_ptr<CAudioTrackMediaInfo>& track : other.mRecord->mAudioTracks)
        *addAudioTrackMediaInfo() = *track;
    for (const std::unique_ptr<CVideoTrackMediaInfo>& track : other.mRecord->mVideoTracks)
        *addVideoTrackMediaInfo() = *track;

    CMediaInfo::operator=(other);
    return *this;
}

// The owner takes no part, so a clone without one can still equal its original. The durations
// compared are the computed ones, which lets mDurationBase count when there are no tracks.
bool CFileMediaInfo::isEqual(const CFileMediaInfo& other) const
{
    return (mRecord->mFileTypeID == other.mRecord->mFileTypeID) &&
           (mRecord->mFileSettings == other.mRecord->mFileSettings) &&
           mRecord->mFilename.equals(other.mRecord->mFilename, CString::kCompareFlagsNonliteral) &&
           (getDuration() == other.getDuration()) &&
           sTracksEqual(mRecord->mAudioTracks, other.mRecord->mAudioTracks) &&
           sTracksEqual(mRecord->mVideoTracks, other.mRecord->mVideoTracks) && CMediaInfo::isEqual(other);
}

// Adds up the tracks of both kinds; a file without tracks gives 0.
UInt32 CFileMediaInfo::getBitRate() const
{
    UInt32 bitRate = 0;
    for (const std::unique_ptr<CAudioTrackMediaInfo>& track : mRecord->mAudioTracks)
        bitRate += track->getBitRate();
    for (const std::unique_ptr<CVideoTrackMediaInfo>& track : mRecord->mVideoTracks)
        bitRate += track->getBitRate();
    return bitRate;
}

// Gives the longest track's duration, or mDurationBase when there are no tracks. With two audio
// tracks of 480000 and 576000 samples at 48000, the first sets 480000 and the loop then replaces
// it with 576000.
CTimeInfo CFileMediaInfo::getDuration() const
{
    CTimeInfo duration = mRecord->mDurationBase;
    // The rate first: a sample rate set on a sample count rescales the count, which the count then replaces.
    // A duration without the rate of its kind (seconds, say) cannot become a count and is taken as it is,
    // rather than as a count of 0.
    auto takeAudio = [&duration](const CTimeInfo& trackDuration) {
        if (trackDuration.getSampleRate() == 0) {
            duration = trackDuration;
            return;
        }
        duration.setSampleRate(trackDuration.getSampleRate());
        duration.setSampleCount(trackDuration.getSampleCount());
    };
    auto takeVideo = [&duration](const CTimeInfo& trackDuration) {
        if (trackDuration.getFrameRate() == 0) {
            duration = trackDuration;
            return;
        }
        duration.setFrameRate(trackDuration.getFrameRate());
        duration.setFrameCount(trackDuration.getFrameCount());
    };
    auto trackDuration = [](const CMediaInfo& track) { return track.getDuration(); };

    // The first track of each kind is taken without a comparison, so a longer saved base does not
    // win over existing tracks. Audio comes second and is thus set on top of what the video gave.
    if (!mRecord->mVideoTracks.empty())
        takeVideo(trackDuration(*mRecord->mVideoTracks.front()));
    if (!mRecord->mAudioTracks.empty())
        takeAudio(trackDuration(*mRecord->mAudioTracks.front()));
    // Only a strictly longer track replaces the result, so among equal ones the earlier stays.
    for (const std::unique_ptr<CAudioTrackMediaInfo>& track : mRecord->mAudioTracks)
        if (trackDuration(*track) > duration)
            takeAudio(trackDuration(*track));
    for (const std::unique_ptr<CVideoTrackMediaInfo>& track : mRecord->mVideoTracks)
        if (trackDuration(*track) > duration)
            takeVideo(trackDuration(*track));
    return duration;
}

CMultiFileMediaInfo* CFileMediaInfo::getOwner() const
{
    return mRecord->mOwner;
}

// Only stores the pointer: neither the old nor the new owner is told.
void CFileMediaInfo::setOwner(CMultiFileMediaInfo* owner)
{
    mRecord->mOwner = owner;
}

CString CFileMediaInfo::getFilename() const
{
    return mRecord->mFilename;
}

void CFileMediaInfo::setFilename(const CString& filename)
{
    mRecord->mFilename = filename;
    tellOwnerFilesChanged();
}

// Called after a change is made, so that an owner that looks at this file sees the new state.
// Without an owner it does nothing.
void CFileMediaInfo::tellOwnerFilesChanged() const
{
    if (CMultiFileMediaInfo* owner = getOwner())
        owner->filesChanged();
}

UInt32 CFileMediaInfo::getFileTypeID() const
{
    return mRecord->mFileTypeID;
}

// Unlike setFilename, this does not report to the owner; the same holds for setFileSettings.
void CFileMediaInfo::setFileTypeID(UInt32 fileTypeID)
{
    mRecord->mFileTypeID = fileTypeID;
}

CData CFileMediaInfo::getFileSettings() const
{
    return mRecord->mFileSettings;
}

void CFileMediaInfo::setFileSettings(const CData& fileSettings)
{
    mRecord->mFileSettings = fileSettings;
}

// The returned pointer stays owned by this file. It survives later additions, since the list holds
// pointers to the tracks, but ends when the audio tracks are removed or this file is assigned to.
CAudioTrackMediaInfo* CFileMediaInfo::addAudioTrackMediaInfo()
{
    CAudioTrackMediaInfo* track =
        mRecord->mAudioTracks.emplace_back(std::make_unique<CAudioTrackMediaInfo>(this)).get();
    // Made now rather than on first use: search workers read the overviews of the files of assets, and a
    // track read from a document has one from the start too.
    track->getAudioWaveformOverview();
    tellOwnerFilesChanged();
    return track;
}

UInt32 CFileMediaInfo::getNumAudioTrackMediaInfos() const
{
    return UInt32(mRecord->mAudioTracks.size());
}

// The index must be below getNumAudioTrackMediaInfos; otherwise the assertion fails and the result
// is null.
CAudioTrackMediaInfo* CFileMediaInfo::getAudioTrackMediaInfoAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mRecord->mAudioTracks.size()))
        return nullptr;
    return mRecord->mAudioTracks[index].get();
}

// As with audio, the track belongs to this file and the pointer is good until the video tracks are
// removed.
CVideoTrackMediaInfo* CFileMediaInfo::addVideoTrackMediaInfo()
{
    mRecord->mVideoTracks.push_back(std::make_unique<CVideoTrackMediaInfo>(this));
    tellOwnerFilesChanged();
    return mRecord->mVideoTracks.back().get();
}

UInt32 CFileMediaInfo::getNumVideoTrackMediaInfos() const
{
    return UInt32(mRecord->mVideoTracks.size());
}

CVideoTrackMediaInfo* CFileMediaInfo::getVideoTrackMediaInfoAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mRecord->mVideoTracks.size()))
        return nullptr;
    return mRecord->mVideoTracks[index].get();
}

// The duration is saved before the list is cleared, so it outlives the tracks: an audio-only file
// of 480000 samples at 48000 still gives that duration afterwards. The owner is told even if there
// was nothing to remove.
void CFileMediaInfo::removeAllAudioTrackMediaInfos()
{
    mRecord->mDurationBase = getDuration();
    mRecord->mAudioTracks.clear();
    tellOwnerFilesChanged();
}

void CFileMediaInfo::removeAllVideoTrackMediaInfos()
{
    mRecord->mDurationBase = getDuration();
    mRecord->mVideoTracks.clear();
    tellOwnerFilesChanged();
}

// The second call computes its base from the one the first call saved plus the video tracks still
// there, so the duration is carried through both. The owner is told twice.
void CFileMediaInfo::removeAllTrackMediaInfos()
{
    removeAllAudioTrackMediaInfos();
    removeAllVideoTrackMediaInfos();
}
