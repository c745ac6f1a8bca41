// This file holds non-ASCII text ("-∞dB") and must stay UTF-8.
#include "library/CAudioTrackMediaInfo.h"

#include "framework/SDictionaryStorage.h"

#include <cmath>

namespace {

// Shared by the dictionary constructor and writeToDictionary; after a change of text, entries
// written earlier would read as the fallback values.
const CString sCodecTypeIDKey("codecTypeID");
const CString sCodecSettingsKey("codecSettings");
const CString sSampleRateKey("sampleRate");
const CString sBitDepthKey("bitDepth");
const CString sChannelsKey("channels");
const CString sChannelMaskKey("channelMask");
const CString sPeakValueKey("peakValue");
const CString sRMSValueKey("RMSValue");
const CString sDataIsBigEndianKey("dataIsBigEndian");
const CString sDataIsInterleavedKey("dataIsInterleaved");
const CString sDataIsOffsetBinaryKey("dataIsOffsetBinary");
const CString sAudioWaveformOverviewKey("audioWaveformOverview");

const CString sUnknownText("Unknown");
// sGetPeakValueFromString recognises this text by its ∞ sign, so the two must change together.
const CString sMinusInfinityDecibelsText("-∞dB");

// The codec settings are kept under this id among the items of the CMediaInfo base, not in
// SRecord, so they are reached through getData, setData, hasValue and removeValue.
constexpr UInt32 kCodecSettingsItemID = 'Cdec';
// Used in both places that create an overview, so that a loaded one and one made on demand get the
// same block size.
constexpr UInt32 kOverviewSamplesPerBlock = 256;

// One row of the layout table. The low byte of the code is the channel count and the high byte
// tells apart the layouts of that count: 0x0706 is variant 7 of six channels.
struct SChannelLayout
{
    UInt16 mCode;
    // Set on the rows of variant 0 from three channels up, which state a count but no speaker
    // order; sGetChannelMapNames can leave them out.
    bool mUnspecified;
    // Also a lookup key: sGetChannelMapForName compares it exactly, so a reworded name no longer
    // leads back to its code.
    CString mName;
};

// Searches run from the top and stop at the first match, so each code and each name must be unique
// to be reachable. The order of the rows is also the order in which sGetChannelMapNames lists
// them; it need not follow the codes.
const SChannelLayout sChannelLayouts[] = {
    {0x0001, false, CString("Mono - C")},
    {0x0002, false, CString("Stereo - L R")},
    {0x0102, false, CString("Stereo - C LFE")},
    {0x0202, false, CString("Stereo - Ls Rs")},
    {0x0302, false, CString("Stereo - Lt Rt (Matrix encoded stereo stream)")},
    {0x0003, true, CString("3 - Unspecified Order")},
    {0x0103, false, CString("2.1 - L R LFE")},
    {0x0203, false, CString("3 - L R C")},
    {0x0303, false, CString("3 - C L R")},
    {0x0403, false, CString("3 - L R Cs")},
    {0x0503, false, CString("3 - L C R")},
    {0x0004, true, CString("4 - Unspecified Order")},
    {0x0104, false, CString("3.1 - L R LFE Cs")},
    {0x0204, false, CString("3.1 - L R C LFE")},
    {0x0304, false, CString("3.1 - L C R LFE")},
    {0x0404, false, CString("3.1 - L R Cs LFE")},
    {0x0504, false, CString("4 - L R Ls Rs (Quadraphonic)")},
    {0x0604, false, CString("4 - L R C Cs")},
    {0x0704, false, CString("4 - C L R Cs")},
    {0x0804, false, CString("4 - L C R Cs")},
    // The layouts below down to the octagon name what a file's channel mask may say beyond the layouts
    // above, in WAVE's order. Where a layout has side speakers and no back pair, "Ls Rs" is the side pair.
    {0x0904, false, CString("4 - L R Ls Rs (Side surrounds)")},
    {0x0005, true, CString("5 - Unspecified Order")},
    {0x0105, false, CString("4.1 - L R LFE Ls Rs")},
    {0x0205, false, CString("4.1 - L R C LFE Cs")},
    {0x0305, false, CString("4.1 - L R Ls Rs LFE")},
    {0x0405, false, CString("4.1 - L C R Cs LFE")},
    {0x0505, false, CString("5 - L R C Ls Rs")},
    {0x0605, false, CString("5 - L R Ls Rs C (Pentagonal)")},
    {0x0705, false, CString("5 - L C R Ls Rs")},
    {0x0805, false, CString("5 - C L R Ls Rs")},
    {0x0905, false, CString("5 - L R C Ls Rs (Side surrounds)")},
    {0x0006, true, CString("6 - Unspecified Order")},
    {0x0106, false, CString("5.1 - L R C LFE Ls Rs")},
    {0x0206, false, CString("5.1 - L R Ls Rs C LFE")},
    {0x0306, false, CString("5.1 - L C R Ls Rs LFE")},
    {0x0406, false, CString("5.1 - C L R Ls Rs LFE")},
    {0x0506, false, CString("6 - L R Ls Rs C Cs (Hexagonal)")},
    {0x0606, false, CString("6 - C L R Ls Rs Cs")},
    // WAVE's other 5.1, whose surrounds are side speakers (the layout ffmpeg decodes most 5.1 into): the
    // same speakers as 0x0106 under a mask of its own, which a conversion keeping the layout keeps.
    {0x0706, false, CString("5.1 - L R C LFE Ls Rs (Side surrounds)")},
    // The hexagon in WAVE's order (FL FR FC BL BR BC), as AAC's decoders give it: a layout whose mask a
    // WAVE or FLAC file can state.
    {0x0806, false, CString("6 - L R C Ls Rs Cs")},
    {0x0906, false, CString("6 - L R C Cs Ls Rs")},
    {0x0A06, false, CString("6 - L R Lc Rc Ls Rs")},
    {0x0007, true, CString("7 - Unspecified Order")},
    {0x0107, false, CString("6.1 - L R C LFE Ls Rs Cs")},
    {0x0207, false, CString("6.1 - C L R Ls Rs Cs LFE")},
    {0x0307, false, CString("6.1 - L C R Ls Cs Rs LFE")},
    {0x0407, false, CString("7 - L R Ls Rs C Rls Rrs")},
    {0x0507, false, CString("7 - C L R Ls Rs Rls Rrs")},
    {0x0607, false, CString("7 - L R Ls Rs C Lc Rc")},
    // 7.0 of rear and side pairs in WAVE's order (FL FR FC BL BR SL SR), as AAC's decoders give it.
    {0x0707, false, CString("7 - L R C Ls Rs Rls Rrs")},
    {0x0807, false, CString("6.1 - L R C LFE Cs Ls Rs")},
    {0x0907, false, CString("6.1 - L R LFE Lc Rc Ls Rs")},
    {0x0A07, false, CString("7 - L R C Lc Rc Ls Rs")},
    // A 5.1 with a top centre ("Tc"), a speaker no output layout has.
    {0x0B07, false, CString("6.1 - L R C LFE Ls Rs Tc")},
    // Vorbis' 6.1: the side pair, then the back centre, LFE last (FL FC FR SL SR BC LFE).
    {0x0C07, false, CString("6.1 - L C R Rls Rrs Cs LFE")},
    {0x0008, true, CString("8 - Unspecified Order")},
    {0x0108, false, CString("7.1 - L R C LFE Ls Rs Lc Rc")},
    {0x0208, false, CString("7.1 - C Lc Rc L R Ls Rs LFE")},
    {0x0308, false, CString("7.1 - L R C LFE Ls Rs Rls Rrs")},
    {0x0408, false, CString("7.1 - L R Ls Rs C LFE Lc Rc")},
    {0x0508, false, CString("7.1 - L R C LFE Ls Rs Lt Rt (SMPTE DTV)")},
    {0x0608, false, CString("7.1 - L Lc C Rc R Ls Rs LFE")},
    {0x0A08, false, CString("7.1 - C L R Ls Rs LFE Lt Rt")},
    {0x0708, false, CString("8 - L R Ls Rs C Cs Lw Rw (Octagonal)")},
    {0x0808, false, CString("8 - C L R Ls Rs Rls Rrs Cs")},
    // The octagon in WAVE's order (FL FR FC BL BR BC SL SR), as AAC's decoders give it.
    {0x0908, false, CString("8 - L R C Ls Rs Cs Lw Rw (Octagonal)")},
    // Vorbis' 7.1: the side pair before the rear pair, LFE last.
    {0x0B08, false, CString("7.1 - L C R Rls Rrs Ls Rs LFE")},
    {0x0C08, false, CString("7.1 - L R C LFE Lc Rc Ls Rs")},
    {0x0009, true, CString("9 - Unspecified Order")},
    {0x000A, true, CString("10 - Unspecified Order")},
};

// The short channel text of a layout; null where the count alone is shown.
const char* sChannelText(UInt16 channelMap)
{
    // For example, 0x0706 splits into variant 7 and count 6, which gives "5.1" below.
    UInt8 variant = UInt8(channelMap >> 8);
    UInt8 count = UInt8(channelMap & 0xFF);
    // Texts of the counts 2…8 and 3…8 of the variants that name them all.
    static const char* const kVariant1[] = {"1.1", "2.1", "3.1", "4.1", "5.1", "6.1", "7.1"};
    // The first entry belongs to count 2, hence the index count - 2: 0x0206 reads entry 4, "5.1".
    static const char* const kVariants2And3[] = {"Stereo", "3", "3.1", "4.1", "5.1", "6.1", "7.1"};
    // The first entry belongs to count 3: 0x0404 reads entry 1, "3.1". Each table needs an entry
    // for every count its range check lets through, or the read would run past its end.
    static const char* const kVariant4[] = {"3", "3.1", "4.1", "5.1", "7", "7.1"};
    static const char* const kVariant5[] = {"3", "4", "5", "6", "7", "7.1"};
    // Starts at count 4, as no three-channel layout has variant 6: 0x0608 reads entry 4, "7.1".
    static const char* const kVariant6[] = {"4", "5", "6", "7", "7.1"};
    static const char* const kPlain[] = {"3", "4", "5", "6", "7", "8"};

    switch (variant) {
    case 0x00:
        // Code 0 gets words instead of a number, as zero bits and a zero sample rate do in their
        // own texts.
        if (count == 0)
            return "unchanged channels";
        if (count == 1)
            return "Mono";
        if (count == 2)
            return "Stereo";
        // Nine and ten channels have rows in the layout table but no text here, so
        // sChannelMapToString shows the bare count.
        return ((count >= 3) && (count <= 8)) ? kPlain[count - 3] : nullptr;
    case 0x01:
        return ((count >= 2) && (count <= 8)) ? kVariant1[count - 2] : nullptr;
    case 0x02:
    case 0x03:
        return ((count >= 2) && (count <= 8)) ? kVariants2And3[count - 2] : nullptr;
    case 0x04:
        return ((count >= 3) && (count <= 8)) ? kVariant4[count - 3] : nullptr;
    case 0x05:
        return ((count >= 3) && (count <= 8)) ? kVariant5[count - 3] : nullptr;
    case 0x06:
        return ((count >= 4) && (count <= 8)) ? kVariant6[count - 4] : nullptr;
    // The text depends on whether the layout in the table has an LFE, not on the count alone: six
    // channels are "5.1" here but "6" under variants 8 and 9.
    case 0x07:
        return (count == 4)   ? "4"
               : (count == 5) ? "5"
               : (count == 6) ? "5.1"
               : (count == 7) ? "7"
               : (count == 8) ? "8"
                              : nullptr;
    case 0x08:
    // The two variants share their texts because, for each count from 4 to 8, their layouts agree
    // on having an LFE or not. A new row that breaks this needs a case of its own.
    case 0x09:
        return (count == 4)   ? "4"
               : (count == 5) ? "5"
               : (count == 6) ? "6"
               : (count == 7) ? "6.1"
               : (count == 8) ? "8"
                              : nullptr;
    case 0x0A:
        return (count == 6) ? "6" : (count == 7) ? "7" : (count == 8) ? "7.1" : nullptr;
    // This variant and the next have rows for seven and eight channels only.
    case 0x0B:
        return (count == 7) ? "6.1" : (count == 8) ? "7.1" : nullptr;
    case 0x0C:
        return (count == 7) ? "6.1" : (count == 8) ? "7.1" : nullptr;
    // An unknown variant is no error: null makes the caller fall back to the channel count.
    default:
        return nullptr;
    }
}

} // namespace

