// Our own reading of a file the speaker tests judge, beside ffmpeg's (SpeakerMatrixSupport.h): the speakers
// the registry's reader names for its channels and the samples the reader decodes, in process, as a
// conversion reads the file.
#pragma once

#include "SpeakerMatrixSupport.h"

#include "../JobTestSupport.h"

#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/UnnamedChannelMaps.h"
#include "media/CAudioData.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "processing/channels/OutputSpeakers.h"
#include "processing/channels/SurroundChannelOrders.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace speakermatrix {

// Our own reading of a written file, through the registry's reader as a conversion reads it: the speakers
// its track's map names (a map that names none by the mask the reader kept for it; a plain count by the
// layout every conversion reads that count as) and its samples decoded to the end.
inline SDecoded readWithOurReader(const std::string& path)
{
    SDecoded decoded;
    CFileX file(CURLX(CString(path), false, 0));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    if (!CMediaFileRegistry::canIDFile(&file, &info, &metadata) || (info.getNumAudioTrackMediaInfos() == 0)) {
        decoded.mStated = "not identified";
        return decoded;
    }
    const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
    const UInt16 map = track.getChannelMap();
    decoded.mChannels = track.getChannels();
    decoded.mStated = jobtest::sUTF8(CAudioTrackMediaInfo::sGetChannelMapName(map));
    std::vector<UInt32> bits;
    if (isUnnamedChannelMap(map)) {
        for (UInt32 bit = 1; bit != 0; bit <<= 1)
            if ((track.getChannelMask() & bit) != 0)
                bits.push_back(bit);
        decoded.mStated += " " + outputspeakers::getSpeakerNames(track.getChannelMask());
    } else
        bits = getWAVESpeakerBitsOfChannelMap(SurroundChannelOrders::getLayoutOfSource(map));
    for (UInt32 bit : bits)
        decoded.mNames.push_back(speakersOfMask(bit).empty() ? std::string() : speakersOfMask(bit)[0]);
    if (decoded.mNames.size() != decoded.mChannels)
        decoded.mNames.assign(decoded.mChannels, "");

    std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
    if (!reader || (reader->prepareForRead() != kNoError)) {
        decoded.mStated += ", not prepared for reading";
        return decoded;
    }
    // The decoder's float format where it has one, else its first, whose integers are scaled here.
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
    if (formats.getCount() == 0) {
        decoded.mStated += ", no decoding format";
        return decoded;
    }
    const CAudioTrackMediaInfo* chosen = formats[0];
    for (UInt32 f = 0; f < formats.getCount(); f++)
        if ((formats[f]->getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM) &&
            (formats[f]->getBits() == 32) && (formats[f]->isDataInterleaved() || (decoded.mChannels == 1)))
            chosen = formats[f];
    const CAudioTrackMediaInfo& format = *chosen;
    reader->setDecodingAudioTrackMediaInfo(0, format);
    const bool floats = format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM;
    const UInt32 bytesPerSample = format.getBits() / 8;
    // One channel is the same interleaved or not.
    if ((!format.isDataInterleaved() && (decoded.mChannels != 1)) || (bytesPerSample == 0) ||
        (floats && (bytesPerSample != 4))) {
        decoded.mStated += ", no interleaved PCM to decode to";
        return decoded;
    }
    CAudioData data(16384);
    ResultCode result = kNoError;
    const SAudioReadPosition next{SAudioReadPosition::kModeContinue, CTimeInfo()};
    for (int guard = 0; (guard < 100000) && (result == kNoError); guard++) {
        result = reader->readAudioData(0, &data, next);
        if (result != kNoError)
            break;
        const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
        for (UInt32 at = 0; at + bytesPerSample <= data.getUsedByteCount(); at += bytesPerSample) {
            UInt32 raw = 0;
            for (UInt32 b = 0; b < bytesPerSample; b++)
                raw |= UInt32(bytes[at + b]) << (8 * (format.isDataBigEndian() ? bytesPerSample - 1 - b : b));
            if (floats) {
                float value;
                std::memcpy(&value, &raw, 4);
                decoded.mSamples.push_back(value);
            } else if (bytesPerSample == 1)
                decoded.mSamples.push_back((float(raw) - 128) / 128);
            else
                decoded.mSamples.push_back(float(SInt32(raw << (32 - 8 * bytesPerSample))) / 2147483648.0f);
        }
    }
    if (result != kEndOfDataError) {
        decoded.mStated += ", decoding failed";
        return decoded;
    }
    decoded.mRead = true;
    return decoded;
}

} // namespace speakermatrix
