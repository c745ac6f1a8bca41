// The packets of a fragmented MPEG-4 file: after a 'moov' whose sample tables hold few or no samples, each
// 'moof' describes runs of samples ('traf', 'trun') of a track that lie in the file after it, usually in the
// 'mdat' that follows. Streaming recorders and segmenters write them so; a reader that took only the
// 'moov' tables would read such a file as empty or cut short.
#pragma once

#include "media/AudioPacketInfo.h"
#include "media/mp4/CAtom.h"
#include "media/mp4/MP4PacketDurations.h"

#include <vector>

// One sound track as the fragments are matched to it.
struct SMP4FragmentTrack
{
    // tkhd's track ID, which each 'tfhd' names.
    UInt32 mTrackID = 0;
    UInt32 mSampleRate = 0;
    // The media timescale of 'mdhd' (0 when unknown): the fragments' durations count it.
    UInt32 mMediaTimescale = 0;
    // The 'trex' defaults of the track, from the 'mvex' of the 'moov'.
    UInt32 mDefaultDuration = 0;
    UInt32 mDefaultSize = 0;
    // Receives the packets in order; none when only the frames are wanted.
    TIArray<SAudioPacketLocationInfo>* mPackets = nullptr;
    // The frames of the fragments' samples, added up.
    UInt64 mFrames = 0;
    // The fragments' samples, the frames of the first, and where it lies.
    UInt64 mSamples = 0;
    UInt64 mFirstFrames = 0;
    UInt64 mFirstOffset = 0;
    UInt32 mFirstSize = 0;
    // The fragments' samples by their stated durations, in order.
    std::vector<SMP4DurationRun> mRuns;
};

// Reads the 'trex' defaults of 'mvex' into the tracks, then the 'moof' atoms of the list in file order:
// each run's samples go to the track the 'tfhd' names, with their frames. Runs of other tracks (video, a
// second language) are passed over. False when a fragment is damaged (a run that promises more than it
// holds, or data outside the file); the samples before the damage stay, and the caller says so.
bool readMP4Fragments(const SAtomList& list, CAtom* mvex, UInt64 fileSize,
                      std::vector<SMP4FragmentTrack>& tracks);

// The atoms the fragments are read from, declared as containers for the atom reader.
void declareMP4FragmentContainers(SAtomList& list);

// The frames of a sample duration that counts the media timescale, at the track's rate: files from some
// tools (HE-AAC among them) set the timescale apart from the sample rate.
UInt64 getMP4FramesOfDelta(UInt64 delta, UInt32 timescale, UInt32 sampleRate);