// The track's values, apart from the codec settings. The initialisers describe a new track made
// without a dictionary; the dictionary constructor replaces them with fallbacks of its own.
struct CAudioTrackMediaInfo::SRecord
{
    // Null in a new track until getAudioWaveformOverview creates it. Assignment, clone and isEqual
    // leave it out.
    std::unique_ptr<CAudioWaveformOverview> mAudioWaveformOverview;
    // Not owned and never deleted here. It is set at construction, is null in a clone, and is not
    // changed by assignment.
    CFileMediaInfo* mOwner;
    // Minus 1 means that the level is not known, as distinct from 0, which is silence.
    Float32 mPeakValue = -1;
    Float32 mRMSValue = -1;
    Float32 mSampleRate = 44100;
    UInt32 mCodecTypeID = kCodecTypeFloatPCM;
    UInt8 mDataFlags = kDataFlagInterleaved;
    UInt8 mBits = 32;
    UInt16 mChannelMap = kChannelMapStereo;
    // Zero means that there is no mask, and then nothing is written for it.
    UInt32 mChannelMask = 0;

    explicit SRecord(CFileMediaInfo* owner) : mOwner(owner) {}

    // Changes one flag and leaves the others alone: clearing 4 in a value of 5 leaves 1. The casts
    // are needed because the bit operators yield int.
    void setFlag(UInt8 flag, bool set)
    {
        mDataFlags = set ? UInt8(mDataFlags | flag) : UInt8(mDataFlags & ~flag);
    }
};

