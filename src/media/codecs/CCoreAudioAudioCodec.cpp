#include "media/codecs/CCoreAudioAudioCodec.h"

#include "media/codecs/AACChannelLayouts.h"

#include "media/codecs/CAudioCodecRegistry.h"
#include "media/codecs/CCoreAudioAudioCodecInternals.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

CString sHexText(UInt32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(value));
    return CString(text);
}

// The converter can't be made: the two descriptions go to the log, so that the pair can be told.
void sLogDescription(const char* title, const SAudioStreamFormat& format)
{
    logMessage(CString(title));
    logMessage(CString("\tSample Rate:        ") + CString(format.mSampleRate));
    logMessage(CString("\tFormat ID:          ") + CString::forOSType(format.mFormatID, true));
    logMessage(CString("\tFormat Flags:       0x") + sHexText(format.mFormatFlags));
    logMessage(CString("\tBytes per Packet:   ") + CString(format.mBytesPerPacket));
    logMessage(CString("\tFrames per Packet:  ") + CString(format.mFramesPerPacket));
    logMessage(CString("\tBytes per Frame:    ") + CString(format.mBytesPerFrame));
    logMessage(CString("\tChannels per Frame: ") + CString(format.mChannelsPerFrame));
    logMessage(CString("\tBits per Channel:   ") + CString(format.mBitsPerChannel));
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Set-up

ResultCode CCoreAudioAudioCodecInternals::setUpForDecoding(const CAudioTrackMediaInfo& track)
{
    mSourceFormat.mSampleRate = track.getSampleRate();
    mSourceFormat.mChannelsPerFrame = track.getChannels();
    mSourceFormat.mReserved = 0;

    enum class EDecoder { kMPEG, kCBR, kCBRWithCookie, kVBR };
    EDecoder kind;
    OSType formatID = mCodecID;
    bool describesPackets = true;
    switch (mCodecID) {
    case CCoreAudioAudioCodec::kCodecIDMP3VBR:
    case CCoreAudioAudioCodec::kCodecIDMP3CBR:
        formatID = kAudioFormatMPEGLayer3;
        kind = EDecoder::kMPEG;
        break;
    case kAudioFormatQDesign2:
        kind = EDecoder::kCBRWithCookie;
        describesPackets = false;
        break;
    case kAudioFormatQualcommPureVoice:
    case kAudioFormatALaw:
    case kAudioFormatIMA4:
    case kAudioFormatULaw:
        kind = EDecoder::kCBR;
        describesPackets = false;
        break;
    case 'samr':
        kind = EDecoder::kCBR;
        break;
    case kAudioFormatAACLowDelay:
        kind = EDecoder::kVBR;
        break;
    case kAudioFormatAppleLossless:
        mSourceFormat.mFramesPerPacket = 4096;
        kind = EDecoder::kVBR;
        break;
    case 'mp4a':
        formatID = kAudioFormatAACLowComplexity;
        kind = EDecoder::kVBR;
        break;
    default:
        LogErrorCode(kParamError, CString("setting up a decoder for ") + CString::forOSType(mCodecID, true));
        return kParamError;
    }
    mSourceFormat.mFormatID = formatID;
    if (formatID != kAudioFormatAppleLossless)
        mSourceFormat.mFormatFlags = 0;

    // The scanner that recognised an MP3 stream stays: opening another would walk the frames again.
    bool keepDecoder =
        (kind == EDecoder::kMPEG) && (dynamic_cast<CCoreAudioCodecMPEGDecoder*>(mDecoder.get()) != nullptr);
    if (!keepDecoder) {
        mDecoder.reset();
        switch (kind) {
        case EDecoder::kMPEG:
            mDecoder = std::make_unique<CCoreAudioCodecMPEGDecoder>(mOwner, mSourceFormat);
            break;
        case EDecoder::kCBR:
            mDecoder = std::make_unique<CCoreAudioCodecCBRDecoder>(mOwner, mSourceFormat);
            break;
        case EDecoder::kCBRWithCookie:
            mDecoder = std::make_unique<CCoreAudioCodecCBRWithMagicCookieDecoder>(mOwner, mSourceFormat);
            break;
        case EDecoder::kVBR:
            mDecoder = std::make_unique<CCoreAudioCodecVBRDecoder>(mOwner, mSourceFormat);
            break;
        }
    }
    mDescribesPackets = describesPackets;
    mPacketDescriptions.assign(describesPackets ? 1 : 0, SAudioPacketDescription{});

    UInt32 channels = track.getChannels();
    UInt32 bits = track.getBits();
    mDestinationFormat = SAudioStreamFormat{};
    mDestinationFormat.mSampleRate = track.getSampleRate();
    mDestinationFormat.mFormatID = kAudioFormatLinearPCM;
    mDestinationFormat.mFormatFlags =
        kAudioFlagFloat | kAudioFlagPacked | (track.isDataBigEndian() ? kAudioFlagBigEndian : 0);
    mDestinationFormat.mBitsPerChannel = bits;
    mDestinationFormat.mBytesPerFrame = (bits / 8) * channels;
    mDestinationFormat.mBytesPerPacket = mDestinationFormat.mBytesPerFrame;
    mDestinationFormat.mFramesPerPacket = 1;
    mDestinationFormat.mChannelsPerFrame = channels;

    mConverter.reset();
    SInt32 status = CAudioConverter::create(mSourceFormat, mDestinationFormat, mConverter);
    if (status != kAudioConverterNoError) {
        sLogDescription("Source ASBD:", mSourceFormat);
        sLogDescription("Destination ASBD:", mDestinationFormat);
        return makeOSStatusResultCode(status);
    }

    CData cookie = mDecoder->getMagicCookie();
    if (!cookie.isEmpty()) {
        status = mConverter->setDecompressionCookie(cookie.getBytePtr(), cookie.getLength());
        if (status != kAudioConverterNoError) {
            LogErrorCode(makeOSStatusResultCode(status), CString("setting decompression magic cookie"));
            // A converter left behind would decode with a configuration made up from the description
            // (another frame length, other bits), which neither the packet table nor a seek counts with:
            // the decode stops here, and every one after it, with the cookie's error.
            mConverter.reset();
            return makeOSStatusResultCode(status);
        }
    }
    // The decoder gives AAC's speakers in the order of their bits; the track names them in its own.
    UInt32 speakers = 0;
    std::vector<SInt32> channelOfSpeaker;
    if ((formatID == kAudioFormatAACLowComplexity) && getAACChannelOrder(track, speakers, channelOfSpeaker) &&
        !channelOfSpeaker.empty()) {
        std::vector<SInt32> decodedChannels(channelOfSpeaker.size());
        for (size_t speaker = 0; speaker < channelOfSpeaker.size(); speaker++)
            decodedChannels[size_t(channelOfSpeaker[speaker])] = SInt32(speaker);
        // A stream of other channels than the track names plays as it decodes.
        status = mConverter->setChannelMap(decodedChannels.data(), UInt32(decodedChannels.size()));
        if (status != kAudioConverterNoError)
            LogErrorCode(makeOSStatusResultCode(status),
                         CString("setting the order of the decoded channels"));
    }
    // From here on the packet sizes are the converter's: completed from the format and the cookie.
    mSourceFormat = mConverter->getInputFormat();
    // A decode from the start drops the frames before the audio.
    mTrim = mDecoder->getTrim();
    mFramesToDrop = mTrim.mLeadingFrames;
    mGapPassed = false;
    mSamplePosition = 0;
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Decoding

SInt32
CCoreAudioAudioCodecInternals::sDecodingInputProc(UInt32& ioPacketCount, SAudioBufferList& ioData,
                                                  const SAudioPacketDescription** outPacketDescriptions,
                                                  void* context)
{
    auto& in = *static_cast<CCoreAudioAudioCodecInternals*>(context);
    in.mInputBuffer.clear();
    ResultCode result = in.mDecoder->readPacketData(&in.mInputBuffer);
    if ((result != kNoError) || (in.mInputBuffer.getUsedByteCount() == 0))
        in.mInputBuffer.clear();
    UInt32 packets = in.mInputBuffer.getPacketCount();
    ioData.mBuffers[0].mChannels = in.mSourceFormat.mChannelsPerFrame;
    ioData.mBuffers[0].mData = in.mInputBuffer.getBytes();
    ioData.mBuffers[0].mDataByteSize = in.mInputBuffer.getUsedByteCount();
    ioPacketCount = packets;
    if (outPacketDescriptions != nullptr) {
        *outPacketDescriptions = nullptr;
        if ((packets > 0) && in.mDescribesPackets) {
            if (in.mPacketDescriptions.size() < packets)
                in.mPacketDescriptions.resize(packets);
            // A read delivers packets of one size: one packet, or equal packets of a fixed size.
            UInt32 size = in.mInputBuffer.getUsedByteCount() / packets;
            for (UInt32 i = 0; i < packets; i++)
                in.mPacketDescriptions[i] = SAudioPacketDescription{SInt64(i) * size, 0, size};
            *outPacketDescriptions = in.mPacketDescriptions.data();
        }
    }
    // A failed read ends the stream for the converter (no packet is handed on), so that it hands out the
    // audio of the packets before; the failure is the answer once that is read.
    if ((result != kNoError) && (result != kEndOfDataError))
        in.mPendingReadError = result;
    return kAudioConverterNoError;
}

CCoreAudioAudioCodec::CCoreAudioAudioCodec(UInt32 codecID)
    : mInternals(std::make_unique<CCoreAudioAudioCodecInternals>(*this, codecID))
{
}

CCoreAudioAudioCodec::~CCoreAudioAudioCodec()
{
    // The decoder reads through this codec's callbacks: it goes before the rest.
    mInternals->mConverter.reset();
    mInternals->mDecoder.reset();
}

UInt32 CCoreAudioAudioCodec::getCodecID() const
{
    return mInternals->mCodecID;
}

UInt32 CCoreAudioAudioCodec::canDecode()
{
    auto decoder = std::make_unique<CCoreAudioCodecMPEGDecoder>(*this, mInternals->mSourceFormat);
    UInt32 codecID = decoder->canDecode();
    if (codecID != 0)
        mInternals->mDecoder = std::move(decoder);
    return codecID;
}

TPtrArray<CAudioTrackMediaInfo*>
CCoreAudioAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    CAudioTrackMediaInfo& entry = mInternals->mDecodingInfo;
    entry = CAudioTrackMediaInfo(nullptr);
    entry.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    entry.setBits(32);
    entry.setSampleRate(fileTrack.getSampleRate());
    entry.setChannelMap(fileTrack.getChannels());
    mInternals->mFileChannelMap = fileTrack.getChannelMap();
    return TPtrArray<CAudioTrackMediaInfo*>{&entry};
}

void CCoreAudioAudioCodec::setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info)
{
    CAudioCodec::setDecodingAudioTrackMediaInfo(info);
    // A failure is answered again by the first decode, which retries.
    if (!mInternals->mConverter)
        (void)mInternals->setUpForDecoding(mTrackInfo);
}

