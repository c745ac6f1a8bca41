// IMA ADPCM blocks from WAVE files through the codec's decoder, with seeks, and what it decoded back
// through its encoder. Input: a channel selector (1-8 channels), a buffer-size selector, a seek sample
// (UInt16), then the stream. Decoding must deliver only whole blocks' frames, never −32768 and never more
// than the stream's whole blocks hold; encoding them must give whole blocks again.
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kFile = "imaadpcmFuzzer.cpp";

// A file in memory behind the codec's callbacks, which reach it through their context pointer. One
// instance feeds the decoder by sRead and sSetPosition, and a second collects the encoder's output
// by sWrite.
struct SStream
{
    std::vector<UInt8> mBytes;
    UInt64 mPosition = 0;

    static ResultCode sRead(void* context, CAudioData* data)
    {
        auto& stream = *static_cast<SStream*>(context);
        // The position can lie past the end, as sSetPosition takes any offset; without the test
        // the unsigned subtraction would wrap to a huge count.
        UInt64 left = (stream.mPosition < stream.mBytes.size()) ? stream.mBytes.size() - stream.mPosition : 0;
        if (left == 0) {
            data->setUsedByteCount(0);
            return kEndOfDataError;
        }
        // The last read may be short and still succeeds; only the read after it reports the end of
        // data.
        UInt32 count = UInt32(std::min<UInt64>(left, data->getCapacity()));
        std::memcpy(data->getBytes(), stream.mBytes.data() + stream.mPosition, count);
        data->setUsedByteCount(count);
        stream.mPosition += count;
        return kNoError;
    }
    static ResultCode sSetPosition(void* context, SInt32, SInt64 offset)
    {
        // A negative offset turns into a huge unsigned one, which sRead then treats as the end of
        // the data.
        static_cast<SStream*>(context)->mPosition = UInt64(offset);
        return kNoError;
    }
    static ResultCode sWrite(void* context, CAudioData* data)
    {
        auto& stream = *static_cast<SStream*>(context);
        const UInt8* bytes = static_cast<const UInt8*>(data->getBytes());
        stream.mBytes.insert(stream.mBytes.end(), bytes, bytes + data->getUsedByteCount());
        return kNoError;
    }
};

} // namespace

