// FLAC streams from outside (native or in Ogg) through the FLAC codec: the metadata blocks (STREAMINFO,
// Vorbis comments, seek tables) as identification reads them, then the frames as a reader decodes them,
// with a seek when asked. Input: an option byte (1 Ogg, 2 seek to the sample in the next four bytes
// after the first block, 4 read with short reads), then the stream, then optionally a trailer of more
// positions to read from (FuzzSupport.h; without it the middle and the end are read from). The seeds are
// short streams made by the flac tool (16 and 24 bits, mono to 8 channels, with comments, channel mask
// comments and seek tables, native and Ogg) and damaged copies of them (cut, bytes flipped, STREAMINFO
// sizes and counts broken, comment blocks whose vendor length or comment count runs past the block, a
// comment block marked as the last before the padding or before application and reserved-type blocks, a
// comment block ending the header with a length short of its comments or past them, a last block whose
// mark is cleared, bytes after the last block that are no block, STREAMINFO block sizes around the frames';
// in Ogg, a comment packet whose block length disagrees with it, pages, their checksums right, that the
// header walk rejects or must not take the reader past, a first audio page that fails its checksum, has
// another version or says it goes on with a packet, an audio page in the middle that fails its checksum or
// is missing, STREAMINFO's total damaged, a comment block whose type byte reads STREAMINFO's), streams cut
// by ffmpeg at both ends, frames whose audio holds bytes that read as a frame header, and Ogg FLAC of
// parts: joined by ffmpeg's concat copy (of the flac tool's and of ffmpeg's files), chained by `cat` (two or
// three streams, one of them of another rate; a page of the second stream missing, its comment page or its
// first audio page among them, or one of the first failing its checksum).
#include "CodecStream.h"
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/flac/CFLACAudioCodec.h"

#include <algorithm>
#include <cstring>

namespace {

using SStream = fuzz::SCodecStream;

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
    SStream stream{input.getRemainingBytes(), input.getRemainingSize()};
    stream.mShortReads = (options & 4) != 0;

    CFLACAudioCodec codec;
    codec.setOggContainer((options & 1) != 0);
    codec.setReadCallbacks(stream.callbacks());
    UInt32 codecID = codec.canDecode();
    fuzz::sCheck((codecID == 0) || (codecID == 'FLAC'), __FILE__, "codec ID");

    CAudioTrackMediaInfo track(nullptr);
    CMetadataObject comments;
    if (codec.updateTrackMediaInfo(&track, 63, &comments) != kNoError)
        return 0;
    fuzz::sUse(track.getBitRate());
    fuzz::sCheck((track.getBits() % 8) == 0, __FILE__, "bits are a container width");
    TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(track);
    codec.setDecodingAudioTrackMediaInfo(*formats.getAt(0));
    UInt32 frameSize = UInt32(track.getBits() / 8) * track.getChannels();

    CAudioData data(64);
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
        fuzz::sCheck(data.getUsedByteCount() == data.getFrameCount() * frameSize, __FILE__,
                     "block bytes are not whole frames of the track");
        const UInt8* samples = static_cast<const UInt8*>(data.getBytes());
        for (UInt32 i = 0; i < data.getUsedByteCount(); i += 61)
            fuzz::sUse(samples[i]);
    }
    fuzz::sReadAtPositions(
        [&](CAudioData* block, const SAudioReadPosition& at) { return codec.decode(block, at); },
        track.getSampleRate(),
        positioned.readPositions(UInt64(std::max<SInt64>(track.getDuration().getSampleCount(), 0))),
        frameSize, __FILE__, fuzz::kExactSamples);
    return 0;
}