ResultCode CCoreAudioAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags)
{
    CCoreAudioAudioCodecInternals& in = *mInternals;
    if (in.mDecoder)
        return in.mDecoder->updateTrackMediaInfo(info, flags);

    // Measured with a converter of the track's channels, which tells the packet size; it is not kept, so
    // that decoding is set up for the format the reader chooses (a converter made here for the default
    // rate would resample a cookie's rate to it).
    CAudioTrackMediaInfo measured(nullptr);
    measured.setChannelMap(info->getChannelMap());
    ResultCode result = in.setUpForDecoding(measured);
    UInt32 bytesPerPacket = in.mSourceFormat.mBytesPerPacket;
    UInt32 framesPerPacket = in.mSourceFormat.mFramesPerPacket;
    in.mConverter.reset();
    in.mDecoder.reset();
    if (result != kNoError)
        return result;
    // Variable packets: the length says nothing of the frames.
    if ((bytesPerPacket == 0) || (framesPerPacket == 0))
        return kUnimplementedError;

    UInt64 length = getStreamLength();
    UInt64 frames = (length / bytesPerPacket) * framesPerPacket;
    Float32 sampleRate = info->getSampleRate();
    if ((flags & kUpdateDuration) != 0)
        info->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, SInt64(frames), sampleRate);
    if ((flags & kUpdateBitRate) != 0) {
        double bitRate = (frames > 0) ? double(sampleRate) * double(length) * 8.0 / double(frames) : 0.0;
        info->setBitRate(((bitRate > 0) && (bitRate < 4294967295.0)) ? UInt32(bitRate) : 0);
    }
    return kNoError;
}

