// The state of one CCoreAudioAudioCodec, shared by its decoding and encoding halves and its decoders.
#pragma once

#include "media/codecs/CCoreAudioAudioCodec.h"
#include "media/codecs/CCoreAudioCodecDecoders.h"
#include "media/codecs/CCoreAudioCodecEncoders.h"
#include "platform/AudioConverter.h"

#include <vector>

struct CCoreAudioAudioCodecInternals
{
    // Compressed packets are read into it for the converter; reused for the whole stream.
    static constexpr UInt32 kInputBufferSize = 16384;

    CCoreAudioAudioCodecInternals(CCoreAudioAudioCodec& owner, UInt32 codecID)
        : mOwner(owner), mCodecID(codecID), mInputBuffer(kInputBufferSize), mDecodingInfo(nullptr)
    {
    }

    // Sets up the converter and the decoder for the track format; 0, 'Core' 'Parm' for a codec ID that
    // doesn't decode, or the converter's failure as 'OSSt' << 32 | status.
    [[nodiscard]] ResultCode setUpForDecoding(const CAudioTrackMediaInfo& track);
    // The converter's input procedure while decoding: one read of the decoder per call.
    static SInt32 sDecodingInputProc(UInt32& ioPacketCount, platform::SAudioBufferList& ioData,
                                     const platform::SAudioPacketDescription** outPacketDescriptions,
                                     void* context);

    // Sets up the converter, its AAC properties and the encoder for the encoding format; 0, or the
    // converter's failure as 'OSSt' << 32 | status. pendingResult receives the failure of reading back
    // the output format or its packet size, which doesn't stop encoding.
    [[nodiscard]] ResultCode setUpForEncoding(const CAudioTrackMediaInfo& track, ResultCode& pendingResult);
    // The converter's input procedure while encoding: the input buffer once, then 'depl' until the end.
    static SInt32 sEncodingInputProc(UInt32& ioPacketCount, platform::SAudioBufferList& ioData,
                                     const platform::SAudioPacketDescription** outPacketDescriptions,
                                     void* context);
    // Converts until the converter has no packet for the room given, writing each batch.
    [[nodiscard]] ResultCode drainEncoder(UInt32 bufferSize, UInt32 packetsPerFill, CTimeInfo* position,
                                          CTimeInfo* duration);

    CCoreAudioAudioCodec& mOwner;
    const UInt32 mCodecID;
    std::unique_ptr<platform::CAudioConverter> mConverter;
    // What goes into the converter and what comes out of it.
    platform::SAudioStreamFormat mSourceFormat;
    platform::SAudioStreamFormat mDestinationFormat;
    CAudioData mInputBuffer;
    // One description per packet of the input buffer, for formats of variable packets; unused otherwise.
    bool mDescribesPackets = false;
    std::vector<platform::SAudioPacketDescription> mPacketDescriptions;
    std::unique_ptr<CCoreAudioCodecDecoder> mDecoder;
    // The sample frame of the next decoded frame, counted from the first frame of audio (after the trim's
    // leading frames).
    SInt64 mSamplePosition = 0;
    // Decoded frames before the position a seek asked for (or before the audio), still to be dropped.
    UInt64 mFramesToDrop = 0;
    // Where the audio lies in the decoded frames: taken from the decoder at set-up.
    SAudioStreamTrim mTrim;
    // Whether the decode has come to the trim's gap inside the stream (or a seek started after it).
    bool mGapPassed = false;
    // A read of the stream that failed (not at its end): the packets before it are decoded and delivered
    // first, then every read answers it, until a seek.
    ResultCode mPendingReadError = kNoError;
    // The entry handed out by getDecodingAudioTrackMediaInfos.
    CAudioTrackMediaInfo mDecodingInfo;
    // The channel map of the file's track, which names the speakers: the formats chosen for the converter
    // give the channel count alone.
    UInt16 mFileChannelMap = 0;
    // AAC's channels come and go in the order of their speakers' bits: for each of the track's channels,
    // the converter's channel that is its speaker; empty when they are in the same order.
    [[nodiscard]] bool getAACChannelOrder(const CAudioTrackMediaInfo& track, UInt32& speakers,
                                          std::vector<SInt32>& channelOfSpeaker) const;
    // Apple Lossless's channels go in its count's layout: for each of them, the track's channel that holds
    // its speaker; empty when they are in the same order. False when the layout has no place for one.
    [[nodiscard]] bool getAppleLosslessChannelOrder(const CAudioTrackMediaInfo& track,
                                                    std::vector<SInt32>& channelOfSpeaker) const;
    // The map naming the track's speakers: its own when it names a layout, else the file's when it has as
    // many channels.
    [[nodiscard]] UInt16 getSpeakersChannelMap(const CAudioTrackMediaInfo& track) const;

    // Encoding: set by the first performEncode, cleared by finishEncode.
    bool mMoreInputFollows = false;
    CData mEncodingSettings;
    std::unique_ptr<CCoreAudioCodecEncoder> mEncoder;
    // The encoder's priming frames before the first input frame (AAC's), known once it made a packet.
    UInt32 mPrimingFrames = 0;
    bool mPrimingKnown = false;
    // The failure of the first set-up, answered again by later calls.
    ResultCode mEncodingSetUpResult = kNoError;
    CAudioTrackMediaInfo mEncodingInfo{nullptr};
    // The converter's output and its packet descriptions, reused for the whole stream.
    std::vector<UInt8> mOutputBuffer;
    std::vector<platform::SAudioPacketDescription> mOutputDescriptions;
};
