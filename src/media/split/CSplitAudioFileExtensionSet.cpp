/*
 * Keeps a channel map and its list of suffixes in step. The constructor and setChannelCount fit
 * the list to the map through one helper, while createFromDictionary fills a set from the form
 * getDictionary writes. Changes that can alter the channel count end by telling the registry the
 * count from before, so that it can move the set to its new place. Changing a single suffix does
 * not involve the registry, as its order depends on counts alone.
 */
#include "media/split/CSplitAudioFileExtensionSet.h"

#include "media/split/CSplitAudioFileRegistry.h"
#include "toolbox/Assertion.h"

#include <vector>

namespace {

// These names are part of the stored form: under another spelling, saved maps and suffixes would
// read as missing.
constexpr char kChannelsKey[] = "channels";
constexpr char kExtensionsKey[] = "extensions";

// The suffix a channel gets when nothing names it: its number, counted from 1.
CString sChannelNumber(UInt32 index)
{
    return CString(UInt32(index + 1));
}

} // namespace

// Plain copyable data, so that copy() can take over map and suffixes in one assignment. Outside a
// running change, the number of suffixes equals the low byte of the map.
struct CSplitAudioFileExtensionSetInternals
{
    UInt16 mChannelMap = 0;
    // One per channel, in channel order.
    std::vector<CString> mExtensions;

    // Numbers the channels that have no suffix yet and drops the suffixes beyond the count.
    void fitToChannelCount()
    {
        UInt32 channelCount = mChannelMap & 0xFF;
        // Growing is done here and not by resize, which would add empty strings. Going from two
        // channels "L", "R" to six gives "L", "R", "3", "4", "5", "6"; the resize below then
        // changes nothing, and only cuts when the count went down.
        while (mExtensions.size() < channelCount)
            mExtensions.push_back(sChannelNumber(UInt32(mExtensions.size())));
        mExtensions.resize(channelCount);
    }
};

CSplitAudioFileExtensionSet::CSplitAudioFileExtensionSet(UInt16 channelMap)
    : mInternals(std::make_unique<CSplitAudioFileExtensionSetInternals>())
{
    mInternals->mChannelMap = channelMap;
    mInternals->fitToChannelCount();
}

CSplitAudioFileExtensionSet::~CSplitAudioFileExtensionSet() = default;

std::unique_ptr<CSplitAudioFileExtensionSet>
CSplitAudioFileExtensionSet::createFromDictionary(const CDictionaryX& dictionary, UInt16 defaultChannelMap)
{
    // Map 0 means no channels and so an empty list, which lets the loop below append from the
    // first channel on.
    auto set = std::make_unique<CSplitAudioFileExtensionSet>(UInt16(0));
    CSplitAudioFileExtensionSetInternals& internals = *set->mInternals;
    internals.mChannelMap = dictionary.getUInt16(kChannelsKey, defaultChannelMap);

    // The array's item type is that of its first item, and its typed getter refuses items of other
    // kinds: each item is asked for its own kind first.
    CArrayX extensions = dictionary.getArray(kExtensionsKey);
    UInt32 channelCount = internals.mChannelMap & 0xFF;
    for (UInt32 i = 0; i < channelCount; i++) {
        // For three channels and the stored items "L" and the number 7, the result is "L", "2",
        // "3".
        if (extensions.getValueTypeAtIndex(i) == kDictionaryValueTypeString)
            internals.mExtensions.push_back(extensions.getImplementation()->getStringAtIndex(i));
        else
            internals.mExtensions.push_back(sChannelNumber(i));
    }
    return set;
}

UInt8 CSplitAudioFileExtensionSet::getChannelCount() const
{
    return UInt8(mInternals->mChannelMap & 0xFF);
}

UInt16 CSplitAudioFileExtensionSet::getChannelMap() const
{
    return mInternals->mChannelMap;
}

void CSplitAudioFileExtensionSet::setChannelCount(UInt16 channelMap)
{
    // Must be read before the map is overwritten, as placeChangedSet compares it with the new
    // count.
    UInt8 previousChannelCount = getChannelCount();
    mInternals->mChannelMap = channelMap;
    mInternals->fitToChannelCount();
    // A set that is not in the registry is simply not found there, so this also works for a set
    // held elsewhere.
    CSplitAudioFileRegistry::placeChangedSet(this, previousChannelCount);
}

CString CSplitAudioFileExtensionSet::getExtensionAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mInternals->mExtensions.size()))
        return CString::mEmpty;
    return mInternals->mExtensions[index];
}

void CSplitAudioFileExtensionSet::setExtensionAtIndex(UInt32 index, const CString& extension)
{
    if (AssertFailIf(index >= mInternals->mExtensions.size()))
        return;
    mInternals->mExtensions[index] = extension;
}

CString CSplitAudioFileExtensionSet::getDescription() const
{
    CString description;
    for (size_t i = 0; i < mInternals->mExtensions.size(); i++) {
        if (i > 0)
            description += CString(",");
        description += mInternals->mExtensions[i];
    }
    return description;
}

CDictionaryX CSplitAudioFileExtensionSet::getDictionary() const
{
    CArrayX extensions;
    for (const CString& extension : mInternals->mExtensions)
        extensions += extension;
    CDictionaryX dictionary;
    // The whole map is stored, not just the count, so that the layout variant in the high byte
    // survives a reload.
    dictionary.setUInt16(kChannelsKey, mInternals->mChannelMap);
    dictionary.setArray(kExtensionsKey, extensions);
    return dictionary;
}

void CSplitAudioFileExtensionSet::copy(const CSplitAudioFileExtensionSet& other)
{
    if (&other == this)
        return;
    UInt8 previousChannelCount = getChannelCount();
    *mInternals = *other.mInternals;
    CSplitAudioFileRegistry::placeChangedSet(this, previousChannelCount);
}