ResultCode CCoreAudioAudioCodec::decode(CAudioData* data, const SAudioReadPosition& position)
{
    CCoreAudioAudioCodecInternals& in = *mInternals;
    if (!in.mConverter) {
        ResultCode result = in.setUpForDecoding(mTrackInfo);
        if (result != kNoError) {
            data->clear();
            return result;
        }
    }
    if (position.mMode == SAudioReadPosition::kModeSeek) {
        in.mConverter->reset();
        in.mPendingReadError = kNoError;
        SInt64 wanted = std::max<SInt64>(position.mTime.getSampleCount(), 0);
        // The decoder counts the frames before the audio too.
        SInt64 lead = SInt64(std::min<UInt64>(in.mTrim.mLeadingFrames, UInt64(INT64_MAX / 2)));
        SInt64 decoded = (wanted > INT64_MAX - lead) ? INT64_MAX : wanted + lead;
        // And the frames of a gap before the position.
        in.mGapPassed = (in.mTrim.mGapFrames != 0) && (UInt64(wanted) >= in.mTrim.mGapPosition);
        if (in.mGapPassed) {
            SInt64 gap = SInt64(std::min<UInt64>(in.mTrim.mGapFrames, UInt64(INT64_MAX / 2)));
            decoded = (decoded > INT64_MAX - gap) ? INT64_MAX : decoded + gap;
        }
        SInt64 first = decoded;
        ResultCode result = ((in.mTrim.mFrameCount != SAudioStreamTrim::kToTheEnd) &&
                             (UInt64(wanted) >= in.mTrim.mFrameCount))
                                ? kEndOfDataError
                                : in.mDecoder->seek(first);
        if (result == kEndOfDataError) {
            // Past the last packet, or past the audio: nothing is left to read.
            in.mSamplePosition = wanted;
            in.mFramesToDrop = 0;
            data->clear();
            return result;
        }
        if (result != kNoError) {
            data->clear();
            return result;
        }
        // Decoding starts at a packet's first frame, before the position: the frames up to it are decoded
        // (the codec may need them) and dropped here, so that the read starts at the very frame asked for.
        in.mFramesToDrop = UInt64(std::max<SInt64>(decoded - first, 0));
        in.mSamplePosition = wanted;
    }
    static_cast<CTimeInfo&>(*data) =
        CTimeInfo(CTimeInfo::kFormatSamples, in.mSamplePosition, mTrackInfo.getSampleRate());

    UInt32 bytesPerPacket = in.mDestinationFormat.mBytesPerPacket;
    UInt32 capacityPackets = (bytesPerPacket > 0) ? data->getCapacity() / bytesPerPacket : 0;
    UInt32 frames = 0;
    SInt32 status = kAudioConverterNoError;
    for (;;) {
        SAudioBuffer buffer{in.mDestinationFormat.mChannelsPerFrame, data->getCapacity(), data->getBytes()};
        SAudioBufferList list{1, &buffer};
        UInt32 packets = capacityPackets;
        status = in.mConverter->fill(&CCoreAudioAudioCodecInternals::sDecodingInputProc, &in, packets, list,
                                     nullptr);
        frames = packets * in.mDestinationFormat.mFramesPerPacket;
        if (frames == 0)
            break;
        auto* bytes = static_cast<UInt8*>(data->getBytes());
        if (in.mFramesToDrop != 0) {
            UInt32 dropped = UInt32(std::min<UInt64>(in.mFramesToDrop, frames));
            in.mFramesToDrop -= dropped;
            frames -= dropped;
            std::memmove(bytes, bytes + size_t(dropped) * bytesPerPacket, size_t(frames) * bytesPerPacket);
        }
        // The gap's frames are dropped where they lie among the frames decoded; those left for the next
        // packets are dropped as the leading frames are.
        if (!in.mGapPassed && (in.mTrim.mGapFrames != 0) && (in.mFramesToDrop == 0) &&
            (UInt64(in.mSamplePosition) + frames >= in.mTrim.mGapPosition)) {
            const UInt32 kept = UInt32(in.mTrim.mGapPosition -
                                       std::min<UInt64>(UInt64(in.mSamplePosition), in.mTrim.mGapPosition));
            const UInt32 dropped = UInt32(std::min<UInt64>(in.mTrim.mGapFrames, frames - kept));
            std::memmove(bytes + size_t(kept) * bytesPerPacket,
                         bytes + size_t(kept + dropped) * bytesPerPacket,
                         size_t(frames - kept - dropped) * bytesPerPacket);
            frames -= dropped;
            in.mFramesToDrop = in.mTrim.mGapFrames - dropped;
            in.mGapPassed = true;
        }
        if ((frames > 0) || (status != kAudioConverterNoError))
            break;
    }

    // The padding after the audio is decoded like the audio, and left out here.
    if (in.mTrim.mFrameCount != SAudioStreamTrim::kToTheEnd) {
        UInt64 left = (UInt64(in.mSamplePosition) < in.mTrim.mFrameCount)
                          ? in.mTrim.mFrameCount - UInt64(in.mSamplePosition)
                          : 0;
        if (frames > left) {
            frames = UInt32(left);
            status = kAudioConverterNoError;
        }
    }
    in.mSamplePosition += frames;
    // A failed read delivers nothing: its caller drops the block, and frames left in it would pass for audio
    // to any that looked. The position still moves past them, so a later block is stamped where it lies.
    if (status != kAudioConverterNoError)
        frames = 0;
    data->setUsedByteCount(frames * bytesPerPacket);
    data->setFrameCount(frames);
    data->setPacketCount(frames);
    if (status == kAudioConverterDecoderError) {
        ResultCode result = makeOSStatusResultCode(status);
        LogErrorCode(result, CString("decoding ") + CString::forOSType(in.mCodecID, true) +
                                 CString(" near sample ") + CString(in.mSamplePosition) + CString(", ") +
                                 CString(in.mConverter->getDecoderErrorText().c_str()));
        return result;
    }
    if (status != kAudioConverterNoError)
        return makeOSStatusResultCode(status);
    if ((frames == 0) && (in.mPendingReadError != kNoError))
        return in.mPendingReadError;
    return (frames == 0) ? kEndOfDataError : kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

static CAudioCodec* sCreateCoreAudioAudioCodec(UInt32 codecID)
{
    return new CCoreAudioAudioCodec(codecID);
}

void CCoreAudioAudioCodec::registerCodecs()
{
    // The encoding half registers the encoders of 'mp4a', 'alaw', 'ima4', 'alac' and 'ulaw' under the same
    // names; libavcodec makes no AAC Low Delay, so 'aacl' stays a decoder.
    static const struct
    {
        UInt32 mCodecID;
        const char* mName;
    } kCodecs[] = {
        {'mp4a', "AAC Low Complexity"},  {'aacl', "AAC Low Delay"},   {'alaw', "ALaw 2:1"},
        {'ima4', "Apple IMA ADPCM 4:1"}, {'alac', "Apple Lossless"},  {kCodecIDMP3CBR, "MP3 CBR"},
        {kCodecIDMP3VBR, "MP3 VBR"},     {'QDM2', "QDesign Music 2"}, {'Qclp', "Qualcomm PureVoice\u2122"},
        {'ulaw', "\u00B5Law 2:1"},
    };
    for (const auto& codec : kCodecs)
        CAudioCodecRegistry::registerDecoder(codec.mCodecID, CString(codec.mName), sCreateCoreAudioAudioCodec,
                                             nullptr);
}
