#include "processing/channels/SurroundChannelOrders.h"

#include "library/CountLayouts.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/wave/WAVEChannelSpeakers.h"

#include <algorithm>
#include <string>

namespace SurroundChannelOrders {
namespace {

// The speakers, as the layouts' names call them.
enum ESpeaker : UInt8 { L, R, C, LFE, Ls, Rs, Rls, Rrs, Lc, Rc, Cs, kNone = 0xFF };

struct SLayoutOrder
{
    UInt16 mChannelMap;
    // The speaker at each position of the layout.
    std::array<UInt8, kMaxChannelCount> mSpeakers;
    // The order an encoder of that order takes the speakers in.
    EOrder mOrder;
    bool mNatural;
};

constexpr UInt8 X = kNone;

constexpr SLayoutOrder kLayoutOrders[] = {
    {0x0203, {L, R, C, X, X, X, X, X}, EOrder::kWAVE, true},    // "3 - L R C"
    {0x0303, {C, L, R, X, X, X, X, X}, EOrder::kVorbis, false}, // "3 - C L R"
    {0x0503, {L, C, R, X, X, X, X, X}, EOrder::kVorbis, true},  // "3 - L C R"
    // 4.0: WAVE and Vorbis agree.
    {0x0504, {L, R, Ls, Rs, X, X, X, X}, EOrder::kWAVE, true},      // "4 - L R Ls Rs (Quadraphonic)"
    {0x0505, {L, R, C, Ls, Rs, X, X, X}, EOrder::kWAVE, true},      // "5 - L R C Ls Rs"
    {0x0605, {L, R, Ls, Rs, C, X, X, X}, EOrder::kWAVE, false},     // "5 - L R Ls Rs C (Pentagonal)"
    {0x0705, {L, C, R, Ls, Rs, X, X, X}, EOrder::kVorbis, true},    // "5 - L C R Ls Rs"
    {0x0805, {C, L, R, Ls, Rs, X, X, X}, EOrder::kVorbis, false},   // "5 - C L R Ls Rs"
    {0x0106, {L, R, C, LFE, Ls, Rs, X, X}, EOrder::kWAVE, true},    // "5.1 - L R C LFE Ls Rs"
    {0x0206, {L, R, Ls, Rs, C, LFE, X, X}, EOrder::kWAVE, false},   // "5.1 - L R Ls Rs C LFE"
    {0x0306, {L, C, R, Ls, Rs, LFE, X, X}, EOrder::kVorbis, true},  // "5.1 - L C R Ls Rs LFE"
    {0x0406, {C, L, R, Ls, Rs, LFE, X, X}, EOrder::kVorbis, false}, // "5.1 - C L R Ls Rs LFE"
    // "5.1 - L R C LFE Ls Rs (Side surrounds)": the same speakers under WAVE's side mask; after 0x0106,
    // which the other orders' 5.1 turns into.
    {0x0706, {L, R, C, LFE, Ls, Rs, X, X}, EOrder::kWAVE, true},
    // 6.1 with a centre surround: WAVE puts it last (FL FR FC LFE BL BR BC); film orders keep the LFE last.
    {0x0107, {L, R, C, LFE, Ls, Rs, Cs, X}, EOrder::kWAVE, true},  // "6.1 - L R C LFE Ls Rs Cs"
    {0x0207, {C, L, R, Ls, Rs, Cs, LFE, X}, EOrder::kWAVE, false}, // "6.1 - C L R Ls Rs Cs LFE"
    {0x0307, {L, C, R, Ls, Cs, Rs, LFE, X}, EOrder::kWAVE, false}, // "6.1 - L C R Ls Cs Rs LFE"
    // 6.1 with a side pair (FL FR FC LFE BC SL SR; the "Ls Rs" of a layout without a back pair are the
    // side pair, the place other layouts call "Rls Rrs"): Vorbis puts the side pair first, the LFE last.
    {0x0807, {L, R, C, LFE, Cs, Rls, Rrs, X}, EOrder::kWAVE, true},   // "6.1 - L R C LFE Cs Ls Rs"
    {0x0C07, {L, C, R, Rls, Rrs, Cs, LFE, X}, EOrder::kVorbis, true}, // "6.1 - L C R Rls Rrs Cs LFE"
    // WAVE's 7.1 puts the rear pair before the side pair; Vorbis the side pair first.
    {0x0308, {L, R, C, LFE, Ls, Rs, Rls, Rrs}, EOrder::kWAVE, true},   // "7.1 - L R C LFE Ls Rs Rls Rrs"
    {0x0B08, {L, C, R, Rls, Rrs, Ls, Rs, LFE}, EOrder::kVorbis, true}, // "7.1 - L C R Rls Rrs Ls Rs LFE"
    // 7.1 with a centre pair in front: WAVE puts the pair last (FL FR FC LFE BL BR FLC FRC); film orders
    // put it between the fronts.
    {0x0108, {L, R, C, LFE, Ls, Rs, Lc, Rc}, EOrder::kWAVE, true},  // "7.1 - L R C LFE Ls Rs Lc Rc"
    {0x0208, {C, Lc, Rc, L, R, Ls, Rs, LFE}, EOrder::kWAVE, false}, // "7.1 - C Lc Rc L R Ls Rs LFE"
    {0x0408, {L, R, Ls, Rs, C, LFE, Lc, Rc}, EOrder::kWAVE, false}, // "7.1 - L R Ls Rs C LFE Lc Rc"
    {0x0608, {L, Lc, C, Rc, R, Ls, Rs, LFE}, EOrder::kWAVE, false}, // "7.1 - L Lc C Rc R Ls Rs LFE"
};

const SLayoutOrder* findLayoutOrder(UInt16 channelMap)
{
    for (const SLayoutOrder& order : kLayoutOrders) {
        if (order.mChannelMap == channelMap)
            return &order;
    }
    return nullptr;
}

bool sSameSpeakers(const SLayoutOrder& a, const SLayoutOrder& b)
{
    if ((a.mChannelMap & 0xFF) != (b.mChannelMap & 0xFF))
        return false;
    auto first = a.mSpeakers;
    auto second = b.mSpeakers;
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    return first == second;
}

// The speakers of a layout as the channel-layout table names them; none for a plain count.
std::vector<std::string> sNamedSpeakers(UInt16 channelMap)
{
    return splitsuffixes::getLayoutSpeakers(channelMap);
}

// The place of a speaker the table names: the octagon's wide pair "Lw Rw" is WAVE's side pair, which the
// 7.1 of side and rear pairs calls "Rls Rrs" (AAC writes both as that pair, and reads that pair as the
// octagon's when the layout has a back centre). Every other name is a place of its own.
std::string sPlace(const std::string& speaker)
{
    if (speaker == "Lw")
        return "Rls";
    if (speaker == "Rw")
        return "Rrs";
    return speaker;
}

// Whether the speakers name a place, as sPlace takes the names.
bool sHasSpeaker(const std::vector<std::string>& speakers, const std::string& speaker)
{
    return std::any_of(speakers.begin(), speakers.end(),
                       [&](const std::string& named) { return sPlace(named) == sPlace(speaker); });
}

// Mono and the stereo pairs, which go into each other as they are: the mixer folds a pair into mono, and a
// mono doubled is a pair. The matrix-encoded "Stereo - Lt Rt" is a left and a right as much as "Stereo - L R"
// is: a mono in both of its channels is its centre.
bool sIsMonoOrStereo(const std::vector<std::string>& speakers)
{
    using Names = std::vector<std::string>;
    return (speakers == Names{"C"}) || (speakers == Names{"L", "R"}) || (speakers == Names{"Lt", "Rt"});
}

// Picks the out layout's speakers from the in layout's by their WAVE bits, which tell a side pair from a
// back pair where the names don't: "Ls Rs" are the side pair of a layout without a back pair (ffmpeg's 6.1,
// 7.0(front)) and the back pair of one that has both. A side or back pair the in layout lacks takes the
// in layout's other surround pair when the out layout has no place of its own for that pair (a 6.1 of side
// surrounds as a 5.1 keeps them as its surrounds); where the out layout has both pairs each takes its own,
// and the one the source lacks is silent. False when either layout has no bits (a matrix-encoded pair).
bool sPickBySpeakerBits(UInt16 inChannelMap, UInt16 outChannelMap, SourceChannels& picked)
{
    const std::vector<UInt32> in = getWAVESpeakerBitsOfChannelMap(inChannelMap);
    const std::vector<UInt32> out = getWAVESpeakerBitsOfChannelMap(outChannelMap);
    if (in.empty() || out.empty())
        return false;
    auto channelOf = [](const std::vector<UInt32>& bits, UInt32 bit) {
        auto found = std::find(bits.begin(), bits.end(), bit);
        return (found == bits.end()) ? kSilentChannel : UInt8(found - bits.begin());
    };
    UInt32 inMask = 0, outMask = 0;
    for (UInt32 bit : in)
        inMask |= bit;
    for (UInt32 bit : out)
        outMask |= bit;
    for (size_t o = 0; o < out.size(); o++) {
        picked[o] = channelOf(in, out[o]);
        if (picked[o] == kSilentChannel)
            if (const UInt32 other = getStandInSurroundBit(out[o], inMask, outMask); other != 0)
                picked[o] = channelOf(in, other);
    }
    return true;
}

SourceChannels identity()
{
    SourceChannels channels{};
    for (UInt32 k = 0; k < kMaxChannelCount; k++)
        channels[k] = UInt8(k);
    return channels;
}

} // namespace

bool isOrderedLayout(UInt16 channelMap)
{
    return findLayoutOrder(channelMap) != nullptr;
}

bool needsRemapping(UInt16 sourceChannelMap, UInt16 destinationChannelMap)
{
    return (sourceChannelMap != destinationChannelMap) &&
           (isOrderedLayout(sourceChannelMap) || isOrderedLayout(destinationChannelMap));
}

SourceChannels getSourceChannels(UInt16 inChannelMap, UInt16 outChannelMap)
{
    const SLayoutOrder* in = findLayoutOrder(inChannelMap);
    const SLayoutOrder* out = findLayoutOrder(outChannelMap);
    if ((in == nullptr) || (out == nullptr) || !sSameSpeakers(*in, *out))
        return identity();

    SourceChannels channels = identity();
    UInt32 count = inChannelMap & 0xFF;
    for (UInt32 o = 0; o < count; o++)
        for (UInt32 i = 0; i < count; i++)
            if (in->mSpeakers[i] == out->mSpeakers[o])
                channels[o] = UInt8(i);
    return channels;
}

bool getPickedChannels(UInt16 inChannelMap, UInt16 outChannelMap, SourceChannels& channels)
{
    const UInt32 inCount = inChannelMap & 0xFF;
    const UInt32 outCount = outChannelMap & 0xFF;
    // A layout of more channels than the source is refused by its count, a mono as a pair aside.
    const bool monoAsPair = (inCount == 1) && (outCount == 2);
    if ((inCount == 0) || (outCount == 0) || ((outCount > inCount) && !monoAsPair) ||
        (inCount > kMaxChannelCount))
        return false;
    // By the speakers the table names, so that every narrower layout of the Channels pop-up ("4.1 - L R
    // LFE Ls Rs", "3 - L R Cs" of a 6.1) takes its own speakers, not the first channels.
    std::vector<std::string> in = sNamedSpeakers(inChannelMap);
    std::vector<std::string> out = sNamedSpeakers(outChannelMap);
    if (in.empty() || out.empty())
        return false;
    // The same speakers in another order are the reordering's (getSourceChannels) between two layouts it
    // knows the orders of, by their places (ffmpeg's 6.1 names its side pair "Ls Rs", as 6.1 with a back
    // pair names that); any other two are taken by name below.
    if (inChannelMap == outChannelMap)
        return false;
    const SLayoutOrder* inOrder = findLayoutOrder(inChannelMap);
    const SLayoutOrder* outOrder = findLayoutOrder(outChannelMap);
    if ((inOrder != nullptr) && (outOrder != nullptr) && sSameSpeakers(*inOrder, *outOrder))
        return false;
    // Mono and stereo go into each other as they are, and a front pair folds into mono as stereo does; a
    // wider source without a centre folds its front pair (foldsFrontPair). A pair of surrounds is no front
    // pair: its mono would be no centre, and shares no speaker with "Mono - C".
    if ((sIsMonoOrStereo(in) && sIsMonoOrStereo(out)) ||
        ((inCount == 2) && (outCount == 1) && !sHasSpeaker(in, "C") && sHasSpeaker(in, "L") &&
         sHasSpeaker(in, "R")) ||
        foldsFrontPair(inChannelMap, outChannelMap))
        return false;

    SourceChannels picked = identity();
    if (sPickBySpeakerBits(inChannelMap, outChannelMap, picked)) {
        channels = picked;
        return true;
    }
    for (UInt32 o = 0; o < outCount; o++) {
        auto found = std::find_if(in.begin(), in.end(), [&](const std::string& speaker) {
            return sPlace(speaker) == sPlace(out[o]);
        });
        picked[o] = (found == in.end()) ? kSilentChannel : UInt8(found - in.begin());
    }
    channels = picked;
    return true;
}

bool foldsFrontPair(UInt16 inChannelMap, UInt16 outChannelMap)
{
    const UInt32 inCount = inChannelMap & 0xFF;
    if ((inCount < 3) || (inCount > kMaxChannelCount) ||
        (sNamedSpeakers(outChannelMap) != std::vector<std::string>{"C"}))
        return false;
    std::vector<std::string> in = sNamedSpeakers(inChannelMap);
    return !in.empty() && !sHasSpeaker(in, "C") && sHasSpeaker(in, "L") && sHasSpeaker(in, "R");
}

bool sharesNoSpeaker(UInt16 inChannelMap, UInt16 outChannelMap)
{
    SourceChannels picked;
    if (!getPickedChannels(inChannelMap, outChannelMap, picked))
        return false;
    const UInt32 outCount = outChannelMap & 0xFF;
    return std::all_of(picked.begin(), picked.begin() + outCount,
                       [](UInt8 channel) { return channel == kSilentChannel; });
}

std::vector<std::string> getSpeakersNoLayoutCarries(UInt16 inChannelMap, UInt16 outChannelMap)
{
    std::vector<std::string> dropped;
    std::vector<std::string> out = sNamedSpeakers(outChannelMap);
    // Kept unchanged, or as many channels under a map that names no speakers ("7 - Unspecified Order"):
    // every channel goes through as it is, the top centre with the others.
    if ((outChannelMap == 0) || (out.empty() && ((outChannelMap & 0xFF) == (inChannelMap & 0xFF))))
        return dropped;
    for (const std::string& speaker : sNamedSpeakers(inChannelMap))
        if ((speaker == "Tc") && !sHasSpeaker(out, speaker))
            dropped.push_back(speaker);
    return dropped;
}

UInt16 getLayoutOfSource(UInt16 channelMap)
{
    return ((channelMap >> 8) == 0) ? getLayoutOfCount(ECountReading::kPlain, channelMap) : channelMap;
}

UInt16 getLayoutInOrder(UInt16 channelMap, EOrder order)
{
    const SLayoutOrder* layout = findLayoutOrder(channelMap);
    if ((layout == nullptr) || (layout->mNatural && (layout->mOrder == order)))
        return channelMap;
    for (const SLayoutOrder& candidate : kLayoutOrders)
        if (candidate.mNatural && (candidate.mOrder == order) && sSameSpeakers(*layout, candidate))
            return candidate.mChannelMap;
    // 4.0 is the same in both orders; a layout of speakers the order has no layout for stays.
    return channelMap;
}

} // namespace SurroundChannelOrders
