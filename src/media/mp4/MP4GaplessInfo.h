// Where the audio of an MPEG-4 sound track lies among its decoded frames. An AAC encoder puts priming
// frames before the audio and pads the last packet; the file says how many, in one of two forms:
// - an edit list ('edts'/'elst' in the track, as FFmpeg and most tools write it): its edit starts at the
//   media time of the first audio frame and lasts the audio's duration (in the movie's timescale);
// - the 'iTunSMPB' item ('----' in 'ilst', as iTunes and other encoders write it): hexadecimal words of
//   which the second is the priming, the third the padding and the fourth the audio's frame count.
// The edit list wins where both are there. Everything here is outside data: a form that doesn't add up
// (an edit past the track's end, a priming longer than the track) is passed over, and the track then reads
// whole.
#pragma once

#include "media/AudioStreamTrim.h"
#include "media/mp4/CAtom.h"
#include "media/mp4/MP4PacketDurations.h"

#include <optional>

// The one edit of an edit list that plays the track's media at normal rate.
struct SMP4Edit
{
    // The first media frame played, in the media's timescale.
    UInt64 mMediaTime = 0;
    // How long it plays, in the movie's timescale; 0 for as long as the media lasts (fragmented files).
    UInt64 mDuration = 0;
};

// The edit of the track's 'edts' atom (a container the walk declared). None without an edit list, and for
// lists the reader doesn't play: more than one edit of media, a rate other than 1, a damaged atom. Empty
// edits (a delay before the track starts) are passed over.
std::optional<SMP4Edit> readMP4Edit(CAtom* edts);

// The priming and frame count of an 'iTunSMPB' item among the children of 'ilst' (its '----' atoms read as
// containers). None when there is no such item or its text doesn't hold the words.
std::optional<SAudioStreamTrim> readMP4ITunSMPB(CAtomContainer* ilst);

// The stretch of audio among a track's decoded frames that the edit or the item states, within those
// frames. Both state their positions in the frames of the sample tables: `durations` says where the decoder
// has them (the packets as it makes them), less skippedFrames, which it makes nothing of at the first
// packet's start (a first packet that holds no audio, or that it takes for priming) and which the priming
// then counts in. An edit whose end falls within one tick of the movie's timescale of the tables' end takes
// the decode's end: a movie timescale coarser than the sample rate (FFmpeg writes 1000) rounds it; an edit
// without an end runs to the end of the decode. No trim where neither form gives one, or where the leading
// frames pass the decoded frames.
SAudioStreamTrim getMP4Trim(const std::optional<SMP4Edit>& edit, const std::optional<SAudioStreamTrim>& item,
                            const CMP4PacketDurations& durations, UInt64 skippedFrames, UInt32 sampleRate,
                            UInt32 mediaTimescale, UInt32 movieTimescale);

// The frames of audio the trim leaves of the decoded frames.
UInt64 getMP4TrimmedFrames(const SAudioStreamTrim& trim, UInt64 decodedFrames);
