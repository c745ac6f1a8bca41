// Which suffix each mono file of a split layout is named with. An extension set names the speakers of its
// own layout; a layout of other speakers of the same count (a 7.1 of side and rear pairs against the
// factory 7.1 of a front-centre pair, a hexagon against the factory 5.1) keeps the set's suffix for every
// speaker both name, and the speakers the set lacks are named by the program, never by a suffix of another
// speaker: a file must hold the speaker its name says. A file whose mask names speakers no layout has (a
// front left and a centre, the side pair alone) is named by WAVE's names of those speakers, which no set
// has. The program's names are recognised in file names too, so that what a split wrote joins again.
#pragma once

#include "toolbox/CString.h"

#include <string>
#include <vector>

class CSplitAudioFileExtensionSet;

namespace splitsuffixes {

// The speakers of a layout in channel order as the channel-layout table names them: the words after " - "
// up to a note in parentheses ("5.1 - L R C LFE Ls Rs", "4 - L R Ls Rs (Quadraphonic)"). None for a plain
// count, a map the table lacks, or a name whose words are not one per channel.
std::vector<std::string> getLayoutSpeakers(UInt16 channelMap);

// The suffix of each channel of the layout, named by the set: the set's suffix of that channel's speaker,
// or the program's name of a speaker the set's layout lacks (the table's word; "Lss" and "Rss" for the side
// pair the table calls "Rls Rrs" or "Lw Rw"). A map that names no speakers (getUnnamedChannelMap) with the
// mask of its speakers: WAVE's names of them in the mask's order, as ffprobe gives them ("FL", "FC"; "Bit28"
// for a bit nobody names). When either names no speakers (a plain count, "unchanged") or the counts differ,
// the set's suffixes in its order.
std::vector<CString> getChannelSuffixes(const CSplitAudioFileExtensionSet& set, UInt16 layout,
                                        UInt32 channelMask = 0);

// Whether files of these suffixes are a split of another layout than the set's that file names are
// recognised by: each suffix one of the set's or one of getProgramSuffixes, at least one not the set's.
bool namesSpeakersTheSetLacks(const CSplitAudioFileExtensionSet& set, const std::vector<CString>& suffixes);

// The program's suffixes that file names are recognised by beside those of the extension sets: its name of
// every speaker of the channel-layout table, and WAVE's name of every speaker bit.
const std::vector<CString>& getProgramSuffixes();

// The speaker bit that WAVE's name of it, as a split of speakers no layout has names its files, stands for
// (whatever its case); 0 for any other suffix.
UInt32 getSpeakerBitOfWAVEName(const CString& suffix);

} // namespace splitsuffixes
