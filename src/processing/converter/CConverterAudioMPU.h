// The format converter the chain builder and the player put between two units that can't agree on a
// format: one input, one output, and an owned CAudioConverterAudioMPU that does the work. Its source is
// the inner converter's, so the inner unit releases it when the facade goes.
#pragma once

#include "processing/converter/CAudioConverterAudioMPU.h"

#include <memory>

class CConverterAudioMPU : public CAudioMPU
{
public:
    CConverterAudioMPU();
    ~CConverterAudioMPU() override;

    // Makes and sets up the inner converter; on failure it is deleted and the error returned.
    [[nodiscard]] ResultCode setup(const CAudioTrackMediaInfo& inputFormat,
                                   const CAudioTrackMediaInfo& outputFormat);

    // Only its own in (out) format.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;
    // Connects the inner converter's input. Needs setup.
    void setAudioTrackInSource(UInt32 track, CMPU* source, UInt32 sourceTrack) override;
    // The inner converter's. Needs setup.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;
    void reset() override;
    void resetSelf() override {}
    // The inner converter's sources, then its own line in place of the facade's.
    void logAudioSources(UInt32 track, UInt32 indent) override;
    void logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 /*indent*/) override {}
    // The unit that does the work and holds the source; none before setup.
    const CAudioConverterAudioMPU* getInnerConverter() const { return mConverter.get(); }

private:
    std::unique_ptr<CAudioConverterAudioMPU> mConverter;
};
