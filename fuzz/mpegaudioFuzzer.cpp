// MPEG audio streams from outside (MP3 files as the MP3 reader hands them to its codec) through the frame
// scanner and the system-converter codec's MPEG decoding.
// Input: an option byte and a 32-bit seek sample, then the stream. Options: 1 also decodes through the
// codec, 2 seeks the codec before decoding, 4 reads through a source that gives at most 7 bytes per read.
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "media/CAudioData.h"
#include "media/codecs/CCoreAudioAudioCodec.h"
#include "media/mp3/CMPEGAudioFrameScanner.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// An in-memory stream behind plain function callbacks: the context pointer passed to each of them
// must be the SStream itself. The scanner and the codec use the same four functions, and so share
// one read position.
struct SStream
{
    std::vector<UInt8> mBytes;
    UInt64 mPosition = 0;
    UInt32 mMaxRead = 0xFFFFFFFF;

    static UInt64 sLength(void* context) { return static_cast<SStream*>(context)->mBytes.size(); }
    static UInt64 sPosition(void* context) { return static_cast<SStream*>(context)->mPosition; }
    // Whence 0 counts from the start, 1 from the current position, and other values from the end.
    // A target past the end is accepted and shows up as end of data at the next read; a refused
    // seek leaves the position as it was.
    static ResultCode sSeek(void* context, SInt32 whence, SInt64 offset)
    {
        auto& stream = *static_cast<SStream*>(context);
        SInt64 base = (whence == 0)   ? 0
                      : (whence == 1) ? SInt64(stream.mPosition)
                                      : SInt64(stream.mBytes.size());
        // Tested before adding, because signed overflow is undefined. A negative offset needs no
        // such test, since base is not negative.
        if ((offset > 0) && (base > INT64_MAX - offset))
            return kParamError;
        if (base + offset < 0)
            return kParamError;
        stream.mPosition = UInt64(base + offset);
        return kNoError;
    }
    static ResultCode sRead(void* context, CAudioData* data)
    {
        auto& stream = *static_cast<SStream*>(context);
        // A seek may have left the position past the end, where the subtraction below would wrap
        // around to a huge count.
        if (stream.mPosition >= stream.mBytes.size()) {
            data->setUsedByteCount(0);
            return kEndOfDataError;
        }
        // A short read is still a success. With 10 bytes left, a 64-byte buffer and a limit of 7,
        // the calls give 7 bytes, then 3, then end of data.
        UInt32 count = UInt32(std::min<UInt64>(
            {stream.mBytes.size() - stream.mPosition, data->getCapacity(), stream.mMaxRead}));
        std::memcpy(data->getBytes(), stream.mBytes.data() + stream.mPosition, count);
        data->setUsedByteCount(count);
        stream.mPosition += count;
        return kNoError;
    }
};

void sScan(SStream& stream, UInt32 seekSample)
{
    SMPEGAudioFrameScannerCallbacks callbacks{SStream::sLength, SStream::sSeek, SStream::sPosition,
                                              SStream::sRead, nullptr, &stream};
    auto scanner = CMPEGAudioFrameScanner::open(callbacks);
    fuzz::sUse(scanner->getFrameCount() + scanner->getSampleRate() + scanner->getBitRate() +
               scanner->getChannelMode() + scanner->hasTableOfContents());
    fuzz::sCheck(scanner->getAudioStart() <= stream.mBytes.size(), __FILE__, "audio start beyond the stream");
    CAudioData frame(64);
    for (int frames = 0; frames < 20000; frames++) {
        if (scanner->readFrame(&frame) != kNoError)
            break;
        fuzz::sCheck(frame.getUsedByteCount() <= frame.getCapacity(), __FILE__, "frame beyond its buffer");
        fuzz::sCheck(frame.getCapacity() <= 2881, __FILE__, "frame longer than MPEG allows");
        // One seek in mid-run, after the fourth frame, so that the loop reads on from wherever it
        // leads, even if it fails.
        if (frames == 3)
            fuzz::sUse(scanner->seek(seekSample));
    }
    // The start, a sample the input chose, the total count and the largest 64-bit value, where
    // careless sums would overflow.
    for (UInt64 sample : {UInt64(0), UInt64(seekSample), scanner->getTotalSamples(), ~UInt64(0)}) {
        fuzz::sUse(scanner->seek(sample));
        fuzz::sUse(scanner->readFrame(&frame));
        UInt64 first = 0;
        if (scanner->seekToSample(sample, first) == kNoError) {
            // Starting early is fine, as leading samples can be dropped; starting late would lose
            // the wanted one.
            fuzz::sCheck(first <= sample, __FILE__, "a frame seek starts after the sample");
            fuzz::sUse(scanner->readFrame(&frame));
        }
    }
}

void sDecode(SStream& stream, UInt8 options, UInt32 seekSample)
{
    // The scan has left the position wherever its last read ended.
    stream.mPosition = 0;
    CCoreAudioAudioCodec codec(CCoreAudioAudioCodec::kCodecIDMP3CBR);
    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetDataLength = SStream::sLength;
    callbacks.mSetPosition = SStream::sSeek;
    callbacks.mGetPosition = SStream::sPosition;
    callbacks.mReadData = SStream::sRead;
    callbacks.mContext = &stream;
    codec.setReadCallbacks(callbacks);
    if (codec.canDecode() == 0)
        return;
    CAudioTrackMediaInfo track(nullptr);
    fuzz::sUse(codec.updateTrackMediaInfo(&track, 31));
    TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(track);
    codec.setDecodingAudioTrackMediaInfo(*formats[0]);
    UInt32 channels = codec.getTrackInfo().getChannels();
    // Room for 4096 frames of two channels at 4 bytes a sample, 32768 bytes.
    CAudioData data(4096 * 4 * 2);
    SAudioReadPosition position;
    if (options & 2) {
        position.mMode = SAudioReadPosition::kModeSeek;
        position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, seekSample, track.getSampleRate());
    }
    for (int calls = 0; calls < 2000; calls++) {
        ResultCode result = codec.decode(&data, position);
        // Only the first call may seek; otherwise every call would go back to the same sample.
        position.mMode = SAudioReadPosition::kModeContinue;
        // Checked before the result, so a call that fails or ends the stream must also leave
        // matching counts.
        fuzz::sCheck(data.getUsedByteCount() == data.getFrameCount() * channels * 4, __FILE__, "byte count");
        if (result != kNoError)
            break;
    }
    // A negative count becomes 0 here, as the cast would turn it into a huge one.
    const UInt64 frames = UInt64(std::max<SInt64>(track.getDuration().getSampleCount(), 0));
    // For 1000 frames the fixed positions are 500, 999 and 1000: the middle, the last frame and
    // just past it. With no frames all three are 0.
    fuzz::sReadAtPositions(
        [&](CAudioData* block, const SAudioReadPosition& at) { return codec.decode(block, at); },
        track.getSampleRate(), {UInt64(seekSample), frames / 2, (frames > 0) ? frames - 1 : 0, frames},
        channels * 4, __FILE__, fuzz::sLossySamples(*formats[0]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt8 options = input.takeByte();
    UInt32 seekSample = input.takeUInt32();
    SStream stream;
    stream.mBytes.assign(input.getRemainingBytes(), input.getRemainingBytes() + input.getRemainingSize());
    // Set before the scan, so the limit holds for both the scanner and the codec.
    if (options & 4)
        stream.mMaxRead = 7;
    sScan(stream, seekSample);
    if (options & 1)
        sDecode(stream, options, seekSample);
    return 0;
}
