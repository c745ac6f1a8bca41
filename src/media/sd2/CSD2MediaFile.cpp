/*
 * Identifies, reads and writes headerless big-endian PCM whose format lives in a resource fork
 * beside it. Identification parses the fork into track format, length, comment and regions.
 * Reading exposes the data fork as one byte range that codecs pull from. Writing sends encoded
 * bytes to a sink in a temporary file, and the fork is updated only after the audio has been
 * finished and closed. Track 0 supplies the format throughout, and the range and sink members must
 * be filled before the base class continues its preparation.
 */
#include "media/sd2/CSD2MediaFile.h"

#include "library/CMediaFileMetadata.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/au/PCMCodecChoices.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/rsrc/CAppleResourceFork.h"
#include "platform/ResourceForkSidecar.h"
#include "tags/bwf/BroadcastExtension.h"
#include "tags/protools/ProToolsMetadata.h"
#include "toolbox/Assertion.h"

#include <cmath>

namespace {

constexpr OSType kStringType = 'STR ';
constexpr SInt16 kSampleSizeID = 1000;
constexpr SInt16 kSampleRateID = 1001;
constexpr SInt16 kChannelsID = 1002;
// Shares the number 1000 with the sample-size string without a clash, because resources are looked
// up by type as well as ID.
constexpr SInt16 kMetadataID = 1000;
// One length byte and 31 characters fill the last 32 bytes of a region record: 24 + 32 = 56.
constexpr UInt32 kRegionNameMaxLength = 31;

UInt32 sBE32(const UInt8* bytes)
{
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
    // overflow a signed int. Bytes 00 00 AC 44 give 44100.
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sAppend32(CData& data, UInt32 value)
{
    // Shifting the value out byte by byte makes the result big-endian on any host.
    UInt8 bytes[4] = {UInt8(value >> 24), UInt8(value >> 16), UInt8(value >> 8), UInt8(value)};
    data.appendBytes(bytes, 4);
}

void sAppend16(CData& data, UInt16 value)
{
    UInt8 bytes[2] = {UInt8(value >> 8), UInt8(value)};
    data.appendBytes(bytes, 2);
}

// The first of the IDs that the fork holds.
const CData* sFirstResource(const CAppleResourceFork& fork, OSType type, std::initializer_list<SInt16> ids)
{
    // The order of the list is the order of preference. The pointer belongs to the fork and lasts
    // only until the fork is changed.
    for (SInt16 id : ids)
        if (const CData* data = fork.getResource(type, id))
            return data;
    return nullptr;
}

std::string sPath(const CFileX& file)
{
    return file.getURL().getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String();
}

UInt32 sFrameSize(const CAudioTrackMediaInfo& track)
{
    // Two channels of 24 bits give 2 * 3 = 6 bytes. Fewer than 8 bits give 0, so a caller must
    // rule that out before dividing by the result.
    return UInt32(track.getChannels()) * (track.getBits() / 8);
}

UInt32 sSamples(const CTimeInfo& time, Float32 sampleRate)
{
    // Works on a copy, so the caller's time keeps its own rate. The count is taken at the file's
    // rate and held to the 32 bits a region record has: negative becomes 0, too large becomes
    // 0xFFFFFFFF.
    CTimeInfo atRate(time);
    atRate.setSampleRate(sampleRate);
    SInt64 count = atRate.getSampleCount();
    return (count < 0) ? 0 : UInt32(std::min<SInt64>(count, 0xFFFFFFFF));
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Reading the fork

bool readSD2TrackFormat(const CAppleResourceFork& fork, CAudioTrackMediaInfo& track)
{
    CString sampleSize = fork.getStringResource(kStringType, kSampleSizeID);
    if (sampleSize.isEmpty())
        return false;
    // The resource counts bytes per sample, so the text "2" gives 16 bits. A result is a multiple
    // of 8, which keeps the frame size's division by 8 from giving zero.
    UInt8 bits = UInt8(8 * sampleSize.getUInt32());
    if ((bits < 1) || (bits > 32))
        return false;

    CString sampleRate = fork.getStringResource(kStringType, kSampleRateID);
    Float64 rate = sampleRate.getFloat64();
    // The negated comparison also turns away NaN, for which every ordered comparison is false.
    if (sampleRate.isEmpty() || !(rate > 0) || !std::isfinite(rate))
        return false;

    CString channels = fork.getStringResource(kStringType, kChannelsID);
    UInt16 channelMap = channels.getUInt16();
    if (channels.isEmpty() || (channelMap == 0))
        return false;

    track.setBits(bits);
    track.setSampleRate(Float32(rate));
    track.setChannelMap(channelMap);
    // Callers divide the file size by the frame size, so a track without channels must fail here.
    if (track.getChannels() == 0)
        return false;
    track.setDataIsBigEndian(true);
    track.setCodecTypeID('NONE');
    return true;
}

CString readSD2Comment(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt32 length = data.getLength();
    if (length == 0)
        return CString();
    // Bytes 03 61 62 63 are a counted string, as 3 + 1 equals the length of 4, and give "abc". A
    // single zero byte is a counted empty string.
    if (UInt32(bytes[0]) + 1 == length)
        return (length > 1)
                   ? CString(reinterpret_cast<const char*>(bytes + 1), length - 1, CString::kEncodingMacRoman)
                   : CString();
    // Mac programs wrote the comment in Mac Roman; text that is not UTF-8 is read so.
    return CString::withUTF8OrFallback(bytes, length, CString::kEncodingMacRoman);
}

// Needs the track's sample rate and duration set beforehand, because the region loop compares
// record ends with the track length. Each resource is optional; one that is absent leaves its part
// of the info alone.
void readSD2Metadata(const CAppleResourceFork& fork, CFileMediaInfo& info, CAudioTrackMediaInfo& track,
                     CMediaFileMetadata* metadata)
{
    // ID 0 is tried before 1000. A record shorter than the full size is ignored, so later users of
    // the info can count on its length.
    if (const CData* umid = sFirstResource(fork, 'umid', {0, kMetadataID});
        (umid != nullptr) && (umid->getLength() >= kProToolsUniqueIDRecordSize))
        info.setData('umid', *umid);

    if (const CData* comment = sFirstResource(fork, 'hYDs', {0, 999, kMetadataID})) {
        CString text = readSD2Comment(*comment);
        if (!text.isEmpty())
            info.setString('FlPT', text);
    }

    const CData* regions = sFirstResource(fork, 'ddRL', {0, kMetadataID});
    if ((regions != nullptr) && (regions->getLength() > kSD2RegionListHeaderSize)) {
        const UInt8* bytes = static_cast<const UInt8*>(regions->getBytePtr());
        // Integer division drops a cut-off last record, so every record read below lies wholly
        // inside the data. With 140 bytes, (140 - 18) / 56 gives 2 records and the last 10 bytes
        // are left.
        UInt32 count = (regions->getLength() - kSD2RegionListHeaderSize) / kSD2RegionRecordSize;
        Float32 rate = track.getSampleRate();
        SInt64 trackLength = track.getDuration().getSampleCount();
        for (UInt32 index = 0; index < count; index++) {
            const UInt8* record = bytes + kSD2RegionListHeaderSize + index * kSD2RegionRecordSize;
            UInt32 start = sBE32(record + 4);
            UInt32 end = sBE32(record + 8);
            UInt32 userTimeStamp = sBE32(record + 16);
            UInt32 originalTimeStamp = sBE32(record + 20);
            // In a file of 480000 samples, a record from 0 to 480000 is the whole-file one. The
            // end is widened to 64 bits so that it compares correctly with the signed track
            // length.
            if ((start == 0) && (SInt64(end) == trackLength)) {
                // The whole-file record carries the file's time stamps, not a region.
                setBroadcastExtensionTimeReference(info, userTimeStamp, track);
                setProToolsOriginalTimeStamp(info, originalTimeStamp, track);
                setProToolsUserTimeStamp(info, userTimeStamp, track);
                continue;
            }
            // Checked after the whole-file case, so the time stamps reach the info even when the
            // caller wants no regions.
            if (metadata == nullptr)
                continue;
            auto region = std::make_unique<CRegion>();
            // The clamp keeps a damaged length byte from reading past the record: the name starts
            // at offset 25, and 25 + 31 is the record's end at 56.
            UInt32 nameLength = std::min<UInt32>(record[24], kRegionNameMaxLength);
            if (nameLength > 0)
                region->mName = CString(reinterpret_cast<const char*>(record + 25), nameLength,
                                        CString::kEncodingMacRoman);
            region->mStartTime = CTimeInfo();
            region->mStartTime.setSampleRate(rate);
            region->mStartTime.setSampleCount(start);
            region->mDuration = CTimeInfo();
            region->mDuration.setSampleRate(rate);
            // An end before the start is damage: the region is empty rather than 4 billion samples long.
            region->mDuration.setSampleCount((end > start) ? end - start : 0);
            // All three positions are sample counts at the file's rate; the structured binding
            // pairs each target field with its value from the record.
            for (auto [time, value] : {std::pair{&region->mSynchPoint, sBE32(record + 12)},
                                       std::pair{&region->mUserTimeStamp, userTimeStamp},
                                       std::pair{&region->mOrigTimeStamp, originalTimeStamp}}) {
                time->setSampleRate(rate);
                time->setSampleCount(value);
            }
            // The unique pointer gives up the region here, so the list holds the only pointer to
            // it.
            metadata->mRegions.add(region.release());
        }
    }

    if (const CData* omfi = sFirstResource(fork, 'omfi', {0, kMetadataID}))
        info.setData('omfi', *omfi);
}

//----------------------------------------------------------------------------------------------------------------------

CSD2MediaFile::CSD2MediaFile(const CFileX& file, const CFileMediaInfo& info) : CMediaFile(file, info) {}

bool CSD2MediaFile::sIsSD2File(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata)
{
    // Every imported file comes here first: one stat for the sidecar before anything is read.
    if (!platform::hasResourceForkSidecar(sPath(*file)))
        return false;
    CAppleResourceFork fork(*file);
    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    if (!readSD2TrackFormat(fork, *track))
        return false;

    // The data fork has no header, so its size alone gives the length. With 4-byte frames, 1000003
    // bytes hold 250000 frames and the 3 left over are ignored. The divisor can't be zero once the
    // format has been accepted.
    UInt64 frames = file->getSize() / sFrameSize(*track);
    Float32 rate = track->getSampleRate();
    track->getDuration().setSampleRate(rate);
    track->getDuration().setSampleCount(SInt64(frames));
    // 44100 Hz, 2 channels and 16 bits give 1411200 bits per second. The product is formed in
    // double precision before it is narrowed.
    track->setBitRate(UInt32(Float64(rate) * track->getChannels() * track->getBits()));
    info->setFileTypeID(kSD2FileType);

    // Comes last because it tells the whole-file record by the duration set above.
    readSD2Metadata(fork, *info, *track, metadata);
    return true;
}

ResultCode CSD2MediaFile::prepareForRead()
{
    if (AssertFailIf(mWriting) || (mFileMediaInfo.getNumAudioTrackMediaInfos() == 0))
        return kParamError;
    UInt32 frameSize = sFrameSize(*mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0));
    // The info is handed in by the caller and may not have come from identification, so the
    // divisor is checked again here.
    if (frameSize == 0)
        return kParamError;
    ResultCode result = open(kOpenModeRead);
    if (result != 0)
        return result;
    // Audio begins at byte 0 of the data fork. The range is filled before the base class goes on,
    // because the per-track overload hands its callbacks to a codec.
    mRange.mFile = this;
    mRange.mStart = 0;
    // A partial frame at the end is not audio.
    mRange.mByteCount = getSize() / frameSize * frameSize;
    return CMediaFile::prepareForRead();
}

ResultCode CSD2MediaFile::prepareForRead(UInt32, CAudioCodec* codec)
{
    // One range serves the file, so the track index is not used.
    codec->setReadCallbacks(mRange.getReadCallbacks());
    return 0;
}

CMediaFile* CSD2MediaFile::sCreateReader(CFileX* file, CFileMediaInfo* info)
{
    // A single track with another codec type refuses the file. Info without tracks passes here and
    // is turned down later by prepareForRead.
    for (UInt32 index = 0; index < info->getNumAudioTrackMediaInfos(); index++)
        if (info->getAudioTrackMediaInfoAtIndex(index)->getCodecTypeID() != 'NONE')
            return nullptr;
    return new CSD2MediaFile(*file, *info);
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

CMediaFile* CSD2MediaFile::sCreateWriter(CFileX* destination, CFileMediaInfo* info)
{
    if (info->getNumAudioTrackMediaInfos() == 0)
        return nullptr;
    // Every track is checked and switched to the file's sample layout before the writer is built
    // from the info. A refusal partway leaves the earlier tracks already switched.
    for (UInt32 index = 0; index < info->getNumAudioTrackMediaInfos(); index++) {
        CAudioTrackMediaInfo* track = info->getAudioTrackMediaInfoAtIndex(index);
        if (track->getCodecTypeID() != 'NONE')
            return nullptr;
        track->setDataIsBigEndian(true);
        // 8-bit data is signed.
        track->setDataIsOffsetBinary(false);
    }
    return new CSD2MediaFile(*destination, *info);
}

ResultCode CSD2MediaFile::prepareForWrite()
{
    // Track 0 is used without a check; sCreateWriter makes no writer for info without tracks.
    logMediaFileCreation("SD2 Media File", *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0));
    // A sidecar whose file is gone belongs to no file: a new file of that name doesn't inherit it.
    if (!exists()) {
        int error = 0;
        (void)platform::removeResourceForkSidecar(sPath(*this), error);
    }
    // When the file already exists its sidecar is kept, and completeWriting adds to those
    // resources. A failed removal of a stale sidecar doesn't stop the write.
    ResultCode result = open(kOpenModeWriteTemporary);
    if (result != 0)
        return result;
    mSink.mFile = this;
    mSink.mByteCount = 0;
    return CMediaFile::prepareForWrite();
}

ResultCode CSD2MediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    // The codec gets its output callbacks before the base class prepares the track with it.
    codec->setWriteCallbacks(mSink.getWriteCallbacks());
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode CSD2MediaFile::writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data)
{
    CAudioTrackMediaInfo* info = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track);
    // The codec updates the track's duration as it encodes; that duration later gives the byte
    // count in the overview resource.
    ResultCode result = codec->encode(data, &info->getDuration());
    // The overview is built up block by block as audio passes through, and only from data that was
    // encoded without error. setExtendedResources collects it at the end.
    if ((result == 0) && ((mWriteMetadataOptions & kMediaFileWriteExtendedMetadata) != 0))
        info->addAudioDataToWaveformOverview(*data);
    return result;
}

