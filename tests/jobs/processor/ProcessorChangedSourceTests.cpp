// A file replaced on disk after its import, under the same name, is converted as it is now: one in another
// format than its library recorded (another rate, other speakers) is refused before anything is written
// for it, with the reason, and never decoded by the record (44.1 kHz audio written as 48 kHz, side surrounds
// labelled as rear ones); one still in the recorded format is read to its own end. Either way the log says
// the file changed since it was imported; a file as it was imported is read without a word. The assets
// are imported as the importer records them: their size and times.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"
#include "../../PartialFiles.h"
#include "../../SpeakerTones.h"

#include "jobs/importer/ImportFileIdentification.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

using namespace processortest;

namespace {

// sox's 16-bit tones of the speakers at the rate, for the seconds given.
void sMakeTones(const std::string& path, UInt32 rate, const std::vector<std::string>& speakers,
                double seconds = 0.25)
{
    std::string sines;
    for (const std::string& speaker : speakers)
        sines += " sine " + std::to_string(int(speakertones::toneOf(speaker)));
    sRun("sox -D -n -r " + std::to_string(rate) + " -e signed -b 16 -c " + std::to_string(speakers.size()) +
         " " + sQuoted(path) + " synth " + std::to_string(seconds) + sines);
}

class ProcessorChangedSource : public ProcessorRunFixture
{
protected:
    // The file lib/<name> as the importer identifies and records it.
    CMediaAsset* importAsset(const std::string& name)
    {
        CFileX file(CURLX(CString(pathOf("lib/" + name)), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(identifyFileForImport(0, file, *info, metadata)) << name;
        auto* asset = new CMediaAsset(*mLibrary);
        asset->addFileMediaInfo(info);
        mAssets.add(asset);
        return asset;
    }

    std::set<std::string> outputNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(pathOf("out")))
            names.insert(entry.path().filename().string());
        return names;
    }
};

} // namespace

TEST_F(ProcessorChangedSource, AFileReplacedSinceItsImportIsConvertedAsItIsOrRefused)
{
    using Make = std::function<void(const std::string&)>;
    const std::vector<std::string> fiveOne = {"L", "R", "C", "LFE", "Ls", "Rs"};
    struct SCase
    {
        const char* mName;
        Make mImported;
        Make mReplacement;
        bool mSilent;
        // Refused with this text in the log (silent) or the alert; empty: converted, each channel holding
        // the tone of the speaker given.
        const char* mRefusal;
        std::vector<std::string> mHeard;
        SInt64 mFrames = 0;
    };
    const SCase cases[] = {
        {"48 kHz replaced by 44.1 kHz",
         [](const std::string& p) {
             sMakeTones(p, 48000, {"L", "R"});
         },
         [](const std::string& p) {
             sMakeTones(p, 44100, {"L", "R"});
         },
         true,
         "it is now WAVE",
         {}},
        {"48 kHz replaced by 44.1 kHz, asked",
         [](const std::string& p) {
             sMakeTones(p, 48000, {"L", "R"});
         },
         [](const std::string& p) {
             sMakeTones(p, 44100, {"L", "R"});
         },
         false,
         "take.wav | the file changed since it was imported: it is now WAVE",
         {}},
        // Of the same size: only its times tell. The reason names each layout by its speakers, so that
        // the two read apart.
        {"side surrounds replaced by rear ones",
         [&](const std::string& p) { speakertones::writeWaveStatingMask(p, fiveOne, 0x60F); },
         [&](const std::string& p) { speakertones::writeWaveStatingMask(p, fiveOne, 0x3F); },
         true,
         "it is now WAVE",
         {}},
        {"a quadraphonic file replaced by a 4.0",
         [](const std::string& p) {
             speakertones::writeWaveStatingMask(p, {"L", "R", "Ls", "Rs"}, 0x33);
         },
         [](const std::string& p) {
             speakertones::writeWaveStatingMask(p, {"L", "R", "C", "Cs"}, 0x107);
         },
         true,
         "it is now WAVE",
         {}},
        // Untouched: read as recorded, without a word.
        {"the file as it was imported",
         [](const std::string& p) {
             sMakeTones(p, 48000, {"L", "R"});
         },
         nullptr,
         true,
         "",
         {"L", "R"},
         12000},
        {"a longer take of the same format",
         [](const std::string& p) {
             sMakeTones(p, 48000, {"L", "R"});
         },
         [](const std::string& p) {
             sMakeTones(p, 48000, {"R", "L"}, 0.5);
         },
         true,
         "",
         {"R", "L"},
         24000},
        // Told as the file it is now, read to its own end: it has not ended short of anything.
        {"a shorter take of the same format, asked",
         [](const std::string& p) {
             sMakeTones(p, 48000, {"L", "R"}, 0.5);
         },
         [](const std::string& p) {
             sMakeTones(p, 48000, {"R", "L"});
         },
         false,
         "",
         {"R", "L"},
         12000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, c.mSilent ? 1 : 0);
        const std::string path = pathOf("lib/take.wav");
        c.mImported(path);
        importAsset("take.wav");
        if (c.mReplacement) {
            const auto imported = std::filesystem::last_write_time(path);
            c.mReplacement(path);
            // Saved over later, as a replacement is, even within the file system's resolution.
            std::filesystem::last_write_time(path, imported + std::chrono::seconds(2));
        }
        setOutput('WAVE', 'NONE');
        CLogCapture capture;
        run();
        const std::string log = capture.take();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        EXPECT_EQ(sCount(log, "take.wav changed since it was imported"), c.mReplacement ? 1u : 0u) << log;

        std::vector<std::string> told = mUI.textsOf("conversionFailed");
        if (std::string(c.mRefusal).empty()) {
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(mUI.countOf("sourceEndedShort"), 0);
            EXPECT_EQ(log.find("ended after"), std::string::npos) << log;
            EXPECT_EQ(speakertones::speakersHeard(out("take.wav"), UInt32(c.mHeard.size())), c.mHeard);
            EXPECT_EQ(sDecodedFrames(out("take.wav")), c.mFrames);
            continue;
        }
        EXPECT_TRUE(outputNames().empty()) << log;
        // What the file is now and what its library recorded read apart.
        if (const size_t now = log.find("it is now "); now != std::string::npos) {
            const size_t recorded = log.find(", where its library recorded ", now);
            ASSERT_NE(recorded, std::string::npos) << log;
            const size_t end = log.find_first_of(";\n", recorded);
            const std::string nowText = log.substr(now + 10, recorded - now - 10);
            const std::string recordedText = log.substr(recorded + 29, end - recorded - 29);
            EXPECT_NE(nowText, recordedText) << log;
        }
        if (c.mSilent) {
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(sCount(log, "\"take.wav\" changed since it was imported, skipping"), 1u) << log;
            EXPECT_GE(sCount(log, c.mRefusal), 1u) << log;
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].rfind(c.mRefusal, 0), 0u) << told[0];
        }
    }
}

