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
// reader gives no track for a format without them: a map of no layout that has no channel count, a rate
// that is no positive finite number a file can state, PCM deeper than 64 bits. The 0 of a value read
// without its key (not known) is kept. Settings' formats, where 0 and the pull codes have meanings of their
// own, are never checked here.
bool setAsideUnusableStoredTrackValues(CAudioTrackMediaInfo& track, const CString& filename);

// The same for every audio track of a stored file; a track that can't be placed is set aside whole.
void setAsideUnusableStoredTrackValues(CFileMediaInfo& file);