ResultCode CSD2MediaFile::completeWriting(UInt32 track, CAudioCodec* codec, UInt32&)
{
    // Finishing may still change the duration, so it gets the same duration object that encode was
    // given.
    return codec->finish(&mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getDuration());
}

ResultCode CSD2MediaFile::completeWriting(UInt32& fileIndex)
{
    // The base class finishes first, then the file is closed, and only then is the fork read,
    // changed and written. An error in either step returns before the fork is touched.
    ResultCode result = CMediaFile::completeWriting(fileIndex);
    if (result == 0)
        result = close();
    if (result != 0)
        return result;

    // Resources an earlier file of this path left and that aren't replaced here stay.
    CAppleResourceFork fork(*this);
    const CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    // 24-bit audio is stored as the text "3", which readSD2TrackFormat multiplies back to 24.
    fork.setStringResource(kStringType, kSampleSizeID, CString("sample-size"),
                           CString(UInt32(track.getBits() / 8)));
    // Six decimals keep fractional rates: 44100 is stored as "44100.000000".
    fork.setStringResource(kStringType, kSampleRateID, CString("sample-rate"),
                           CString(Float64(track.getSampleRate()), 0, 6));
    fork.setStringResource(kStringType, kChannelsID, CString("channels"),
                           CString(UInt32(track.getChannels())));
    if ((mWriteMetadataOptions & kMediaFileWriteExtendedMetadata) != 0)
        setExtendedResources(fork);
    return fork.write();
}

