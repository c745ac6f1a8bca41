#include "jobs/processor/ProcessorChangedSources.h"

#include "framework/CFileX.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaFileMetadata.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/CLogFile.h"

#include <cmath>

namespace {

// Dates are kept as seconds in a double: a date read again from the same file compares equal, but one kept
// through a store of less precision need not to the last bit. A replacement's differ by far more.
constexpr Float64 kDateTolerance = 0.001;

// What of the file's size and times differs from its record: "its size (… recorded, … now)", "its
// modification time", "its creation time", joined; empty when nothing the record holds differs. An item the
// record lacks (an older library) is not compared.
CString sChangesSinceImport(const CFileMediaInfo& record, const CFileX& file)
{
    CString changes;
    auto add = [&changes](const CString& change) {
        changes += (changes.isEmpty() ? CString() : CString(", ")) + change;
    };
    if (record.hasValue(kImportDataForkSizeItemID)) {
        const UInt64 recorded = record.getUInt64(kImportDataForkSizeItemID);
        const UInt64 now = file.getSize();
        if (now != recorded)
            add(CString("its size (") + CString(recorded) + CString(" bytes at its import, ") + CString(now) +
                CString(" now)"));
    }
    if (record.hasValue(kImportModificationDateItemID) &&
        (std::fabs(file.getModificationDate() - record.getFloat64(kImportModificationDateItemID)) >
         kDateTolerance))
        add(CString("its modification time"));
    if (record.hasValue(kImportCreationDateItemID) &&
        (std::fabs(file.getCreationDate() - record.getFloat64(kImportCreationDateItemID)) > kDateTolerance))
        add(CString("its creation time"));
    return changes;
}

// Whether the file's audio is decoded as the record says: its type, and its first track's codec, rate,
// bits, byte order, channels and the speakers they are.
bool sSameFormat(const CFileMediaInfo& record, const CFileMediaInfo& now)
{
    if ((record.getFileTypeID() != now.getFileTypeID()) ||
        (record.getNumAudioTrackMediaInfos() != now.getNumAudioTrackMediaInfos()))
        return false;
    if (record.getNumAudioTrackMediaInfos() == 0)
        return true;
    const CAudioTrackMediaInfo& a = *record.getAudioTrackMediaInfoAtIndex(0);
    const CAudioTrackMediaInfo& b = *now.getAudioTrackMediaInfoAtIndex(0);
    return (a.getCodecTypeID() == b.getCodecTypeID()) && (a.getSampleRate() == b.getSampleRate()) &&
           (a.getBits() == b.getBits()) && (a.isDataBigEndian() == b.isDataBigEndian()) &&
           (a.isDataOffsetBinary() == b.isDataOffsetBinary()) && (a.getChannelMap() == b.getChannelMap()) &&
           (a.getChannelMask() == b.getChannelMask());
}

// "WAVE, 44.100 kHz, 16 bits, 5.1 - L R C LFE Ls Rs": what a person tells two formats apart by.
CString sFormatText(const CFileMediaInfo& info)
{
    CString text = CMediaFileRegistry::getFileTypeNameForID(info.getFileTypeID());
    if (info.getNumAudioTrackMediaInfos() == 0)
        return text;
    const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
    text += CString(", ") + CAudioCodecRegistry::getDecoderNameForID(track.getCodecTypeID()) + CString(", ") +
            track.getSampleRateAsString(true) + CString(", ") + track.getBitsAsString(true) + CString(", ") +
            track.getChannelsAsString(true);
    if (track.getChannelMask() != 0)
        text += CString(" (speakers ") + CString::withFormat("0x%X", unsigned(track.getChannelMask())) +
                CString(")");
    return text;
}

} // namespace

SChangedSource findSourceChangedSinceImport(const CMediaAsset& asset, const TPtrArray<CFileX*>& files)
{
    const CString head("Media Asset Processor - ");
    for (UInt32 i = 0; (i < files.getCount()) && (i < asset.getNumFileMediaInfos()); i++) {
        const CFileMediaInfo& record = *asset.getFileMediaInfoAtIndex(i);
        CFileX file(*files[i]);
        const CString changes = sChangesSinceImport(record, file);
        if (changes.isEmpty())
            continue;
        const CString name = record.getFilename();
        const CString changed = name + CString(" changed since it was imported (") + changes + CString(")");
        CFileMediaInfo now(nullptr);
        CMediaFileMetadata metadata;
        SChangedSource refused;
        refused.mName = name;
        if (!CMediaFileRegistry::canIDFile(&file, &now, &metadata)) {
            refused.mReason = CString("the file changed since it was imported and is no longer one the "
                                      "program can read");
            logMessage(head + changed + CString(" and can no longer be read; it is not converted"));
            return refused;
        }
        if (!sSameFormat(record, now)) {
            refused.mReason = CString("the file changed since it was imported: it is now ") +
                              sFormatText(now) + CString(", where its library recorded ") +
                              sFormatText(record) + CString("; update its library to convert it");
            logMessage(head + changed + CString(": it is now ") + sFormatText(now) +
                       CString(", where its library recorded ") + sFormatText(record) +
                       CString("; it is not converted"));
            return refused;
        }
        logMessage(head + changed + CString("; its format is still ") + sFormatText(record) +
                   CString(", and it is read as it is now"));
    }
    return {};
}
