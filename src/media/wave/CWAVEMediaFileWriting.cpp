// The writing half of CWAVEMediaFile.
#include "library/CMultiFileMediaInfo.h"
#include "media/au/PCMCodecChoices.h"
#include "media/files/ChunkBytes.h"
#include "media/files/ProToolsRegionChunk.h"
#include "media/wave/CWAVEMediaFile.h"
#include "media/wave/WAVEFormatChunk.h"
#include "media/wave/WAVEMarkerChunks.h"
#include "media/wave/WAVEMediaFileRegistration.h"
#include "media/wave/WAVEMediaFileSettings.h"
#include "media/wave/WAVEMetadataChunks.h"
#include "tags/bwf/BroadcastExtension.h"
#include "tags/id3/ID3TagWriter.h"
#include "tags/protools/ProToolsMetadata.h"
#include "toolbox/CLogFile.h"
#include "toolbox/Date.h"

#include <cstring>
#include <vector>

namespace {

// The largest value a 32-bit RIFF size field holds, kept in 64 bits so that longer sizes compare
// against it without wrapping.
constexpr UInt64 kMaxChunkSize = 0xFFFFFFFFull;
constexpr EChunkByteOrder kLE = EChunkByteOrder::kLittleEndian;

// For chunks whose body is complete beforehand. The 'data' chunk can't go through here: its header
// is written before its audio, and its size filled in at the end.
ResultCode sWriteChunk(CFileX& file, UInt32 chunkID, const CData& body)
{
    return writePaddedChunk(file, chunkID, body, kLE);
}

ResultCode sWriteUInt32(CFileX& file, UInt32 value)
{
    CChunkBytes bytes(kLE);
    bytes.appendUInt32(value);
    return file.write(bytes.getBytes().data(), bytes.getSize());
}

// The regions of the asset being written, at the track's rate; empty without a source file.
TOwningPtrArray<CRegion> sRegionsAtRate(const CMultiFileMediaInfo* source, Float32 sampleRate)
{
    TOwningPtrArray<CRegion> regions;
    if ((source == nullptr) || (source->getNumFileMediaInfos() == 0))
        return regions;
    const TOwningPtrArray<CRegion>& original = source->getMediaFileMetadata().mRegions;
    for (UInt32 index = 0; index < original.getCount(); index++) {
        // Clones, owned by the returned array, so that the change of rate leaves the source's own
        // regions as they are.
        CRegion* region = original[index]->cloneRange();
        region->mStartTime.setSampleRate(sampleRate);
        region->mDuration.setSampleRate(sampleRate);
        regions.add(region);
    }
    return regions;
}

} // namespace

// The codec's output callback. Its context is the mWAVEFileInfo whose mWriteFile and zeroed
// mDataSize are set in prepareForWrite(), so that has to run before the first audio is encoded.
ResultCode CWAVEMediaFile::sAudioCodecWrite(void* context, CAudioData* data)
{
    SWAVEFileInfo& info = *static_cast<SWAVEFileInfo*>(context);
    ResultCode result = info.mWriteFile->write(data->getBytes(), data->getUsedByteCount());
    if (result != kNoError)
        return result;
    // Only bytes that reached the file are counted, since this size goes into the 'data' header.
    // 4294967295 bytes still fit; one more stops the writing here, long before the final check in
    // completeWriting().
    info.mDataSize += data->getUsedByteCount();
    if (info.mDataSize > kMaxChunkSize) {
        LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("when writing audio data"));
        return kMediaFileExceedsMaximumSizeError;
    }
    return kNoError;
}

// The RIFF size leaves out the eight bytes of its own ID and size, so a file of 4294967303 bytes
// is the longest that passes. The test for eight bytes keeps the subtraction from wrapping.
ResultCode CWAVEMediaFile::sCheckRIFFSizes(UInt64 dataSize, UInt64 fileSize)
{
    // A RIFF size past 32 bits would wrap and describe a short file: refuse it like audio that is too long.
    if ((dataSize > kMaxChunkSize) || ((fileSize >= 8) && (fileSize - 8 > kMaxChunkSize))) {
        LogErrorCode(kMediaFileExceedsMaximumSizeError, CString("when writing audio data"));
        return kMediaFileExceedsMaximumSizeError;
    }
    return kNoError;
}

