#include "media/codecs/CUncompressedAudioCodec.h"

#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/CLogFile.h"

#include <limits>

namespace {

// The bytes of one sample frame of the track, or 0 when its bits are no whole bytes or it has no channel
// count: such a track has no frames to move.
UInt32 sFrameSize(UInt8 bits, UInt16 channels)
{
    if ((bits == 0) || ((bits % 8) != 0) || (channels == 0) || (channels > 0xFF))
        return 0;
    return UInt32(bits / 8) * channels;
}

} // namespace

struct CUncompressedAudioCodec::SRecord
{
    // Byte offset, from the start of the stream, of the next byte the decoder reads.
    SInt64 mReadPosition = 0;
    // Whether the codec itself put the stream there. The file's source is shared (identification and the tag
    // readers move it too), so until the codec's first seek the stream may stand anywhere.
    bool mPositioned = false;
    UInt32 mEncodedPacketCount = 0;
    // The entries handed out by the format lists, refilled on each call.
    CAudioTrackMediaInfo mDecodingInfo{nullptr};
    CAudioTrackMediaInfo mEncodingInfo{nullptr};
};

CUncompressedAudioCodec::CUncompressedAudioCodec() : mRecord(std::make_unique<SRecord>()) {}

CUncompressedAudioCodec::~CUncompressedAudioCodec() = default;

// The entry of a format list: a fresh format with the file track's codec ID, bits, rate, channel map, byte
// order and offset-binary flag.
static TPtrArray<CAudioTrackMediaInfo*> sFormatList(CAudioTrackMediaInfo& entry,
                                                    const CAudioTrackMediaInfo& fileTrack, UInt32 codecTypeID)
{
    entry = CAudioTrackMediaInfo(nullptr);
    entry.setCodecTypeID(codecTypeID);
    entry.setBits(fileTrack.getBits());
    entry.setSampleRate(fileTrack.getSampleRate());
    entry.setChannelMap(fileTrack.getChannelMap());
    entry.setDataIsBigEndian(fileTrack.isDataBigEndian());
    entry.setDataIsOffsetBinary(fileTrack.isDataOffsetBinary());
    return TPtrArray<CAudioTrackMediaInfo*>{&entry};
}

TPtrArray<CAudioTrackMediaInfo*>
CUncompressedAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    UInt32 codecTypeID = fileTrack.getCodecTypeID();
    if (codecTypeID == 'fl32')
        codecTypeID = CAudioTrackMediaInfo::kCodecTypeFloatPCM;
    return sFormatList(mRecord->mDecodingInfo, fileTrack, codecTypeID);
}

ResultCode CUncompressedAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags)
{
    UInt8 bits = info->getBits();
    UInt16 channels = info->getChannels();
    if (sFrameSize(bits, channels) == 0) {
        LogErrorCode(kParamError, CString("measuring uncompressed audio of ") + CString(UInt32(bits)) +
                                      CString(" bits and ") + CString(UInt32(channels)) +
                                      CString(" channels"));
        return kParamError;
    }

    Float32 sampleRate = info->getSampleRate();
    if ((flags & kUpdateDuration) != 0) {
        UInt64 frames = (getStreamLength() / (bits / 8)) / channels;
        info->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, SInt64(frames), sampleRate);
    }
    if ((flags & kUpdateBitRate) != 0) {
        // Out-of-range floats have no integer value: a reserved (negative) rate has no bit rate.
        Float32 bitRate = Float32(bits) * Float32(channels) * sampleRate;
        if (!(bitRate > 0))
            bitRate = 0;
        info->setBitRate((bitRate >= 4294967296.0f) ? std::numeric_limits<UInt32>::max() : UInt32(bitRate));
    }
    return kNoError;
}

