/*
 * Adapts a plug-in to the unit interface by forwarding format negotiation, resets and reads to it.
 * For a read, the plug-in receives sPull together with this unit, and sPull leads back to the
 * unit's own source. Both track formats have to be set before the first read, which takes them
 * from the unit. The plug-in is borrowed and must outlive the unit, whose destructor still resets
 * it.
 */
#include "processing/plugins/CPluginAudioMPU.h"

#include "toolbox/CLogFile.h"

namespace {

// The plug-in's pull: the unit's input 0 into the same buffers, with a copy of the request the unit was
// given.
ResultCode sPull(void* argument, CAudioDataArray* buffers, const SAudioReadPosition& request,
                 STimeInfoAndCount* result)
{
    // The argument is the unit that readAudioData passed along with this procedure.
    auto* unit = static_cast<CPluginAudioMPU*>(argument);
    SAudioReadPosition copy = request;
    return unit->readAudioDataFromSource(0, buffers, result, copy);
}

} // namespace

CPluginAudioMPU::CPluginAudioMPU(CAudioPlugin* plugin) : CAudioMPU(1, 1), mPlugin(plugin)
{
    mPlugin->reset();
    ResultCode result = mPlugin->installSettingsIfNeeded();
    // A constructor has no result to return, so a failed install is only logged and the unit is
    // built all the same.
    if (result != kNoError)
        LogErrorCode(result, CString("installing the settings of the plug-in ") + mPlugin->getName());
}

CPluginAudioMPU::~CPluginAudioMPU()
{
    mPlugin->reset();
}

TPtrArray<CAudioTrackMediaInfo*> CPluginAudioMPU::getAudioTrackInFormats(UInt32 track)
{
    TPtrArray<CAudioTrackMediaInfo*> formats = CAudioMPU::getAudioTrackInFormats(track);
    mPlugin->getAudioTrackInFormats(formats);
    return formats;
}

TPtrArray<CAudioTrackMediaInfo*> CPluginAudioMPU::getAudioTrackOutFormats(UInt32 track)
{
    TPtrArray<CAudioTrackMediaInfo*> formats = CAudioMPU::getAudioTrackOutFormats(track);
    mPlugin->getAudioTrackOutFormats(formats);
    return formats;
}

void CPluginAudioMPU::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    CAudioMPU::setAudioTrackInFormat(track, format);
    // The format is read back from the unit, so the base has to store it first.
    mPlugin->setAudioTrackInFormat(*getAudioTrackInFormat(track));
}

void CPluginAudioMPU::setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // For the gain plug-in this call also settles which input format it offers next.
    mPlugin->setAudioTrackOutFormat(format);
    CAudioMPU::setAudioTrackOutFormat(track, format);
}

void CPluginAudioMPU::logInstance(UInt32, UInt32, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Plugin: ") + mPlugin->getName());
}

ResultCode CPluginAudioMPU::readAudioData(UInt32, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                          const SAudioReadPosition& request)
{
    // The unit has a single input and a single output, so the track argument is ignored and both
    // formats are those of track 0.
    return mPlugin->processAudio(*getAudioTrackInFormat(0), *getAudioTrackOutFormat(0), buffers, request, amount,
                                 sPull, this);
}

void CPluginAudioMPU::resetSelf()
{
    mPlugin->reset();
}
