// The MP3 file's outside data: its settings record and the LAME settings record as stored settings and
// documents hand them over, and whole MP3 files through identification and the reader (the tags found
// around the audio, the region the decoder sees, the decode to the end).
// Input: a kind byte, then for kind 0 a 32-bit sample rate and a LAME settings record; kind 1 an MP3 file
// settings record; kind 2 an MP3 file, then optionally a trailer of the positions to read from
// (FuzzSupport.h; without it the middle and the end are read from).
#include "FuzzSupport.h"
#include "PositionedReads.h"

#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp3/SMP3MediaFileSettings.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void sLAMESettings(fuzz::CInput& input)
{
    UInt32 rateBits = input.takeUInt32();
    Float32 rate;
    std::memcpy(&rate, &rateBits, 4);
    CData record = input.takeRest();
    SLAMEAudioCodecSettings settings(record);
    fuzz::sCheck(SLAMEAudioCodecSettings(settings.getData()) == settings, __FILE__, "LAME record round trip");

    static std::unique_ptr<CAudioCodecEncodingSettings> sEncodingSettings =
        CAudioCodecRegistry::createEncodingSettings(CLAMEAudioCodec::kCodecID);
    CAudioTrackMediaInfo track(nullptr);
    track.setSampleRate(rate);
    track.setCodecSettings(record);
    sEncodingSettings->makeLegal(track);
    fuzz::sUse(SLAMEAudioCodecSettings(track.getCodecSettings()).mBitRate);
    fuzz::sUse(CLAMEAudioCodec::getBitRateMenuItems(track).getCount());
}

void sMP3Settings(fuzz::CInput& input)
{
    SMP3MediaFileSettings settings(input.takeRest());
    SMP3MediaFileSettings back(settings.getData());
    fuzz::sCheck((back.mWriteID3v1 == settings.mWriteID3v1) && (back.mWriteID3v2 == settings.mWriteID3v2) &&
                     (back.mCustomExtension == settings.mCustomExtension),
                 __FILE__, "MP3 record round trip");
}

void sMP3File(const fuzz::SPositionedInput& input)
{
    static const std::string sPath = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string((folder != nullptr) && (*folder != 0) ? folder : "/tmp") + "/mp3file-fuzz-" +
               std::to_string(::getpid()) + ".mp3";
    }();
    FILE* out = std::fopen(sPath.c_str(), "wb");
    if (out == nullptr)
        return;
    std::fwrite(input.mBytes, 1, input.mSize, out);
    std::fclose(out);

    CFileX file(CURLX(CString(sPath), false, 0));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    if (CMP3MediaFile::sIdentify(&file, &info, &metadata)) {
        CMP3MediaFile reader(file, info);
        if (reader.prepareForRead() == kNoError) {
            fuzz::sCheck(reader.getRegionStart() + reader.getRegionLength() <= input.mSize, __FILE__,
                         "region beyond the file");
            TPtrArray<CAudioTrackMediaInfo*> formats = reader.getDecodingAudioTrackMediaInfos(0);
            if (formats.getCount() > 0) {
                reader.setDecodingAudioTrackMediaInfo(0, *formats[0]);
                CAudioData data(8192);
                SAudioReadPosition position;
                for (int calls = 0; calls < 2000; calls++)
                    if (reader.readAudioData(0, &data, position) != kNoError)
                        break;
                const CAudioTrackMediaInfo& format = *formats[0];
                SInt64 frames = info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
                fuzz::sReadAtPositions(
                    [&](CAudioData* block, const SAudioReadPosition& at) {
                        return reader.readAudioData(0, block, at);
                    },
                    format.getSampleRate(), input.readPositions(UInt64(std::max<SInt64>(frames, 0))),
                    UInt32(format.getBits() / 8) * format.getChannels(), __FILE__,
                    fuzz::sLossySamples(format));
            }
        }
    }
    std::remove(sPath.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = [] {
        startupMediaLayer();
        return true;
    }();
    (void)sStarted;
    fuzz::CInput input(data, size);
    switch (input.takeByte() % 3) {
    case 0:
        sLAMESettings(input);
        break;
    case 1:
        sMP3Settings(input);
        break;
    default:
        sMP3File(fuzz::sTakePositions(input.getRemainingBytes(), input.getRemainingSize()));
        break;
    }
    return 0;
}
