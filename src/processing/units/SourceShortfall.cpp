#include "processing/units/SourceShortfall.h"

#include "processing/converter/CConverterAudioMPU.h"
#include "processing/units/CFileReaderInputUnit.h"
#include "processing/units/CSplitFileReaderInputUnit.h"

#include <functional>
#include <vector>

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

// Calls visit with every reader upstream of the unit (a file or a split-file reader) until it answers
// true; whether one did.
bool sVisitReaders(const CMPU& unit, const std::function<bool(const CMPU& reader)>& visit)
{
    if ((dynamic_cast<const CFileReaderInputUnit*>(&unit) != nullptr) ||
        (dynamic_cast<const CSplitFileReaderInputUnit*>(&unit) != nullptr))
        return visit(unit);
    // A converter's source is its inner converter's.
    if (const auto* converter = dynamic_cast<const CConverterAudioMPU*>(&unit))
        return (converter->getInnerConverter() != nullptr) &&
               sVisitReaders(*converter->getInnerConverter(), visit);
    for (UInt32 track = 0; track < unit.getAudioTrackInCount(); track++) {
        const CMPU* source = unit.getAudioTrackInSource(track).mSourceUnit;
        if ((source != nullptr) && sVisitReaders(*source, visit))
            return true;
    }
    for (UInt32 track = 0; track < unit.getVideoTrackInCount(); track++) {
        const CMPU* source = unit.getVideoTrackInSource(track).mSourceUnit;
        if ((source != nullptr) && sVisitReaders(*source, visit))
            return true;
    }
    return false;
}

// The media files of a reader found by sVisitReaders.
std::vector<CMediaFile*> sMediaFilesOf(const CMPU& reader)
{
    if (const auto* file = dynamic_cast<const CFileReaderInputUnit*>(&reader))
        return {file->getMediaFile()};
    std::vector<CMediaFile*> files;
    if (const auto* set = dynamic_cast<const CSplitFileReaderInputUnit*>(&reader))
        for (UInt32 i = 0; i < set->getMediaFileCount(); i++)
            files.push_back(set->getMediaFile(i));
    return files;
}

} // namespace

bool findSourceShortfall(const CMPU& unit, SSourceShortfall* found)
{
    return sVisitReaders(unit, [found](const CMPU& reader) {
        // The first file that ends ends the read for all of a set's files: that one may be cut short, the
        // others not.
        for (const CMediaFile* file : sMediaFilesOf(reader))
            if (sFileEndedShort(file, found))
                return true;
        const auto* set = dynamic_cast<const CSplitFileReaderInputUnit*>(&reader);
        SAudioShortfall shortfall;
        if ((set == nullptr) || !set->getAudioShortfall(&shortfall))
            return false;
        if (found != nullptr)
            *found = {set->getFileNames(), shortfall};
        return true;
    });
}

void leaveSourceShortfallsToCaller(const CMPU& unit)
{
    (void)sVisitReaders(unit, [](const CMPU& reader) {
        for (CMediaFile* file : sMediaFilesOf(reader))
            if (file != nullptr)
                file->setWarnsOfShortfall(false);
        return false;
    });
}
