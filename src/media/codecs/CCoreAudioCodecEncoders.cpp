/*
 * Hands the converter's packets to the media file and keeps the counts that go with them. Both
 * encoders work out how many frames a buffer stands for, then go through the shared write, which
 * counts only what the codec accepted. The variable encoder also carries a running total of
 * claimed frames from call to call, limited by the input position and the priming, so the priming
 * must be set before the first packets. Once the converter is drained, finishEncode fetches the
 * cookie and tests it for the variable formats; the fixed ones need nothing more.
 */
#include "media/codecs/CCoreAudioCodecEncoders.h"

#include "media/CAudioData.h"
#include "media/codecs/CCoreAudioAudioCodec.h"
#include "platform/AudioCodecCookies.h"
#include "platform/AudioConverter.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <vector>

using namespace platform;

CCoreAudioCodecEncoder::~CCoreAudioCodecEncoder() = default;

ResultCode CCoreAudioCodecEncoder::write(CCoreAudioAudioCodec& codec, const SAudioBuffer& buffer,
                                         UInt32 packetCount, UInt32 frames, UInt32 durationFrames,
                                         CTimeInfo* duration)
{
    // The file is told frames, while the track's duration grows by durationFrames; the two differ
    // where packets hold priming.
    CAudioData data(buffer.mData, buffer.mDataByteSize, buffer.mDataByteSize, packetCount, frames);
    ResultCode result = codec.writeStreamData(&data);
    if (result != kNoError)
        return result;
    if (duration != nullptr) {
        // A duration without a rate yet counts at the input's, which is the encoded stream's.
        if (duration->getSampleRate() == 0)
            duration->setSampleRate(codec.getTrackInfo().getSampleRate());
        duration->addSamples(durationFrames);
    }
    mPacketCount += packetCount;
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Constant bit rate

ResultCode CCoreAudioCodecCBREncoder::writePackets(CCoreAudioAudioCodec& codec,
                                                   const SAudioStreamFormat& destination,
                                                   const SAudioBufferList& data, UInt32 packetCount,
                                                   const SAudioPacketDescription*, const CTimeInfo*,
                                                   CTimeInfo* duration)
{
    // Ten packets of 64 frames count as 640 for both the file and the duration, as no priming is
    // taken off here.
    UInt32 frames = packetCount * destination.mFramesPerPacket;
    return write(codec, data.mBuffers[0], packetCount, frames, frames, duration);
}

ResultCode CCoreAudioCodecCBREncoder::finishEncode(CAudioConverter&)
{
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Variable bit rate

ResultCode CCoreAudioCodecVBREncoder::writePackets(CCoreAudioAudioCodec& codec,
                                                   const SAudioStreamFormat& destination,
                                                   const SAudioBufferList& data, UInt32 packetCount,
                                                   const SAudioPacketDescription*, const CTimeInfo* position,
                                                   CTimeInfo* duration)
{
    // The encoder's priming and padding make more frames than went in: the stream claims the priming and
    // the input's frames, no more, so the packets that cover its end carry the rest.
    UInt64 frames = UInt64(packetCount) * destination.mFramesPerPacket;
    // Without a position the input is taken to cover these packets too, so the limit never cuts
    // them. A negative position counts as no input.
    SInt64 input = (position != nullptr) ? position->getSampleCount() : SInt64(mFramesWritten + frames);
    UInt64 limit = ((input > 0) ? UInt64(input) : 0) + mPrimingFrames;
    if (mFramesWritten + frames > limit)
        frames = (limit > mFramesWritten) ? limit - mFramesWritten : 0;
    // The priming is no part of the track.
    UInt64 audioBefore = std::max<UInt64>(mFramesWritten, mPrimingFrames);
    // With 2112 priming frames, 5000 input frames and packets of 1024, the limit is 7112. The
    // first two packets add nothing to the duration and the third adds 960. The seventh is cut to
    // 968 frames, and any later one claims 0. The duration ends at 5000.
    UInt64 audioAfter = std::max<UInt64>(mFramesWritten + frames, mPrimingFrames);
    ResultCode result = write(codec, data.mBuffers[0], packetCount, UInt32(frames),
                              UInt32(audioAfter - audioBefore), duration);
    // The total grows by the shortened count, and only after a successful write, so it never
    // passes the limit that held for the call.
    if (result == kNoError)
        mFramesWritten += frames;
    return result;
}

ResultCode CCoreAudioCodecVBREncoder::finishEncode(CAudioConverter& converter)
{
    UInt32 size = 0;
    SInt32 status = converter.getCompressionCookieSize(size);
    if (status != kAudioConverterNoError) {
        LogErrorCode(makeOSStatusResultCode(status), CString("getting magic cookie size"));
        return makeOSStatusResultCode(status);
    }
    std::vector<UInt8> cookie(size);
    status = converter.getCompressionCookie(cookie.data(), size);
    if (status != kAudioConverterNoError) {
        LogErrorCode(makeOSStatusResultCode(status), CString("getting magic cookie"));
        return makeOSStatusResultCode(status);
    }
    // The second call may report a smaller size than the first, so the cookie is cut to it; the
    // minimum keeps it from growing past the bytes allocated.
    cookie.resize(std::min<size_t>(size, cookie.size()));
    // The cookie is kept before it is tested, so the result of this call, not the presence of a
    // cookie, tells whether it can be used.
    mMagicCookie = CData(cookie.data(), UInt32(cookie.size()));

    // The file stores the cookie as it is ('esds', 'alac' atom): one a decoder can't read makes a file
    // that won't play, so the encode fails and the file goes.
    bool readable = false;
    // Any format other than Apple Lossless is tested as AAC. The parsed values are dropped; only
    // whether parsing succeeds matters.
    if (mFormatID == kAudioFormatAppleLossless) {
        std::vector<UInt8> atom;
        SAppleLosslessConfiguration configuration;
        readable = findAppleLosslessAtom(cookie.data(), cookie.size(), atom, configuration);
    } else {
        std::vector<UInt8> config;
        SAACConfiguration configuration;
        // The AAC configuration sits inside the cookie, so it has to be found first and is parsed
        // only if it was.
        readable = findAudioSpecificConfig(cookie.data(), cookie.size(), config) &&
                   parseAudioSpecificConfig(config.data(), config.size(), configuration);
    }
    if (!readable) {
        // The converter reported success here, so its bad-cookie status is borrowed to give
        // callers the same kind of error as the failures above.
        LogErrorCode(makeOSStatusResultCode(kAudioConverterBadCookie),
                     CString("checking magic cookie of ") + CString::forOSType(mFormatID, true));
        return makeOSStatusResultCode(kAudioConverterBadCookie);
    }
    return kNoError;
}
