// MP3 files through the media file registry: identification and reading of files lame, ffmpeg and eyeD3
// made (decoded samples against ffmpeg's decode), the audio region between the tags, and files written
// with our encoder checked by mp3val, ffprobe, mutagen and eyeD3.
#include "media/mp3/CMP3MediaFile.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../../platform/AudioTestSupport.h"
#include "../ThreadBytesRead.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/mp3/SMP3MediaFileSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using audiotest::outputOf;
using audiotest::readFileBytes;
using audiotest::runTool;
using audiotest::writeFileBytes;

namespace {

struct SWriteCase
{
    const char* mName;
    UInt32 mMethod = 0;
    Float32 mRate = 44100;
    UInt16 mChannels = 2;
    bool mID3v1 = true;
    bool mID3v2 = true;
    UInt32 mID3v2Version = 1;
    UInt32 mOptions = 3;
};

class MP3MediaFile : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        // Other tests of this program empty the registry: bring the MP3 file type back.
        if (CMediaFileRegistry::getWriteFileInfoForType(CMP3MediaFile::kFileType) == nullptr) {
            CMP3MediaFile::registerFileType();
            CLogCapture log;
            CMediaFileRegistry::startup();
        }
        ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 -b 16 '" + pathOf("sweep.wav") +
                            "' synth 1.3 sine 200-3000 sine 300-5000 gain -3"));
    }

    CFileX fileNamed(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }
    std::string shell(const std::string& command) const { return "cd '" + mFolder + "' && " + command; }

    // Identification through the registry.
    bool identify(const std::string& name, CFileMediaInfo& info)
    {
        CFileX file = fileNamed(name);
        CMediaFileMetadata metadata;
        return CMediaFileRegistry::canIDFile(&file, &info, &metadata);
    }

    // The whole file through a reader, as 32-bit floats.
    ResultCode readAll(const std::string& name, CFileMediaInfo& info, std::vector<float>& samples,
                       UInt64* regionStart = nullptr, UInt64* regionLength = nullptr)
    {
        CFileX file = fileNamed(name);
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        EXPECT_TRUE(reader);
        if (!reader)
            return kParamError;
        ResultCode result = reader->prepareForRead();
        if (result != kNoError)
            return result;
        auto* mp3 = static_cast<CMP3MediaFile*>(reader.get());
        if (regionStart != nullptr)
            *regionStart = mp3->getRegionStart();
        if (regionLength != nullptr)
            *regionLength = mp3->getRegionLength();
        TPtrArray<CAudioTrackMediaInfo*> formats = reader->getDecodingAudioTrackMediaInfos(0);
        EXPECT_GE(formats.getCount(), 1u);
        if (formats.getCount() == 0)
            return kParamError;
        reader->setDecodingAudioTrackMediaInfo(0, *formats[0]);
        UInt32 channels = formats[0]->getChannels();
        CAudioData data(16384);
        SAudioReadPosition position{SAudioReadPosition::kModeSeek,
                                    CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100)};
        for (int guard = 0; guard < 100000; guard++) {
            result = reader->readAudioData(0, &data, position);
            position.mMode = SAudioReadPosition::kModeContinue;
            if (result != kNoError)
                return result;
            const float* values = static_cast<const float*>(data.getBytes());
            samples.insert(samples.end(), values, values + data.getFrameCount() * channels);
        }
        return kParamError;
    }

    // 16-bit samples of a two-tone sweep.
    static std::vector<SInt16> sSamples(UInt32 frames, UInt16 channels, Float32 rate)
    {
        std::vector<SInt16> samples;
        for (UInt32 frame = 0; frame < frames; frame++)
            for (UInt16 channel = 0; channel < channels; channel++) {
                double t = double(frame) / rate;
                double f = 200.0 + 1500.0 * t + 150.0 * channel;
                samples.push_back(SInt16(12000.0 * std::sin(2 * M_PI * f * t)));
            }
        return samples;
    }

    // Writes the frames through the registry's MP3 writer with our encoder, in buffers of 4096 frames.
    ResultCode write(const std::string& name, const SWriteCase& c, UInt32 frames, const CMetadataMap& tags)
    {
        CMediaFileWriteInfo* writeInfo =
            CMediaFileRegistry::getWriteFileInfoForType(CMP3MediaFile::kFileType);
        EXPECT_NE(writeInfo, nullptr);
        if (writeInfo == nullptr)
            return kParamError;
        CFileMediaInfo info(nullptr);
        info.setFileTypeID(CMP3MediaFile::kFileType);
        SMP3MediaFileSettings fileSettings;
        fileSettings.mWriteID3v1 = c.mID3v1;
        fileSettings.mWriteID3v2 = c.mID3v2;
        fileSettings.mID3v2Version = c.mID3v2Version;
        info.setFileSettings(fileSettings.getData());
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID(CLAMEAudioCodec::kCodecID);
        track->setBits(16);
        track->setSampleRate(c.mRate);
        track->setChannelMap(c.mChannels);
        SLAMEAudioCodecSettings codecSettings;
        codecSettings.mMethod = c.mMethod;
        codecSettings.mBitRate = (c.mRate < 32000) ? 64 : 128;
        track->setCodecSettings(codecSettings.getData());

        CFileX destination = fileNamed(name);
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info);
        EXPECT_TRUE(writer);
        if (!writer)
            return kParamError;
        writer->setWriteInfo(nullptr, &tags, c.mOptions);
        ResultCode result = writer->prepareForWrite();
        if (result != kNoError)
            return result;
        TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
        EXPECT_EQ(formats.getCount(), (c.mChannels <= 2) ? 1u : 0u);
        // A format the encoder does not offer is handed to it all the same, to see it refuse.
        CAudioTrackMediaInfo pcm(nullptr);
        pcm.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        pcm.setBits(16);
        pcm.setSampleRate(c.mRate);
        pcm.setChannelMap(c.mChannels);
        writer->setEncodingAudioTrackMediaInfo(0, (formats.getCount() > 0) ? *formats[0] : pcm);

        std::vector<SInt16> samples = sSamples(frames, c.mChannels, c.mRate);
        for (UInt32 first = 0; first < frames; first += 4096) {
            UInt32 count = std::min<UInt32>(4096, frames - first);
            CAudioData data(samples.data() + size_t(first) * c.mChannels, count * 2 * c.mChannels,
                            count * 2 * c.mChannels, count, count);
            result = writer->writeAudioData(0, &data);
            if (result != kNoError)
                return result;
        }
        UInt32 fileIndex = 0;
        return writer->completeWriting(fileIndex);
    }

    // mp3val's warnings, less the one about a file without tags.
    std::string mp3valProblems(const std::string& name)
    {
        std::istringstream lines(outputOf("mp3val '" + pathOf(name) + "'"));
        std::string line, problems;
        while (std::getline(lines, line))
            if ((line.rfind("WARNING", 0) == 0) || (line.rfind("ERROR", 0) == 0))
                if (line.find("No supported tags") == std::string::npos)
                    problems += line + "\n";
        return problems;
    }

    double ffprobeValue(const std::string& name, const std::string& entry)
    {
        std::string text = outputOf("ffprobe -v error -show_entries " + entry + " -of default=nw=1:nk=1 '" +
                                    pathOf(name) + "'");
        return std::atof(text.c_str());
    }
};

