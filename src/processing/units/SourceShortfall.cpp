#include "processing/units/SourceShortfall.h"

#include "processing/converter/CConverterAudioMPU.h"
#include "processing/units/CFileReaderInputUnit.h"
#include "processing/units/CSplitFileReaderInputUnit.h"

namespace {

bool sFileEndedShort(const CMediaFile* file, SSourceShortfall* found)
{
    if (file == nullptr)
        return false;
    // Every track the reader read: a chain reads one, but a reader has one output per track.
    for (UInt32 track = 0; track < file->getAudioCodecCount(); track++) {
        SAudioShortfall shortfall;
        if (!file->getAudioShortfall(track, &shortfall))
            continue;
        if (found != nullptr)
            *found = {file->getName(), shortfall};
        return true;
    }
    return false;
}

} // namespace

bool findSourceShortfall(const CMPU& unit, SSourceShortfall* found)
{
    if (const auto* reader = dynamic_cast<const CFileReaderInputUnit*>(&unit))
        return sFileEndedShort(reader->getMediaFile(), found);
    if (const auto* splitReader = dynamic_cast<const CSplitFileReaderInputUnit*>(&unit)) {
        // The first file that ends ends the read for all of them: that one is short, the others not.
        for (UInt32 i = 0; i < splitReader->getMediaFileCount(); i++)
            if (sFileEndedShort(splitReader->getMediaFile(i), found))
                return true;
        return false;
    }
    // A converter's source is its inner converter's.
    if (const auto* converter = dynamic_cast<const CConverterAudioMPU*>(&unit))
        return (converter->getInnerConverter() != nullptr) &&
               findSourceShortfall(*converter->getInnerConverter(), found);
    for (UInt32 track = 0; track < unit.getAudioTrackInCount(); track++) {
        const CMPU* source = unit.getAudioTrackInSource(track).mSourceUnit;
        if ((source != nullptr) && findSourceShortfall(*source, found))
            return true;
    }
    for (UInt32 track = 0; track < unit.getVideoTrackInCount(); track++) {
        const CMPU* source = unit.getVideoTrackInSource(track).mSourceUnit;
        if ((source != nullptr) && findSourceShortfall(*source, found))
            return true;
    }
    return false;
}
