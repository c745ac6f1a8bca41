// Ogg Vorbis streams from outside through the Vorbis codec: identification with the comments, then the
// audio as a reader decodes it, with a seek when asked; and the encoder's settings records. Input: an
// option byte (1 integer output, 2 seek to the sample in the next four bytes after the first block, 4
// read with short reads, 8 a settings record in the next 24 bytes), then the stream, then optionally a
// trailer of more positions to read from (FuzzSupport.h; without it the middle and the end). The seeds are
// short streams made by oggenc and ffmpeg (mono and stereo, with comments, a short take of one audio page,
// chained pairs, one of another rate, pairs joined by ffmpeg's concat demuxer), cut by ffmpeg (on the input
// side, with a pre-roll before 0, and on the output side, to one audio page too) and damaged copies of them
// (cut, bytes flipped, pages left out, an audio page failing its checksum, the first one too, granules that
// lie, header sizes and comment counts broken, a chained link whose codebooks can't be built or whose header
// page fails its checksum); the damaged, joined and cut streams are read from positions, and every read must
// hold what the whole read holds there.
#include "CodecStream.h"
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/vorbis/CVorbisAudioCodec.h"

#include <algorithm>
#include <cstring>

namespace {

using SStream = fuzz::SCodecStream;

void sCheckSettings(const CData& record)
{
    SVorbisAudioCodecSettings settings(record);
    fuzz::sCheck(SVorbisAudioCodecSettings(settings.getData()).getData() == settings.getData(), __FILE__,
                 "a settings record does not read back as written");
    SVorbisEncoderParameters parameters = getVorbisEncoderParameters(settings);
    fuzz::sCheck(!parameters.mQualityMode || (parameters.mNominalBitRate == -1), __FILE__,
                 "quality mode passes a bit rate");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startupMediaLayer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const fuzz::SPositionedInput positioned = fuzz::sTakePositions(bytes, size);
    fuzz::CInput input(positioned.mBytes, positioned.mSize);
    UInt8 options = input.takeByte();
    UInt32 seekTarget = ((options & 2) != 0) ? input.takeUInt32() : 0;
    if ((options & 8) != 0)
        sCheckSettings(input.takeData(24));
    SStream stream{input.getRemainingBytes(), input.getRemainingSize()};
    stream.mShortReads = (options & 4) != 0;

    CVorbisAudioCodec codec;
    codec.setReadCallbacks(stream.callbacks());
    UInt32 codecID = codec.canDecode();
    fuzz::sCheck((codecID == 0) || (codecID == 'Vorb'), __FILE__, "codec ID");

    CAudioTrackMediaInfo track(nullptr);
    CMetadataObject comments;
    if (codec.updateTrackMediaInfo(&track, 63, &comments) != kNoError)
        return 0;
    fuzz::sUse(track.getBitRate());
    TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(track);
    const CAudioTrackMediaInfo& format = *formats.getAt(((options & 1) != 0) ? 3 : 0);
    codec.setDecodingAudioTrackMediaInfo(format);
    UInt32 frameSize = UInt32(format.getBits() / 8) * track.getChannels();

    CAudioData data(4000);
    SAudioReadPosition position;
    for (int blocks = 0; blocks < 200; blocks++) {
        position.mMode = SAudioReadPosition::kModeContinue;
        if (((options & 2) != 0) && (blocks == 1)) {
            position.mMode = SAudioReadPosition::kModeSeek;
            position.mTime = CTimeInfo(CTimeInfo::kFormatSamples, seekTarget, track.getSampleRate());
        }
        ResultCode result = codec.decode(&data, position);
        if (result != kNoError) {
            fuzz::sCheck(data.getUsedByteCount() == 0, __FILE__, "bytes delivered with a failure");
            if (position.mMode == SAudioReadPosition::kModeContinue)
                break;
            continue;
        }
        fuzz::sCheck((frameSize != 0) && (data.getUsedByteCount() == data.getFrameCount() * frameSize),
                     __FILE__, "block bytes are not whole frames of the track");
        const UInt8* samples = static_cast<const UInt8*>(data.getBytes());
        for (UInt32 i = 0; i < data.getUsedByteCount(); i += 61)
            fuzz::sUse(samples[i]);
    }
    fuzz::sReadAtPositions(
        [&](CAudioData* block, const SAudioReadPosition& at) { return codec.decode(block, at); },
        track.getSampleRate(),
        positioned.readPositions(UInt64(std::max<SInt64>(track.getDuration().getSampleCount(), 0))),
        frameSize, __FILE__, fuzz::sLossySamples(format));
    return 0;
}