ResultCode CWAVEMediaFile::prepareForWrite()
{
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    logMediaFileCreation("WAVE Media File", track);
    ResultCode result = open(kOpenModeWriteTemporary);
    if (result != kNoError)
        return result;

    CChunkBytes header(kLE);
    // The 4 counts just 'WAVE'. It stands until completeWriting() knows the file's length.
    header.appendFourCC('RIFF').appendUInt32(4).appendFourCC('WAVE');
    if ((result = write(header.getBytes().data(), header.getSize())) != kNoError)
        return result;

    // Only the mask says which speakers the channels are: every layout that has one gets it, whatever the
    // setting ("Stereo - C LFE" without it is played as left and right). The setting decides for mono and
    // plain stereo.
    // Speakers no layout has are the source's, kept as its mask names them.
    UInt32 channelMask =
        getWAVEChannelMaskToWrite(getWrittenChannelMap(track), track.getChannels(),
                                  getWAVEMediaFileSettings(mFileMediaInfo).mIncludeChannelMask);
    if (channelMask == 0)
        channelMask = getWrittenChannelMask(track);
    UInt32 codecID = track.getCodecTypeID();
    // A mask goes into the format chunk only with integer PCM; other codecs lose even the one
    // taken from the source.
    if (codecID != CAudioTrackMediaInfo::kCodecTypeIntegerPCM)
        channelMask = 0;
    CData format = buildWAVEFormatChunk(track, channelMask);
    // An empty body is how buildWAVEFormatChunk() reports a codec it has no format for.
    if (format.getLength() == 0) {
        LogError(CString("WAVE Media File - Unsupported codec type ") + CString::forOSType(codecID, true),
                 CString());
        return kWAVECodecNotSupportedError;
    }
    if ((result = sWriteChunk(*this, 'fmt ', format)) != kNoError)
        return result;
    mWAVEFileInfo.mFormatSize = format.getLength();

    // Taken after the 'fmt ' chunk, whose length varies: with a 16-byte body this header sits at
    // 12 + 8 + 16 = 36 and the audio starts at 44. completeWriting() seeks back here to fill in
    // the size.
    mWAVEFileInfo.mDataHeaderOffset = getPos();
    mWAVEFileInfo.mDataOffset = mWAVEFileInfo.mDataHeaderOffset + 8;
    mWAVEFileInfo.mDataSize = 0;
    mWAVEFileInfo.mWriteFile = this;
    CChunkBytes dataHeader(kLE);
    dataHeader.appendFourCC('data').appendUInt32(0);
    if ((result = write(dataHeader.getBytes().data(), dataHeader.getSize())) != kNoError)
        return result;

    // encode() and finish() are handed this duration to update, so it starts from zero samples and
    // not from the length the track came with.
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, 0, track.getSampleRate());
    return CMediaFile::prepareForWrite();
}

ResultCode CWAVEMediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    SAudioCodecWriteCallbacks callbacks;
    callbacks.mWriteData = sAudioCodecWrite;
    // The callbacks point into this object, so it has to live as long as the codec writes.
    callbacks.mContext = &mWAVEFileInfo;
    codec->setWriteCallbacks(callbacks);
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode CWAVEMediaFile::writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data)
{
    CAudioTrackMediaInfo& info = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track);
    ResultCode result = codec->encode(data, &info.getDuration());
    // The waveform overview is built from the unencoded samples as they pass, and only when the
    // extended metadata that stores it was asked for.
    if ((result != kNoError) || ((mWriteMetadataOptions & kMediaFileWriteExtendedMetadata) == 0))
        return result;
    if ((info.getBits() == 8) && info.isDataOffsetBinary()) {
        // The overview reads signed bytes; the caller's buffer stays offset binary.
        std::vector<UInt8> copy(static_cast<const UInt8*>(data->getBytes()),
                                static_cast<const UInt8*>(data->getBytes()) + data->getUsedByteCount());
        CAudioData signedData(copy.data(), UInt32(copy.size()), UInt32(copy.size()), data->getPacketCount(),
                              data->getFrameCount());
        // Silence is 0x80 in offset binary, which a signed reading would take for -128, the
        // loudest negative value; flipped it is 0.
        signedData.flipSignOf8BitSamples();
        info.addAudioDataToWaveformOverview(signedData);
    } else
        info.addAudioDataToWaveformOverview(*data);
    return kNoError;
}

