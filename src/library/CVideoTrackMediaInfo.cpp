/*
 * Keeps one video track's codec, codec settings, frame size and frame rate in a private record,
 * moves them to and from a dictionary, and turns sizes and rates into display text and back.
 * Loading and writing both let the media-info base do its part first and then handle the track's
 * own keys. In the text functions −1 stands for an unknown value and gives empty text, while 0 is
 * shown as a number. The owner is a plain pointer set only at construction; assignment, comparison
 * and the dictionary leave it out.
 */
#include "library/CVideoTrackMediaInfo.h"

#include "framework/SDictionaryStorage.h"

#include <cmath>

namespace {

const CString sCodecTypeIDKey("codecTypeID");
const CString sCodecSettingsKey("codecSettings");
const CString sFramerateKey("framerate");
const CString sFrameWidthKey("frameWidth");
const CString sFrameHeightKey("frameHeight");

// Older documents stored frame sizes in 16.16 fixed point: a value whose whole part has its low 16 bits
// clear is such a value.
Float32 sConvertFixedPointDimension(Float32 value)
{
    // 41943040 is 640 × 65536, so it leaves no remainder and becomes 640, while a plain 640 leaves
    // 640 and stays. 0 passes the test too, but scaling keeps it 0; −1 leaves −1 and is untouched.
    // The factor is a power of two, so a converted size comes out exact.
    if (std::fmod(std::trunc(Float64(value)), 65536.0) == 0.0)
        return value * (1.0f / 65536.0f);
    return value;
}

} // namespace

struct CVideoTrackMediaInfo::SRecord
{
    explicit SRecord(CFileMediaInfo* owner) : mOwner(owner) {}

    CData mCodecSettings; // empty: none
    // Not deleted with the record, and null for a clone, so callers of getOwner must expect null.
    CFileMediaInfo* mOwner;
    // A new track has size 0, not −1, so its size text reads "0 x 0" rather than being empty.
    Float32 mFrameWidth = 0;
    Float32 mFrameHeight = 0;
    Float32 mFramerate = -1;
    UInt32 mCodecTypeID = 0;
};

CVideoTrackMediaInfo::CVideoTrackMediaInfo(CFileMediaInfo* owner) : mRecord(std::make_unique<SRecord>(owner))
{
}

CVideoTrackMediaInfo::CVideoTrackMediaInfo(CFileMediaInfo* owner, const CDictionaryX& dictionary)
    : CMediaInfo(dictionary), mRecord(std::make_unique<SRecord>(owner))
{
    mRecord->mCodecTypeID = dictionary.getUInt32(sCodecTypeIDKey, 0);
    mRecord->mCodecSettings = dictionary.getData(sCodecSettingsKey);
    // A missing rate becomes −1, the unknown value, whereas a missing size becomes 0.
    mRecord->mFramerate = dictionary.getFloat32(sFramerateKey, -1);
    mRecord->mFrameWidth = sConvertFixedPointDimension(dictionary.getFloat32(sFrameWidthKey, 0));
    mRecord->mFrameHeight = sConvertFixedPointDimension(dictionary.getFloat32(sFrameHeightKey, 0));
}

CVideoTrackMediaInfo::~CVideoTrackMediaInfo() = default;

CVideoTrackMediaInfo* CVideoTrackMediaInfo::clone() const
{
    // The copy constructor is deleted, so the copy is made by assignment, which leaves the null
    // owner given here in place. The caller owns the returned object.
    CVideoTrackMediaInfo* track = new CVideoTrackMediaInfo(nullptr);
    *track = *this;
    return track;
}

CDictionaryX CVideoTrackMediaInfo::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = CMediaInfo::writeToDictionary(storage);
    dictionary.setUInt32(sCodecTypeIDKey, mRecord->mCodecTypeID);
    // Empty settings leave the key out.
    if (!mRecord->mCodecSettings.isEmpty())
        dictionary.setData(sCodecSettingsKey, mRecord->mCodecSettings);
    dictionary.setFloat32(sFramerateKey, mRecord->mFramerate);
    // Sizes are written as plain pixel values, never in fixed point. Reading them back sends them
    // through the conversion again, which leaves a usual size such as 1920 alone.
    dictionary.setFloat32(sFrameWidthKey, mRecord->mFrameWidth);
    dictionary.setFloat32(sFrameHeightKey, mRecord->mFrameHeight);
    return dictionary;
}

CVideoTrackMediaInfo& CVideoTrackMediaInfo::operator=(const CVideoTrackMediaInfo& other)
{
    if (this == &other)
        return *this;
    // The owner is deliberately not among the copied fields: the target stays a track of the file
    // it already belongs to.
    mRecord->mCodecTypeID = other.mRecord->mCodecTypeID;
    mRecord->mFramerate = other.mRecord->mFramerate;
    mRecord->mFrameWidth = other.mRecord->mFrameWidth;
    mRecord->mFrameHeight = other.mRecord->mFrameHeight;
    mRecord->mCodecSettings = other.mRecord->mCodecSettings;
    CMediaInfo::operator=(other);
    return *this;
}

