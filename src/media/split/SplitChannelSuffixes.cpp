#include "media/split/SplitChannelSuffixes.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/split/CSplitAudioFileExtensionSet.h"

#include <algorithm>
#include <sstream>

namespace splitsuffixes {
namespace {

// The table's words whose file suffix differs from the word: WAVE's side pair of a 7.1, which the table
// calls the rear surrounds, named as film mixes name side surrounds.
struct SSpeakerSuffix
{
    const char* mSpeaker;
    const char* mSuffix;
};
constexpr SSpeakerSuffix kSpeakerSuffixes[] = {{"Rls", "Lss"}, {"Rrs", "Rss"}};

CString sProgramSuffix(const std::string& speaker)
{
    for (const SSpeakerSuffix& entry : kSpeakerSuffixes)
        if (speaker == entry.mSpeaker)
            return CString(entry.mSuffix);
    return CString(speaker.c_str());
}

} // namespace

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
    if (speakers.size() != (channelMap & 0xFFu))
        return {};
    return speakers;
}

std::vector<CString> getChannelSuffixes(const CSplitAudioFileExtensionSet& set, UInt16 layout)
{
    const UInt32 count = set.getChannelCount();
    std::vector<CString> suffixes;
    for (UInt32 c = 0; c < count; c++)
        suffixes.push_back(set.getExtensionAtIndex(c));
    std::vector<std::string> setSpeakers = getLayoutSpeakers(set.getChannelMap());
    std::vector<std::string> speakers = getLayoutSpeakers(layout);
    if (setSpeakers.empty() || (setSpeakers.size() != speakers.size()))
        return suffixes;

    std::vector<CString> named;
    std::vector<bool> taken(count, false);
    for (const std::string& speaker : speakers) {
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
        if (std::find(program.begin(), program.end(), suffix) == program.end())
            return false;
        lacked = true;
    }
    return lacked;
}

const std::vector<CString>& getProgramSuffixes()
{
    static const std::vector<CString> suffixes = [] {
        std::vector<CString> list;
        for (const SSpeakerSuffix& entry : kSpeakerSuffixes)
            list.push_back(CString(entry.mSuffix));
        return list;
    }();
    return suffixes;
}

} // namespace splitsuffixes