CAudioTrackMediaInfo::CAudioTrackMediaInfo(CFileMediaInfo* owner) : mRecord(std::make_unique<SRecord>(owner))
{
}

// Missing numbers read as 0 and missing levels as -1, not as a new track's values: an empty
// dictionary gives codec type 0, rate 0, depth 0 and channel map 0, but still interleaved data.
CAudioTrackMediaInfo::CAudioTrackMediaInfo(CFileMediaInfo* owner, const CDictionaryX& dictionary,
                                           UInt32 loadFlags)
    : CMediaInfo(dictionary), mRecord(std::make_unique<SRecord>(owner))
{
    SRecord& record = *mRecord;
    record.mCodecTypeID = dictionary.getUInt32(sCodecTypeIDKey, 0);
    if ((loadFlags & kLoadFlagSkipCodecSettings) == 0) {
        CData codecSettings = dictionary.getData(sCodecSettingsKey);
        // setCodecSettings takes empty data as a removal, so without this test a dictionary
        // lacking the key would drop any settings item the base constructor had read.
        if (!codecSettings.isEmpty())
            setCodecSettings(codecSettings);
    }
    record.mSampleRate = dictionary.getFloat32(sSampleRateKey, 0);
    record.mBits = dictionary.getUInt8(sBitDepthKey, 0);
    record.mChannelMap = dictionary.getUInt16(sChannelsKey, 0);
    record.mChannelMask = dictionary.getUInt32(sChannelMaskKey, 0);
    record.mPeakValue = dictionary.getFloat32(sPeakValueKey, -1);
    record.mRMSValue = dictionary.getFloat32(sRMSValueKey, -1);
    // The record starts with the interleaved flag set; clearing it all first leaves the three
    // reads below as the sole source of the flags.
    record.mDataFlags = 0;
    record.setFlag(kDataFlagBigEndian, dictionary.getBool(sDataIsBigEndianKey, false));
    record.setFlag(kDataFlagInterleaved, dictionary.getBool(sDataIsInterleavedKey, true));
    record.setFlag(kDataFlagOffsetBinary, dictionary.getBool(sDataIsOffsetBinaryKey, false));
    // Made even when the dictionary holds no overview, so a track read this way has the object
    // from the start and writes an entry for it, while a new track has none until asked.
    record.mAudioWaveformOverview = std::make_unique<CAudioWaveformOverview>(
        dictionary.getDictionary(sAudioWaveformOverviewKey), kOverviewSamplesPerBlock);
}

