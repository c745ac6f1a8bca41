/*
 * Decides which suffix each channel of a split recording gets. Speakers are read as words from the
 * layout's name and matched with those of the set's own layout, so a suffix follows its speaker
 * even when the channel order differs. Speakers the set lacks get the program's own word, and
 * channels known only by a speaker mask get WAVE names. The same words, gathered once in
 * getProgramSuffixes, let namesSpeakersTheSetLacks tell such suffixes from unknown ones.
 */
#include "media/split/SplitChannelSuffixes.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/split/CSplitAudioFileExtensionSet.h"

#include <algorithm>
#include <bit>
#include <sstream>

namespace splitsuffixes {
namespace {

// The table's words whose file suffix differs from the word: WAVE's side pair, which the table calls the
// rear surrounds of a 7.1 and the wide pair of the octagon, named as film mixes name side surrounds.
struct SSpeakerSuffix
{
    const char* mSpeaker;
    const char* mSuffix;
};
// Two words share each suffix here, so a suffix does not lead back to a single speaker word.
constexpr SSpeakerSuffix kSpeakerSuffixes[] = {{"Rls", "Lss"}, {"Rrs", "Rss"}, {"Lw", "Lss"}, {"Rw", "Rss"}};

CString sProgramSuffix(const std::string& speaker)
{
    for (const SSpeakerSuffix& entry : kSpeakerSuffixes)
        if (speaker == entry.mSpeaker)
            return CString(entry.mSuffix);
    return CString(speaker.c_str());
}

// WAVE's name of each speaker bit, by its index, as ffprobe names them: its first 18, and the downmix pair
// ffmpeg writes on bits 29 and 30; "Bit28" where nobody names one.
CString sWAVEName(UInt32 bitIndex)
{
    static const char* const kNames[] = {"FL", "FR", "FC", "LFE", "BL",  "BR",  "FLC", "FRC", "BC",
                                         "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
    if (bitIndex < std::size(kNames))
        return CString(kNames[bitIndex]);
    if (bitIndex == 29)
        return CString("DL");
    if (bitIndex == 30)
        return CString("DR");
    return CString("Bit") + CString(bitIndex);
}

} // namespace

// Reads the words between the first " - " and a word that opens a parenthesis: a name of the form
// "A - L C R (B)" gives L, C, R. A name without the separator gives an empty list.
std::vector<std::string> getLayoutSpeakers(UInt16 channelMap)
{
    std::string name = CAudioTrackMediaInfo::sGetChannelMapName(channelMap).getUTF8String();
    size_t dash = name.find(" - ");
    if (dash == std::string::npos)
        return {};
    std::istringstream words(name.substr(dash + 3));
    std::vector<std::string> speakers;
    for (std::string word; (words >> word) && (word[0] != '(');)
        speakers.push_back(word);
    // Callers take the position of a word as the channel index, so a list that does not match the
    // map's count is dropped whole.
    if (speakers.size() != (channelMap & 0xFFu))
        return {};
    return speakers;
}

std::vector<CString> getChannelSuffixes(const CSplitAudioFileExtensionSet& set, UInt16 layout,
                                        UInt32 channelMask)
{
    // The result has one suffix per channel of the set, not of the layout; when the two cannot be
    // matched, the set's own suffixes are returned in their order.
    const UInt32 count = set.getChannelCount();
    std::vector<CString> suffixes;
    for (UInt32 c = 0; c < count; c++)
        suffixes.push_back(set.getExtensionAtIndex(c));

    // Speakers no layout has are no set's speakers: a set's "L" and "C" would be those of its own layout.
    if (isUnnamedChannelMap(layout) && (UInt32(std::popcount(channelMask)) == count) &&
        ((layout & 0xFFu) == count)) {
        std::vector<CString> named;
        // The mask must have exactly one bit per channel to get here. Bits are taken from the
        // lowest up, which is WAVE's channel order: 0x33 gives FL, FR, BL, BR.
        for (UInt32 bitIndex = 0; bitIndex < 32; bitIndex++)
            if ((channelMask & (UInt32(1) << bitIndex)) != 0)
                named.push_back(sWAVEName(bitIndex));
        return named;
    }

    std::vector<std::string> setSpeakers = getLayoutSpeakers(set.getChannelMap());
    std::vector<std::string> speakers = getLayoutSpeakers(layout);
    // Past this test both lists have count entries, so the set's speakers can be indexed by
    // channel below.
    if (setSpeakers.empty() || (setSpeakers.size() != speakers.size()))
        return suffixes;

    std::vector<CString> named;
    // Each channel of the set is used once, so a speaker word that occurs twice in the layout does
    // not get the same suffix twice from one channel.
    std::vector<bool> taken(count, false);
    for (const std::string& speaker : speakers) {
        // Stands unless the set has the speaker. If the set gives L, C, R the suffixes "a", "b",
        // "c", a layout of L, R, Cs yields "a", "c", "Cs".
        CString suffix = sProgramSuffix(speaker);
        for (UInt32 c = 0; c < count; c++)
            if (!taken[c] && (setSpeakers[c] == speaker)) {
                suffix = suffixes[c];
                taken[c] = true;
                break;
            }
        named.push_back(suffix);
    }
    return named;
}

// True when at least one suffix is missing from the set and every missing one is a word of the
// program. For a set of "L" and "R", the suffixes "L" and "FL" give true; an empty list gives
// false.
bool namesSpeakersTheSetLacks(const CSplitAudioFileExtensionSet& set, const std::vector<CString>& suffixes)
{
    const std::vector<CString>& program = getProgramSuffixes();
    bool lacked = false;
    for (const CString& suffix : suffixes) {
        bool inSet = false;
        for (UInt32 c = 0; !inSet && (c < set.getChannelCount()); c++)
            inSet = (set.getExtensionAtIndex(c) == suffix);
        if (inSet)
            continue;
        // One unknown suffix settles the answer, whatever was found before it.
        if (std::find(program.begin(), program.end(), suffix) == program.end())
            return false;
        lacked = true;
    }
    return lacked;
}

const std::vector<CString>& getProgramSuffixes()
{
    // Built on the first call and kept, so the returned reference stays valid between calls.
    // Repeated words are entered once, at their first place.
    static const std::vector<CString> suffixes = [] {
        std::vector<CString> list;
        auto add = [&list](const CString& suffix) {
            if (std::find(list.begin(), list.end(), suffix) == list.end())
                list.push_back(suffix);
        };
        for (UInt16 count = 1; count <= 8; count++) {
            TPtrArray<const CString*> names = CAudioTrackMediaInfo::sGetChannelMapNames(count, false);
            for (UInt32 i = 0; i < names.getCount(); i++)
                for (const std::string& speaker :
                     getLayoutSpeakers(CAudioTrackMediaInfo::sGetChannelMapForName(*names[i])))
                    add(sProgramSuffix(speaker));
        }
        // Includes the "Bit" names, since getChannelSuffixes can produce them for a mask.
        for (UInt32 bitIndex = 0; bitIndex < 32; bitIndex++)
            add(sWAVEName(bitIndex));
        return list;
    }();
    return suffixes;
}

// Returns a mask, not an index: "LFE", at index 3, gives 0x8. As 0 is no speaker's mask, it can
// stand for a suffix that is no WAVE name.
UInt32 getSpeakerBitOfWAVEName(const CString& suffix)
{
    for (UInt32 bitIndex = 0; bitIndex < 32; bitIndex++)
        if (sWAVEName(bitIndex).equals(suffix, CString::kCompareFlagsSearch))
            return UInt32(1) << bitIndex;
    return 0;
}

} // namespace splitsuffixes
