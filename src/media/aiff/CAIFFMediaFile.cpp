/*
 * Reading walks the chunks once to note where the sound data lies, then leaves the decoder to
 * fetch it through callbacks. Writing lays down the headers with zero sizes, remembers their
 * offsets in mAIFFFileInfo, and lets the encoder append sound data through mSink, whose byte count
 * all later sizes come from. Completion goes in a fixed order: finish the encoder, pad, patch the
 * frame count and the sound size, return to the end for the metadata chunks, patch the file size,
 * close. Each patch moves the file position, so appending after one needs a seek to the end.
 */
#include "media/aiff/CAIFFMediaFile.h"

#include "library/CMultiFileMediaInfo.h"
#include "media/aiff/AIFFChannelLayouts.h"
#include "media/aiff/AIFFCommonChunk.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "media/aiff/AIFFMetadataChunks.h"
#include "media/au/PCMCodecChoices.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "tags/id3/ID3TagWriter.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/Date.h"

#include <algorithm>
#include <vector>

namespace {

// "FORM", its size and the form type, four bytes each.
constexpr UInt32 kFileHeaderSize = 12;
constexpr UInt32 kChunkHeaderSize = 8;
// The offset and block size fields that stand between the 'SSND' chunk header and the samples; the
// chunk's stated size includes them.
constexpr UInt32 kSoundHeaderSize = 8;
constexpr UInt32 kFormatVersionAIFC = 0xA2805140;
// Widened before the shift, since 1 << 32 doesn't fit a 32-bit integer.
constexpr UInt64 kMaximumFileSize = UInt64(1) << 32;

// Each byte is widened to unsigned first, so a top byte of 0x80 or more isn't shifted into a sign
// bit.
UInt32 sUInt32BE(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sPutUInt32BE(UInt8* bytes, UInt32 value)
{
    bytes[0] = UInt8(value >> 24);
    bytes[1] = UInt8(value >> 16);
    bytes[2] = UInt8(value >> 8);
    bytes[3] = UInt8(value);
}

// The name of the codec's settings in the AIFF write info, which the output-format pop-up shows; the
// codec registry's name when the format isn't registered.
CString sCompressionName(UInt32 codecID)
{
    if (CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('AIFF'))
        if (CAudioCodecEncodingSettings* settings = writeInfo->getAudioCodecEncodingSettingsForID(codecID))
            return settings->mName;
    return CAudioCodecRegistry::getEncoderNameForID(codecID);
}

// 8-bit samples as signed values, for the overview: the file holds them offset binary.
struct SSignedBytes
{
    std::vector<UInt8> mBytes;
    UInt32 mFrameCount = 0;

    // These accessors carry the names CAudioData uses, so the track's overview call takes either
    // type.
    const void* getBytes() const { return mBytes.data(); }
    UInt32 getFrameCount() const { return mFrameCount; }
    UInt32 getUsedByteCount() const { return UInt32(mBytes.size()); }
};

} // namespace

CAIFFMediaFile::CAIFFMediaFile(const CFileX& file, const CFileMediaInfo& info)
    : CMediaFile(file, info), mSource(*this)
{
    // The info points at a member of this object, so it must not be used after the object is gone.
    mAIFFFileInfo.mSource = &mSource;
}

CAIFFMediaFile::~CAIFFMediaFile() = default;

//----------------------------------------------------------------------------------------------------------------------
// Reading

ResultCode CAIFFMediaFile::prepareForRead()
{
    if (AssertFailIfNamed(mWriting, "prepareForRead"))
        return kParamError;
    ResultCode result = open(kOpenModeRead);
    if (result != kNoError)
        return result;
    // Read only to get past it: the form type isn't looked at again here.
    UInt8 header[kFileHeaderSize];
    if ((result = readData(header, sizeof header)) != kNoError)
        return result;

    UInt64 fileSize = getSize();
    UInt64 position = kFileHeaderSize;
    bool found = false;
    // The subtraction can't wrap: the 12 header bytes were read, and the loop is left below before
    // the position passes the end of the file.
    while (fileSize - position >= kChunkHeaderSize) {
        UInt8 chunk[kChunkHeaderSize];
        if ((result = readData(chunk, sizeof chunk)) != kNoError)
            return result;
        UInt32 chunkID = sUInt32BE(chunk);
        UInt32 size = sUInt32BE(chunk + 4);
        UInt64 body = position + kChunkHeaderSize;
        if (chunkID == 'wave') {
            // A stated size larger than the rest of the file is cut to what is there. The loop
            // condition guarantees that body isn't past the end.
            UInt32 count = UInt32(std::min<UInt64>(size, fileSize - body));
            CData data(count);
            if ((count > 0) && ((result = readData(data.getMutableBytePtr(), count)) != kNoError))
                return result;
            mAIFFFileInfo.mDecompressionData = data;
        } else if ((chunkID == 'SSND') && (size >= kSoundHeaderSize) &&
                   (fileSize - body >= kSoundHeaderSize)) {
            UInt8 sound[kSoundHeaderSize];
            if ((result = readData(sound, sizeof sound)) != kNoError)
                return result;
            UInt32 offset = sUInt32BE(sound);
            // For a chunk at 100 the body starts at 108, and with offset 0 the samples start at
            // 116.
            UInt64 dataOffset = body + kSoundHeaderSize + offset;
            // Compared in 64 bits so that a huge offset can't wrap round. A chunk size of 1008
            // with offset 0 leaves 1000 bytes; an offset beyond the chunk leaves none.
            UInt64 dataSize =
                (UInt64(offset) + kSoundHeaderSize <= size) ? size - offset - kSoundHeaderSize : 0;
            // As identification did: a file cut short keeps the sound data it still holds.
            mAIFFFileInfo.mDataOffset = dataOffset;
            // With 1000 bytes stated from 116 on and a file of 616 bytes, 500 remain.
            mAIFFFileInfo.mDataSize =
                std::min<UInt64>(dataSize, (fileSize > dataOffset) ? fileSize - dataOffset : 0);
            found = true;
        }
        // Chunks start at even distances, and the pad byte isn't part of the stated size: a chunk
        // at 100 with size 5 is followed by one at 114. The sum is taken from the header, so it
        // holds however much of the body was read.
        position = body + size + (size & 1);
        // Reaching the end leaves the result at kNoError; a failed seek leaves its code for the
        // check after the loop.
        if ((position >= fileSize) || ((result = setPos(0, SInt64(position))) != kNoError))
            break;
    }
    if (result != kNoError)
        return result;
    if (!found)
        return kEndOfDataError;
    // The walk goes on past 'SSND' to the last chunk, so the position has to be brought back to
    // the first sample.
    if ((result = setPos(0, SInt64(mAIFFFileInfo.mDataOffset))) != kNoError)
        return result;
    return CMediaFile::prepareForRead();
}

// The callbacks are made from mAIFFFileInfo, so the chunk walk must have filled it before a codec
// is bound.
ResultCode CAIFFMediaFile::prepareForRead(UInt32, CAudioCodec* codec)
{
    codec->setReadCallbacks(makeAIFFReadCallbacks(mAIFFFileInfo));
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

ResultCode CAIFFMediaFile::writeChunk(UInt32 chunkID, const CData& body)
{
    // The size states the body without its pad byte: a body of 5 bytes says 5 and takes 8 + 5 + 1
    // = 14 bytes in the file. An empty body still gets its header.
    UInt8 header[kChunkHeaderSize];
    sPutUInt32BE(header, chunkID);
    sPutUInt32BE(header + 4, body.getLength());
    ResultCode result = write(header, sizeof header);
    if ((result == kNoError) && (body.getLength() > 0))
        result = writeData(body);
    if ((result == kNoError) && ((body.getLength() & 1) != 0)) {
        static const UInt8 sPad = 0;
        result = write(&sPad, 1);
    }
    return result;
}

// Overwrites four bytes in place and leaves the position just behind them, not where it was
// before.
ResultCode CAIFFMediaFile::writeUInt32At(UInt64 offset, UInt32 value)
{
    UInt8 bytes[4];
    sPutUInt32BE(bytes, value);
    ResultCode result = setPos(0, SInt64(offset));
    return (result == kNoError) ? write(bytes, sizeof bytes) : result;
}

ResultCode CAIFFMediaFile::prepareForWrite()
{
    if (AssertFailIf(mFileMediaInfo.getNumAudioTrackMediaInfos() == 0))
        return kParamError;
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    logMediaFileCreation("AIFF Media File", track);
    ResultCode result = open(kOpenModeWriteTemporary);
    if (result != kNoError)
        return result;

    UInt32 codecID = track.getCodecTypeID();
    // Plain AIFF defines its samples as signed, while 8-bit audio is held here as offset binary,
    // which only AIFF-C can declare. The flag settles the form type, 'FVER' and the make-up of
    // 'COMM'.
    bool compressed = (codecID != CAudioTrackMediaInfo::kCodecTypeIntegerPCM) || (track.getBits() == 8);
    UInt8 header[kFileHeaderSize];
    sPutUInt32BE(header, 'FORM');
    // Filled in at offset 4 when the final file size is known.
    sPutUInt32BE(header + 4, 0);
    sPutUInt32BE(header + 8, compressed ? 'AIFC' : 'AIFF');
    if ((result = write(header, sizeof header)) != kNoError)
        return result;
    if (compressed) {
        UInt8 version[4];
        sPutUInt32BE(version, kFormatVersionAIFC);
        if ((result = writeChunk('FVER', CData(version, sizeof version))) != kNoError)
            return result;
    }

    // Taken before the chunk header is written, so the frame count's offset added to it later has
    // to count those eight bytes as well.
    mAIFFFileInfo.mCommonChunkOffset = getPos();
    // Integer PCM gets into AIFF-C only as 8-bit audio, hence the single type 'raw ' for it.
    UInt32 compressionType = (codecID == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ? 'raw ' : codecID;
    CData common = buildAIFFCommonChunk(track, compressed, compressionType, sCompressionName(codecID));
    if ((result = writeChunk('COMM', common)) != kNoError)
        return result;

    // A channel map of 0, or one for which no layout comes back, means no 'CHAN' chunk.
    if (UInt16 channelMap = getWrittenChannelMap(track); channelMap != 0) {
        CData layout = aiffChannelLayoutFromChannelMap(channelMap, getWrittenChannelMask(track));
        if (!layout.isEmpty() && ((result = writeChunk('CHAN', layout)) != kNoError))
            return result;
    }

    mAIFFFileInfo.mSoundChunkOffset = getPos();
    // Only the identifier is set. The size stays zero until completion; offset and block size stay
    // zero for good, so the samples follow directly.
    UInt8 sound[kChunkHeaderSize + kSoundHeaderSize] = {};
    sPutUInt32BE(sound, 'SSND');
    if ((result = write(sound, sizeof sound)) != kNoError)
        return result;
    // The encoder's first byte lands here, so nothing else may be written between this point and
    // the encoder's output.
    mAIFFFileInfo.mDataOffset = getPos();
    mAIFFFileInfo.mDataSize = 0;

    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 0, track.getSampleRate());
    // The sink must be aimed at this file and counting from zero before the base class prepares
    // the tracks, since that is when the encoder gets its callbacks.
    mSink.mFile = this;
    mSink.mByteCount = 0;
    return CMediaFile::prepareForWrite();
}

ResultCode CAIFFMediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    codec->setWriteCallbacks(mSink.getWriteCallbacks());
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode CAIFFMediaFile::writeAudioData(UInt32 trackIndex, CAudioCodec* codec, CAudioData* data)
{
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(trackIndex);
    ResultCode result = codec->encode(data, &track.getDuration());
    // Updated before the result is looked at, so the size also covers bytes that went out ahead of
    // an error.
    mAIFFFileInfo.mDataSize = mSink.mByteCount;
    // The overview is needed only for 'ovwf', which is written under the same option.
    if ((result != kNoError) || ((mWriteMetadataOptions & kMediaFileWriteExtendedMetadata) == 0))
        return result;
    if ((track.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) && (track.getBits() == 8)) {
        // The caller's buffer stays as it was: the overview gets a signed copy.
        SSignedBytes samples;
        const UInt8* bytes = static_cast<const UInt8*>(data->getBytes());
        samples.mBytes.assign(bytes, bytes + data->getUsedByteCount());
        // Flipping the top bit turns offset binary into signed: 0x80 becomes 0, 0xFF becomes 127
        // and 0x00 becomes -128.
        for (UInt8& byte : samples.mBytes)
            byte ^= 0x80;
        samples.mFrameCount = data->getFrameCount();
        track.addAudioDataToWaveformOverview(samples);
    } else
        track.addAudioDataToWaveformOverview(*data);
    return kNoError;
}

ResultCode CAIFFMediaFile::completeWriting(UInt32 trackIndex, CAudioCodec* codec, UInt32&)
{
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(trackIndex);
    // Finishing may still send sound data to the sink, so the byte count is read only afterwards.
    ResultCode result = codec->finish(&track.getDuration());
    if (result != kNoError)
        return result;
    UInt64 dataSize = mSink.mByteCount;
    mAIFFFileInfo.mDataSize = dataSize;
    // Written after the size was noted, so the pad byte keeps the next chunk even without counting
    // as sound data.
    if ((dataSize & 1) != 0) {
        static const UInt8 sPad = 0;
        if ((result = write(&sPad, 1)) != kNoError)
            return result;
    }
    // Uncompressed frames are counted from the bytes, whatever packet counts the buffers carried.
    UInt32 frames = codec->getEncodedPacketCount();
    // Stereo at 16 bits gives 2 × 2 = 4 bytes, so 4000 bytes are 1000 frames. The test for zero
    // below guards the division.
    UInt64 frameSize = UInt64(track.getChannels()) * (track.getBits() / 8);
    if ((track.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) && (frameSize != 0))
        frames = UInt32(std::min<UInt64>(dataSize / frameSize, 0xFFFFFFFF));
    return writeUInt32At(mAIFFFileInfo.mCommonChunkOffset + kAIFFCommonFrameCountOffset, frames);
}

ResultCode CAIFFMediaFile::completeWriting(UInt32& fileIndex)
{
    // Must come first: completing the track sets the data size that everything below is computed
    // from.
    ResultCode result = CMediaFile::completeWriting(fileIndex);
    if (result != kNoError)
        return result;

    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    UInt64 dataSize = mAIFFFileInfo.mDataSize;
    // Without samples the bit rate is left alone, which also avoids dividing by zero. For 16-bit
    // stereo at 44100 Hz it is 32 bits per frame × 44100 = 1,411,200.
    SInt64 samples = track.getDuration().getSampleCount();
    if (samples > 0)
        track.setBitRate(UInt32(track.getSampleRate() * Float32(dataSize * 8 / UInt64(samples))));

    // 1000 bytes of samples are stated as 1008, the reverse of the subtraction made when reading.
    UInt64 soundSize = dataSize + kSoundHeaderSize;
    // A size that doesn't fit 32 bits isn't written; the check after the metadata chunks turns it
    // into an error.
    if (soundSize <= 0xFFFFFFFF) {
        if ((result = writeUInt32At(mAIFFFileInfo.mSoundChunkOffset + 4, UInt32(soundSize))) != kNoError)
            return result;
    }
    // The patches left the position near the start of the file. Without this seek to the end the
    // metadata would overwrite sound data.
    if (((result = setPos(2, 0)) != kNoError) || ((result = writeMetadataChunks()) != kNoError))
        return result;

    // The position is the file's length only because the metadata chunks were just appended at the
    // end; it must be read before the next patch.
    UInt64 fileSize = getPos();
    if ((fileSize >= kMaximumFileSize) || (soundSize > 0xFFFFFFFF)) {
        LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("when completing writing"));
        return kMediaFileExceedsMaximumSizeError;
    }
    // The FORM size leaves out its own identifier and size field: a file of 5000 bytes states
    // 4992.
    if ((result = writeUInt32At(4, UInt32(fileSize - kChunkHeaderSize))) != kNoError)
        return result;
    return close();
}

ResultCode CAIFFMediaFile::writeMetadataChunks()
{
    // An empty info serves as the provider when no metadata was set, so the builders below can
    // take a reference. It has to live as long as that reference.
    CFileMediaInfo noMetadata(nullptr);
    const CMetadataValueProvider& metadata =
        mWriteMetadata ? *mWriteMetadata : static_cast<const CMetadataValueProvider&>(noMetadata);
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    bool hasSourceFiles = (mWriteSource != nullptr) && (mWriteSource->getNumFileMediaInfos() > 0);
    ResultCode result = kNoError;

    if ((mWriteMetadataOptions & kMediaFileWriteExtendedMetadata) != 0) {
        // This order differs from the annotation's further down, which tries 'BEDe' between the
        // two.
        CString comment = metadata.getString('FlPT');
        if (comment.isEmpty())
            comment = metadata.getString('anno');
        Float32 sourceRate = (mWriteSource != nullptr) ? mWriteSource->getAudioSampleRate(-1) : 0;
        // Written as a negated test so that a rate that isn't a number also falls back to the
        // track's.
        if (!(sourceRate > 0))
            sourceRate = track.getSampleRate();
        if ((result = writeChunk('bext', buildAIFFBroadcastExtensionBody(metadata, comment, sourceRate,
                                                                         track.getSampleRate()))) != kNoError)
            return result;
        if ((result = writeChunk('umid', buildAIFFUniqueIDBody(metadata))) != kNoError)
            return result;
        if ((result = writeChunk('minf', buildAIFFMediaInfoBody(getCurrentUniversalTime()))) != kNoError)
            return result;
        if (CData overview = buildAIFFOverviewBody(track.getAudioWaveformOverview()); !overview.isEmpty())
            if ((result = writeChunk('ovwf', overview)) != kNoError)
                return result;
        // The flag already implies a source, so it can be dereferenced here and for the markers.
        if (hasSourceFiles)
            if (CData regions = buildAIFFRegionsBody(mWriteSource->getMediaFileMetadata(), track);
                !regions.isEmpty())
                if ((result = writeChunk('regn', regions)) != kNoError)
                    return result;
        if (CData omfi = metadata.getData('omfi'); !omfi.isEmpty())
            if ((result = writeChunk('omfi', omfi)) != kNoError)
                return result;
        if (CString annotation = getAIFFAnnotation(metadata); !annotation.isEmpty())
            if ((result = writeChunk('anno', annotation.getData(CString::kEncodingUTF8))) != kNoError)
                return result;
        if (hasSourceFiles) {
            // Both bodies must come from one call, as the instrument's loops hold marker numbers
            // that are valid only in that marker list.
            SAIFFMarkerChunks chunks = buildAIFFMarkerChunks(mWriteSource->getMediaFileMetadata(), track);
            if (!chunks.mInstrument.isEmpty() &&
                ((result = writeChunk('INST', chunks.mInstrument)) != kNoError))
                return result;
            if (!chunks.mMarkers.isEmpty() && ((result = writeChunk('MARK', chunks.mMarkers)) != kNoError))
                return result;
        }
    }

    // Independent of the extended chunks: either option can be set alone. The version comes from
    // the file's own settings record.
    if ((mWriteMetadataOptions & kMediaFileWriteTagMetadata) != 0) {
        CData tag = (getAIFFMediaFileSettings(mFileMediaInfo).mID3v2TagsVersion == 0)
                        ? buildID3v22Tag(metadata)
                        : buildID3v23Tag(metadata);
        if ((result = writeChunk('ID3 ', tag)) != kNoError)
            return result;
    }
    return kNoError;
}
