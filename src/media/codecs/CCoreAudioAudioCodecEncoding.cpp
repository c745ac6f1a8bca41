// The encoding half of CCoreAudioAudioCodec: PCM through the converter's encoders into packets written by
// the encoders of CCoreAudioCodecEncoders.h; and the registration of the encoders.
#include "media/codecs/AACChannelLayouts.h"
#include "media/codecs/AppleLosslessChannelLayouts.h"
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/codecs/CCoreAudioAudioCodec.h"
#include "media/codecs/CCoreAudioAudioCodecEncodingSetups.h"
#include "media/codecs/CCoreAudioAudioCodecInternals.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

// What finishEncode drains into at least: the converter's last packets are no bigger than the others.
constexpr UInt32 kFinishBufferSize = 16384;

// Used by setUpForEncoding only when the converter can't be created: it writes both formats, field
// by field, so that the log shows which combination was refused.
void sLogDescription(const char* title, const SAudioStreamFormat& format)
{
    // Eight hex digits of a 32-bit flag word and the terminating zero fit in 16 characters with
    // room to spare.
    char flags[16];
    std::snprintf(flags, sizeof(flags), "%X", unsigned(format.mFormatFlags));
    logMessage(CString(title));
    logMessage(CString("\tSample Rate:        ") + CString(format.mSampleRate));
    logMessage(CString("\tFormat ID:          ") + CString::forOSType(format.mFormatID, true));
    logMessage(CString("\tFormat Flags:       0x") + CString(flags));
    logMessage(CString("\tBytes per Packet:   ") + CString(format.mBytesPerPacket));
    logMessage(CString("\tFrames per Packet:  ") + CString(format.mFramesPerPacket));
    logMessage(CString("\tBytes per Frame:    ") + CString(format.mBytesPerFrame));
    logMessage(CString("\tChannels per Frame: ") + CString(format.mChannelsPerFrame));
    logMessage(CString("\tBits per Channel:   ") + CString(format.mBitsPerChannel));
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Set-up

ResultCode CCoreAudioAudioCodecInternals::setUpForEncoding(const CAudioTrackMediaInfo& track,
                                                           ResultCode& pendingResult)
{
    // Two kinds of failure leave this method. The return value is final: the caller stores it and
    // gives it back on each later call. pendingResult carries a failure that still lets encoding
    // go on, and is set only once the converter exists.
    UInt32 channels = track.getChannels();
    UInt32 bits = track.getBits();
    mSourceFormat = SAudioStreamFormat{};
    mSourceFormat.mSampleRate = track.getSampleRate();
    mSourceFormat.mFormatID = kAudioFormatLinearPCM;
    mSourceFormat.mFormatFlags =
        ((track.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM) ? kAudioFlagFloat
                                                                              : kAudioFlagSignedInteger) |
        kAudioFlagPacked | (track.isDataBigEndian() ? kAudioFlagBigEndian : 0);
    // In linear PCM a packet is one frame, so both sizes are the same: 16-bit stereo gives 16 / 8
    // * 2 = 4 bytes, 24-bit stereo 6. The samples are packed, without padding bytes between them.
    // Fewer than 8 bits would give 0, which is why the code that divides by this size tests it
    // first.
    mSourceFormat.mBytesPerFrame = (bits / 8) * channels;
    mSourceFormat.mBytesPerPacket = mSourceFormat.mBytesPerFrame;
    mSourceFormat.mFramesPerPacket = 1;
    mSourceFormat.mChannelsPerFrame = channels;
    mSourceFormat.mBitsPerChannel = bits;

    // Only the rate, the channel count and the format ID are filled in here. The packet sizes stay
    // zero until the converter's own description is read back further down.
    mDestinationFormat = SAudioStreamFormat{};
    mDestinationFormat.mSampleRate = mSourceFormat.mSampleRate;
    mDestinationFormat.mChannelsPerFrame = channels;
    // Decides two things at the end of the set-up: which encoder class writes the packets, and
    // whether the converter is asked for its largest packet.
    bool variable = true;
    switch (mCodecID) {
    case kAudioFormatAACLowDelay:
    case kAudioFormatAppleLossless:
        mDestinationFormat.mFormatID = mCodecID;
        break;
    // The track's codec ID and the converter's format ID are separate constants here. Later tests
    // in this file compare mCodecID with 'mp4a', while the packet encoder is given the converter's
    // ID.
    case 'mp4a':
        mDestinationFormat.mFormatID = kAudioFormatAACLowComplexity;
        break;
    case kAudioFormatALaw:
    case kAudioFormatIMA4:
    case kAudioFormatULaw:
        mDestinationFormat.mFormatID = mCodecID;
        variable = false;
        break;
    default:
        LogErrorCode(kParamError, CString("setting up an encoder for ") + CString::forOSType(mCodecID, true));
        return kParamError;
    }

    // The channel count is tested before the speakers are looked up, so that a track of too many
    // channels gets the message about its count and not the one about its layout.
    if ((mCodecID == kAudioFormatAppleLossless) && (channels > kAppleLosslessMaxChannels)) {
        LogErrorCode(kParamError, CString("Apple Lossless holds at most ") +
                                      CString(UInt32(kAppleLosslessMaxChannels)) + CString(" channels: ") +
                                      CString(channels) +
                                      CString(" channels can't be written as Apple Lossless"));
        return kParamError;
    }
    // Filled by the layout lookups below. An empty channelOfSpeaker afterwards means that the
    // channels already stand in the encoder's order and no map has to be set.
    UInt32 speakers = 0;
    std::vector<SInt32> channelOfSpeaker;
    if ((mCodecID == 'mp4a') && !getAACChannelOrder(track, speakers, channelOfSpeaker)) {
        LogErrorCode(kParamError, CString("AAC has no layout of the speakers ") +
                                      CAudioTrackMediaInfo::sGetChannelMapName(mFileChannelMap));
        return kParamError;
    }
    if ((mCodecID == kAudioFormatAppleLossless) && !getAppleLosslessChannelOrder(track, channelOfSpeaker)) {
        LogErrorCode(kParamError, CString("Apple Lossless has no layout of the speakers ") +
                                      CAudioTrackMediaInfo::sGetChannelMapName(mFileChannelMap));
        return kParamError;
    }
    // All refusals that need no converter come before this line. When creation fails, mEncoder is
    // still null, so the codec never counts as set up.
    SInt32 status = CAudioConverter::create(mSourceFormat, mDestinationFormat, mConverter);
    if (status != kAudioConverterNoError) {
        sLogDescription("Source ASBD:", mSourceFormat);
        sLogDescription("Destination ASBD:", mDestinationFormat);
        return makeOSStatusResultCode(status);
    }
    if (mCodecID == 'mp4a') {
        // The encoder takes the speakers in the order of their bits.
        status = mConverter->setOutputChannelLayout(speakers);
        // The map is set only after the layout was accepted, and one test below then covers both
        // calls. Unlike the settings further down, a failure here is final: encoding on would put
        // the channels on the wrong speakers.
        if ((status == kAudioConverterNoError) && !channelOfSpeaker.empty())
            status = mConverter->setChannelMap(channelOfSpeaker.data(), UInt32(channelOfSpeaker.size()));
        if (status != kAudioConverterNoError) {
            LogErrorCode(makeOSStatusResultCode(status), CString("setting the speakers of the channels"));
            return makeOSStatusResultCode(status);
        }
    }
    // Apple Lossless gets only the reordering of its channels: no output layout is set on the
    // converter for it.
    if ((mCodecID == kAudioFormatAppleLossless) && !channelOfSpeaker.empty()) {
        status = mConverter->setChannelMap(channelOfSpeaker.data(), UInt32(channelOfSpeaker.size()));
        if (status != kAudioConverterNoError) {
            LogErrorCode(makeOSStatusResultCode(status), CString("setting the speakers of the channels"));
            return makeOSStatusResultCode(status);
        }
    }

    if ((mCodecID == 'mp4a') || (mCodecID == kAudioFormatAACLowDelay)) {
        // Both records share one layout; a refused value leaves the converter's own and encoding goes on.
        CAACAudioCodecEncodingSettings settings(mEncodingSettings);
        // Each of the three properties is set whatever became of the one before. Their status is
        // only logged and then overwritten, so it reaches neither the return value nor
        // pendingResult.
        status = mConverter->setBitRateControlMode(UInt32(settings.mBitRateControlMode));
        if (status != kAudioConverterNoError)
            LogErrorCode(makeOSStatusResultCode(status), CString("setting compression bit rate method"));
        status = mConverter->setEncodeBitRate(UInt32(settings.mBitRate));
        if (status != kAudioConverterNoError)
            LogErrorCode(makeOSStatusResultCode(status), CString("setting compression target bit rate"));
        status = mConverter->setCodecQuality(settings.mQuality);
        if (status != kAudioConverterNoError)
            LogErrorCode(makeOSStatusResultCode(status), CString("setting compression quality"));
    }

    // Reading the formats back replaces the zero fields left above; performEncode takes its packet
    // sizes from them. It has to come before the largest packet size is stored below, which the
    // assignment would otherwise overwrite.
    mDestinationFormat = mConverter->getOutputFormat();
    mSourceFormat = mConverter->getInputFormat();
    pendingResult = kNoError;
    if (variable) {
        UInt32 size = 0;
        status = mConverter->getMaximumOutputPacketSize(size);
        // Without this size encoding can still be tried, since performEncode and finishEncode
        // never use a buffer smaller than kFinishBufferSize. The failure is therefore kept as
        // pending and doesn't end the set-up.
        if (status != kAudioConverterNoError) {
            LogErrorCode(makeOSStatusResultCode(status), CString("getting max bytes per packet"));
            pendingResult = makeOSStatusResultCode(status);
        } else {
            mDestinationFormat.mBytesPerPacket = size;
        }
        // The encoder is made last because performEncode and finishEncode take a non-null mEncoder
        // as the sign that the whole set-up succeeded.
        mEncoder = std::make_unique<CCoreAudioCodecVBREncoder>(mDestinationFormat.mFormatID);
    } else {
        mEncoder = std::make_unique<CCoreAudioCodecCBREncoder>();
    }
    // While this is true, sEncodingInputProc reports an empty buffer as a pause, not as the end of
    // the audio.
    mMoreInputFollows = true;
    return kNoError;
}

bool CCoreAudioAudioCodecInternals::getAACChannelOrder(const CAudioTrackMediaInfo& track, UInt32& speakers,
                                                       std::vector<SInt32>& channelOfSpeaker) const
{
    if (!getAACSpeakersOfChannelMap(getSpeakersChannelMap(track), speakers, channelOfSpeaker))
        return false;
    // A map that moves nothing is emptied, so that the caller skips setChannelMap: {0, 1, 2} is
    // cleared, {2, 0, 1} is kept. An empty map passes the loop and stays empty.
    bool inOrder = true;
    for (size_t channel = 0; channel < channelOfSpeaker.size(); channel++)
        inOrder = inOrder && (channelOfSpeaker[channel] == SInt32(channel));
    if (inOrder)
        channelOfSpeaker.clear();
    return true;
}

bool CCoreAudioAudioCodecInternals::getAppleLosslessChannelOrder(const CAudioTrackMediaInfo& track,
                                                                 std::vector<SInt32>& channelOfSpeaker) const
{
    // The leading :: picks the free function. Without it the name would find this member, which
    // hides the free one.
    return ::getAppleLosslessChannelOrder(getSpeakersChannelMap(track), channelOfSpeaker);
}

UInt16 CCoreAudioAudioCodecInternals::getSpeakersChannelMap(const CAudioTrackMediaInfo& track) const
{
    // A map of at most 0xFF is taken as a bare channel count, such as the one
    // getEncodingAudioTrackMediaInfos puts in its entry, and the file track's map replaces it if
    // it has as many channels. With a file map of 6 channels, a track whose map is just 6 gets the
    // file's map, while a stereo track keeps its own. A map above 0xFF is kept as it is.
    UInt16 channelMap = track.getChannelMap();
    if ((channelMap <= 0xFF) &&
        (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(mFileChannelMap) == track.getChannels()))
        channelMap = mFileChannelMap;
    return channelMap;
}

//----------------------------------------------------------------------------------------------------------------------
// Encoding

SInt32
CCoreAudioAudioCodecInternals::sEncodingInputProc(UInt32& ioPacketCount, SAudioBufferList& ioData,
                                                  const SAudioPacketDescription** outPacketDescriptions,
                                                  void* context)
{
    // drainEncoder passes the internals as the context. The packet count the converter asks for is
    // not read: the whole input buffer is handed over at once and ioPacketCount answers how much
    // that was. With 4 bytes a packet, 4098 bytes give 1024 packets and a byte size of 4096.
    auto& in = *static_cast<CCoreAudioAudioCodecInternals*>(context);
    UInt32 bytesPerPacket = in.mSourceFormat.mBytesPerPacket;
    // Whole frames of the bytes there are: a packet count that claims more would read past them.
    UInt32 packets = (bytesPerPacket > 0) ? in.mInputBuffer.getUsedByteCount() / bytesPerPacket : 0;
    ioData.mBuffers[0].mChannels = in.mSourceFormat.mChannelsPerFrame;
    ioData.mBuffers[0].mData = in.mInputBuffer.getBytes();
    ioData.mBuffers[0].mDataByteSize = packets * bytesPerPacket;
    if (outPacketDescriptions != nullptr)
        *outPacketDescriptions = nullptr;
    ioPacketCount = packets;
    // Each buffer goes in once: the next call finds it empty.
    in.mInputBuffer.clear();
    // No packets with no error means the end of the stream, on which the converter pads and
    // flushes the frames it holds. kAudioConverterInputDepleted only stops the current fill, so
    // those frames wait for the next buffer.
    return ((packets == 0) && in.mMoreInputFollows) ? kAudioConverterInputDepleted : kAudioConverterNoError;
}

ResultCode CCoreAudioAudioCodecInternals::drainEncoder(UInt32 bufferSize, UInt32 packetsPerFill,
                                                       CTimeInfo* position, CTimeInfo* duration)
{
    // Both buffers only grow and are kept between calls. The converter is told bufferSize, not the
    // size of the vector, which may be larger from an earlier call.
    if (mOutputBuffer.size() < bufferSize)
        mOutputBuffer.resize(bufferSize);
    if (mOutputDescriptions.size() < packetsPerFill)
        mOutputDescriptions.resize(packetsPerFill);
    // Runs until a fill makes no packet. The first fill takes the input; the later ones collect
    // what the converter can still make of it.
    for (;;) {
        // The list and the packet count go in as the room there is and come back as what was made,
        // so they are set afresh on each turn.
        SAudioBuffer buffer{mDestinationFormat.mChannelsPerFrame, bufferSize, mOutputBuffer.data()};
        SAudioBufferList list{1, &buffer};
        UInt32 packets = packetsPerFill;
        SInt32 status =
            mConverter->fill(&sEncodingInputProc, this, packets, list, mOutputDescriptions.data());
        // Running out of input is the normal end of a buffer. Packets made before that come back
        // with this same status, so the count below decides whether the loop goes on.
        if ((status != kAudioConverterNoError) && (status != kAudioConverterInputDepleted))
            return makeOSStatusResultCode(status);
        if (packets == 0)
            return kNoError;
        // Asked once, after the first fill that made packets and before they are written, so that
        // the encoder knows the count from its first packet on. If the converter refuses,
        // mPrimingFrames keeps its value and the question isn't repeated.
        if (!mPrimingKnown) {
            // The encoder is open now that it made packets, its priming fixed: the file records it.
            SAudioPrimeInfo prime;
            if (mConverter->getPrimeInfo(prime) == kAudioConverterNoError)
                mPrimingFrames = prime.mLeadingFrames;
            mPrimingKnown = true;
            mEncoder->setPrimingFrames(mPrimingFrames);
        }
        ResultCode result = mEncoder->writePackets(mOwner, mDestinationFormat, list, packets,
                                                   mOutputDescriptions.data(), position, duration);
        if (result != kNoError)
            return result;
    }
}

TPtrArray<CAudioTrackMediaInfo*>
CCoreAudioAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    // The returned array points to this member of the codec, so the next call overwrites the entry
    // an earlier array refers to.
    CAudioTrackMediaInfo& entry = mInternals->mEncodingInfo;
    entry = CAudioTrackMediaInfo(nullptr);
    if (mInternals->mCodecID == kAudioFormatAppleLossless) {
        entry.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        entry.setBits(fileTrack.getBits());
    } else {
        entry.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        entry.setBits(32);
    }
    entry.setSampleRate(fileTrack.getSampleRate());
    entry.setChannelMap(fileTrack.getChannels());
    // Has to be stored before the two checks below: both reach getSpeakersChannelMap, which
    // compares the track with mFileChannelMap. The entry itself carries only the channel count, so
    // this is also how the set-up later learns the speakers.
    mInternals->mFileChannelMap = fileTrack.getChannelMap();
    // AAC and Apple Lossless write the speakers the track names, or none: a layout they have no place for
    // is refused before anything is written.
    UInt32 speakers = 0;
    std::vector<SInt32> channelOfSpeaker;
    if ((mInternals->mCodecID == 'mp4a') &&
        !mInternals->getAACChannelOrder(fileTrack, speakers, channelOfSpeaker))
        return TPtrArray<CAudioTrackMediaInfo*>();
    if ((mInternals->mCodecID == kAudioFormatAppleLossless) &&
        !mInternals->getAppleLosslessChannelOrder(fileTrack, channelOfSpeaker))
        return TPtrArray<CAudioTrackMediaInfo*>();
    return TPtrArray<CAudioTrackMediaInfo*>{&entry};
}