// A source saved over (another rate, depth, channels or type) while a question of the run is up, after
// the run held it to its record: its output is refused in the words a change before Convert gets, and
// nothing is begun for it, the existing output left as it was.
TEST_F(ProcessorChangedSource, AFileReplacedWhileTheRunAsksIsRefusedWithTheReason)
{
    using Make = std::function<void(const std::string&)>;
    struct SCase
    {
        const char* mName;
        Make mReplacement;
        const char* mNow;
    };
    const SCase cases[] = {
        {"another rate",
         [](const std::string& p) {
             sMakeTones(p, 44100, {"L", "R"});
         },
         "WAVE, None, 44.100 kHz, 16 bits, Stereo - L R"},
        {"another depth",
         [](const std::string& p) {
             sRun("sox -D -n -r 48000 -e signed -b 24 -c 2 " + sQuoted(p) + " synth 0.25 sine 300 sine 400");
         },
         "24 bits"},
        {"other channels", [](const std::string& p) { sMakeTones(p, 48000, {"C"}); }, "Mono"},
        {"another type",
         [](const std::string& p) {
             sRun("sox -D -n -r 48000 -e signed -b 16 -c 2 -t aiff " + sQuoted(p) +
                  " synth 0.25 sine 300 sine 400");
         },
         "AIFF"},
    };
    const std::string oldOutput = "an older output";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, 0);
        const std::string path = pathOf("lib/take.wav");
        sMakeTones(path, 48000, {"L", "R"});
        importAsset("take.wav");
        makeFile("out/take.wav", oldOutput);
        mUI.answer("fileAlreadyExists", [&](CMediaAssetProcessor* p) {
            const auto imported = std::filesystem::last_write_time(path);
            c.mReplacement(path);
            std::filesystem::last_write_time(path, imported + std::chrono::seconds(2));
            p->continueAfterFileExists(kProcessorFileExistsReplace, true);
        });
        mUI.answer("conversionFailed", [](CMediaAssetProcessor* p) { p->continueAfterConversionFailed(0); });
        setOutput('WAVE', 'NONE');
        CLogCapture capture;
        run();
        const std::string log = capture.take();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        const std::vector<std::string> told = mUI.textsOf("conversionFailed");
        ASSERT_EQ(told.size(), 1u) << log;
        EXPECT_EQ(told[0].rfind("take.wav | the file changed since it was imported: it is now ", 0), 0u)
            << told[0];
        EXPECT_NE(told[0].find(c.mNow), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(", where its library recorded WAVE, None, 48.000 kHz, 16 bits, Stereo - L R; "
                               "Update Library reads it again"),
                  std::string::npos)
            << told[0];
        EXPECT_EQ(told[0].find("unexpected"), std::string::npos) << told[0];
        // Nothing begun: no partial file, the older output as it was.
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>()) << log;
        EXPECT_EQ(outputNames(), std::set<std::string>{"take.wav"});
        EXPECT_EQ(contentsOf("out/take.wav"), oldOutput);
    }
}
