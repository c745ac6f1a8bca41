// WAVE files as the identification reads them: the input is the file, or the file and a trailer of the
// positions to read from (FuzzSupport.h). A file it recognises must describe a track the PCM or IMA ADPCM
// decoder can read, with its loops, markers and regions at the track's rate, and a reader over the same
// bytes must deliver the 'data' chunk without passing the end of the input (IMA ADPCM: four bytes of
// samples from each byte, at most), and read from a position starting at that very frame.
#include "ChunkedFileChecks.h"
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"
#include "media/codecs/CUncompressedAudioCodec.h"
#include "media/wave/WAVEChunkWalk.h"
#include "media/wave/WAVEDataSources.h"
#include "media/wave/WAVEMediaFileSettings.h"

namespace {

constexpr const char* kFile = "wavefileFuzzer.cpp";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    static bool sRegistered = false;
    if (!sRegistered) {
        CUncompressedAudioCodec::registerCodecs();
        CDVIIntelIMAADPCMAudioCodec::registerCodec();
        sRegistered = true;
    }

    const fuzz::SPositionedInput positioned = fuzz::sTakePositions(input, inputSize);
    const size_t size = positioned.mSize;
    CData bytes = fuzz::sDataOf(positioned.mBytes, size);
    // The settings record is outside data too: it comes from stored process settings.
    SWAVEMediaFileSettings settings(bytes);
    fuzz::sCheck(SWAVEMediaFileSettings(settings.getData()).getData() == settings.getData(), kFile,
                 "a settings record written and read again changed");

    CWAVEMemoryDataSource source(bytes);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    if (!identifyWAVEData(source, info, metadata))
        return 0;

    const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
    UInt8 bits = track.getBits();
    fuzz::sCheck((info.getFileTypeID() == 'WAVE') || (info.getFileTypeID() == 'BWF '), kFile,
                 "an unknown file type");
    fuzz::sCheck((bits != 0) && (bits % 8 == 0) && (bits <= 32), kFile,
                 "a track of bits the decoder can't frame");
    fuzz::sCheck((track.getChannels() >= 1) && (track.getChannels() <= 255), kFile,
                 "a track without channels");
    fuzz::sCheck(track.getSampleRate() > 0, kFile, "a track without a rate");
    SInt64 frames = track.getDuration().getSampleCount();
    // A 'data' chunk shorter than one frame is a file of 0 frames. IMA ADPCM holds two samples in a byte.
    bool ima = (track.getCodecTypeID() == kDVIIntelIMAADPCMCodecID);
    UInt64 samplesPerByte = ima ? 2 : 1;
    fuzz::sCheck((frames >= 0) &&
                     (UInt64(frames) * (ima ? 1 : bits / 8) * track.getChannels() <= size * samplesPerByte),
                 kFile, "a duration beyond the file");
    Float32 rate = track.getSampleRate();
    fuzz::sCheckMetadataTimes(metadata, rate, kFile);

    // Every byte from the file's first 'data' onward at most, through the callbacks a reader installs.
    std::unique_ptr<CAudioCodec> decoder = CAudioCodecRegistry::createDecoder(track.getCodecTypeID());
    fuzz::sCheck(decoder != nullptr, kFile, "a recognised file without a decoder");
    SWAVEFileInfo fileInfo;
    fileInfo.mSource = &source;
    fileInfo.mDataOffset = 12;
    fileInfo.mDataSize = size - 12;
    decoder->setReadCallbacks(makeWAVEReadCallbacks(fileInfo));
    decoder->setDecodingAudioTrackMediaInfo(track);
    UInt64 delivered = fuzz::sDecodeAll(*decoder, rate);
    fuzz::sCheck(delivered <= (size - 12) * (ima ? 4 : 1), kFile,
                 "a reader delivered more than the file holds");

    // Reads from positions the input picks (or the middle and the end), as regions and portions read.
    UInt32 frameBytes = track.getChannels() * (ima ? 2 : bits / 8);
    fuzz::sReadAtPositions(
        [&](CAudioData* block, const SAudioReadPosition& at) { return decoder->decode(block, at); }, rate,
        positioned.readPositions(UInt64(frames)), frameBytes, kFile, fuzz::kExactSamples);
    return 0;
}
