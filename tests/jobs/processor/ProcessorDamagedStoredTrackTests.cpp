// An asset read from a damaged database or session: its stored track values (channel map and mask, rate,
// bit depth, length) may be anything. Converted with everything unchanged to every type and codec, it
// never brings the program down (the sanitizers end the test at the first report), and nothing is written
// by values the file does not have: a record the file's own header does not confirm is refused, saying
// that the library's record is damaged, what it records and what the file holds, and that Update Library
// reads it again. A value no file has sets the track aside as the database is read; the asset is then
// refused for the same reason, not as a file of no audio. A damaged length alone changes nothing: the file
// is read to its own end, its channels in their own order.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "framework/SDictionaryStorage.h"
#include "media/aiff/AIFFMediaFileRegistration.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

using namespace processortest;

namespace {

// Each channel of the source its own tone, far enough apart for sox's rough reading.
constexpr int kTones[] = {300, 500, 700, 900, 1100, 1300, 1500, 1700};

// sox's "Rough frequency" of one channel of a file.
int sToneOfChannel(const std::string& path, int channel)
{
    std::string stat =
        sRun("sox " + sQuoted(path) + " -n remix " + std::to_string(channel + 1) + " stat 2>&1");
    const std::string label = "Rough   frequency:";
    size_t at = stat.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << stat;
        return -1;
    }
    return std::stoi(stat.substr(at + label.size()));
}

int sChannelsOf(const std::string& path)
{
    return std::stoi(sRun("sox --i -c " + sQuoted(path)));
}

using Damage = std::function<void(CDictionaryX&)>;

Damage sSetUInt16(const char* key, UInt16 value)
{
    return [key, value](CDictionaryX& track) { track.setUInt16(CString(key), value); };
}

Damage sSetRate(Float32 rate)
{
    return [rate](CDictionaryX& track) { track.setFloat32(CString("sampleRate"), rate); };
}

class ProcessorDamagedStoredTrack : public ProcessorRunFixture
{
protected:
    // The file written into the folder, or empty.
    static std::string sOnlyFileIn(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind('.', 0) != 0)
                return entry.path().string();
        return std::string();
    }

    // lib/<name>: sox's tones of the channels at the rate, for the seconds.
    void makeTones(const std::string& name, int channels, int rate, double seconds)
    {
        std::string synth;
        for (int channel = 0; channel < channels; channel++)
            synth += " sine " + std::to_string(kTones[channel]);
        sRun("sox -R -n -r " + std::to_string(rate) + " -e signed -b 16 -c " + std::to_string(channels) +
             " " + sQuoted(pathOf("lib/" + name)) + " synth " + std::to_string(seconds) + synth + " vol 0.5");
    }

    // The file as identified, written as a database writes it with the damage done to its first track.
    CDictionaryX storedAsset(const std::string& name, const Damage& damage)
    {
        std::unique_ptr<CFileMediaInfo> identified(identifyLibraryFile(name));
        EXPECT_EQ(identified->getNumAudioTrackMediaInfos(), 1u);
        CDictionaryX track = identified->getAudioTrackMediaInfoAtIndex(0)->writeToDictionary(*mStorage);
        damage(track);
        CArrayX tracks = mStorage->newArray();
        tracks += track;
        CDictionaryX file = identified->writeToDictionary(*mStorage);
        file.setArray(CString("audioTracks"), tracks);
        CArrayX files = mStorage->newArray();
        files += file;
        CDictionaryX stored;
        stored.setArray(CString("fileInfos"), files);
        return stored;
    }

    // A run with the asset as the database's read makes it; answers what was logged as it was read.
    std::string readAsset(const CDictionaryX& stored)
    {
        mProcessor.reset();
        mAssets = CMediaAssetArray();
        CLogCapture readLog;
        mAssets.add(new CMediaAsset(*mLibrary, stored, 0));
        return readLog.take();
    }

    void TearDown() override
    {
        mStorage->dispose();
        ProcessorRunFixture::TearDown();
    }

    SDictionaryStorage* mStorage = SDictionaryStorage::create();
};

} // namespace

