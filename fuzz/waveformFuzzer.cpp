// Stored waveform overviews, as a track's archived dictionary holds them: the block count and block size
// come from the first eight bytes of the input, the rest is the blocks' data. The first byte's top bit
// leaves the block size out, as older files do. The overview is read, asked for its extremes over ranges
// the input also picks, extended with more audio and stored again.
#include "FuzzSupport.h"

#include "library/CAudioWaveformOverview.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

UInt32 blockSizeOf(CAudioWaveformOverview& overview)
{
    UInt32 samplesPerBlock = 0;
    UInt32 bits = 0;
    UInt32 channels = 0;
    UInt32 blocks = 0;
    overview.getInfo(samplesPerBlock, bits, channels, blocks);
    return samplesPerBlock;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt8 flags = input.takeByte();
    UInt32 numBlocks = input.takeUInt32();
    UInt32 samplesPerBlock = input.takeUInt32();
    UInt32 start = input.takeUInt32();
    UInt32 count = input.takeUInt32();

    CDictionaryX dictionary;
    dictionary.setUInt32(CString("numBlocks"), numBlocks);
    if ((flags & 0x80) == 0)
        dictionary.setUInt32(CString("samplesPerBlock"), samplesPerBlock);
    dictionary.setData(CString("data"), input.takeRest());
    CAudioWaveformOverview overview(dictionary, 256);

    // Whenever the range starts inside the overview, its first block counts (a range whose end wraps
    // around reads no block, as the overview's tests have it).
    for (UInt32 rangeStart : {start, 0u}) {
        Float32 min = 0;
        Float32 max = 0;
        overview.getMinMax(rangeStart, count, min, max);
        UInt32 first = rangeStart / blockSizeOf(overview);
        if ((first < overview.getNumBlocks()) && (count <= UINT32_MAX - rangeStart)) {
            const SInt8* blocks = static_cast<const SInt8*>(overview.flush().getBytePtr());
            if ((min * 127.0f > blocks[2 * first] + 0.01f) ||
                (max * 127.0f < blocks[2 * first + 1] - 0.01f)) {
                std::fprintf(stderr, "waveformFuzzer.cpp: the extremes of %u + %u leave out block %u\n",
                             rangeStart, count, first);
                std::abort();
            }
        }
    }
    // More audio after what was stored: a stereo buffer of 16-bit frames.
    std::vector<UInt8> frames(4 * (flags & 0x3F), flags);
    overview.addIntegerSamples(frames.data(), UInt32(frames.size() / 4), 16, 2, (flags & 0x40) != 0);
    fuzz::sWalk(overview.getDictionary(), 1);
    fuzz::sUse(overview.flush().getLength() + overview.getNumBlocks());
    return 0;
}