ResultCode CUncompressedAudioCodec::decode(CAudioData* data, const SAudioReadPosition& position)
{
    UInt8 bits = mTrackInfo.getBits();
    UInt16 channels = mTrackInfo.getChannels();
    UInt32 frameSize = sFrameSize(bits, channels);
    if (frameSize == 0) {
        LogErrorCode(kParamError, CString("decoding uncompressed audio of ") + CString(UInt32(bits)) +
                                      CString(" bits and ") + CString(UInt32(channels)) +
                                      CString(" channels"));
        data->clear();
        return kParamError;
    }
    // Reading into fewer bytes than a frame would deliver nothing, over and over.
    UInt32 size = data->getCapacity() - (data->getCapacity() % frameSize);
    if (size == 0) {
        LogErrorCode(kParamError, CString("decoding uncompressed audio into a buffer smaller than a frame"));
        data->clear();
        return kParamError;
    }

    if (position.mMode == SAudioReadPosition::kModeSeek) {
        // Channels × bits × samples / 8: with whole-byte samples exactly the frames' bytes.
        SInt64 target;
        if (__builtin_mul_overflow(SInt64(frameSize), position.mTime.getSampleCount(), &target)) {
            LogErrorCode(kParamError, CString("seeking uncompressed audio"));
            data->clear();
            return kParamError;
        }
        // A seek to where the codec's own last read ended moves nothing; a fresh codec's first seek always
        // positions the stream, or a seek to the start would read on from wherever others left it.
        if (!mRecord->mPositioned || (target != mRecord->mReadPosition)) {
            ResultCode result = setStreamPosition(kAudioStreamFromStart, target);
            if (result != kNoError) {
                mRecord->mPositioned = false;
                data->clear();
                return result;
            }
            mRecord->mReadPosition = target;
            mRecord->mPositioned = true;
        }
    }

    data->setCapacity(size, true);
    data->clear();
    ResultCode result = readStreamData(data);
    if (result != kNoError) {
        data->clear();
        return result;
    }

    UInt32 frames = data->getUsedByteCount() / frameSize;
    data->setUsedByteCount(frames * frameSize);
    data->setPacketCount(frames);
    data->setFrameCount(frames);
    static_cast<CTimeInfo&>(*data) =
        CTimeInfo(CTimeInfo::kFormatSamples, mRecord->mReadPosition / channels / (bits / 8),
                  mTrackInfo.getSampleRate());
    mRecord->mReadPosition += size;
    return kNoError;
}

TPtrArray<CAudioTrackMediaInfo*>
CUncompressedAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    return sFormatList(mRecord->mEncodingInfo, fileTrack, fileTrack.getCodecTypeID());
}

UInt32 CUncompressedAudioCodec::getEncodedPacketCount()
{
    return mRecord->mEncodedPacketCount;
}

ResultCode CUncompressedAudioCodec::performEncode(CAudioData* data, CTimeInfo*, CTimeInfo* duration)
{
    if (duration != nullptr) {
        // A duration that has no rate yet counts at the track's, so that its samples have a time.
        if (duration->getSampleRate() == 0)
            duration->setSampleRate(mTrackInfo.getSampleRate());
        duration->addSamples(data->getFrameCount());
    }
    mRecord->mEncodedPacketCount += data->getPacketCount();
    return writeStreamData(data);
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

static CAudioCodec* sCreateUncompressedAudioCodec(UInt32)
{
    return new CUncompressedAudioCodec;
}

// The file types that offer these codecs fill the lists themselves.
static void sSetUpNoEncodingSettings(CAudioCodecEncodingSettings&) {}

void CUncompressedAudioCodec::registerCodecs()
{
    CAudioCodecRegistry::registerCodec(CAudioTrackMediaInfo::kCodecTypeIntegerPCM, CString("None"),
                                       sCreateUncompressedAudioCodec, nullptr, sSetUpNoEncodingSettings);
    CAudioCodecRegistry::registerCodec('fl32', CString("32-bit Floating Point"),
                                       sCreateUncompressedAudioCodec, nullptr, sSetUpNoEncodingSettings);
    CAudioCodecRegistry::registerDecoder(CAudioTrackMediaInfo::kCodecTypeFloatPCM, CString("None"),
                                         sCreateUncompressedAudioCodec, nullptr);
}
