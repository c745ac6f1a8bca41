// The sample tables of a written MPEG-4 sound track, made from what the encoder handed over: one group of
// equal packets (SAudioPacketsInfo) per write, each write one chunk. Contents are big-endian, ready for their
// atoms.
#pragma once

#include "media/AudioPacketInfo.h"
#include "toolbox/CData.h"

#include <vector>

struct SMP4SampleTables
{
    // Runs of equal frame counts merged into one entry.
    CData mTimeToSample;
    // One entry per group: first chunk (from 1), its packets, sample description 1.
    CData mSampleToChunk;
    // Sample size 0, then every packet's size.
    CData mSampleSizes;
};

SMP4SampleTables makeMP4SampleTables(const std::vector<SAudioPacketsInfo>& groups);
// The 'stco' contents: each group's offset from audioStart on; the caller keeps them within 32 bits.
CData makeMP4ChunkOffsets(const std::vector<SAudioPacketsInfo>& groups, UInt64 audioStart);

// The bit rates the packets hold, as an MPEG-4 decoder configuration states them (bits per second, at most
// 32 bits; 0 where there is nothing to measure): the average is all their bits over all their frames, the
// maximum the most bits of the packets that start within any one second.
struct SMP4BitRates
{
    UInt32 mAverage = 0;
    UInt32 mMaximum = 0;
};
SMP4BitRates getMP4BitRates(const std::vector<SAudioPacketsInfo>& groups, UInt32 sampleRate);