void CSD2MediaFile::setExtendedResources(CAppleResourceFork& fork)
{
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    Float32 rate = track.getSampleRate();

    CData umid = mWriteMetadata ? mWriteMetadata->getData('umid') : CData();
    // An identifier carried over from the source is kept only at the exact record size. Otherwise
    // a new one is made and placed after the record's first 8 bytes.
    if (umid.getLength() != kProToolsUniqueIDRecordSize) {
        umid = CData(kProToolsUniqueIDRecordSize);
        std::array<UInt8, kProToolsUniqueIDSize> identifier = makeProToolsUniqueID();
        std::memcpy(static_cast<UInt8*>(umid.getMutableBytePtr()) + 8, identifier.data(), identifier.size());
    }
    fork.setResource('umid', kMetadataID, CString(), umid);

    CAudioWaveformOverview& overview = track.getAudioWaveformOverview();
    UInt32 samplesPerBlock = 0, bitsPerValue = 0, valuesPerBlock = 0, blocks = 0;
    overview.getInfo(samplesPerBlock, bitsPerValue, valuesPerBlock, blocks);
    // Nothing is stored when no audio reached the overview.
    if (blocks > 0) {
        CData overviewData;
        // The fields take 2 + 4 + 4 + 4 = 14 bytes, which must stay equal to
        // kSD2OverviewHeaderSize, the value written in the second one.
        sAppend16(overviewData, 1);
        sAppend32(overviewData, kSD2OverviewHeaderSize);
        sAppend32(overviewData, samplesPerBlock);
        // The size of the audio in bytes: 1000 frames of 16-bit stereo give 4000. The product is
        // formed in 64 bits and its low 32 bits are stored; a negative count is taken as 0.
        sAppend32(overviewData, UInt32(UInt64(sFrameSize(track)) *
                                       UInt64(std::max<SInt64>(track.getDuration().getSampleCount(), 0))));
        overviewData.appendData(overview.flush());
        fork.setResource('ddOV', kMetadataID, CString(), overviewData);
    }

    if ((mWriteSource != nullptr) && (mWriteSource->getNumFileMediaInfos() > 0)) {
        const CMediaFileMetadata& metadata = mWriteSource->getMediaFileMetadata();
        UInt32 count = metadata.mRegions.getCount();
        if (count > 0) {
            CData regions;
            // The five header fields take 2 + 4 * 4 = 18 bytes, the kSD2RegionListHeaderSize that
            // the reader skips.
            sAppend16(regions, 1);
            sAppend32(regions, 12);
            sAppend32(regions, kSD2RegionRecordSize);
            sAppend32(regions, 0);
            // Records are numbered from 1 to count, so this is the first number not in use.
            sAppend32(regions, count + 1);
            for (UInt32 index = 0; index < count; index++) {
                const CRegion& region = *metadata.mRegions[index];
                UInt32 start = sSamples(region.mStartTime, rate);
                sAppend32(regions, index + 1);
                sAppend32(regions, start);
                // The record holds an end, not a length: a start of 48000 and a duration of 24000
                // give 72000. The reader subtracts the start again.
                sAppend32(regions, start + sSamples(region.mDuration, rate));
                // Fills offsets 12 to 23, where the reader looks for the synch point and the two
                // time stamps, with zeros.
                for (int zero = 0; zero < 3; zero++)
                    sAppend32(regions, 0);
                // The zeroed buffer pads short names, so each record comes to 24 + 32 = 56 bytes.
                // Characters that Mac Roman lacks become '?', and longer names are cut to 31
                // bytes.
                UInt8 name[1 + kRegionNameMaxLength] = {};
                CData text = region.mName.getData(CString::kEncodingMacRoman, '?');
                name[0] = UInt8(std::min<UInt32>(text.getLength(), kRegionNameMaxLength));
                std::memcpy(name + 1, text.getBytePtr(), name[0]);
                regions.appendBytes(name, sizeof(name));
            }
            fork.setResource('ddRL', kMetadataID, CString(), regions);
        }
    }

    if (mWriteMetadata) {
        CData omfi = mWriteMetadata->getData('omfi');
        if (!omfi.isEmpty())
            fork.setResource('omfi', kMetadataID, CString(), omfi);
        CString comment = mWriteMetadata->getString('FlPT');
        // The 'anno' text stands in only when there is no 'FlPT' text. With neither, a comment
        // already in the fork stays.
        if (comment.isEmpty())
            comment = mWriteMetadata->getString('anno');
        if (!comment.isEmpty())
            fork.setStringResource('hYDs', kMetadataID, CString(), comment);
    }
}

void CSD2MediaFile::sGetExtensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    // The settings record decides between "sd2" and a custom extension, so exactly one is added.
    extensions->add(SSD2MediaFileSettings(info->getFileSettings()).getExtension(CString("sd2")));
}

void CSD2MediaFile::sStartup()
{
    // The returned entry is needed to attach the extension, so identification is registered before
    // it. The reader and writer are registered under the same file type that sIsSD2File sets in
    // the info.
    CMediaFileIDInfo* idInfo =
        CMediaFileRegistry::registerIDMediaFile(CString("Sound Designer II"), 1, sIsSD2File);
    CMediaFileRegistry::addIDExtension(idInfo, CString("sd2"));
    CMediaFileRegistry::registerReadMediaFile(kSD2FileType, CString("Sound Designer II"), sCreateReader);
    CMediaFileWriteInfo* writeInfo =
        CMediaFileRegistry::registerWriteMediaFile(kSD2FileType, CString("Sound Designer II"), sGetExtensions,
                                                   sCreateWriter, CSettingsWindowHooks::showSD2Settings);
    writeInfo->mSupportsForcedSampleRate = true;
    addPlainPCMCodecChoices(writeInfo);
}
