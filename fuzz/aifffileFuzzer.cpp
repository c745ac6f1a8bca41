// AIFF and AIFF-C files as the identification reads them: the input is the file, or the file and a
// trailer of the positions to read from (FuzzSupport.h). A file it recognises must describe a track the PCM
// decoder can read, with its loops, markers and regions at the track's rate, the read callbacks over its
// sound data must never pass the end of the input, and a read from a position starts at that very frame.
#include "ChunkedFileChecks.h"
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/aiff/AIFFChannelLayouts.h"
#include "media/aiff/AIFFChunkWalk.h"
#include "media/aiff/AIFFFileInfo.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/codecs/CUncompressedAudioCodec.h"
#include "media/wave/WAVEDataSources.h"

namespace {

constexpr const char* kFile = "aifffileFuzzer.cpp";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    static bool sRegistered = false;
    if (!sRegistered) {
        CUncompressedAudioCodec::registerCodecs();
        sRegistered = true;
    }

    const fuzz::SPositionedInput positioned = fuzz::sTakePositions(input, inputSize);
    const size_t size = positioned.mSize;
    CData bytes = fuzz::sDataOf(positioned.mBytes, size);
    // The settings record and a channel layout are outside data too.
    SAIFFMediaFileSettings settings(bytes);
    fuzz::sCheck(SAIFFMediaFileSettings(settings.getData()).getData() == settings.getData(), kFile,
                 "a settings record written and read again changed");
    UInt16 layoutMap = channelMapFromAIFFChannelLayout(bytes);
    fuzz::sCheck((layoutMap & 0xFF) != 0 || layoutMap == 0, kFile, "a layout of no channels");

    CWAVEMemoryDataSource source(bytes);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    bool noAudio = false;
    if (!identifyAIFFData(source, info, metadata, noAudio))
        return 0;

    const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
    UInt8 bits = track.getBits();
    fuzz::sCheck(info.getFileTypeID() == 'AIFF', kFile, "an unknown file type");
    fuzz::sCheck(track.getCodecTypeID() == 'NONE', kFile, "a codec without a registered decoder");
    fuzz::sCheck((bits != 0) && (bits % 8 == 0) && (bits <= 32), kFile,
                 "a track of bits the decoder can't frame");
    fuzz::sCheck((track.getChannels() >= 1) && (track.getChannels() <= 255), kFile,
                 "a track without channels");
    fuzz::sCheck(track.getSampleRate() > 0, kFile, "a track without a rate");
    SInt64 frames = track.getDuration().getSampleCount();
    fuzz::sCheck((frames >= 0) && (UInt64(frames) * (bits / 8) * track.getChannels() <= size), kFile,
                 "a duration beyond the file");
    Float32 rate = track.getSampleRate();
    fuzz::sCheckMetadataTimes(metadata, rate, kFile);

    // Every byte after the header at most, through the callbacks a reader installs.
    std::unique_ptr<CAudioCodec> decoder = CAudioCodecRegistry::createDecoder(track.getCodecTypeID());
    fuzz::sCheck(decoder != nullptr, kFile, "a recognised file without a decoder");
    SAIFFFileInfo fileInfo;
    fileInfo.mSource = &source;
    fileInfo.mDataOffset = 12;
    fileInfo.mDataSize = size - 12;
    decoder->setReadCallbacks(makeAIFFReadCallbacks(fileInfo));
    decoder->setDecodingAudioTrackMediaInfo(track);
    UInt64 delivered = fuzz::sDecodeAll(*decoder, rate);
    fuzz::sCheck(delivered <= size - 12, kFile, "a reader delivered more than the file holds");

    // Reads from positions the input picks (or the middle and the end), as regions and portions read.
    fuzz::sReadAtPositions(
        [&](CAudioData* block, const SAudioReadPosition& at) { return decoder->decode(block, at); }, rate,
        positioned.readPositions(UInt64(frames)), UInt32(track.getChannels()) * (bits / 8), kFile,
        fuzz::kExactSamples);
    return 0;
}