CMetadataMap sTags()
{
    CMetadataMap tags;
    tags.setString('TIT2', CString("Night Train"));
    tags.setString('TPE1', CString("The Brindles"));
    tags.setString('TALB', CString("Sleepers"));
    return tags;
}

} // namespace

TEST_F(MP3MediaFile, RegistersTheFileTypeWithLAMEAsItsOnlyCodec)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('MP3 ');
    ASSERT_NE(writeInfo, nullptr);
    EXPECT_EQ(writeInfo->mName, CString("MP3"));
    EXPECT_EQ(writeInfo->mShowSettingsProc, &CSettingsWindowHooks::showMP3Settings);
    ASSERT_EQ(writeInfo->getAudioCodecEncodingSettingsCount(), 1u);
    ASSERT_NE(writeInfo->getDefaultAudioCodecEncodingSettings(), nullptr);
    EXPECT_EQ(writeInfo->getDefaultAudioCodecEncodingSettings()->mCodecID, UInt32('LAME'));
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID('MP3 '), CString("MP3"));
    CFileX file = fileNamed("Song.MP3");
    EXPECT_TRUE(CMediaFileRegistry::hasIDExtension(&file));

    // The extension: "mp3", or the custom one once it passed the check.
    struct SCase
    {
        UInt32 mChoice;
        const char* mCustom;
        const char* mExpected;
    } cases[] = {{0, "MPA", "mp3"}, {1, "MPA", "MPA"}, {1, "../x", "mp3"}, {1, ".mp3", "mp3"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mCustom);
        CFileMediaInfo info(nullptr);
        SMP3MediaFileSettings settings;
        settings.mExtensionChoice = c.mChoice;
        settings.mCustomExtension = CString(c.mCustom);
        info.setFileSettings(settings.getData());
        CLogCapture log;
        TArray<CString> extensions = CMediaFileRegistry::getWriteExtensions(writeInfo, &info);
        ASSERT_EQ(extensions.getCount(), 1u);
        EXPECT_EQ(extensions[0], CString(c.mExpected));
    }
}