// Decodes the stream from the seek sample to its end, reads the same decoder again at chosen
// positions, then encodes the decoded samples with a second codec. One track description serves
// both directions.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt16 channels = UInt16(input.takeByte() % 8 + 1);
    // Gives 1 to 1786 frames, so decode buffers can be far smaller than a block, larger than
    // several, or, with a byte of 72, exactly its 505 frames.
    UInt32 bufferFrames = UInt32(input.takeByte()) * 7 + 1;
    SInt64 seekSample = input.takeUInt16();
    SStream stream;
    CData rest = input.takeRest();
    const UInt8* bytes = static_cast<const UInt8*>(rest.getBytePtr());
    stream.mBytes.assign(bytes, bytes + rest.getLength());

    CAudioTrackMediaInfo track(nullptr);
    track.setCodecTypeID(kDVIIntelIMAADPCMCodecID);
    track.setBits(16);
    track.setChannelMap(channels);
    track.setSampleRate(22050);

    SAudioCodecReadCallbacks callbacks;
    callbacks.mGetDataLength = [](void* context) {
        return UInt64(static_cast<SStream*>(context)->mBytes.size());
    };
    callbacks.mSetPosition = SStream::sSetPosition;
    callbacks.mReadData = SStream::sRead;
    // No 'fmt ' body: the codec's own blocks of 256 bytes per channel.
    callbacks.mGetMagicCookie = [](void*) { return CData(); };
    callbacks.mContext = &stream;
    CDVIIntelIMAADPCMAudioCodec decoder;
    decoder.setReadCallbacks(callbacks);
    decoder.setDecodingAudioTrackMediaInfo(*decoder.getDecodingAudioTrackMediaInfos(track)[0]);
    fuzz::sCheck(
        decoder.updateTrackMediaInfo(&track, CAudioCodec::kUpdateDuration | CAudioCodec::kUpdateBitRate) == 0,
        kFile, "measuring failed");
    // The division drops a part block at the end. In a 256-byte channel block a 4-byte header
    // carries one sample and the other 252 bytes two each, which makes 505. In stereo, 1300 bytes
    // hold two blocks of 512 and so 1010 frames.
    UInt64 blocks = stream.mBytes.size() / CDVIIntelIMAADPCMAudioCodec::getBytesPerBlock(channels);
    fuzz::sCheck(UInt64(track.getDuration().getSampleCount()) == blocks * 505, kFile,
                 "a duration of part blocks");

    std::vector<SInt16> decoded;
    CAudioData buffer(bufferFrames * 2 * channels);
    SAudioReadPosition position{SAudioReadPosition::kModeSeek,
                                CTimeInfo(CTimeInfo::kFormatSamples, seekSample, 22050)};
    // Only the first call carries the seek. Any result but kNoError ends the loop, so a seek past
    // the end may leave decoded empty, and the steps below have to work with zero frames.
    for (ResultCode result = decoder.decode(&buffer, position); result == kNoError;
         result = decoder.decode(&buffer, SAudioReadPosition())) {
        const SInt16* samples = static_cast<const SInt16*>(buffer.getBytes());
        fuzz::sCheck(buffer.getUsedByteCount() == buffer.getFrameCount() * 2 * channels, kFile,
                     "a part frame");
        fuzz::sCheck(buffer.getSampleCount() >= 0, kFile, "a negative time stamp");
        decoded.insert(decoded.end(), samples, samples + buffer.getUsedByteCount() / 2);
    }
    // The bound is the whole stream, not what follows the seek sample, so it catches surplus
    // frames but not a seek that landed too early.
    fuzz::sCheck(decoded.size() <= blocks * 505 * channels, kFile, "more frames than the whole blocks hold");
    for (SInt16 sample : decoded)
        fuzz::sCheck(sample != -32768, kFile, "a decoded -32768");
    const UInt64 frameCount = blocks * 505;
    // The positions are the first seek again, the middle, the last frame, the end and one past it:
    // for two blocks 505, 1009, 1010 and 1011 after the seek. An empty stream has no last frame,
    // and subtracting one from zero would wrap.
    fuzz::sReadAtPositions(
        [&](CAudioData* block, const SAudioReadPosition& at) { return decoder.decode(block, at); }, 22050,
        {UInt64(seekSample), frameCount / 2, (frameCount > 0) ? frameCount - 1 : 0, frameCount,
         frameCount + 1},
        2u * channels, kFile, fuzz::kExactSamples);

    SStream output;
    SAudioCodecWriteCallbacks writeCallbacks;
    writeCallbacks.mWriteData = SStream::sWrite;
    writeCallbacks.mContext = &output;
    CDVIIntelIMAADPCMAudioCodec encoder;
    encoder.setWriteCallbacks(writeCallbacks);
    encoder.setEncodingAudioTrackMediaInfo(*encoder.getEncodingAudioTrackMediaInfos(track)[0]);
    CTimeInfo duration;
    // Divides evenly, because each decoded buffer was checked to hold whole frames.
    UInt32 frames = UInt32(decoded.size() / channels);
    CAudioData all(decoded.data(), frames * 2 * channels, frames * 2 * channels, frames, frames);
    // The output size is compared only after finish has succeeded, since a seek into a block can
    // leave a frame count that does not fill the last one.
    fuzz::sCheck((encoder.encode(&all, &duration) == 0) && (encoder.finish(&duration) == 0), kFile,
                 "encoding failed");
    // The duration counts the frames given, not the room in the blocks: 506 frames must report
    // 506, though they take two blocks.
    fuzz::sCheck(duration.getSampleCount() == SInt64(frames), kFile,
                 "a duration other than the frames given");
    // Rounds up to whole blocks: 505 frames need one, 506 need two, and none need none.
    fuzz::sCheck(output.mBytes.size() ==
                     (frames + 504) / 505 * CDVIIntelIMAADPCMAudioCodec::getBytesPerBlock(channels),
                 kFile, "encoding gave part blocks");
    return 0;
}