ResultCode CWAVEMediaFile::completeWriting(UInt32 track, CAudioCodec* codec, UInt32&)
{
    // finish() may still hand bytes to sAudioCodecWrite(), so mDataSize is tested for an odd count
    // only after it.
    ResultCode result = codec->finish(&mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getDuration());
    if ((result != kNoError) || ((mWAVEFileInfo.mDataSize & 1) == 0))
        return result;
    const UInt8 pad = 0;
    // The pad keeps the next chunk on an even offset and is not counted: 1001 bytes of audio take
    // 1002 in the file, while the 'data' size stays 1001.
    return write(&pad, 1);
}

// Has to follow the track's own completeWriting(), because the trailing chunks are appended where
// the padded audio ends. The two sizes are patched last, when the length is settled.
ResultCode CWAVEMediaFile::completeWriting(UInt32& fileIndex)
{
    ResultCode result = CMediaFile::completeWriting(fileIndex);
    if (result == kNoError)
        result = writeTrailingChunks();
    if (result != kNoError)
        return result;

    // The position after the last chunk is the file's length, so it is taken before the seeks
    // below move it.
    UInt64 fileSize = getPos();
    if ((result = sCheckRIFFSizes(mWAVEFileInfo.mDataSize, fileSize)) != kNoError)
        return result;
    if ((result = setPos(0, 4)) != kNoError)
        return result;
    if ((result = sWriteUInt32(*this, UInt32(fileSize - 8))) != kNoError)
        return result;
    if ((result = setPos(0, SInt64(mWAVEFileInfo.mDataHeaderOffset))) != kNoError)
        return result;
    CChunkBytes dataHeader(kLE);
    dataHeader.appendFourCC('data').appendUInt32(UInt32(mWAVEFileInfo.mDataSize));
    if ((result = write(dataHeader.getBytes().data(), dataHeader.getSize())) != kNoError)
        return result;
    return close();
}

ResultCode CWAVEMediaFile::writeTrailingChunks()
{
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    SInt64 samples = track.getDuration().getSampleCount();
    if (samples > 0) {
        // Bits per sample frame times the rate: one second of 16-bit stereo at 44100 Hz is 176400
        // bytes, 1411200 bits over 44100 samples make 32, and 32 * 44100 gives 1411200 bits a
        // second.
        Float32 bitRate = track.getSampleRate() * Float32((mWAVEFileInfo.mDataSize * 8) / UInt64(samples));
        // Converting a float outside UInt32's range is undefined in C++, so such a rate is stored
        // as 0.
        track.setBitRate((bitRate > 0) && (bitRate < 4294967296.0f) ? UInt32(bitRate) : 0);
    }
    SWAVEMediaFileSettings settings = getWAVEMediaFileSettings(mFileMediaInfo);
    // Without metadata to embed, the chunks that carry it are made from no values.
    CFileMediaInfo noMetadata(nullptr);
    const CMetadataValueProvider& metadata = mWriteMetadata ? *mWriteMetadata : noMetadata;
    bool uncompressed = track.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM;

    ResultCode result;
    if (!uncompressed) {
        CChunkBytes fact(kLE);
        // The frames of encoded audio don't follow from its byte count alone. When IMA ADPCM is
        // read back, sTakeFactFrames() uses this count to leave out the last block's padding.
        fact.appendUInt32(UInt32(std::max<SInt64>(mFileMediaInfo.getDuration().getSampleCount(), 0)));
        if ((result = sWriteChunk(*this, 'fact', fact.getData())) != kNoError)
            return result;
    }
    if (mFileMediaInfo.getFileTypeID() == 'BWF ') {
        CString comment = metadata.getString('FlPT');
        if (comment.isEmpty())
            comment = metadata.getString('anno');
        Float32 sourceRate =
            (mWriteSource != nullptr) ? mWriteSource->getAudioSampleRate(-1) : track.getSampleRate();
        CData body = buildBroadcastExtensionChunk(metadata, comment, sourceRate, track.getSampleRate());
        if ((result = sWriteChunk(*this, 'bext', body)) != kNoError)
            return result;
    }
    if (uncompressed && ((mWriteMetadataOptions & kMediaFileWriteExtendedMetadata) != 0))
        if ((result = writeExtendedChunks(metadata)) != kNoError)
            return result;
    if ((mWriteMetadataOptions & kMediaFileWriteTagMetadata) != 0)
        return writeTagChunks(metadata, settings.mID3v2TagsVersion);
    return kNoError;
}