// Files other tools made: identified, their tags read, their audio decoded as ffmpeg decodes it, without
// the encoder delay and padding their LAME header states, and as long as the listed duration says.
TEST_F(MP3MediaFile, ReadsFilesOtherToolsMade)
{
    ASSERT_TRUE(runTool(shell("lame --quiet -b 128 sweep.wav cbr.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -V 4 --tt 'Lame Title' --add-id3v2 sweep.wav vbr.mp3")));
    ASSERT_TRUE(runTool(shell("lame --quiet -b 112 --resample 44.1 sweep.wav tagged.mp3")));
    ASSERT_TRUE(runTool(shell("eyeD3 -Q -2 -t 'Eye Title' -a 'Eye Artist' tagged.mp3")));
    ASSERT_TRUE(runTool(shell("eyeD3 -Q -1 -t 'Old Title' -a 'Eye Artist' tagged.mp3")));
    ASSERT_TRUE(runTool(shell(
        "ffmpeg -v error -y -i sweep.wav -c:a libmp3lame -b:a 160k -metadata title='FF Title' ff.mp3")));

    struct SCase
    {
        const char* mFile;
        UInt32 mCodecID;
        const char* mTitle;
    } cases[] = {
        {"cbr.mp3", 0x6D730055, ""},
        {"vbr.mp3", '.mp3', "Lame Title"},
        {"tagged.mp3", 0x6D730055, "Eye Title"},
        {"ff.mp3", 0x6D730055, "FF Title"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mFile);
        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(c.mFile, info));
        EXPECT_EQ(info.getFileTypeID(), UInt32('MP3 '));
        ASSERT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
        CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getCodecTypeID(), c.mCodecID);
        EXPECT_EQ(track.getSampleRate(), 44100.0f);
        EXPECT_EQ(track.getChannels(), 2u);
        EXPECT_EQ(info.getString('TIT2'), CString(c.mTitle));

        std::vector<float> ours;
        UInt64 start = 0, length = 0;
        EXPECT_EQ(readAll(c.mFile, info, ours, &start, &length), kEndOfDataError);
        std::vector<UInt8> bytes = readFileBytes(pathOf(c.mFile));
        // The region begins at the first frame and ends before any ID3v1 block.
        ASSERT_LT(start, bytes.size());
        EXPECT_EQ(bytes[start], 0xFF);
        bool hasID3v1 = (bytes.size() >= 128) && (std::memcmp(&bytes[bytes.size() - 128], "TAG", 3) == 0);
        EXPECT_EQ(start + length, bytes.size() - (hasID3v1 ? 128 : 0));

        std::vector<float> theirs = audiotest::decodeWithFFmpeg(pathOf(c.mFile));
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(ours.size() / 2));
        size_t compared = 0;
        EXPECT_LE(audiotest::maxDifference(ours, theirs, 2, 0, compared), 1e-5);
        EXPECT_EQ(compared, theirs.size() / 2);
    }
}