// Values no file has: the track is set aside as it is read, and the asset, whose file holds audio, is
// refused as a damaged record (not as a file of no audio), silently and when asked.
TEST_F(ProcessorDamagedStoredTrack, ATrackSetAsideIsRefusedAsADamagedRecord)
{
    makeTones("m1.wav", 2, 44100, 0.2);
    struct SCase
    {
        const char* mName;
        Damage mDamage;
    };
    const SCase cases[] = {
        {"the unnamed map of no channels", sSetUInt16("channels", 0xF000)},
        {"a wildcard map", sSetUInt16("channels", 0xFFFF)},
        {"a rate of no number", sSetRate(std::numeric_limits<Float32>::quiet_NaN())},
        {"a rate beyond any file's", sSetRate(1.0e30f)},
        {"a rate of 0", sSetRate(0)},
        {"a rate below 1 Hz", sSetRate(0.5f)},
        {"a depth of 255", [](CDictionaryX& track) { track.setUInt8(CString("bitDepth"), 255); }},
    };
    for (const SCase& c : cases) {
        for (const bool silent : {true, false}) {
            SCOPED_TRACE(std::string(c.mName) + (silent ? ", silent" : ", asked"));
            mUI.mCalls.clear();
            setPreference(kConverterSilentPref, silent ? 1 : 0);
            const std::string readLog = readAsset(storedAsset("m1.wav", c.mDamage));
            EXPECT_NE(readLog.find("its track is set aside"), std::string::npos) << readLog;
            ASSERT_EQ(mAssets[0]->getFileMediaInfoAtIndex(0)->getNumAudioTrackMediaInfos(), 0u);
            setOutput('WAVE', 'NONE');
            CLogCapture runLog;
            run();
            const std::string log = runLog.take();
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
            EXPECT_TRUE(std::filesystem::is_empty(pathOf("out"))) << log;
            EXPECT_EQ(mUI.countOf("fileHasNoAudio"), 0);
            EXPECT_EQ(log.find("has no audio"), std::string::npos) << log;
            const std::string reason = "the library's record of the file is damaged: it records WAVE without "
                                       "audio, where the file holds WAVE, None, 44.100 kHz, 16 bits, "
                                       "Stereo - L R; Update Library reads it again";
            if (silent) {
                EXPECT_EQ(sCount(log, "\"m1.wav\" has a damaged library record, skipping"), 1u) << log;
                EXPECT_EQ(sCount(log, reason), 1u) << log;
            } else {
                EXPECT_EQ(mUI.textsOf("conversionFailed"), std::vector<std::string>{"m1.wav | " + reason});
            }
        }
    }
}

// Values some file could have, but this one doesn't, converted with everything unchanged to every type and
// codec: refused before anything is written, the reason saying what the record says and what the file
// holds. Once laid over the audio they made a 255-channel file of 0.06 s of an 8-channel file of 2 s,
// 26-hour files at 1 Hz, noise at 15 kHz of 6 channels read as 2, a fifth of the pitch, and a memory fault
// of a stereo FLAC read as 255 channels. A damaged length alone is no other audio: the file is converted
// as it is, each channel holding its own tone.
TEST_F(ProcessorDamagedStoredTrack, ValuesTheFileDoesNotHaveAreRefusedForEveryType)
{
    makeTones("eight.wav", 8, 44100, 2);
    makeTones("six.wav", 6, 44100, 0.2);
    makeTones("stereo.flac", 2, 44100, 0.5);
    struct SCase
    {
        const char* mName;
        const char* mFile;
        int mChannels;
        Damage mDamage;
        // In the reason: what the record says (the file's own values are the rest).
        const char* mRecorded;
    };
    const SCase cases[] = {
        {"255 channels of 8", "eight.wav", 8, sSetUInt16("channels", 255), "16 bits, 255"},
        {"a rate of 1 Hz", "six.wav", 6, sSetRate(1), "0.001 kHz"},
        {"a rate of 8 kHz", "six.wav", 6, sSetRate(8000), "8.000 kHz"},
        {"a rate of 10^9 Hz", "six.wav", 6, sSetRate(1.0e9f), "1000000.000 kHz"},
        {"2 channels of 6", "six.wav", 6, sSetUInt16("channels", 2), "16 bits, Stereo - L R"},
        {"255 channels of a stereo FLAC", "stereo.flac", 2, sSetUInt16("channels", 255), "16 bits, 255"},
        // As the read repairs them: a plain count, or no mask, which the file's header doesn't say.
        {"an unnamed map whose mask names three speakers", "six.wav", 6,
         [](CDictionaryX& track) {
             track.setUInt16(CString("channels"), 0xF006);
             track.setUInt32(CString("channelMask"), 0x13);
         },
         "16 bits, 6"},
        {"a layout variant of no layout", "six.wav", 6, sSetUInt16("channels", 0x0F06), "16 bits, 6"},
        {"a negative length", "six.wav", 6,
         [](CDictionaryX& track) {
             CDictionaryX duration;
             duration.setUInt8(CString("usingType"), 2);
             duration.setFloat32(CString("secondCount"), -5.0f);
             track.setDictionary(CString("duration"), duration);
         },
         nullptr},
    };

    int folders = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const CDictionaryX stored = storedAsset(c.mFile, c.mDamage);
        for (UInt32 t = 0; t < CMediaFileRegistry::getWriteFileInfoCount(); t++) {
            CMediaFileWriteInfo* type = CMediaFileRegistry::getWriteFileInfoAtIndex(t);
            for (UInt32 k = 0; k < type->getAudioCodecEncodingSettingsCount(); k++) {
                CAudioCodecEncodingSettings* codec = type->getAudioCodecEncodingSettingsAtIndex(k);
                SCOPED_TRACE(sUTF8(type->mName) + " / " + sUTF8(codec->mName));
                readAsset(stored);
                const std::string folder = "out/" + std::to_string(++folders);
                makeFolder(folder);
                mSettings.mDestFolder = folderAt(folder);
                mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
                mSettings.mFileMediaInfo.setFileTypeID(type->mFileType);
                sSetTrackAsThePopUpsDo(*mSettings.mFileMediaInfo.addAudioTrackMediaInfo(), *codec);
                CLogCapture runLog;
                run();
                const std::string log = runLog.take();
                const std::string output = sOnlyFileIn(pathOf(folder));

                if (c.mRecorded != nullptr) {
                    EXPECT_EQ(output, "") << log;
                    // Never shown as the source's format, as if it were the file's.
                    EXPECT_EQ(log.find("Output format not supported"), std::string::npos) << log;
                    EXPECT_EQ(sCount(log, std::string("\"") + c.mFile + "\" has a damaged library record"),
                              1u)
                        << log;
                    const size_t at = log.find("the library's record of the file is damaged: it records ");
                    ASSERT_NE(at, std::string::npos) << log;
                    const std::string reason = log.substr(at, log.find('\n', at) - at);
                    const size_t holds = reason.find(", where the file holds ");
                    ASSERT_NE(holds, std::string::npos) << reason;
                    EXPECT_NE(reason.substr(0, holds).find(c.mRecorded), std::string::npos) << reason;
                    EXPECT_NE(reason.find("Update Library reads it again"), std::string::npos) << reason;
                    continue;
                }
                // Refused or not (six channels into MP3), what is written holds the file's channels as
                // they are. The lossless types sox reads are looked at tone by tone.
                if ((type->mFileType == 'WAVE') &&
                    (codec->mCodecID == CAudioTrackMediaInfo::kCodecTypeIntegerPCM)) {
                    EXPECT_NE(output, "") << log;
                }
                const bool lossless = (codec->mCodecID == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ||
                                      (codec->mCodecID == CAudioTrackMediaInfo::kCodecTypeFloatPCM) ||
                                      ((codec->mCodecID == 'FLAC') && (type->mFileType == 'FLAC'));
                const bool soxReads = (type->mFileType == 'WAVE') || (type->mFileType == kAIFFFileType) ||
                                      (type->mFileType == 'FLAC');
                if (output.empty() || !lossless || !soxReads)
                    continue;
                ASSERT_EQ(sChannelsOf(output), c.mChannels) << log;
                for (int channel = 0; channel < c.mChannels; channel++)
                    EXPECT_NEAR(sToneOfChannel(output, channel), kTones[channel], 15)
                        << "channel " << channel;
            }
        }
    }
}