void CCoreAudioAudioCodec::setEncodingSettings(const CData& settings)
{
    // The set-up runs once and reads the record then, so settings given after the first
    // performEncode don't reach the converter.
    mInternals->mEncodingSettings = settings;
}

UInt32 CCoreAudioAudioCodec::getEncodedPacketCount()
{
    return mInternals->mEncoder ? mInternals->mEncoder->getPacketCount() : 0;
}

UInt32 CCoreAudioAudioCodec::getPrimingFrameCount()
{
    return mInternals->mPrimingFrames;
}

CData CCoreAudioAudioCodec::getMagicCookie()
{
    return mInternals->mEncoder ? mInternals->mEncoder->getMagicCookie() : CData();
}

ResultCode CCoreAudioAudioCodec::performEncode(CAudioData* data, CTimeInfo* position, CTimeInfo* duration)
{
    // The set-up waits for the first buffer. Its result is stored, so that a failed set-up is not
    // tried again and each later call returns the same error. pending is local, so only the call
    // that ran the set-up can return it.
    CCoreAudioAudioCodecInternals& in = *mInternals;
    ResultCode pending = kNoError;
    if (!in.mEncoder) {
        if (in.mEncodingSetUpResult != kNoError)
            return in.mEncodingSetUpResult;
        in.mEncodingSetUpResult = in.setUpForEncoding(mTrackInfo, pending);
        if (in.mEncodingSetUpResult != kNoError)
            return in.mEncodingSetUpResult;
    }

    UInt32 sourceBytesPerPacket = in.mSourceFormat.mBytesPerPacket;
    // With packets of variable size each fill makes one packet, into room for the largest.
    UInt32 packetsPerFill = 1;
    UInt32 bufferSize = in.mDestinationFormat.mBytesPerPacket;
    if (!in.mEncoder->isVariableBitRate()) {
        // Room for every packet this input makes, and the one the frames held back from the last input
        // complete.
        UInt32 frames = (sourceBytesPerPacket > 0) ? data->getCapacity() / sourceBytesPerPacket : 0;
        UInt32 framesPerPacket = std::max<UInt32>(in.mDestinationFormat.mFramesPerPacket, 1);
        // For IMA4 from stereo float, a buffer of 8000 bytes holds 8000 / 8 = 1000 frames, and
        // 1000 / 64 + 1 = 16 packets. The division leaves 40 frames; with up to 63 held back from
        // the last input they can complete one packet more, never two.
        packetsPerFill = frames / framesPerPacket + 1;
        bufferSize = packetsPerFill * in.mDestinationFormat.mBytesPerPacket;
    }
    // The lower bound also gives the converter room when the largest packet size could not be
    // read.
    bufferSize = std::max(bufferSize, kFinishBufferSize);

    // Set after the set-up and before the drain: the first fill takes the bytes through
    // sEncodingInputProc, which leaves this buffer empty.
    in.mInputBuffer = *data;
    ResultCode result = in.drainEncoder(bufferSize, packetsPerFill, position, duration);
    if (result != kNoError)
        return result;
    // A packet written clears the set-up's pending failure.
    return (in.mEncoder->getPacketCount() > 0) ? kNoError : pending;
}

