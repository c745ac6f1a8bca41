#include "processing/channels/SurroundChannelOrders.h"

namespace SurroundChannelOrders {
namespace {

struct SLayoutOrder
{
    UInt16 mChannelMap;
    // Positions of L, R, C, Ls, Rs and LFE in the layout.
    std::array<UInt8, kChannelCount> mPositions;
};

constexpr SLayoutOrder kLayoutOrders[] = {
    {0x0106, {0, 1, 2, 4, 5, 3}}, // "5.1 - L R C LFE Ls Rs"
    {0x0206, {0, 1, 4, 2, 3, 5}}, // "5.1 - L R Ls Rs C LFE"
    {0x0306, {0, 2, 1, 3, 4, 5}}, // "5.1 - L C R Ls Rs LFE"
    {0x0406, {1, 2, 0, 3, 4, 5}}, // "5.1 - C L R Ls Rs LFE"
};

const SLayoutOrder* findLayoutOrder(UInt16 channelMap)
{
    for (const SLayoutOrder& order : kLayoutOrders) {
        if (order.mChannelMap == channelMap)
            return &order;
    }
    return nullptr;
}

SourceChannels identity()
{
    SourceChannels channels{};
    for (UInt32 k = 0; k < kChannelCount; k++)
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
    if ((in == nullptr) || (out == nullptr))
        return identity();

    SourceChannels channels{};
    for (UInt32 k = 0; k < kChannelCount; k++)
        channels[out->mPositions[k]] = in->mPositions[k];
    return channels;
}

} // namespace SurroundChannelOrders
