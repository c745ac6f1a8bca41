// Which suffix each mono file of a split layout is named with. An extension set names the speakers of its
// own layout; a layout of other speakers of the same count (a 7.1 of side and rear pairs against the
// factory 7.1 of a front-centre pair) keeps the set's suffix for every speaker both name, and the speakers
// the set lacks are named by the program, never by a suffix of another speaker: a file must hold the
// speaker its name says. The program's names that a set rarely has ("Lss" and "Rss", the side pair of a
// 7.1 with side and rear pairs) are recognised in file names too, so that what a split wrote joins again.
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
// or the program's name of a speaker the set's layout lacks (the table's word; "Lss" and "Rss" for the
// side pair the table calls "Rls" and "Rrs"). When either map names no speakers (a plain count, "unchanged")
// or the counts differ, the set's suffixes in its order.
std::vector<CString> getChannelSuffixes(const CSplitAudioFileExtensionSet& set, UInt16 layout);

// Whether files of these suffixes are a split of another layout than the set's that file names are
// recognised by: beside suffixes of the set, at least one of getProgramSuffixes and no other name.
bool namesSpeakersTheSetLacks(const CSplitAudioFileExtensionSet& set, const std::vector<CString>& suffixes);

// The program's suffixes that file names are recognised by beside those of the extension sets.
const std::vector<CString>& getProgramSuffixes();

} // namespace splitsuffixes
