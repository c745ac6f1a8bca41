// AAC of layouts that need a program configuration, written straight through the MPEG-4 writer with a tone
// of its own in every channel, in the order the track's channel map names them: ffprobe must name the
// layout, ffmpeg's decode must give each speaker its tone in the order decoders give them, and our reader
// must name a layout of those speakers and decode each into the channel of its name.
#include "media/mp4/CMP4MediaFile.h"

#include "../../LogCapture.h"
#include "../../SpeakerTones.h"
#include "../../TemporaryFolder.h"
#include "MP4RegistryFixture.h"
#include "library/CMediaFileMetadata.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/SplitChannelSuffixes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr Float32 kRate = 48000;
constexpr UInt32 kFrames = 24000;

const SAudioReadPosition kContinue{SAudioReadPosition::kModeContinue, CTimeInfo()};

class MP4SurroundAAC : public CMP4RegistryFixture
{
protected:
    // Writes the tones of the map's speakers, in its order, as AAC, at a constant bit rate.
    void write(const std::string& name, UInt16 channelMap, SInt32 bitRate)
    {
        std::vector<std::string> speakers = splitsuffixes::getLayoutSpeakers(channelMap);
        const UInt32 channels = UInt32(speakers.size());
        ASSERT_EQ(channels, channelMap & 0xFFu);
        CFileMediaInfo info(nullptr);
        info.setFileTypeID(kMP4FileType);
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID('mp4a');
        track->setBits(16);
        track->setSampleRate(kRate);
        track->setChannelMap(channelMap);
        CAACLCAudioCodecEncodingSettings settings;
        settings.mBitRateControlMode = CAACAudioCodecEncodingSettings::kModeConstant;
        settings.mBitRate = bitRate;
        track->setCodecSettings(settings.getData());
        CFileX destination(CURLX(CString(pathOf(name)), false, 0));
        std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
            CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType), &destination, &info);
        ASSERT_TRUE(writer);
        CMetadataMap tags;
        writer->setWriteInfo(nullptr, &tags, 0);
        ASSERT_EQ(writer->prepareForWrite(), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
        ASSERT_EQ(formats.getCount(), 1u);
        CAudioTrackMediaInfo pcm(nullptr);
        pcm = *formats[0];
        pcm.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        pcm.setBits(16);
        writer->setEncodingAudioTrackMediaInfo(0, pcm);
        std::vector<SInt16> samples;
        for (UInt32 frame = 0; frame < kFrames; frame++)
            for (const std::string& speaker : speakers)
                samples.push_back(
                    SInt16(8000.0 * std::sin(2 * M_PI * speakertones::toneOf(speaker) * frame / kRate)));
        UInt32 bytes = kFrames * 2 * channels;
        CAudioData data(samples.data(), bytes, bytes, kFrames, kFrames);
        ASSERT_EQ(writer->writeAudioData(0, &data), kNoError);
        UInt32 fileIndex = 0;
        ASSERT_EQ(writer->completeWriting(fileIndex), kNoError);
    }

    // Identified and decoded to the end through the registry's reader: the speakers its channel map names,
    // the speaker whose tone each decoded channel holds, and the bit rate the file states.
    void read(const std::string& name, std::vector<std::string>& named, std::vector<std::string>& heard,
              UInt32& bitRate)
    {
        CFileX file(CURLX(CString(pathOf(name)), false, 0));
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        UInt16 channelMap = info.getAudioTrackMediaInfoAtIndex(0)->getChannelMap();
        named = splitsuffixes::getLayoutSpeakers(channelMap);
        bitRate = info.getAudioTrackMediaInfoAtIndex(0)->getBitRate();
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->prepareForRead(), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
        ASSERT_EQ(formats.getCount(), 1u);
        reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
        const UInt32 channels = channelMap & 0xFF;
        std::vector<float> samples;
        CAudioData data(8192);
        ResultCode result = kNoError;
        for (int guard = 0; (guard < 10000) && (result == kNoError); guard++) {
            result = reader->readAudioData(0, &data, kContinue);
            const float* values = static_cast<const float*>(data.getBytes());
            if (result == kNoError)
                samples.insert(samples.end(), values, values + data.getUsedByteCount() / 4);
        }
        EXPECT_EQ(result, kEndOfDataError);
        std::vector<double> tones;
        for (const auto& entry : speakertones::speakerTones())
            tones.push_back(entry.second);
        heard.clear();
        for (UInt32 channel = 0; channel < channels; channel++) {
            int tone = speakertones::strongestTone(samples, channels, channel, kRate, tones);
            heard.push_back((tone < 0) ? std::string("silence")
                                       : speakertones::speakerTones()[size_t(tone)].first);
        }
    }
};

} // namespace

