// The compact picture of an audio track's level over time, from which the interface draws a waveform
// without reading the file: for every block of a fixed number of sample frames, the smallest and the largest
// sample over all channels together, scaled to signed bytes (±127 is full scale; integer data can reach
// −128). It is filled in one pass while audio streams by and stored with its track in the media database
// and in the files written.
//
// Block i occupies bytes 2i (its minimum) and 2i + 1 (its maximum) of the data. A block that is still
// being filled is closed by flush, getInfo and getDictionary.
#pragma once

#include "framework/CDictionaryX.h"
#include "toolbox/CData.h"

#include <algorithm>

struct SDictionaryStorage;

class CAudioWaveformOverview
{
public:
    // "data", "numBlocks" and "samplesPerBlock" (default the argument) from the dictionary; an empty
    // dictionary makes an empty overview. A stored block count beyond the data is cut to the data, and a
    // block size of 0 reads as 256.
    CAudioWaveformOverview(const CDictionaryX& dictionary, UInt32 defaultSamplesPerBlock);
    CAudioWaveformOverview(const CAudioWaveformOverview& other);
    ~CAudioWaveformOverview();

    // Copies the blocks (sharing the bytes until one side changes) and the block in progress.
    CAudioWaveformOverview& operator=(const CAudioWaveformOverview& other);

    // Folds a buffer of interleaved 32-bit float frames: any audio buffer with getBytes, getFrameCount and
    // getUsedByteCount. Only the whole frames its bytes hold are read: a format that claims more channels
    // than the audio delivered has fewer frames of them.
    template <typename TAudioData> void addFloatSamples(const TAudioData& audioData, UInt16 channels)
    {
        addFloatSamples(static_cast<const void*>(audioData.getBytes()),
                        sFramesHeld(audioData.getFrameCount(), audioData.getUsedByteCount(), 4, channels),
                        channels);
    }
    // Folds a buffer of interleaved integer frames of the bit depth and byte order; only the most
    // significant byte of each sample is read, as a signed byte. The frames are those the bytes hold, as
    // above.
    template <typename TAudioData>
    void addIntegerSamples(const TAudioData& audioData, UInt8 bits, UInt16 channels, bool bigEndian)
    {
        addIntegerSamples(
            static_cast<const void*>(audioData.getBytes()),
            sFramesHeld(audioData.getFrameCount(), audioData.getUsedByteCount(), bits >> 3, channels), bits,
            channels, bigEndian);
    }
    // Of the frame count, the whole frames of the channels' samples the bytes hold.
    static UInt32 sFramesHeld(UInt32 frameCount, UInt32 byteCount, UInt32 bytesPerSample, UInt16 channels)
    {
        const UInt64 frameBytes = UInt64(bytesPerSample) * channels;
        return (frameBytes == 0) ? frameCount : UInt32(std::min<UInt64>(frameCount, byteCount / frameBytes));
    }
    // The same over raw bytes holding the frame count's frames.
    void addFloatSamples(const void* bytes, UInt32 frameCount, UInt16 channels);
    void addIntegerSamples(const void* bytes, UInt32 frameCount, UInt8 bits, UInt16 channels, bool bigEndian);

    // Frames the block in progress takes before it closes (never 0).
    UInt32 getFramesLeftInBlock() const;
    // Folds a run of float frames, at most getFramesLeftInBlock(), of which a caller that read them itself
    // found the smallest and largest sample (lowest > highest when none is a number) and whether one was a
    // NaN: the same as addFloatSamples of those frames. A run of 0 frames changes nothing.
    void addFloatExtremes(UInt32 frameCount, Float32 lowest, Float32 highest, bool hasNaN);

    // Closes a partially filled block, then gives the blocks.
    CData& flush();
    // Finished blocks; a block in progress is not counted.
    UInt32 getNumBlocks() const;
    // Closes a partially filled block, then gives the block size, 8 bits and 1 channel per block and the
    // block count.
    void getInfo(UInt32& samplesPerBlock, UInt32& bitsPerBlock, UInt32& channelsPerBlock, UInt32& numBlocks);
    // The extremes, as fractions of full scale, of the blocks from the one holding the start frame through
    // the one holding start + count (inclusive); 0 and 0 when the start lies beyond the last block. Positions
    // are 64-bit: a long track at a large block size passes 2^32 samples well within 2^32 blocks.
    void getMinMax(UInt64 startSample, UInt64 sampleCount, Float32& min, Float32& max) const;
    // Closes a partially filled block, then a new dictionary (bound to the storage's write archive when
    // there is one) with "bitsPerBlock", "channelsPerBlock", "data", "numBlocks" and "samplesPerBlock".
    CDictionaryX getDictionary(const SDictionaryStorage* storage = nullptr);

private:
    struct SRecord;
    SRecord* mRecord;
};
