// The packets of a sound track that the movie's sample tables ('stbl') describe: their durations ('stts'),
// sizes ('stsz'), chunks ('stsc') and the chunks' offsets ('stco' or 'co64'). The tables are outside data:
// each is read only as far as its own count and contents go, and a count that claims more than another
// table lists is held to what is there.
#pragma once

#include "media/AudioPacketInfo.h"
#include "media/mp4/CAtom.h"
#include "media/mp4/MP4PacketDurations.h"
#include "media/mp4/MP4PacketProbes.h"

#include <optional>
#include <vector>

// A table atom ('stts', 'stsc', 'stco', 'co64') converted, with its entry count; null unless all the
// entries the count promises are there.
const UInt8* getMP4Table(CAtom* atom, AtomSwapProc swapProc, UInt32 entrySize, UInt32& count);

// The packets the sample sizes list, which every other table is held to: 'stsz' counts them, or a size
// common to all of them says at most how many the file holds. None where there is no readable 'stsz'.
std::optional<UInt64> getMP4ListedPacketCount(CAtom& stbl, UInt64 fileSize);

// The packets of 'stts' by their stated durations at the track's rate (its entries hold them in the
// media's timescale), in order.
std::vector<SMP4DurationRun> readMP4DurationRuns(const UInt8* stts, UInt32 entries, UInt32 mediaTimescale,
                                                 UInt32 sampleRate);

// Appends one packet per run's packet, its frames the run's, and holds the runs to the packets appended:
// none when a table is missing or promises more than it holds; where the chunks or sizes run out before the
// packets, the packets stop (and the log says so). A packet the tables don't place is no packet of the
// track: the runs and the table name every packet by one index, which the fragments' packets after them
// share. False when none could be appended for want of a table.
bool appendMP4Packets(CAtom& stbl, std::vector<SMP4DurationRun>& runs, UInt64 fileSize,
                      TIArray<SAudioPacketLocationInfo>& packets);

// Where the packets of the indices (in increasing order) lie; fewer where the tables end before them.
std::vector<SMP4PacketLocation> locateMP4Packets(CAtom& stbl, const std::vector<UInt64>& indices,
                                                 UInt64 fileSize);