// Defined here because SRecord is complete only in this file, and unique_ptr needs the complete
// type to delete it.
CAudioTrackMediaInfo::~CAudioTrackMediaInfo() = default;

// The caller owns the result. It has no owner file and no waveform overview, since assignment
// copies neither.
CMetadataValueProvider* CAudioTrackMediaInfo::clone() const
{
    CAudioTrackMediaInfo* trackInfo = new CAudioTrackMediaInfo(nullptr);
    *trackInfo = *this;
    return trackInfo;
}

CDictionaryX CAudioTrackMediaInfo::writeToDictionary(const SDictionaryStorage& storage) const
{
    const SRecord& record = *mRecord;
    // The base's dictionary is the starting point and the track's keys are added to it. The codec
    // settings get no key below because they are held as one of the base's items.
    CDictionaryX dictionary = CMediaInfo::writeToDictionary(storage);
    dictionary.setUInt32(sCodecTypeIDKey, record.mCodecTypeID);
    dictionary.setFloat32(sSampleRateKey, record.mSampleRate);
    dictionary.setUInt8(sBitDepthKey, record.mBits);
    dictionary.setUInt16(sChannelsKey, record.mChannelMap);
    // Only a track whose file names speakers beyond the layouts has one; every other track's entry stays as
    // it was.
    if (record.mChannelMask != 0)
        dictionary.setUInt32(sChannelMaskKey, record.mChannelMask);
    dictionary.setFloat32(sPeakValueKey, record.mPeakValue);
    dictionary.setFloat32(sRMSValueKey, record.mRMSValue);
    dictionary.setBool(sDataIsBigEndianKey, (record.mDataFlags & kDataFlagBigEndian) != 0);
    dictionary.setBool(sDataIsInterleavedKey, (record.mDataFlags & kDataFlagInterleaved) != 0);
    dictionary.setBool(sDataIsOffsetBinaryKey, (record.mDataFlags & kDataFlagOffsetBinary) != 0);
    // Testing the pointer, rather than calling getAudioWaveformOverview, keeps writing from
    // creating an empty overview; that method is not const either.
    if (record.mAudioWaveformOverview)
        dictionary.setDictionary(sAudioWaveformOverviewKey,
                                 record.mAudioWaveformOverview->getDictionary(&storage));
    return dictionary;
}

CFileMediaInfo* CAudioTrackMediaInfo::getOwner() const
{
    return mRecord->mOwner;
}

// Copies the values, the codec settings and the base's part. The owner and the waveform overview
// remain those of the target, so a track keeps its place in its file when it takes over another's
// format.
CAudioTrackMediaInfo& CAudioTrackMediaInfo::operator=(const CAudioTrackMediaInfo& other)
{
    if (this == &other)
        return *this;
    SRecord& record = *mRecord;
    const SRecord& otherRecord = *other.mRecord;
    record.mCodecTypeID = otherRecord.mCodecTypeID;
    record.mSampleRate = otherRecord.mSampleRate;
    record.mBits = otherRecord.mBits;
    record.mChannelMap = otherRecord.mChannelMap;
    record.mChannelMask = otherRecord.mChannelMask;
    record.mPeakValue = otherRecord.mPeakValue;
    record.mRMSValue = otherRecord.mRMSValue;
    record.mDataFlags = otherRecord.mDataFlags;
    // Goes through the accessors because the settings are not in the record. Empty settings remove
    // the item, so none of the old codec's remain beside the new codec type.
    setCodecSettings(other.getCodecSettings());
    CMediaInfo::operator=(other);
    return *this;
}

