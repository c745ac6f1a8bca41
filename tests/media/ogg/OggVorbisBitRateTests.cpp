// The bit rate of Ogg Vorbis files shorter than a second, where a whole number of seconds (or of bits per
// frame) is far from the truth: as a file is identified, the Bitrate column's value, checked against
// ogginfo and ffprobe for files the reference encoders make; as a file is written, against ffprobe's.
#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../SingleFormatFixture.h"
#include "../flac/FLACTestSupport.h"
#include "library/CMediaFileMetadata.h"
#include "media/CAudioData.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/ogg/COggMediaFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace flactest;

namespace {

class OggVorbisBitRate : public CSingleFormatFixture<&COggMediaFile::registerFileType>
{
protected:
    // The bit rate the file is identified with.
    double identifiedBitRate(const std::string& name) const
    {
        CFileX file = fileNamed(name);
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
        EXPECT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
        return info.getBitRate();
    }

    // What ffprobe prints for the entry ("format=bit_rate", say) of the file's first audio stream; the test
    // fails where it prints no number.
    double probed(const std::string& name, const std::string& entry) const
    {
        std::string text = sOutputOf("ffprobe -v error -select_streams a:0 -show_entries " + entry +
                                     " -of default=nw=1:nk=1 '" + pathOf(name) + "'");
        double value = std::atof(text.c_str());
        EXPECT_GT(value, 0.0) << entry << ": \"" << text << "\"";
        return value;
    }

    // ogginfo's average bit rate of the Vorbis stream (its audio pages over its length), in bits per second.
    double ogginfoAverage(const std::string& name) const
    {
        std::string text = sOutputOf("ogginfo '" + pathOf(name) + "'");
        const std::string label = "Average bitrate:";
        size_t at = text.find(label);
        EXPECT_NE(at, std::string::npos) << text;
        return (at == std::string::npos) ? 0.0 : std::atof(text.c_str() + at + label.size()) * 1000.0;
    }
};

} // namespace

TEST_F(OggVorbisBitRate, AShortFileIsIdentifiedWithTheRateOfItsAudio)
{
    const struct
    {
        const char* mName;
        // sox's format and effect for the source.
        const char* mFormat;
        const char* mSynth;
        const char* mEncode;
    } cases[] = {
        {"half a second, oggenc", "-r 44100 -c 2", "synth 0.5 whitenoise vol 0.3",
         "oggenc -Q -q 1 -o {out} {in}"},
        {"a fifth of a second, mono, oggenc", "-r 22050 -c 1", "synth 0.2 pinknoise vol 0.3",
         "oggenc -Q -o {out} {in}"},
        {"half a second, ffmpeg", "-r 48000 -c 2", "synth 0.5 brownnoise vol 0.3",
         "ffmpeg -v error -y -i {in} -c:a libvorbis -b:a 64k {out}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(
            sRun(std::string("sox -R -n -b 16 ") + c.mFormat + " '" + pathOf("in.wav") + "' " + c.mSynth));
        std::string command = c.mEncode;
        command.replace(command.find("{out}"), 5, "'" + pathOf("short.ogg") + "'");
        command.replace(command.find("{in}"), 4, "'" + pathOf("in.wav") + "'");
        ASSERT_TRUE(sRun(command));

        const double ours = identifiedBitRate("short.ogg");
        // The same measure as ogginfo's: its audio pages over its exact length.
        const double average = ogginfoAverage("short.ogg");
        EXPECT_NEAR(ours, average, average * 0.01);
        // Near the rate the encoder aimed at: the headers, which take half of so short a file, are left out.
        const double nominal = probed("short.ogg", "stream=bit_rate");
        EXPECT_GT(ours, nominal * 0.5);
        EXPECT_LT(ours, nominal * 2.0);
    }
}

TEST_F(OggVorbisBitRate, AShortWrittenFileTellsTheRateOfItsBytes)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('OGG ');
    ASSERT_NE(writeInfo, nullptr);
    const struct
    {
        UInt32 mChannels;
        UInt32 mFrames;
    } cases[] = {{2, 22050}, {1, 8820}, {2, 40000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mChannels) + " channels, " + std::to_string(c.mFrames) + " frames");
        CFileMediaInfo info(nullptr);
        info.setFileTypeID('OGG ');
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID('Vorb');
        track->setBits(32);
        track->setChannelMap(UInt16(c.mChannels));
        track->setSampleRate(44100);
        CFileX destination = fileNamed("out.ogg");
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info);
        ASSERT_NE(writer, nullptr);
        ASSERT_EQ(writer->prepareForWrite(), kNoError);
        // Floats, the writer's first format: noise from a fixed seed.
        writer->setEncodingAudioTrackMediaInfo(0, *writer->getEncodingAudioTrackMediaInfos(0).getAt(0));
        CAudioData data(c.mFrames * c.mChannels * 4);
        auto* values = static_cast<Float32*>(data.getBytes());
        UInt32 seed = 12345;
        for (UInt32 i = 0; i < c.mFrames * c.mChannels; i++) {
            seed = seed * 1664525u + 1013904223u;
            values[i] = Float32(SInt32(seed >> 8) - 0x800000) / 0x2000000;
        }
        data.setUsedByteCount(c.mFrames * c.mChannels * 4);
        data.setFrameCount(c.mFrames);
        ASSERT_EQ(writer->writeAudioData(0, &data), kNoError);
        UInt32 fileIndex = 0;
        ASSERT_EQ(writer->completeWriting(fileIndex), kNoError);
        const double ours = writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getBitRate();
        writer.reset();

        // ffprobe's is the file's bytes over its length, as ours.
        EXPECT_NEAR(ours, probed("out.ogg", "format=bit_rate"), probed("out.ogg", "format=bit_rate") * 0.01);
    }
}