// A stored length longer than the file states, of a file as large as its import recorded: the record is
// what is wrong, not the file. The file is read to its own end, the whole of it written, and nobody is told
// the file ended short of a length that was never its own; the log names the record as damaged.
TEST_F(ProcessorDamagedStoredTrack, ALengthLongerThanTheFilesIsTheRecordsNotTheFiles)
{
    makeTones("long.wav", 2, 44100, 2);
    const SInt64 held = sDecodedFrames(pathOf("lib/long.wav"));
    for (const SInt64 stored : {SInt64(1) << 62, 2 * held}) {
        SCOPED_TRACE(stored);
        for (const bool silent : {true, false}) {
            SCOPED_TRACE(silent ? "silent" : "asked");
            mUI.mCalls.clear();
            setPreference(kConverterSilentPref, silent ? 1 : 0);
            readAsset(storedAsset("long.wav", [](CDictionaryX&) {}));
            // As large as its import recorded: the file is the one the record was made of.
            mAssets[0]->getFileMediaInfoAtIndex(0)->setUInt64(
                'FIda', std::filesystem::file_size(pathOf("lib/long.wav")));
            CTimeInfo& duration =
                mAssets[0]->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->getDuration();
            duration.setSampleRate(44100);
            duration.setSampleCount(stored);
            const std::string folder = "out/length-" + std::to_string(stored) + (silent ? "-silent" : "");
            makeFolder(folder);
            setOutput('WAVE', 'NONE');
            mSettings.mDestFolder = folderAt(folder);
            CLogCapture runLog;
            run();
            const std::string log = runLog.take();
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
            EXPECT_EQ(mUI.countOf("sourceEndedShort"), 0);
            EXPECT_EQ(mUI.countOf("conversionFailed"), 0);
            EXPECT_EQ(log.find("of its stated"), std::string::npos) << log;
            EXPECT_EQ(sCount(log, "\"long.wav\" is damaged: it records a length of " +
                                      std::to_string(stored) + " sample frames, where the file states " +
                                      std::to_string(held)),
                      1u)
                << log;
            const std::string output = sOnlyFileIn(pathOf(folder));
            ASSERT_NE(output, "") << log;
            EXPECT_EQ(sDecodedFrames(output), held);
        }
    }
}