// Strict equality, levels and base values included; the special "any" values match only themselves
// here, unlike in isSameDataFormat. The owner and the waveform overview are not compared.
bool CAudioTrackMediaInfo::isEqual(const CAudioTrackMediaInfo& other) const
{
    const SRecord& record = *mRecord;
    const SRecord& otherRecord = *other.mRecord;
    return (record.mCodecTypeID == otherRecord.mCodecTypeID) &&
           (record.mSampleRate == otherRecord.mSampleRate) && (record.mBits == otherRecord.mBits) &&
           (record.mChannelMap == otherRecord.mChannelMap) &&
           (record.mChannelMask == otherRecord.mChannelMask) &&
           (record.mPeakValue == otherRecord.mPeakValue) && (record.mRMSValue == otherRecord.mRMSValue) &&
           (record.mDataFlags == otherRecord.mDataFlags) &&
           (getCodecSettings() == other.getCodecSettings()) && CMediaInfo::isEqual(other);
}

UInt32 CAudioTrackMediaInfo::getCodecTypeID() const
{
    return mRecord->mCodecTypeID;
}

void CAudioTrackMediaInfo::setCodecTypeID(UInt32 codecTypeID)
{
    mRecord->mCodecTypeID = codecTypeID;
}

CData CAudioTrackMediaInfo::getCodecSettings() const
{
    return getData(kCodecSettingsItemID);
}

void CAudioTrackMediaInfo::setCodecSettings(const CData& codecSettings)
{
    // Empty settings are stored as no item at all, since getFormatDescription decides by the
    // item's presence whether to add ", settings".
    if (codecSettings.isEmpty())
        removeValue(kCodecSettingsItemID);
    else
        setData(kCodecSettingsItemID, codecSettings);
}

UInt8 CAudioTrackMediaInfo::getBits() const
{
    return mRecord->mBits;
}

void CAudioTrackMediaInfo::setBits(UInt8 bits)
{
    mRecord->mBits = bits;
}

Float32 CAudioTrackMediaInfo::getSampleRate(bool defaultWhenUnset) const
{
    // Written as "not greater than zero" so that zero, negative numbers and NaN all give 44100.
    // Without the argument set, the stored value is returned as it is, special codes included.
    if (defaultWhenUnset && !(mRecord->mSampleRate > 0))
        return 44100;
    return mRecord->mSampleRate;
}

void CAudioTrackMediaInfo::setSampleRate(Float32 sampleRate)
{
    mRecord->mSampleRate = sampleRate;
}

UInt16 CAudioTrackMediaInfo::getChannelMap() const
{
    return mRecord->mChannelMap;
}

void CAudioTrackMediaInfo::setChannelMap(UInt16 channelMap)
{
    mRecord->mChannelMap = channelMap;
}

UInt32 CAudioTrackMediaInfo::getChannelMask() const
{
    return mRecord->mChannelMask;
}

void CAudioTrackMediaInfo::setChannelMask(UInt32 channelMask)
{
    mRecord->mChannelMask = channelMask;
}

UInt16 CAudioTrackMediaInfo::getChannels() const
{
    UInt16 channelMap = mRecord->mChannelMap;
    // These two are special codes rather than layouts, so they pass through whole. Callers that
    // treat the result as a count must rule them out first, as isSameDataFormat does with
    // kChannelMapAny.
    if ((channelMap == kChannelMapNone) || (channelMap == kChannelMapAny))
        return channelMap;
    return sGetChannelsFromChannelMap(channelMap);
}

Float32 CAudioTrackMediaInfo::getPeakValue() const
{
    return mRecord->mPeakValue;
}

void CAudioTrackMediaInfo::setPeakValue(Float32 peakValue)
{
    mRecord->mPeakValue = peakValue;
}

Float32 CAudioTrackMediaInfo::getRMSValue() const
{
    return mRecord->mRMSValue;
}

void CAudioTrackMediaInfo::setRMSValue(Float32 rmsValue)
{
    mRecord->mRMSValue = rmsValue;
}

bool CAudioTrackMediaInfo::isDataBigEndian() const
{
    return (mRecord->mDataFlags & kDataFlagBigEndian) != 0;
}

bool CAudioTrackMediaInfo::isDataInterleaved() const
{
    // A single channel has nothing to interleave, so the answer is false whatever the flag says.
    // The flag itself is kept and counts again once the channel map changes.
    if (mRecord->mChannelMap == kChannelMapMono)
        return false;
    return (mRecord->mDataFlags & kDataFlagInterleaved) != 0;
}

bool CAudioTrackMediaInfo::isDataOffsetBinary() const
{
    // The flag has a meaning for 8-bit samples alone: at another depth it stays stored and is
    // written to the dictionary, but reads as false here.
    return (mRecord->mBits == 8) && ((mRecord->mDataFlags & kDataFlagOffsetBinary) != 0);
}