// The octagon's speakers, named in two orders ("8 - L R Ls Rs C Cs Lw Rw (Octagonal)", and "8 - C L R Ls Rs
// Rls Rrs Cs", whose rear pair is the other's wide pair: WAVE's side pair), are one layout, FL FR FC BL BR BC
// SL SR, and read back in WAVE's order, the order decoders give them. The bit rate set is the whole
// stream's, shared by its encoders.
TEST_F(MP4SurroundAAC, TheOctagonInEitherOrderIsWrittenAsTheOctagon)
{
    struct SCase
    {
        UInt16 mChannelMap;
        // The speakers written, in the order decoders give them and in the order our reader names them.
        std::vector<std::string> mDecoded;
        std::vector<std::string> mRead;
    };
    const SCase cases[] = {
        {0x0708,
         {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"},
         {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"}},
        {0x0808,
         {"L", "R", "C", "Ls", "Rs", "Cs", "Rls", "Rrs"},
         {"L", "R", "C", "Ls", "Rs", "Cs", "Rls", "Rrs"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mChannelMap);
        std::string name = "octagon" + std::to_string(c.mChannelMap) + ".m4a";
        write(name, c.mChannelMap, 320000);
        EXPECT_EQ(testcommand::sRun("ffprobe -v error -show_entries stream=channels,channel_layout -of "
                                    "default=nw=1 '" +
                                    pathOf(name) + "'"),
                  "channels=8\nchannel_layout=octagonal\n");
        EXPECT_EQ(speakertones::speakersHeard(pathOf(name), 8), c.mDecoded);
        std::vector<std::string> named, heard;
        UInt32 bitRate = 0;
        read(name, named, heard, bitRate);
        // The rate the packets have, which the encoders' shares of the stream's rate come close to.
        EXPECT_NEAR(double(bitRate), 320000.0, 16000.0);
        EXPECT_EQ(named, (std::vector<std::string>{"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"}));
        EXPECT_EQ(heard, c.mRead);
    }
}

// FAAD2 decodes every layout we write through a program configuration, from the ADTS stream ffmpeg copies
// out of the file, where it takes the channels in the order the frame holds its elements: the order the
// configuration lists them (front from the centre outward, side, back, LFE), as strict decoders expect
// them. Its tool gives six channels with an LFE in WAVE's order. The bit rate keeps the frames within the
// 6 × 768 bytes its tool reads a frame into.
TEST_F(MP4SurroundAAC, FAAD2DecodesEachProgramConfigurationInItsElementsOrder)
{
    struct SCase
    {
        UInt16 mChannelMap;
        std::vector<std::string> mDecoded;
    };
    const SCase cases[] = {
        {0x0504, {"L", "R", "Ls", "Rs"}},
        {0x0706, {"L", "R", "C", "LFE", "Ls", "Rs"}},
        {0x0606, {"C", "L", "R", "Ls", "Rs", "Cs"}},
        {0x0207, {"C", "L", "R", "Ls", "Rs", "Cs", "LFE"}},
        {0x0507, {"C", "L", "R", "Rls", "Rrs", "Ls", "Rs"}},
        {0x0208, {"C", "Lc", "Rc", "L", "R", "Ls", "Rs", "LFE"}},
        {0x0708, {"C", "L", "R", "Lw", "Rw", "Ls", "Rs", "Cs"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mChannelMap);
        const std::string name = "program" + std::to_string(c.mChannelMap) + ".m4a";
        const UInt32 channels = UInt32(c.mDecoded.size());
        write(name, c.mChannelMap, SInt32(96000 * channels));
        EXPECT_EQ(speakertones::speakersHeardByFAAD2(pathOf(name), channels), c.mDecoded);
    }
}

// ffmpeg's own encoder writes the hexagon, 7.0 and the octagon with program configurations whose front lists
// its pair before its centre, which libavcodec names no layout for: they are read as FAAD2 places them (an
// odd count at the front a centre and a pair, a side pair, the back's pairs before its centre), in WAVE's
// order. Its 6.1 and 5.1(side) place a lone channel at the side, which no speaker can be: they stay unnamed
// channels. ffmpeg's decode in the order the configuration lists the channels tells what each holds (its
// encoder fills its elements in an order of its own, which a decoder can't know): each of our channels must
// hold the configuration's channel of its speaker.
TEST_F(MP4SurroundAAC, FFmpegsProgramConfigurationsAreReadAsFAAD2PlacesThem)
{
    struct SCase
    {
        const char* mLayout;
        // The source's speakers in ffmpeg's order of the layout; those our reader names, in its order, and
        // for each the configuration's channel that is its speaker.
        std::vector<std::string> mSpeakers;
        std::vector<std::string> mNamed;
        std::vector<size_t> mListed;
    };
    const SCase cases[] = {
        {"hexagonal",
         {"L", "R", "C", "Ls", "Rs", "Cs"},
         {"L", "R", "C", "Ls", "Rs", "Cs"},
         {1, 2, 0, 3, 4, 5}},
        {"7.0",
         {"L", "R", "C", "Ls", "Rs", "Rls", "Rrs"},
         {"L", "R", "C", "Ls", "Rs", "Rls", "Rrs"},
         {1, 2, 0, 5, 6, 3, 4}},
        {"octagonal",
         {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"},
         {"L", "R", "C", "Ls", "Rs", "Cs", "Lw", "Rw"},
         {1, 2, 0, 5, 6, 7, 3, 4}},
        {"6.1", {"L", "R", "C", "LFE", "Cs", "Rls", "Rrs"}, {}, {}},
        {"5.1(side)", {"L", "R", "C", "LFE", "Rls", "Rrs"}, {}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLayout);
        const std::string name = std::string("ffmpeg-") + c.mLayout + ".m4a";
        const UInt32 channels = UInt32(c.mSpeakers.size());
        std::string inputs, join;
        for (size_t channel = 0; channel < channels; channel++) {
            inputs +=
                " -f lavfi -i sine=f=" + std::to_string(int(speakertones::toneOf(c.mSpeakers[channel]))) +
                ":d=0.5:r=48000";
            join += "[" + std::to_string(channel) + "]";
        }
        testcommand::sRun("ffmpeg -v error -y" + inputs + " -filter_complex '" + join +
                          "join=inputs=" + std::to_string(channels) + ":channel_layout=" + c.mLayout +
                          "' -c:a aac -b:a 384k '" + pathOf(name) + "'");
        std::vector<std::string> named, heard;
        UInt32 bitRate = 0;
        read(name, named, heard, bitRate);
        EXPECT_EQ(named, c.mNamed);
        if (c.mNamed.empty())
            continue;
        std::vector<std::string> listed =
            speakertones::speakersHeard(pathOf(name), channels, "-channel_order coded");
        std::vector<std::string> expected;
        for (size_t channel : c.mListed)
            expected.push_back(listed[channel]);
        EXPECT_EQ(heard, expected);
    }
}