// MPEG frames inside another container, or a file that starts as another container, are not an MP3
// file: its own reader takes it, or nobody does.
TEST_F(MP3MediaFile, AFileThatStartsAsAnotherContainerIsNeverMP3)
{
    ASSERT_TRUE(runTool(shell("lame --quiet -b 128 sweep.wav plain.mp3")));
    for (const char* made : {"mp3.mka", "mp3.wav", "mp3.mp4"})
        ASSERT_TRUE(runTool(shell(std::string("ffmpeg -v error -y -i plain.mp3 -c:a copy ") + made)));
    std::string frames = contentsOf("plain.mp3");
    // The frames behind each signature, as a file cut out of another program's might start.
    const std::pair<const char*, std::string> signatures[] = {
        {"ebml.bin", std::string("\x1A\x45\xDF\xA3", 4)},
        {"riff.bin", "RIFF"},
        {"form.bin", "FORM"},
        {"flac.bin", "fLaC"},
        {"ogg.bin", "OggS"},
        {"ftyp.bin", std::string("\0\0\0\x18"
                                 "ftyp",
                                 8)},
        {"id3-flac.bin", std::string("ID3\x04\0\0\0\0\0\x0A", 10) + std::string(10, '\0') + "fLaC"},
    };
    std::vector<std::string> names = {"mp3.mka", "mp3.wav", "mp3.mp4"};
    for (const auto& [name, signature] : signatures) {
        makeFile(name, signature + frames);
        names.push_back(name);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CFileX file = fileNamed(name);
        CFileMediaInfo info(nullptr);
        EXPECT_FALSE(CMP3MediaFile::sIdentify(&file, &info, nullptr));
        CFileMediaInfo registered(nullptr);
        if (identify(name, registered)) {
            EXPECT_NE(registered.getFileTypeID(), CMP3MediaFile::kFileType);
        }
    }
    CFileX plain = fileNamed("plain.mp3");
    CFileMediaInfo info(nullptr);
    EXPECT_TRUE(CMP3MediaFile::sIdentify(&plain, &info, nullptr));
}

// A file that is no MP3 and has no ID3v2 tag is refused after the span decoders search for a first frame,
// whatever its length: every file an import can't tell by its name is offered to each format. After an
// ID3v2 tag the first frame is searched for as far as the file goes, reading it once: the frames after a
// megabyte of other bytes are found.
TEST_F(MP3MediaFile, AFileThatIsNoMP3IsRefusedAfterTheSpanDecodersSearch)
{
    std::mt19937 generator(11);
    std::string noise(1 << 20, '\0');
    for (char& byte : noise)
        byte = char(generator());
    makeFile("noise.mp3", noise);
    CFileX file = fileNamed("noise.mp3");
    CFileMediaInfo info(nullptr);
    UInt64 before = bytesReadByThisThread();
    EXPECT_FALSE(CMP3MediaFile::sIdentify(&file, &info, nullptr));
    EXPECT_LE(bytesReadByThisThread() - before, noise.size() / 8);

    ASSERT_TRUE(runTool(shell("lame --quiet -t -b 128 sweep.wav plain.mp3")));
    // A tag of 100 bytes, then the noise, then the frames.
    std::string tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 90};
    tag.resize(100, '\0');
    makeFile("late.mp3", tag + noise + contentsOf("plain.mp3"));
    CFileX late = fileNamed("late.mp3");
    CFileMediaInfo found(nullptr);
    before = bytesReadByThisThread();
    EXPECT_TRUE(CMP3MediaFile::sIdentify(&late, &found, nullptr));
    EXPECT_LE(bytesReadByThisThread() - before, 2 * (noise.size() + contentsOf("plain.mp3").size()));
    // Without the tag, the same bytes are no MP3.
    makeFile("untagged.mp3", noise + contentsOf("plain.mp3"));
    CFileX untagged = fileNamed("untagged.mp3");
    CFileMediaInfo refused(nullptr);
    EXPECT_FALSE(CMP3MediaFile::sIdentify(&untagged, &refused, nullptr));
}