void CAudioTrackMediaInfo::setDataIsBigEndian(bool bigEndian)
{
    mRecord->setFlag(kDataFlagBigEndian, bigEndian);
}

void CAudioTrackMediaInfo::setDataIsInterleaved(bool interleaved)
{
    mRecord->setFlag(kDataFlagInterleaved, interleaved);
}

void CAudioTrackMediaInfo::setDataIsOffsetBinary(bool offsetBinary)
{
    mRecord->setFlag(kDataFlagOffsetBinary, offsetBinary);
}

CString CAudioTrackMediaInfo::getBitsAsString(bool withUnit) const
{
    return sBitsToString(getBits(), withUnit);
}

CString CAudioTrackMediaInfo::getSampleRateAsString(bool withUnit) const
{
    return sSampleRateToString(withUnit, getSampleRate());
}

CString CAudioTrackMediaInfo::getChannelsAsString(bool withNames) const
{
    return sChannelMapToString(getChannelMap(), withNames);
}

CString CAudioTrackMediaInfo::getChannelMapName() const
{
    return sGetChannelMapName(getChannelMap());
}

CString CAudioTrackMediaInfo::getPeakValueAsPercentString() const
{
    // Levels are kept as fractions of full scale, hence the reference of 1: a peak of 0.5 shows as
    // "50.0%".
    return sGetPercentString(getPeakValue(), 1.0f);
}

CString CAudioTrackMediaInfo::getRMSValueAsPercentString() const
{
    return sGetPercentString(getRMSValue(), 1.0f);
}

CString CAudioTrackMediaInfo::getPeakValueAsDecibelString() const
{
    // With the same reference, 1.0 shows as "0.0dB" and 0.5 as "-6.0dB".
    return sGetDecibelString(getPeakValue(), 1.0f);
}

CString CAudioTrackMediaInfo::getRMSValueAsDecibelString() const
{
    return sGetDecibelString(getRMSValue(), 1.0f);
}

// Joins codec, depth, rate and channels, then the details asked for. With both units, 16 bits at
// 44100 and channel map 0x0106 read ", 16 bits, 44.100 kHz, 5.1" after the codec type.
CString CAudioTrackMediaInfo::getFormatDescription(bool bitsUnit, bool rateUnit, bool endianness,
                                                   bool interleaving, bool offsetBinary, bool settings) const
{
    CString description = CString::forOSType(getCodecTypeID());
    description += CString(", ") + sBitsToString(getBits(), bitsUnit);
    description += CString(", ") + sSampleRateToString(rateUnit, getSampleRate());
    description += CString(", ") + sChannelMapToString(getChannelMap(), true);
    // Samples of one byte have no byte order to name.
    if (endianness && (getBits() != 8))
        description += CString(isDataBigEndian() ? ", big-endian" : ", little-endian");
    // Only the less usual arrangement is named. The channel count is tested because
    // isDataInterleaved is also false for mono, which must not be called non-interleaved.
    if (interleaving && (getChannels() > 1) && !isDataInterleaved())
        description += CString(", non-interleaved");
    if (offsetBinary && (getBits() == 8) && ((mRecord->mDataFlags & kDataFlagOffsetBinary) != 0))
        description += CString(", offset binary");
    if (settings && hasValue(kCodecSettingsItemID))
        description += CString(", settings");
    return description;
}

// Tells whether two tracks hold their samples in the same raw form. It is true for PCM alone: two
// tracks of another codec give false even when all their values agree. An "any" value on either
// side matches, so a format with open choices can be compared with a real one.
bool CAudioTrackMediaInfo::isSameDataFormat(const CAudioTrackMediaInfo& other) const
{
    const SRecord& a = *mRecord;
    const SRecord& b = *other.mRecord;
    auto isAnyRate = [](Float32 rate) { return (rate == kSampleRateAny) || (rate == kSampleRateAnyOther); };

    bool pcm = (a.mCodecTypeID == kCodecTypeFloatPCM) || (a.mCodecTypeID == kCodecTypeIntegerPCM);
    // Both types must be equal, so testing one side for PCM covers the other.
    if (!pcm || (b.mCodecTypeID != a.mCodecTypeID))
        return false;
    if (getCodecSettings() != other.getCodecSettings())
        return false;
    if ((a.mBits != b.mBits) && (a.mBits != kBitsAny) && (b.mBits != kBitsAny))
        return false;
    if ((a.mSampleRate != b.mSampleRate) && !isAnyRate(a.mSampleRate) && !isAnyRate(b.mSampleRate))
        return false;
    // Compares counts, not layouts: two tracks with as many channels pass here even if their
    // speakers are ordered differently.
    if ((sGetChannelsFromChannelMap(a.mChannelMap) != sGetChannelsFromChannelMap(b.mChannelMap)) &&
        (a.mChannelMap != kChannelMapAny) && (b.mChannelMap != kChannelMapAny))
        return false;

    // Byte order does not matter where both sides are single bytes (or either depth is any).
    bool bothSingleBytes =
        ((a.mBits == 8) || (a.mBits == kBitsAny)) && ((b.mBits == 8) || (b.mBits == kBitsAny));
    // The flags are compared directly. Depths 8 and any skip this test, while 16 and any do not,
    // because 16-bit samples do have a byte order.
    if (!bothSingleBytes && ((a.mDataFlags & kDataFlagBigEndian) != (b.mDataFlags & kDataFlagBigEndian)))
        return false;
    // The "any" map is ruled out first, since getChannels returns that code unreduced and it could
    // pass for a large count. With one channel on either side the arrangement makes no difference.
    if ((a.mChannelMap != kChannelMapAny) && (b.mChannelMap != kChannelMapAny) && (getChannels() > 1) &&
        (other.getChannels() > 1) && (isDataInterleaved() != other.isDataInterleaved()))
        return false;
    // Both depths must be exactly 8; if one is any, the flag is ignored.
    if ((a.mBits == 8) && (b.mBits == 8) &&
        ((a.mDataFlags & kDataFlagOffsetBinary) != (b.mDataFlags & kDataFlagOffsetBinary)))
        return false;
    return true;
}

