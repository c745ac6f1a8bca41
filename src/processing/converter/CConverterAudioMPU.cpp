/*
 * Forwards connecting, reading, resetting and logging to an inner CAudioConverterAudioMPU, while
 * the facade answers for the formats itself. A successful setup has to come first: until then
 * connecting and reading fail an assertion, and reset does nothing. The source is connected after
 * that, as the connection lives in the inner unit.
 */
#include "processing/converter/CConverterAudioMPU.h"

#include "toolbox/Assertion.h"

CConverterAudioMPU::CConverterAudioMPU() : CAudioMPU(1, 1) {}

CConverterAudioMPU::~CConverterAudioMPU() = default;

ResultCode CConverterAudioMPU::setup(const CAudioTrackMediaInfo& inputFormat,
                                     const CAudioTrackMediaInfo& outputFormat)
{
    auto converter = std::make_unique<CAudioConverterAudioMPU>();
    ResultCode result = converter->setup(inputFormat, outputFormat);
    if (result != kNoError)
        return result;
    // Stored only once its own setup has succeeded, so a failed call leaves an earlier converter
    // and the formats as they were; a successful one replaces that converter together with its
    // source connection.
    mConverter = std::move(converter);
    setAudioTrackInFormat(0, inputFormat);
    setAudioTrackOutFormat(0, outputFormat);
    return kNoError;
}

TPtrArray<CAudioTrackMediaInfo*> CConverterAudioMPU::getAudioTrackInFormats(UInt32 track)
{
    return {getAudioTrackInFormat(track)};
}

TPtrArray<CAudioTrackMediaInfo*> CConverterAudioMPU::getAudioTrackOutFormats(UInt32 track)
{
    return {getAudioTrackOutFormat(track)};
}

void CConverterAudioMPU::setAudioTrackInSource(UInt32 track, CMPU* source, UInt32 sourceTrack)
{
    if (AssertFailIfNilNamed(mConverter, "setAudioTrackInSource"))
        return;
    mConverter->setAudioTrackInSource(track, source, sourceTrack);
}

ResultCode CConverterAudioMPU::readAudioData(UInt32 track, CAudioDataArray* buffers,
                                             STimeInfoAndCount* amount, const SAudioReadPosition& request)
{
    if (AssertFailIfNilNamed(mConverter, "readAudioData"))
        return kNilValueError;
    return mConverter->readAudioData(track, buffers, amount, request);
}

void CConverterAudioMPU::reset()
{
    // The inner unit's whole reset runs, not just its resetSelf, because the source hangs there.
    if (mConverter)
        mConverter->reset();
}

void CConverterAudioMPU::logAudioSources(UInt32 track, UInt32 indent)
{
    if (!mConverter) {
        CMPU::logAudioSources(track, indent);
        return;
    }
    mConverter->logAudioSources(track, indent);
    mConverter->logInstance('CAMI', track, indent);
}