// The decoder sees exactly the bytes between the tags.
TEST_F(MP3MediaFile, GivesTheDecoderTheBytesBetweenTheTags)
{
    ASSERT_TRUE(runTool(shell("lame --quiet -t -b 128 sweep.wav bare.mp3")));
    std::vector<UInt8> frames = readFileBytes(pathOf("bare.mp3"));
    ASSERT_GE(frames.size(), 10000u);

    // A 1,034-byte ID3v2.3 tag: a title frame and padding.
    std::vector<UInt8> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x08, 0x00};
    std::vector<UInt8> title = {'T', 'I', 'T', '2', 0, 0, 0, 6, 0, 0, 0, 'R', 'e', 'g', 'i', 'o'};
    tag.insert(tag.end(), title.begin(), title.end());
    tag.resize(1034, 0);
    std::vector<UInt8> v1(128, 0);
    std::memcpy(v1.data(), "TAGOld Title", 12);

    std::vector<UInt8> file(tag);
    file.insert(file.end(), frames.begin(), frames.begin() + (10000 - 1034 - 128));
    file.insert(file.end(), v1.begin(), v1.end());
    ASSERT_EQ(file.size(), 10000u);
    writeFileBytes(pathOf("tags.mp3"), file);

    // The same without the ID3v1 block: the audio runs to the end of the file.
    std::vector<UInt8> noV1(tag);
    noV1.insert(noV1.end(), frames.begin(), frames.begin() + (10000 - 1034));
    writeFileBytes(pathOf("nov1.mp3"), noV1);

    struct SCase
    {
        const char* mFile;
        UInt64 mStart, mLength;
    } cases[] = {{"tags.mp3", 1034, 8838}, {"nov1.mp3", 1034, 8966}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mFile);
        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(c.mFile, info));
        // The ID3v2 title wins over the ID3v1 one.
        EXPECT_EQ(info.getString('TIT2'), CString("Regio"));
        std::vector<float> samples;
        UInt64 start = 0, length = 0;
        EXPECT_EQ(readAll(c.mFile, info, samples, &start, &length), kEndOfDataError);
        EXPECT_EQ(start, c.mStart);
        EXPECT_EQ(length, c.mLength);
        // About as many frames as the bytes hold (417 or 418 bytes each).
        EXPECT_NEAR(double(samples.size() / 2), double(c.mLength) / 417.96 * 1152, 2 * 1152);
    }

    // A tag with no frames after it is no MP3 file, nor is a tag that claims more than the file holds.
    std::vector<UInt8> onlyTag(tag);
    onlyTag.resize(3000, 0);
    writeFileBytes(pathOf("notag.mp3"), onlyTag);
    std::vector<UInt8> overlapping(tag.begin(), tag.begin() + 200);
    overlapping.insert(overlapping.end(), v1.begin(), v1.end());
    writeFileBytes(pathOf("overlap.mp3"), overlapping);
    for (const char* name : {"notag.mp3", "overlap.mp3"}) {
        SCOPED_TRACE(name);
        CFileMediaInfo info(nullptr);
        EXPECT_FALSE(identify(name, info));
    }
}

