// Reorders the six channels of a 5.1 track from the channel order of one layout to that of another (say
// from "5.1 - L R C LFE Ls Rs" to "5.1 - L C R Ls Rs LFE"), so that every speaker keeps its signal when a
// file is written in a layout other than its source's; or keeps only the speakers of a narrower layout
// (a 5.1 track written as "Mono - C" keeps its centre channel, a mono as "Stereo - C LFE" is its centre); a
// speaker of the out layout that the in layout lacks is silent. Works on non-interleaved data: one buffer per
// channel, moved whole.
//
// Until setChannelLayouts names the two layouts, the unit takes in what it gives out.
#pragma once

#include "processing/channels/SurroundChannelOrders.h"
#include "processing/units/CMPU.h"

#include <memory>

class CChannelRemapperAudioMPU : public CAudioMPU
{
public:
    CChannelRemapperAudioMPU();
    ~CChannelRemapperAudioMPU() override;

    // The maps differ and at least one of them is a layout with an order of its own, or the destination's
    // speakers are picked from the source's (SurroundChannelOrders::getPickedChannels).
    static bool sNeedsRemapping(UInt16 sourceChannelMap, UInt16 destinationChannelMap);

    // The channel maps of the in and the out format.
    void setChannelLayouts(UInt16 sourceChannelMap, UInt16 destinationChannelMap);

    // Which in channel each out channel takes (kSilentChannel: none), whatever the layouts' names say: an
    // output format that places the speakers in an order of its own has them put there.
    void setSourceChannels(const SurroundChannelOrders::SourceChannels& channels);

    // The unit's own in format.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    // Integer PCM of any depth or 32-bit float, any rate and channel count, non-interleaved.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;
    // Sets the out format and the in format alike; once setChannelLayouts has named the layouts, the in
    // format keeps its layout.
    void setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    // Takes the connected format; once setChannelLayouts has named the layouts, it keeps its in layout.
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;

    // Reads a slice into the unit's buffers and hands each to the caller's buffer of the same speaker,
    // with the slice's time; the speakers a narrower out layout lacks are left out, and the out layout's
    // speakers the in layout lacks are silent. Other tracks pass through in order. Read results, end of
    // data included, come back unchanged.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // "ChannelRemapper Audio MPU (<in layout name> to <out layout name>)".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

private:
    std::unique_ptr<CAudioDataArray> mBuffers;
    bool mLayoutsSet = false;
    bool mHasSourceChannels = false;
    SurroundChannelOrders::SourceChannels mSourceChannels{};
};