// Some chunks are written for each file and others only when there is something to put in them.
// Loops and markers come from the source file alone, so without one the work ends early.
ResultCode CWAVEMediaFile::writeExtendedChunks(const CMetadataValueProvider& metadata)
{
    CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    Float32 sampleRate = track.getSampleRate();
    ResultCode result;

    ProToolsUniqueIDRecord uniqueID = getProToolsUniqueID(metadata);
    if ((result = sWriteChunk(*this, 'umid', CData(uniqueID.data(), UInt32(uniqueID.size())))) != kNoError)
        return result;
    if ((result = sWriteChunk(*this, 'minf', buildWAVEMinfChunk(getCurrentUniversalTime()))) != kNoError)
        return result;
    CData overview = buildWAVEOverviewChunk(track.getAudioWaveformOverview());
    if (overview.getLength() != 0)
        if ((result = sWriteChunk(*this, 'ovwf', overview)) != kNoError)
            return result;

    TOwningPtrArray<CRegion> regions = sRegionsAtRate(mWriteSource, sampleRate);
    CRegion wholeFile = makeProToolsWholeFileRegion(metadata, track);
    // Written even when the source has no regions, since the record of the whole file goes in with
    // them.
    if ((result = sWriteChunk(*this, 'regn', buildProToolsRegionChunk(wholeFile, regions, track, kLE))) !=
        kNoError)
        return result;

    CData omfi = metadata.getData('omfi');
    if (omfi.getLength() != 0)
        if ((result = sWriteChunk(*this, 'omfi', omfi)) != kNoError)
            return result;
    CData annotation = getChunkTextUTF8(getWAVEAnnotation(metadata));
    if (annotation.getLength() != 0)
        if ((result = sWriteChunk(*this, 'anno', annotation)) != kNoError)
            return result;

    bool hasSource = (mWriteSource != nullptr) && (mWriteSource->getNumFileMediaInfos() != 0);
    if (!hasSource)
        return kNoError;
    const CMediaFileMetadata& sourceMetadata = mWriteSource->getMediaFileMetadata();
    if (sourceMetadata.mLoops.getCount() != 0)
        if ((result = sWriteChunk(*this, 'smpl', buildWAVESamplerChunk(sourceMetadata.mLoops, sampleRate))) !=
            kNoError)
            return result;
    if (sourceMetadata.mMarkers.getCount() != 0) {
        if ((result = sWriteChunk(*this, 'cue ', buildWAVECueChunk(sourceMetadata.mMarkers, sampleRate))) !=
            kNoError)
            return result;
        // With markers present the 'w64m' list is left out: on reading, that chunk is taken in
        // place of the cue points, so writing both would hide the markers. The regions are still
        // held by 'regn'.
        return sWriteChunk(*this, 'LIST', buildWAVELabelList(sourceMetadata.mMarkers));
    }
    if (regions.getCount() != 0)
        return sWriteChunk(*this, 'w64m', buildWAVERegionListChunk(regions, sampleRate));
    return kNoError;
}

ResultCode CWAVEMediaFile::writeTagChunks(const CMetadataValueProvider& metadata, SInt32 id3Version)
{
    // Version 0 selects an ID3v2.2 tag, any other value ID3v2.3.
    CData tag = (id3Version == 0) ? buildID3v22Tag(metadata) : buildID3v23Tag(metadata);
    ResultCode result = sWriteChunk(*this, 'ID3 ', tag);
    if (result != kNoError)
        return result;
    // This can be the second 'LIST' in the file, after the markers' labels; reading tells lists
    // apart by the type in their first four bytes.
    return sWriteChunk(*this, 'LIST', buildWAVEInfoList(metadata));
}