// What we write, checked by other tools: the frames sound, the length right, the tags where the settings
// put them and readable.
TEST_F(MP3MediaFile, WritesFilesOtherToolsAccept)
{
    const UInt32 kFrames = 44100 + 12345;
    SWriteCase cases[] = {
        {"constant bit rate, ID3v2.3 and ID3v1"},
        {"variable bit rate", 2},
        {"average bit rate, mono 22.05 kHz", 1, 22050, 1},
        {"ID3v2.2", 0, 44100, 2, true, true, 0},
        {"no ID3v2", 2, 44100, 2, true, false},
        {"no ID3v1", 0, 44100, 2, false, true},
        {"metadata off", 2, 44100, 2, true, true, 1, 0},
    };
    CMetadataMap tags = sTags();
    for (const SWriteCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string name = "out.mp3";
        UInt32 frames = UInt32(kFrames * (c.mRate / 44100));
        ASSERT_EQ(write(name, c, frames, tags), kNoError);
        std::vector<UInt8> bytes = readFileBytes(pathOf(name));
        ASSERT_GT(bytes.size(), 1000u);

        bool tagsOn = c.mOptions & 1;
        bool v2 = tagsOn && c.mID3v2;
        bool v1 = tagsOn && c.mID3v1;
        EXPECT_EQ(std::memcmp(bytes.data(), "ID3", 3) == 0, v2);
        if (v2) {
            EXPECT_EQ(bytes[3], (c.mID3v2Version == 0) ? 2 : 3);
        }
        EXPECT_EQ(std::memcmp(&bytes[bytes.size() - 128], "TAG", 3) == 0, v1);

        // The first frame is the tag frame, for constant bit rate too.
        size_t first = 0;
        if (v2)
            first = 10 + ((size_t(bytes[6]) << 21) | (size_t(bytes[7]) << 14) | (size_t(bytes[8]) << 7) |
                          bytes[9]);
        ASSERT_LT(first + 200, bytes.size());
        EXPECT_EQ(bytes[first], 0xFF);
        std::string firstFrame(bytes.begin() + first, bytes.begin() + first + 200);
        EXPECT_NE(firstFrame.find((c.mMethod == 0) ? "Info" : "Xing"), std::string::npos);
        EXPECT_NE(firstFrame.find("LAME"), std::string::npos);

        EXPECT_EQ(mp3valProblems(name), "");

        // The length is the length written: the LAME header says the encoder's delay and padding. ffprobe
        // counts the stream from its first frame to its last, the delay as its start time: the rest is
        // within a frame of the length.
        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(name, info));
        CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getSampleRate(), c.mRate);
        EXPECT_EQ(track.getChannels(), c.mChannels);
        EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(frames));
        double frameTime = ((c.mRate < 32000) ? 576 : 1152) / c.mRate;
        EXPECT_NEAR(ffprobeValue(name, "format=duration") - ffprobeValue(name, "stream=start_time"),
                    frames / c.mRate, frameTime);
        EXPECT_EQ(ffprobeValue(name, "stream=sample_rate"), c.mRate);
        if (c.mMethod == 0) {
            EXPECT_EQ(ffprobeValue(name, "stream=bit_rate"), 128000);
        }

        // Decoded, it is what went in (less what MP3 loses).
        std::vector<float> decoded = audiotest::decodeWithFFmpeg(pathOf(name));
        EXPECT_EQ(decoded.size() / c.mChannels, frames);

        std::string inspected = outputOf("mutagen-inspect '" + pathOf(name) + "'");
        std::string eyed3 = outputOf("eyeD3 --no-color '" + pathOf(name) + "'");
        // mutagen shows the ID3v1 fields as frames when there is no ID3v2 tag.
        if (v2 || v1) {
            EXPECT_NE(inspected.find("TIT2=Night Train"), std::string::npos) << inspected;
            EXPECT_NE(inspected.find("TPE1=The Brindles"), std::string::npos) << inspected;
        } else {
            EXPECT_EQ(inspected.find("TIT2="), std::string::npos) << inspected;
        }
        if (v2) {
            EXPECT_NE(eyed3.find("Night Train"), std::string::npos) << eyed3;
        }
        if (v1 && !v2) {
            std::string v1Only = outputOf("eyeD3 --no-color -1 '" + pathOf(name) + "'");
            EXPECT_NE(v1Only.find("Night Train"), std::string::npos) << v1Only;
        }
        // And we read back what we wrote.
        EXPECT_EQ(info.getString('TIT2'), CString(tagsOn ? "Night Train" : ""));
    }
}

TEST_F(MP3MediaFile, LogsTheFileItCreates)
{
    CMetadataMap tags = sTags();
    SWriteCase c{"log"};
    CLogCapture log;
    EXPECT_EQ(write("log.mp3", c, 5000, tags), kNoError);
    std::string text = log.take();
    EXPECT_NE(text.find("MP3 Media File - Creating (L.A.M.E. (Mono, Stereo), 16 bits, 44100 Hz, 2 channels)"),
              std::string::npos)
        << text;
}

// A failing encoder leaves no file behind, and what the encoder can't take is refused before any byte.
TEST_F(MP3MediaFile, LeavesNoFileWhenTheEncoderFails)
{
    CMetadataMap tags = sTags();
    SWriteCase c{"six channels", 0, 44100, 6};
    CLogCapture log;
    EXPECT_NE(write("six.mp3", c, 5000, tags), kNoError);
    EXPECT_FALSE(std::filesystem::exists(pathOf("six.mp3")));
}