ResultCode CCoreAudioAudioCodec::finishEncode(CTimeInfo* position, CTimeInfo* duration)
{
    CCoreAudioAudioCodecInternals& in = *mInternals;
    if (!in.mEncoder) {
        // Nothing was encoded: the converter is still made, so that an empty stream gets its cookie.
        if (in.mEncodingSetUpResult != kNoError)
            return in.mEncodingSetUpResult;
        // Not looked at afterwards: a failure to read the largest packet size doesn't fail an
        // empty stream.
        ResultCode pending = kNoError;
        in.mEncodingSetUpResult = in.setUpForEncoding(mTrackInfo, pending);
        if (in.mEncodingSetUpResult != kNoError)
            return in.mEncodingSetUpResult;
        in.mInputBuffer.clear();
    }
    // Has to change before the drain. Otherwise the input procedure would answer that more input
    // follows, and the frames of an unfinished last packet would stay in the converter. Only the
    // set-up makes it true again, so no performEncode may follow.
    in.mMoreInputFollows = false;
    // One packet at a time; the room is at least the largest packet (an Apple Lossless packet of 24-bit
    // stereo that doesn't compress is larger than the fixed buffer).
    UInt32 bufferSize = std::max(in.mDestinationFormat.mBytesPerPacket, kFinishBufferSize);
    ResultCode result = in.drainEncoder(bufferSize, 1, position, duration);
    if (result != kNoError)
        return result;
    // Comes after the drain, once the last packet is written, because the encoder takes what it
    // still needs, such as the cookie, from the converter at the end of the stream.
    return in.mEncoder->finishEncode(*in.mConverter);
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

static CAudioCodec* sCreateCoreAudioAudioEncoder(UInt32 codecID)
{
    // The new codec is handed out as a bare pointer, so whoever calls this through the registry
    // has to take ownership of it.
    return new CCoreAudioAudioCodec(codecID);
}

void CCoreAudioAudioCodec::registerEncoders()
{
    // Each set-up procedure tests the codec ID again and returns without a change for one it
    // doesn't know. A new row therefore also needs its ID accepted by the procedure it names;
    // A-law and µ-law share one.
    static const struct
    {
        UInt32 mCodecID;
        const char* mName;
        AudioCodecEncodingSettingsSetupProc mSetUp;
    } kEncoders[] = {
        {'mp4a', "AAC Low Complexity", setUpAACEncodingSettings},
        {'alaw', "ALaw 2:1", setUpLawEncodingSettings},
        {'ima4', "Apple IMA ADPCM 4:1", setUpIMA4EncodingSettings},
        {'alac', "Apple Lossless", setUpAppleLosslessEncodingSettings},
        {'ulaw', "\u00B5Law 2:1", setUpLawEncodingSettings},
    };
    for (const auto& encoder : kEncoders)
        CAudioCodecRegistry::registerEncoder(encoder.mCodecID, CString(encoder.mName),
                                             sCreateCoreAudioAudioEncoder, nullptr, encoder.mSetUp);
}
