// The writable-format records of the media file registry: a write info with its audio codec settings and
// video codec records.
#include "media/files/CMediaFileRegistry.h"

#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/Assertion.h"

#include <algorithm>

namespace {

// Serves as the default legality check, so that a fresh record gives isLegalFormat a procedure to
// call instead of failing its nil check.
bool sEveryVideoFormatIsLegal(const CVideoTrackMediaInfo&)
{
    return true;
}

void sLeaveVideoFormat(CVideoTrackMediaInfo&) {}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// CMediaFileReadInfo

void CMediaFileReadInfo::addVideoCodecName(UInt32 codecID, const CString& name)
{
    mVideoCodecNames.push_back({codecID, name});
}

//----------------------------------------------------------------------------------------------------------------------
// CMediaFileWriteVideoCodecInfo

CMediaFileWriteVideoCodecInfo::CMediaFileWriteVideoCodecInfo()
    : mIsLegalProc(sEveryVideoFormatIsLegal), mMakeLegalProc(sLeaveVideoFormat)
{
}

// The answer comes wholly from the record's procedure. A format that replaces one of the two
// procedures should keep them consistent, since nothing here checks that a format changed by
// makeLegalFormat then passes isLegalFormat.
bool CMediaFileWriteVideoCodecInfo::isLegalFormat(const CVideoTrackMediaInfo& format) const
{
    if (AssertFailIfNil(mIsLegalProc))
        return false;
    return mIsLegalProc(format);
}

void CMediaFileWriteVideoCodecInfo::makeLegalFormat(CVideoTrackMediaInfo& format) const
{
    if (AssertFailIfNil(mMakeLegalProc))
        return;
    mMakeLegalProc(format);
}

//----------------------------------------------------------------------------------------------------------------------
// CMediaFileWriteInfo

struct CMediaFileWriteInfo::SInternals
{
    // Held by pointer so that growing or sorting the list moves only the pointers. The settings
    // stay where they are, which keeps the addresses handed out by addAudioCodec and the default
    // below valid as long as the write info lives.
    std::vector<std::unique_ptr<CAudioCodecEncodingSettings>> mAudioCodecSettings;
    // True at first because an empty list is in order. Each add clears it, and the next lookup by
    // index sorts and sets it again.
    bool mAudioCodecSettingsSorted = true;
    // Points into the list above without owning the settings. It follows the object and not a
    // position, so sorting doesn't change the default.
    CAudioCodecEncodingSettings* mDefaultAudioCodecSettings = nullptr;

