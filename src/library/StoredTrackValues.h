// The audio values of a file stored in a database or session file are taken on trust by whatever converts,
// plays or shows its asset later, as a reader's are: a damaged file may hold any of them. They are checked as
// they are read, and what no reader gives for a file is set aside, as the readers set aside what a file
// states wrongly.
#pragma once

#include "toolbox/CString.h"

class CFileMediaInfo;
class CAudioTrackMediaInfo;

// Sets aside, each with a log line naming the file, what no reader gives for a track: a channel map that is
// no layout (it becomes its plain channel count), a channel mask on a map that names its speakers, or
// naming another number of speakers than the channels, a codec's bit depth past 64 (it becomes 0: not
// known) and a negative or unending length (0). Answers false for a track that can't be placed at all, as a
// reader gives no track for a format without them: a map of no layout that has no channel count, a rate no
// file states (below 1 Hz, 0 among them, or past the highest a file can state), PCM deeper than 64 bits.
// Settings' formats, where 0 and the pull codes have meanings of their own, are never checked here.
bool setAsideUnusableStoredTrackValues(CAudioTrackMediaInfo& track, const CString& filename);

// The same for every audio track of a stored file; a track that can't be placed is set aside whole.
void setAsideUnusableStoredTrackValues(CFileMediaInfo& file);

// What is kept passes for values some file could have, not for this file's: whatever reads, plays or shows
// the audio takes the file's header as it is now and holds the record to it. Whether the file, identified
// again (file), holds the audio its record says: the same type, and as many audio tracks, each of the same
// codec, rate, depth, sample layout, channel map and speakers. Lengths, levels and overviews are not
// compared: a file is read to its own end.
bool isRecordedAudioOfFile(const CFileMediaInfo& record, const CFileMediaInfo& file);

// "WAVE, Integer PCM, 44.100 kHz, 16 bits, 5.1 - L R C LFE Ls Rs": what a person tells two such records
// apart by, its speakers named wherever a layout or mask names them; "WAVE without audio" for no track.
CString describeRecordedAudio(const CFileMediaInfo& info);