// Creates the overview on first request. Nothing here replaces the object afterwards, so a
// reference stays good for as long as the track keeps its record.
CAudioWaveformOverview& CAudioTrackMediaInfo::getAudioWaveformOverview()
{
    if (!mRecord->mAudioWaveformOverview)
        mRecord->mAudioWaveformOverview =
            std::make_unique<CAudioWaveformOverview>(CDictionaryX(), kOverviewSamplesPerBlock);
    return *mRecord->mAudioWaveformOverview;
}

void CAudioTrackMediaInfo::setAudioWaveformOverview(const CAudioWaveformOverview& overview)
{
    // Assigns into the existing object instead of swapping the pointer, so references handed out
    // earlier see the new contents.
    getAudioWaveformOverview() = overview;
}

CString CAudioTrackMediaInfo::sBitsToString(UInt8 bits, bool withUnit)
{
    // Zero stands for keeping the depth. The cast makes the value a plain number, as UInt8 is a
    // character type to C++.
    CString text = (bits == 0) ? CString("unchanged") : CString(UInt32(bits));
    return withUnit ? text + CString(" bits") : text;
}

CString CAudioTrackMediaInfo::sSampleRateToString(bool withUnit, Float32 sampleRate)
{
    // Zero must be caught before formatting, or it would show as "0.000" rather than as a rate
    // left alone.
    if (sampleRate == 0)
        return CString(withUnit ? "unchanged sample rate" : "unchanged");
    // Shown in kHz with three decimals, so 44100 gives "44.100" and 22050 gives "22.050".
    CString text = CString::withFormat("%.3f", Float64(sampleRate) / 1000.0);
    return withUnit ? text + CString(" kHz") : text;
}

CString CAudioTrackMediaInfo::sChannelMapToString(UInt16 channelMap, bool withNames)
{
    // With names, 0x0106 gives "5.1"; without them it gives "6". A code that has no short text,
    // such as 0x0009, falls through to its count, "9".
    if (withNames)
        if (const char* text = sChannelText(channelMap))
            return CString(text);
    return CString(UInt32(channelMap & 0xFF));
}

CString CAudioTrackMediaInfo::sGetChannelMapName(UInt16 channelMap)
{
    for (const SChannelLayout& layout : sChannelLayouts)
        if (layout.mCode == channelMap)
            return layout.mName;
    // Reached for any code without a row, 0 among them.
    return CString::mEmpty;
}

// The pointers lead into the static table: they stay valid while the program runs and must not be
// deleted by the caller.
TPtrArray<const CString*> CAudioTrackMediaInfo::sGetChannelMapNames(UInt16 channelCount,
                                                                    bool includeUnspecified)
{
    TPtrArray<const CString*> names;
    for (const SChannelLayout& layout : sChannelLayouts)
        if ((sGetChannelsFromChannelMap(layout.mCode) == channelCount) &&
            (includeUnspecified || !layout.mUnspecified))
            names.add(&layout.mName);
    return names;
}

UInt16 CAudioTrackMediaInfo::sGetChannelMapForName(const CString& name)
{
    for (const SChannelLayout& layout : sChannelLayouts)
        if (layout.mName == name)
            return layout.mCode;
    // No row has code 0, so the result cannot be mistaken for a layout.
    return 0;
}

CString CAudioTrackMediaInfo::sGetPercentString(Float32 value, Float32 reference)
{
    // An exact comparison works because -1 has an exact float form and is stored as a constant,
    // not computed.
    if (value == -1)
        return sUnknownText;
    return CString::withFormat("%.1f%%", Float64(sAmplitudeToPercent(value, reference)));
}