bool CVideoTrackMediaInfo::isEqual(const CVideoTrackMediaInfo& other) const
{
    // The track's own fields are compared first; when they differ the media-info part is not
    // looked at.
    return isSameDataFormat(other) && CMediaInfo::isEqual(other);
}

bool CVideoTrackMediaInfo::isSameDataFormat(const CVideoTrackMediaInfo& other) const
{
    // Rates and sizes are compared exactly, without tolerance: 29.97 and 30000/1001 count as
    // different formats although both show as "29.97".
    return (mRecord->mCodecTypeID == other.mRecord->mCodecTypeID) &&
           (mRecord->mCodecSettings == other.mRecord->mCodecSettings) &&
           (mRecord->mFramerate == other.mRecord->mFramerate) &&
           (mRecord->mFrameWidth == other.mRecord->mFrameWidth) &&
           (mRecord->mFrameHeight == other.mRecord->mFrameHeight);
}

CFileMediaInfo* CVideoTrackMediaInfo::getOwner() const
{
    return mRecord->mOwner;
}

UInt32 CVideoTrackMediaInfo::getCodecTypeID() const
{
    return mRecord->mCodecTypeID;
}

void CVideoTrackMediaInfo::setCodecTypeID(UInt32 codecTypeID)
{
    mRecord->mCodecTypeID = codecTypeID;
}

CData CVideoTrackMediaInfo::getCodecSettings() const
{
    return mRecord->mCodecSettings;
}

void CVideoTrackMediaInfo::setCodecSettings(const CData& codecSettings)
{
    mRecord->mCodecSettings = codecSettings;
}

Float32 CVideoTrackMediaInfo::getFrameWidth() const
{
    return mRecord->mFrameWidth;
}

Float32 CVideoTrackMediaInfo::getFrameHeight() const
{
    return mRecord->mFrameHeight;
}

void CVideoTrackMediaInfo::setFrameSize(Float32 width, Float32 height)
{
    // Takes pixels as they are; the fixed-point conversion applies only to values read from a
    // dictionary.
    mRecord->mFrameWidth = width;
    mRecord->mFrameHeight = height;
}

Float32 CVideoTrackMediaInfo::getFramerate() const
{
    return mRecord->mFramerate;
}

void CVideoTrackMediaInfo::setFramerate(Float32 framerate)
{
    mRecord->mFramerate = framerate;
}

CString CVideoTrackMediaInfo::getFrameWidthAsString(bool withUnit) const
{
    return sFrameDimensionToString(withUnit, mRecord->mFrameWidth);
}

CString CVideoTrackMediaInfo::getFrameHeightAsString(bool withUnit) const
{
    return sFrameDimensionToString(withUnit, mRecord->mFrameHeight);
}

CString CVideoTrackMediaInfo::getFrameSizeAsString(bool withUnit) const
{
    return sFrameSizeToString(withUnit, mRecord->mFrameWidth, mRecord->mFrameHeight);
}

CString CVideoTrackMediaInfo::getFramerateAsString(bool withUnit) const
{
    return sFramerateToString(withUnit, mRecord->mFramerate);
}

CString CVideoTrackMediaInfo::sFrameDimensionToString(bool withUnit, Float32 value)
{
    if (value == -1)
        return CString::mEmpty;
    const char* unit = !withUnit ? "" : ((value == 1) ? " pixel" : " pixels");
    return CString::withFormat("%.0f%s", Float64(value), unit);
}

CString CVideoTrackMediaInfo::sFrameSizeToString(bool withUnit, Float32 width, Float32 height)
{
    if ((width == -1) || (height == -1))
        return CString::mEmpty;
    // The unit is plural whatever the numbers are, unlike the text of a single dimension.
    return CString::withFormat("%.0f x %.0f%s", Float64(width), Float64(height), withUnit ? " pixels" : "");
}

CString CVideoTrackMediaInfo::sFramerateToString(bool withUnit, Float32 framerate)
{
    if (framerate == -1)
        return CString::mEmpty;
    // Whole rates drop the decimals, so 25 gives "25"; others are rounded to two, so 23.976 gives
    // "23.98". Reading such a text back therefore need not give the stored rate.
    const char* format = (std::trunc(framerate) == framerate) ? "%.0f%s" : "%.2f%s";
    return CString::withFormat(format, Float64(framerate), withUnit ? " fps" : "");
}

Float32 CVideoTrackMediaInfo::sFrameDimensionFromString(const CString& text)
{
    // Mirrors sFrameDimensionToString, which gives empty text for −1.
    return text.isEmpty() ? -1 : Float32(text.getFloat64());
}

Float32 CVideoTrackMediaInfo::sFramerateFromString(const CString& text)
{
    return Float32(text.getFloat64());
}
