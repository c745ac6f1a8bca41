#include "processing/channels/SurroundChannelOrders.h"

#include <algorithm>

namespace SurroundChannelOrders {
namespace {

// The speakers, as the layouts' names call them.
enum ESpeaker : UInt8 { L, R, C, LFE, Ls, Rs, Rls, Rrs, kNone = 0xFF };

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
    // WAVE's 7.1 puts the rear pair before the side pair; Vorbis the side pair first.
    {0x0308, {L, R, C, LFE, Ls, Rs, Rls, Rrs}, EOrder::kWAVE, true},   // "7.1 - L R C LFE Ls Rs Rls Rrs"
    {0x0B08, {L, C, R, Rls, Rrs, Ls, Rs, LFE}, EOrder::kVorbis, true}, // "7.1 - L C R Rls Rrs Ls Rs LFE"
};

// The layouts of fewer speakers that a track may be narrowed to by keeping some of its channels; they have
// no order of their own to convert.
struct SNamedLayout
{
    UInt16 mChannelMap;
    std::array<UInt8, kMaxChannelCount> mSpeakers;
};

constexpr SNamedLayout kNarrowLayouts[] = {
    {0x0001, {C, X, X, X, X, X, X, X}},   // "Mono - C"
    {0x0002, {L, R, X, X, X, X, X, X}},   // "Stereo - L R"
    {0x0102, {C, LFE, X, X, X, X, X, X}}, // "Stereo - C LFE"
    {0x0202, {Ls, Rs, X, X, X, X, X, X}}, // "Stereo - Ls Rs"
    {0x0103, {L, R, LFE, X, X, X, X, X}}, // "2.1 - L R LFE"
    {0x0204, {L, R, C, LFE, X, X, X, X}}, // "3.1 - L R C LFE"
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
    const SLayoutOrder* in = findLayoutOrder(inChannelMap);
    const UInt32 inCount = inChannelMap & 0xFF;
    const UInt32 outCount = outChannelMap & 0xFF;
    if ((in == nullptr) || (outCount == 0) || (outCount >= inCount))
        return false;
    const std::array<UInt8, kMaxChannelCount>* outSpeakers = nullptr;
    if (const SLayoutOrder* out = findLayoutOrder(outChannelMap))
        outSpeakers = &out->mSpeakers;
    for (const SNamedLayout& narrow : kNarrowLayouts)
        if (narrow.mChannelMap == outChannelMap)
            outSpeakers = &narrow.mSpeakers;
    if (outSpeakers == nullptr)
        return false;

    SourceChannels picked = identity();
    for (UInt32 o = 0; o < outCount; o++) {
        const UInt8* found =
            std::find(in->mSpeakers.begin(), in->mSpeakers.begin() + inCount, (*outSpeakers)[o]);
        if (found == in->mSpeakers.begin() + inCount)
            return false;
        picked[o] = UInt8(found - in->mSpeakers.begin());
    }
    channels = picked;
    return true;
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