CString CAudioTrackMediaInfo::sGetDecibelString(Float32 value, Float32 reference)
{
    if (value == -1)
        return sUnknownText;
    // The logarithm of zero is minus infinity, which the number format would print in its own
    // spelling; the fixed text is one that sGetPeakValueFromString can read back.
    if (value == 0)
        return sMinusInfinityDecibelsText;
    return CString::withFormat("%.1fdB", Float64(sAmplitudeToDecibels(value, reference)));
}

UInt8 CAudioTrackMediaInfo::sBitsFromString(const CString& text)
{
    // Only the low byte is kept, so a number past 255 wraps: 256 gives 0, the value shown as
    // "unchanged".
    return UInt8(text.getUInt32(10) & 0xFF);
}

Float32 CAudioTrackMediaInfo::sSampleRateFromString(const CString& text)
{
    Float32 rate = text.getFloat32();
    // The upper-case copy lets any spelling of the unit match. A number without it is taken as
    // hertz, so a text made by sSampleRateToString without its unit does not read back as the same
    // rate.
    if (text.uppercased().contains(CString("KHZ")))
        rate *= 1000.0f;
    return rate;
}

UInt16 CAudioTrackMediaInfo::sChannelsFromString(const CString& text)
{
    // The order matters: "5.1" must be tested before "5" and "1.1" before everything with a 1.
    static const struct
    {
        const char* mText;
        // The total with the LFE counted, so "5.1" stands for 6.
        UInt16 mChannels;
    } kTexts[] = {
        {"MONO", 1}, {"1.1", 2}, {"STEREO", 2}, {"2.1", 3}, {"3.1", 4}, {"3", 3}, {"4.1", 5}, {"4", 4},
        {"5.1", 6},  {"5", 5},   {"6.1", 7},    {"6", 6},   {"7.1", 8}, {"7", 7}, {"8", 8},
    };
    CString upper = text.uppercased();
    // The first text found anywhere in the input wins, so a full layout name works too: "5.1 - L R
    // C LFE Ls Rs" gives 6.
    for (const auto& entry : kTexts)
        if (upper.contains(CString(entry.mText)))
            return entry.mChannels;
    // Reached by texts such as "1", "2", "9" and "10", which contain none of the entries.
    return text.getUInt16(10);
}

// The inverse of the two level texts. The kinds are told apart by their marks, tested in turn:
// "Unknown" gives -1, "50%" half the reference, the infinity sign 0, and the rest is read as
// decibels.
Float32 CAudioTrackMediaInfo::sGetPeakValueFromString(const CString& text, Float32 reference)
{
    CString upper = text.uppercased();
    if (upper.contains(CString("UNKNOWN")))
        return -1;
    if (upper.contains(CString("%")))
        return sPercentToAmplitude(text.getFloat32(), reference);
    // The text shown for silence has no number to read.
    if (upper.contains(CString("∞")))
        return 0;
    // A bare number lands here as well: "-20" gives a tenth of the reference.
    return sDecibelsToAmplitude(text.getFloat32(), reference);
}

// The factor is 20 because these are amplitudes, not powers. The value must be above zero: zero
// gives minus infinity and a negative one NaN, which is why sGetDecibelString handles 0 and -1
// before calling.
Float32 CAudioTrackMediaInfo::sAmplitudeToDecibels(Float32 value, Float32 reference)
{
    return 20.0f * std::log10(value / reference);
}

Float32 CAudioTrackMediaInfo::sDecibelsToAmplitude(Float32 decibels, Float32 reference)
{
    // Undoes sAmplitudeToDecibels for the same reference: -6 dB gives about 0.501 of it, and 0 dB
    // the reference itself.
    return std::pow(10.0f, decibels / 20.0f) * reference;
}

Float32 CAudioTrackMediaInfo::sAmplitudeToPercent(Float32 value, Float32 reference)
{
    // The reference must not be zero, since it is the divisor; 0.25 of a reference of 1 gives 25.
    return value / reference * 100.0f;
}

Float32 CAudioTrackMediaInfo::sPercentToAmplitude(Float32 percent, Float32 reference)
{
    return reference * (percent / 100.0f);
}

// The code is either an instruction or a rate. Zero keeps the source rate, the four pull codes
// scale it, and any other value is itself the result.
Float32 CAudioTrackMediaInfo::sApplySampleRatePull(Float32 code, Float32 sourceRate)
{
    // Scaling is done in double precision, so rounding to a float happens once, at the return.
    Float64 rate = sourceRate;
    if (code == 0)
        return sourceRate;
    if (code == kSampleRatePullDown1041)
        return Float32(rate * 1000.0 / 1041.666);
    // A source of 48000 becomes about 47952 here and 48048 with the matching pull up; the 1041
    // pair gives about 46080 and 50000.
    if (code == kSampleRatePullDown1001)
        return Float32(rate * 1000.0 / 1001.0);
    if (code == kSampleRatePullUp1041)
        return Float32(rate * 1041.666 / 1000.0);
    if (code == kSampleRatePullUp1001)
        return Float32(rate * 1001.0 / 1000.0);
    // Not a pull code, so it is the wanted rate itself, and the source rate plays no part.
    return code;
}