    std::vector<std::unique_ptr<CMediaFileWriteVideoCodecInfo>> mVideoCodecInfos;
    bool mVideoCodecInfosSorted = true;
    CMediaFileWriteVideoCodecInfo* mDefaultVideoCodecInfo = nullptr;
};

namespace {

// By name, compared non-literally and localized; stable, so that equal names keep registration order.
template <typename T> void sSortByName(std::vector<std::unique_ptr<T>>& records, bool& sorted)
{
    // The flag spares repeated sorting, but it knows only of additions: a record renamed after the
    // sort keeps its old place until another one is added.
    if (sorted)
        return;
    std::stable_sort(records.begin(), records.end(),
                     [](const std::unique_ptr<T>& record1, const std::unique_ptr<T>& record2) {
                         return record1->mName.compareTo(record2->mName, CString::kCompareFlagsDefault) < 0;
                     });
    sorted = true;
}

// Searches from the front without sorting, so among records with the same ID the winner depends on
// whether a lookup by index has sorted yet. With "B" and then "A" added under one ID, it finds "B"
// before the sort and "A" after it.
template <typename T> T* sFindForID(const std::vector<std::unique_ptr<T>>& records, UInt32 codecID)
{
    for (const std::unique_ptr<T>& record : records)
        if (record->mCodecID == codecID)
            return record.get();
    return nullptr;
}

template <typename T>
T* sFindByName(const std::vector<std::unique_ptr<T>>& records, MediaFileNamePredicate predicate,
               void* userData)
{
    for (const std::unique_ptr<T>& record : records)
        if (predicate(record->mName, userData))
            return record.get();
    return nullptr;
}

} // namespace

CMediaFileWriteInfo::CMediaFileWriteInfo() : mInternals(std::make_unique<SInternals>()) {}

// Defined here, where SInternals is complete, because the unique_ptr needs the full type to delete
// it.
CMediaFileWriteInfo::~CMediaFileWriteInfo() = default;

CAudioCodecEncodingSettings* CMediaFileWriteInfo::addAudioCodec(UInt32 codecID, bool isDefault)
{
    std::unique_ptr<CAudioCodecEncodingSettings> settings =
        CAudioCodecRegistry::createEncodingSettings(codecID);
    if (!settings)
        return nullptr;
    // Taken before the move below, which leaves the local pointer empty.
    CAudioCodecEncodingSettings* added = settings.get();
    mInternals->mAudioCodecSettings.push_back(std::move(settings));
    mInternals->mAudioCodecSettingsSorted = false;
    // A later codec added as default replaces an earlier one. If none is, the default stays null
    // even when the list has entries.
    if (isDefault)
        mInternals->mDefaultAudioCodecSettings = added;
    return added;
}

CMediaFileWriteVideoCodecInfo* CMediaFileWriteInfo::addVideoCodec(bool isDefault)
{
    mInternals->mVideoCodecInfos.push_back(std::make_unique<CMediaFileWriteVideoCodecInfo>());
    // The new record has no name yet; the caller sets it through the returned pointer. Sorting
    // therefore waits for the first lookup by index, by which time the name must be set.
    mInternals->mVideoCodecInfosSorted = false;
    CMediaFileWriteVideoCodecInfo* added = mInternals->mVideoCodecInfos.back().get();
    if (isDefault)
        mInternals->mDefaultVideoCodecInfo = added;
    return added;
}

UInt32 CMediaFileWriteInfo::getAudioCodecEncodingSettingsCount() const
{
    return UInt32(mInternals->mAudioCodecSettings.size());
}

// Not const, since the first call after an add reorders the list. An index is good only until the
// next add: a codec whose name sorts earlier shifts the ones behind it.
CAudioCodecEncodingSettings* CMediaFileWriteInfo::getAudioCodecEncodingSettingsAtIndex(UInt32 index)
{
    sSortByName(mInternals->mAudioCodecSettings, mInternals->mAudioCodecSettingsSorted);
    // On an empty list even index 0 fails here, so callers check the count first.
    if (AssertFailIf(index >= mInternals->mAudioCodecSettings.size()))
        return nullptr;
    return mInternals->mAudioCodecSettings[index].get();
}

CAudioCodecEncodingSettings* CMediaFileWriteInfo::getAudioCodecEncodingSettingsForID(UInt32 codecID) const
{
    return sFindForID(mInternals->mAudioCodecSettings, codecID);
}

CAudioCodecEncodingSettings*
CMediaFileWriteInfo::findAudioCodecEncodingSettings(MediaFileNamePredicate predicate, void* userData) const
{
    return sFindByName(mInternals->mAudioCodecSettings, predicate, userData);
}

CAudioCodecEncodingSettings* CMediaFileWriteInfo::getDefaultAudioCodecEncodingSettings() const
{
    return mInternals->mDefaultAudioCodecSettings;
}

UInt32 CMediaFileWriteInfo::getVideoCodecInfoCount() const
{
    return UInt32(mInternals->mVideoCodecInfos.size());
}

CMediaFileWriteVideoCodecInfo* CMediaFileWriteInfo::getVideoCodecInfoAtIndex(UInt32 index)
{
    sSortByName(mInternals->mVideoCodecInfos, mInternals->mVideoCodecInfosSorted);
    if (AssertFailIf(index >= mInternals->mVideoCodecInfos.size()))
        return nullptr;
    return mInternals->mVideoCodecInfos[index].get();
}

CMediaFileWriteVideoCodecInfo* CMediaFileWriteInfo::getVideoCodecInfoForID(UInt32 codecID) const
{
    return sFindForID(mInternals->mVideoCodecInfos, codecID);
}

CMediaFileWriteVideoCodecInfo* CMediaFileWriteInfo::findVideoCodecInfo(MediaFileNamePredicate predicate,
                                                                       void* userData) const
{
    return sFindByName(mInternals->mVideoCodecInfos, predicate, userData);
}

CMediaFileWriteVideoCodecInfo* CMediaFileWriteInfo::getDefaultVideoCodecInfo() const
{
    return mInternals->mDefaultVideoCodecInfo;
}
