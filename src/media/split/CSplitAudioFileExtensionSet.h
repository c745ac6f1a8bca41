// One list of channel suffixes for the mono files of a split multichannel recording: one suffix per channel
// of a channel map ("L", "C", "R", "Ls", "Rs", "Lf" for 5.1), joined to the base name with "." or "_"
// in front of the file extension. The program-wide list of these sets is CSplitAudioFileRegistry; the
// sets it hands out are owned by it.
//
// The channel map is the track media info's 16-bit code: low byte the channel count, high byte the layout
// variant of the channel-layout table. A set always holds exactly channel-count suffixes.
#pragma once

#include "framework/CDictionaryX.h"
#include "toolbox/CString.h"

#include <memory>

struct CSplitAudioFileExtensionSetInternals;

class CSplitAudioFileExtensionSet
{
public:
    // A set of the map whose suffixes are the channel numbers "1" up to the channel count.
    explicit CSplitAudioFileExtensionSet(UInt16 channelMap);
    CSplitAudioFileExtensionSet(const CSplitAudioFileExtensionSet&) = delete;
    CSplitAudioFileExtensionSet& operator=(const CSplitAudioFileExtensionSet&) = delete;
    ~CSplitAudioFileExtensionSet();

    // A set from a dictionary of the getDictionary form. "channels" absent: the default map; "extensions"
    // gives the suffixes in channel order, its strings beyond the channel count dropped and the channels it
    // has no string for numbered from their position ("3" for the third). Stored dictionaries are outside
    // data: items of other kinds count as missing.
    static std::unique_ptr<CSplitAudioFileExtensionSet> createFromDictionary(const CDictionaryX& dictionary,
                                                                             UInt16 defaultChannelMap);

    UInt8 getChannelCount() const;
    UInt16 getChannelMap() const;
    // Grows the set with numbered suffixes or drops its last ones to the map's channel count, stores the
    // map and re-sorts the registry, which keeps its sets in channel-count order: a set of a new count
    // goes after the sets of that count.
    void setChannelCount(UInt16 channelMap);

    // An index at or past the channel count is a fatal precondition (fall-back: the empty string, and no
    // change).
    CString getExtensionAtIndex(UInt32 index) const;
    void setExtensionAtIndex(UInt32 index, const CString& extension);

    // The suffixes joined by "," without blanks: "L,C,R,Ls,Rs,Lf".
    CString getDescription() const;
    // {"channels": the channel map, "extensions": [the suffixes in channel order]}.
    CDictionaryX getDictionary() const;
    // Takes the other set's channel map and suffixes in place of its own (an edit's cancel restores the
    // set it was given this way) and, as the map may change, re-sorts the registry.
    void copy(const CSplitAudioFileExtensionSet& other);

private:
    std::unique_ptr<CSplitAudioFileExtensionSetInternals> mInternals;
};
