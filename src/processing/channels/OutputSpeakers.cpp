#include "processing/channels/OutputSpeakers.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CountLayouts.h"
#include "library/UnnamedChannelMaps.h"
#include "media/codecs/AACChannelLayouts.h"
#include "media/flac/CFLACAudioCodec.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/vorbis/CVorbisAudioCodec.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "media/wave/WAVEFormatChunk.h"
#include "platform/AudioFormatInfo.h"
#include "platform/AudioStreamFormat.h"

#include <algorithm>
#include <bit>

namespace outputspeakers {
namespace {

using SurroundChannelOrders::SourceChannels;

constexpr UInt32 FL = 0x1, FR = 0x2, FC = 0x4;

// The layout a format's readers take its channels for, in the order the encoder takes them; empty where they
// take none from the count.
std::vector<UInt32> sFixedLayout(ENaming naming, UInt32 channels)
{
    switch (naming) {
    case ENaming::kVorbis:
        // Vorbis' channel orders, which every decoder plays a stream by.
        if (channels == 0)
            return {};
        if (channels <= 2)
            return (channels == 1) ? std::vector<UInt32>{FC} : std::vector<UInt32>{FL, FR};
        return getWAVESpeakerBitsOfChannelMap(getLayoutOfCount(ECountReading::kVorbis, channels));
    case ENaming::kMonoStereo:
        return (channels == 1)   ? std::vector<UInt32>{FC}
               : (channels == 2) ? std::vector<UInt32>{FL, FR}
                                 : std::vector<UInt32>();
    case ENaming::kCountOnly:
        // A count alone is read as the one reading of a plain count (our own reader's), in WAVE's order.
        if (channels <= 2)
            return (channels == 1) ? std::vector<UInt32>{FC} : std::vector<UInt32>{FL, FR};
        return (channels <= SurroundChannelOrders::kMaxChannelCount)
                   ? getWAVESpeakerBitsOfChannelMap(
                         SurroundChannelOrders::getLayoutOfSource(UInt16(channels)))
                   : std::vector<UInt32>();
    case ENaming::kAppleLossless: {
        // Apple Lossless' layout of the count, which its encoder takes in WAVE's order and puts in its own.
        const UInt32 mask = platform::getAppleLosslessChannelLayout(channels);
        std::vector<UInt32> bits;
        for (UInt32 bit = 1; bit != 0; bit <<= 1)
            if ((mask & bit) != 0)
                bits.push_back(bit);
        return (bits.size() == channels) ? bits : std::vector<UInt32>();
    }
    default:
        return {};
    }
}

const char* sFormatName(ENaming naming)
{
    switch (naming) {
    case ENaming::kVorbis:
        return "Ogg Vorbis";
    case ENaming::kMonoStereo:
        return "MP3";
    case ENaming::kAppleLossless:
        return "Apple Lossless";
    case ENaming::kAAC:
        return "AAC";
    case ENaming::kCountOnly:
        return "an output that states only its channel count";
    default:
        return "The output";
    }
}

// The speakers of a source's channels in their order; a plain count's by the one reading of it
// (SurroundChannelOrders::getLayoutOfSource); empty when its map names none.
std::vector<UInt32> sSourceSpeakers(UInt16 sourceMap, UInt32 sourceMask)
{
    const UInt32 channels = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(sourceMap);
    if (isUnnamedChannelMap(sourceMap)) {
        std::vector<UInt32> bits;
        for (UInt32 bit = 1; bit != 0; bit <<= 1)
            if ((sourceMask & bit) != 0)
                bits.push_back(bit);
        return (bits.size() == channels) ? bits : std::vector<UInt32>();
    }
    return getWAVESpeakerBitsOfChannelMap(SurroundChannelOrders::getLayoutOfSource(sourceMap));
}

// The speakers of a layout's channels: a matrix-encoded pair is a left and a right to whoever plays it.
std::vector<UInt32> sLayoutSpeakers(UInt16 channelMap)
{
    if (channelMap == 0x0302)
        return {FL, FR};
    return getWAVESpeakerBitsOfChannelMap(channelMap);
}

// The speakers of a fixed layout in its order.
std::string sLayoutNames(const std::vector<UInt32>& layout)
{
    std::string names;
    for (UInt32 bit : layout)
        names += (names.empty() ? "" : " ") + getSpeakerNames(bit);
    return names;
}

SourceChannels sIdentity()
{
    SourceChannels channels{};
    for (UInt32 k = 0; k < SurroundChannelOrders::kMaxChannelCount; k++)
        channels[k] = UInt8(k);
    return channels;
}

UInt32 sMaskOf(const std::vector<UInt32>& bits)
{
    UInt32 mask = 0;
    for (UInt32 bit : bits)
        mask |= bit;
    return mask;
}

// Fills in what the out layout gives up of the source: each source channel that no output channel is fed
// from, and each output channel fed from none. A source whose speakers are unnamed has its channels
// counted from 1.
void sNoteLeftOut(SDecision& decision, const std::vector<UInt32>& source, UInt32 inCount, UInt16 outputMap,
                  UInt32 outCount, const SourceChannels& fed)
{
    for (UInt32 channel = 0; channel < inCount; channel++) {
        if (std::find(fed.begin(), fed.begin() + outCount, UInt8(channel)) != fed.begin() + outCount)
            continue;
        decision.mLeftOut.push_back((channel < source.size()) ? getSpeakerNames(source[channel])
                                                              : "channel " + std::to_string(channel + 1));
    }
    const std::vector<std::string> names = splitsuffixes::getLayoutSpeakers(outputMap);
    const std::vector<UInt32> bits = sLayoutSpeakers(outputMap);
    for (UInt32 channel = 0; channel < outCount; channel++) {
        if (fed[channel] != SurroundChannelOrders::kSilentChannel)
            continue;
        decision.mSilent.push_back((channel < names.size())  ? names[channel]
                                   : (channel < bits.size()) ? getSpeakerNames(bits[channel])
                                                             : "channel " + std::to_string(channel + 1));
    }
}

} // namespace

ENaming getNaming(UInt32 fileType, UInt32 codecID)
{
    switch (codecID) {
    case CVorbisAudioCodec::kCodecID:
        return ENaming::kVorbis;
    case CLAMEAudioCodec::kCodecID:
        return ENaming::kMonoStereo;
    case 'mp4a':
        return ENaming::kAAC;
    case platform::kAudioFormatAppleLossless:
        return ENaming::kAppleLossless;
    case CFLACAudioCodec::kCodecID:
        return ENaming::kAnyMask;
    default:
        break;
    }
    switch (fileType) {
    case 'WAVE':
    case 'BWF ':
        // Only integer PCM gets the extensible format chunk that carries a mask.
        return (codecID == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ? ENaming::kAnyMask
                                                                       : ENaming::kCountOnly;
    case 'AIFF':
        return ENaming::kAIFF;
    case CMP3MediaFile::kFileType:
        return ENaming::kMonoStereo;
    default:
        return ENaming::kCountOnly;
    }
}

std::string getSpeakerNames(UInt32 mask)
{
    static const char* const kNames[] = {"FL", "FR", "FC", "LFE", "BL",  "BR",  "FLC", "FRC", "BC",
                                         "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
    std::string names;
    for (UInt32 index = 0; index < 32; index++) {
        if ((mask & (1u << index)) == 0)
            continue;
        if (!names.empty())
            names += " ";
        names += (index < std::size(kNames)) ? std::string(kNames[index]) : "bit " + std::to_string(index);
    }
    return names;
}

SDecision decide(ENaming naming, UInt16 sourceMap, UInt32 sourceMask, UInt16 outputMap)
{
    SDecision decision;
    if (outputMap == 0)
        outputMap = sourceMap;
    decision.mChannelMap = outputMap;
    const UInt32 inCount = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(sourceMap);
    const UInt32 outCount = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(outputMap);
    if ((inCount == 0) || (outCount == 0) || (inCount > SurroundChannelOrders::kMaxChannelCount) ||
        (outCount > SurroundChannelOrders::kMaxChannelCount))
        return decision;

    // The speaker of each output channel, and the source's channel that feeds it as the remapper picks it.
    const std::vector<UInt32> source = sSourceSpeakers(sourceMap, sourceMask);
    std::vector<UInt32> speakers;
    SourceChannels fed = sIdentity();
    bool fedKnown = true;
    const bool plainCount = (outputMap >> 8) == 0;
    // A source whose channels are not in WAVE's order (Vorbis', an AIFF labelled L C R) can't go into a
    // plain count as it is: a reader of the count would take its channels for WAVE's order.
    const bool inWAVEOrder = std::is_sorted(source.begin(), source.end());
    const bool countOfSource = plainCount && (outCount == inCount) && (outCount > 2);
    const bool unchanged = (outputMap == sourceMap) || (countOfSource && inWAVEOrder);
    // "N - Unspecified Order" below the source's count, or of a source in another order: the first N of
    // its speakers by their places in WAVE's order, so that a count keeps the same speakers of any source.
    const bool firstChannels =
        !unchanged && plainCount && (outCount > 2) && ((outCount < inCount) || countOfSource);
    if (unchanged) {
        speakers = source;
    } else if (firstChannels) {
        std::vector<UInt8> byPlace;
        for (size_t channel = 0; channel < source.size(); channel++)
            byPlace.push_back(UInt8(channel));
        std::stable_sort(byPlace.begin(), byPlace.end(),
                         [&](UInt8 a, UInt8 b) { return source[a] < source[b]; });
        for (UInt32 channel = 0; (channel < outCount) && (channel < byPlace.size()); channel++) {
            speakers.push_back(source[byPlace[channel]]);
            fed[channel] = byPlace[channel];
        }
    } else {
        speakers = sLayoutSpeakers(outputMap);
        const UInt16 sourceLayout = SurroundChannelOrders::getLayoutOfSource(sourceMap);
        if (!SurroundChannelOrders::getPickedChannels(sourceLayout, outputMap, fed)) {
            if (SurroundChannelOrders::needsRemapping(sourceLayout, outputMap) &&
                SurroundChannelOrders::isOrderedLayout(sourceLayout) &&
                SurroundChannelOrders::isOrderedLayout(outputMap))
                fed = SurroundChannelOrders::getSourceChannels(sourceLayout, outputMap);
            else
                // Folded by the mixer, doubled, or taken as they are: the chain's own units make them.
                fedKnown = (sourceLayout == outputMap);
        }
    }
    if (!unchanged && fedKnown) {
        sNoteLeftOut(decision, source, inCount, outputMap, outCount, fed);
    } else if (!unchanged && SurroundChannelOrders::foldsFrontPair(
                                 SurroundChannelOrders::getLayoutOfSource(sourceMap), outputMap)) {
        // The mono of a source without a centre is its front pair folded: the rest of it is left out.
        for (UInt32 channel = 0; channel < source.size(); channel++)
            if ((source[channel] != FL) && (source[channel] != FR))
                decision.mLeftOut.push_back(getSpeakerNames(source[channel]));
    }

    const std::vector<UInt32> layout = sFixedLayout(naming, outCount);
    // A source whose layout names speakers WAVE has no bits for ("Lt Rt" beside a 5.1) keeps them only
    // where its own layout is stated whole (AIFF's tag of it): kept as they are, or the first of them, they
    // would play as whatever speakers the output's count stands for.
    if (speakers.empty() && (unchanged || firstChannels) && source.empty() && (inCount > 2) &&
        !isUnnamedChannelMap(sourceMap) && !((naming == ENaming::kAIFF) && unchanged) &&
        !CAudioTrackMediaInfo::sGetChannelMapName(sourceMap).isEmpty() && ((sourceMap >> 8) != 0)) {
        decision.mRefusal = std::string(sFormatName(naming)) + " has no place for the speakers of \"" +
                            CAudioTrackMediaInfo::sGetChannelMapName(sourceMap).getUTF8String() + "\"";
        return decision;
    }
    // Channels whose speakers nobody named go as they are.
    if (speakers.empty())
        return decision;
    const UInt32 mask = sMaskOf(speakers);

    switch (naming) {
    case ENaming::kAnyMask:
    case ENaming::kAIFF:
    case ENaming::kAAC:
        if (unchanged && !inWAVEOrder && (naming != ENaming::kAAC)) {
            // A mask names its speakers in the order of its bits: a layout kept as it is but held in
            // another order (AIFF's hexagon, L R Ls Rs C Cs) goes into WAVE's order under the mask of its
            // speakers, or its mask would put the surrounds where the centre plays. AIFF could name that
            // order by its tag, but ffmpeg and the readers that follow it take such tags for their
            // speakers in WAVE's order without moving the samples: it too takes WAVE's order, which its
            // tags and labels state as every reader plays them.
            std::vector<UInt8> byPlace;
            for (size_t channel = 0; channel < source.size(); channel++)
                byPlace.push_back(UInt8(channel));
            std::stable_sort(byPlace.begin(), byPlace.end(),
                             [&](UInt8 a, UInt8 b) { return source[a] < source[b]; });
            for (size_t channel = 0; channel < byPlace.size(); channel++)
                decision.mPick[channel] = byPlace[channel];
            for (size_t channel = byPlace.size(); channel < SurroundChannelOrders::kMaxChannelCount;
                 channel++)
                decision.mPick[channel] = UInt8(channel);
            decision.mChannelMap = getWAVEChannelMapOfMask(mask, UInt16(outCount), nullptr);
            decision.mChannelMask = isUnnamedChannelMap(decision.mChannelMap) ? mask : 0;
            decision.mHasPick = true;
            return decision;
        }
        if (firstChannels) {
            // The channels kept are said to be the speakers they are, lest a reader take them for the
            // count's usual layout (6 of a 7.1 for a 5.1 whose LFE is the back left).
            decision.mChannelMap = getWAVEChannelMapOfMask(mask, UInt16(outCount), nullptr);
            decision.mChannelMask = isUnnamedChannelMap(decision.mChannelMap) ? mask : 0;
            decision.mHasPick = true;
            decision.mPick = fed;
        }
        // A plain count kept as it is goes as the speakers it is read as: AAC's encoder would otherwise take
        // it for its own layout of the count (4.0 for four channels, whose back pair would play as centres).
        if ((naming == ENaming::kAAC) && unchanged && ((sourceMap >> 8) == 0))
            decision.mChannelMap = SurroundChannelOrders::getLayoutOfSource(sourceMap);
        if (naming == ENaming::kAAC) {
            UInt32 carried = 0;
            std::vector<SInt32> order;
            if (!getAACSpeakersOfChannelMap(decision.mChannelMap, carried, order))
                decision.mRefusal = "AAC has no layout of the speakers " + getSpeakerNames(mask);
        }
        return decision;
    default:
        break;
    }

    // A count the format has no layout of is its encoder's to refuse (MP3 of six channels).
    if (layout.empty())
        return decision;
    // Each speaker to its place; a surround pair to the other's place where the layout has only the other
    // and the output doesn't have it.
    auto slotOf = [&](UInt32 bit) {
        auto found = std::find(layout.begin(), layout.end(), bit);
        return (found == layout.end()) ? -1 : int(found - layout.begin());
    };
    UInt32 unplaced = 0;
    SourceChannels pick = sIdentity();
    bool inPlace = true;
    for (size_t channel = 0; channel < speakers.size(); channel++) {
        const UInt32 bit = speakers[channel];
        int slot = slotOf(bit);
        if (slot < 0)
            if (const UInt32 other = getStandInSurroundBit(bit, sMaskOf(layout), mask); other != 0)
                slot = slotOf(other);
        if (slot < 0) {
            unplaced |= bit;
            continue;
        }
        pick[size_t(slot)] = fed[channel];
        inPlace = inPlace && (size_t(slot) == channel);
    }
    if (unplaced != 0) {
        decision.mRefusal = std::string(sFormatName(naming)) + " has no place for " +
                            getSpeakerNames(unplaced) + ": its " + std::to_string(outCount) +
                            " channels are " + sLayoutNames(layout);
        return decision;
    }
    if (!fedKnown) {
        // The mixer makes these channels: they are in the layout's places already, or nothing places them.
        if (!inPlace)
            decision.mRefusal =
                std::string(sFormatName(naming)) + " has no place for " + getSpeakerNames(mask);
        return decision;
    }
    // Channels already where they go need no remapper.
    decision.mHasPick = !(inPlace && (outCount == inCount) && (fed == sIdentity()));
    decision.mPick = pick;
    // The layout's own map where it has one (Apple Lossless' encoder places the speakers again by it, in its
    // own order); for the others their count, which is all their files say.
    const UInt32 layoutMask = sMaskOf(layout);
    if (naming == ENaming::kAppleLossless)
        decision.mChannelMap = getWAVEChannelMapOfMask(layoutMask, UInt16(outCount), nullptr);
    else
        decision.mChannelMap = UInt16(outCount);
    if (isUnnamedChannelMap(decision.mChannelMap))
        decision.mChannelMap = UInt16(outCount);
    return decision;
}

} // namespace outputspeakers
