// A source that ends before the length it was imported with (cut short after the import, before its turn
// or while it is converted) gives what it holds, as sox and ffmpeg do, and the user is told what was read of
// what was stated, in one log entry. Where the output would replace an existing file, that file stays byte
// for byte: only a whole output replaces one. A split set whose files differ in length is no such source:
// it is written whole, as long as its longest file.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"
#include "../../PartialFiles.h"

#include "media/mp4/CMP4MediaFile.h"

#include <filesystem>
#include <functional>

using namespace processortest;

namespace {

// Bytes no conversion writes: the old output as it was.
const std::string sOldOutput(6000, 'o');

// Calls the action when the first item's writing begins ('Pro2'): its chain is built, the source open.
class CItemBegunListener : public CProcessorRecordingListener
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        if ((event.getKind() == kProcessorItemBegunEventKind) && mOnFirstItem) {
            auto action = std::move(mOnFirstItem);
            mOnFirstItem = nullptr;
            action();
        }
        return CProcessorRecordingListener::handleEvent(event);
    }
    std::function<void()> mOnFirstItem;
};

class ProcessorShortSource : public ProcessorRunFixture
{
protected:
    // lib/take 01.<extension> and lib/take 02.wav: three seconds of 44.1 kHz stereo, identified; the first
    // cut to the fraction of its bytes before that when one is given. The extension "set" makes the first
    // take a split set of two mono files whose lengths differ: take 01.L.wav of two seconds and take
    // 01.R.wav of half a second.
    void addTakes(const std::string& extension, double cutBeforeImport = 0.0)
    {
        std::string lib = sQuoted(pathOf("lib"));
        sRun("cd " + lib +
             " && sox -D -n -r 44100 -e signed -b 16 -c 2 whole.wav synth 3 sine 300 sine 500 "
             "vol 0.5 && cp whole.wav 'take 02.wav'");
        if (extension == "set") {
            sRun("cd " + lib +
                 " && sox -D -n -r 44100 -e signed -b 16 -c 1 'take 01.L.wav' synth 2 sine 300 vol 0.5"
                 " && sox -D -n -r 44100 -e signed -b 16 -c 1 'take 01.R.wav' synth 0.5 sine 500 vol 0.5"
                 " && rm whole.wav");
            CMediaAsset* set = new CMediaAsset(*mLibrary);
            set->addFileMediaInfo(identifyLibraryFile("take 01.L.wav"));
            set->addFileMediaInfo(identifyLibraryFile("take 01.R.wav"));
            set->setAudioChannelMap(0, 2);
            mAssets.add(set);
            addIdentifiedAsset("take 02.wav");
            return;
        }
        if (extension == "wav")
            sRun("cd " + lib + " && mv whole.wav 'take 01.wav'");
        else if (extension == "flac")
            sRun("cd " + lib + " && flac -s -f -o 'take 01.flac' whole.wav && rm whole.wav");
        else if (extension == "ogg")
            addUnreadableChain();
        else
            sRun("cd " + lib + " && lame --quiet -b 128 whole.wav 'take 01.mp3' && rm whole.wav");
        if (cutBeforeImport > 0.0)
            cut(pathOf("lib/take 01." + extension), cutBeforeImport);
        addIdentifiedAsset("take 01." + extension);
        addIdentifiedAsset("take 02.wav");
    }
    // lib/take 01.ogg: a chain of the first 1.2 s of whole.wav and the rest, by oggenc and cat, whose second
    // link's header page fails its checksum: that link's audio can't be read.
    void addUnreadableChain()
    {
        sRun("cd " + sQuoted(pathOf("lib")) +
             " && sox whole.wav first.wav trim 0 1.2 && sox whole.wav rest.wav trim 1.2"
             " && oggenc -Q -o first.ogg first.wav && oggenc -Q -o rest.ogg rest.wav"
             " && rm whole.wav first.wav rest.wav");
        std::string rest = contentsOf("lib/rest.ogg");
        // Past the first page (58 bytes), inside the headers' page.
        rest.at(200) ^= 0x55;
        makeFile("lib/take 01.ogg", contentsOf("lib/first.ogg") + rest);
    }
    // Cuts the file to the fraction of its bytes.
    void cut(const std::string& path, double fraction)
    {
        std::filesystem::resize_file(path,
                                     std::uintmax_t(double(std::filesystem::file_size(path)) * fraction));
    }
};

} // namespace

TEST_F(ProcessorShortSource, WhatWasReadIsToldAndReplacesNoExistingFile)
{
    // Cut before the import, a FLAC file's header states more than it holds.
    // Or as made, a file that holds less than it states.
    enum EWhen { kBeforeItsImport, kBeforeItsTurn, kDuringItsConversion, kAsMade };
    struct SCase
    {
        const char* mName;
        const char* mSource; // the first take's extension
        UInt32 mFileType;
        UInt32 mCodec;
        const char* mOutput; // the first take's output name, before any channel suffix
        EWhen mWhen;
        bool mExisting;    // earlier outputs of the first take's names, replaced when asked
        bool mSplitOutput; // one mono file per channel, named with the suffixes L and R
        bool mNormalise;   // the source is read twice: measured, then converted
        bool mSilent;
        UInt32 mAnswer; // to the alert: 0 continue, 3 stop
    } cases[] = {
        {"WAVE cut before its turn", "wav", 'WAVE', 'NONE', "take 01.wav", kBeforeItsTurn, false, false,
         false, false, 0},
        {"WAVE cut while the existing-file question is up", "wav", 'WAVE', 'NONE', "take 01.wav",
         kBeforeItsTurn, true, false, false, false, 0},
        {"WAVE cut during its conversion", "wav", 'WAVE', 'NONE', "take 01.wav", kDuringItsConversion, false,
         false, false, false, 0},
        {"WAVE cut during its conversion to FLAC", "wav", 'FLAC', 'FLAC', "take 01.flac",
         kDuringItsConversion, false, false, false, false, 0},
        {"WAVE cut during its conversion over an existing file", "wav", 'WAVE', 'NONE', "take 01.wav",
         kDuringItsConversion, true, false, false, false, 0},
        {"WAVE cut before its turn, measured for normalising", "wav", 'WAVE', 'NONE', "take 01.wav",
         kBeforeItsTurn, false, false, true, false, 0},
        {"FLAC to M4A over an existing file", "flac", kMP4FileType, 'mp4a', "take 01.m4a", kBeforeItsTurn,
         true, false, false, false, 0},
        {"FLAC whose header states more than it holds", "flac", 'WAVE', 'NONE', "take 01.wav",
         kBeforeItsImport, false, false, false, false, 0},
        {"MP3 to FLAC", "mp3", 'FLAC', 'FLAC', "take 01.flac", kBeforeItsTurn, false, false, false, false, 0},
        // The first link is read, as ffmpeg reads it; the second, stated by its granules, is told as lost.
        {"Ogg Vorbis chain whose second link's headers can't be read", "ogg", 'WAVE', 'NONE', "take 01.wav",
         kAsMade, false, false, false, false, 0},
        {"MP3 to FLAC over an existing file, stopping", "mp3", 'FLAC', 'FLAC', "take 01.flac", kBeforeItsTurn,
         true, false, false, false, 3},
        // A run that logs its errors skips existing outputs without asking: there is none here.
        {"WAVE in a run that logs its errors", "wav", 'WAVE', 'NONE', "take 01.wav", kDuringItsConversion,
         false, false, false, true, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        setPreference(kConverterSilentPref, c.mSilent ? 1 : 0);
        addTakes(c.mSource, (c.mWhen == kBeforeItsImport) ? 0.4 : 0.0);
        setOutputAsThePopUpsDo(c.mFileType, c.mCodec);
        mSettings.mSplitAudioFileOption = c.mSplitOutput ? CMediaAssetProcessSettings::kSplitAlways
                                                         : CMediaAssetProcessSettings::kSplitInterleaved;
        // Names with the channel suffix before the extension.
        setPreference(kConverterSplitNamingSchemePref, 1);
        mSettings.mNormalizeEnabled = c.mNormalise;
        // The outputs of a take by its name.
        auto outputsOf = [&c](const std::string& take) {
            std::string extension = std::filesystem::path(c.mOutput).extension().string();
            return c.mSplitOutput ? std::vector<std::string>{take + ".L" + extension, take + ".R" + extension}
                                  : std::vector<std::string>{take + extension};
        };
        const std::vector<std::string> outputs = outputsOf("take 01");
        std::string source = pathOf(std::string("lib/take 01.") + c.mSource);
        SInt64 stated = mAssets[0]->getDuration().getSampleCount();
        ASSERT_NEAR(double(stated), 3.0 * 44100, 0.05 * 44100);
        if (c.mExisting)
            for (const std::string& output : outputs)
                makeFile("out/" + output, sOldOutput);

        auto answerExists = [&c, source, this](CMediaAssetProcessor* p) {
            if (c.mWhen == kBeforeItsTurn)
                cut(source, 0.4);
            p->continueAfterFileExists(kProcessorFileExistsReplace, true);
        };
        mUI.answer("fileAlreadyExists", answerExists);
        mUI.answer("filesAlreadyExist", answerExists);
        mUI.answer("sourceEndedShort", [answer = c.mAnswer](CMediaAssetProcessor* p) {
            p->continueAfterConversionFailed(answer);
        });
        if ((c.mWhen == kBeforeItsTurn) && !c.mExisting)
            cut(source, 0.4);
        CItemBegunListener listener;
        if (c.mWhen == kDuringItsConversion)
            // Its reader is ready and has read nothing yet: the cut, half-way into a slice and into a frame,
            // leaves less than the reader found there.
            listener.mOnFirstItem = [&] { cut(source, 0.4); };
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &listener, &mSettings, mAssets, nullptr);
        CLogCapture capture;
        run();
        std::string log = capture.take();

        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        // What was read and what was stated, in the log, whether the user is asked or not: one entry, however
        // often the source was read.
        EXPECT_EQ(sCount(log, "of its stated " + std::to_string(stated) + " sample frames ("), 1u) << log;
        EXPECT_EQ(sCount(log, "of its stated " + std::to_string(stated) + " sample frames"), 1u) << log;
        if (c.mExisting) {
            for (const std::string& output : outputs) {
                EXPECT_TRUE(contentsOf("out/" + output) == sOldOutput) << output << " replaced\n" << log;
                // The log names the partial file it removed, not the file it left in place.
                EXPECT_EQ(sCount(log, pathOf("out/.") + output + ".partial-"), 1u) << log;
            }
            EXPECT_EQ(sCount(log, "removed the partly read output " + pathOf("out/.")), 1u) << log;
        } else {
            // Read losslessly from PCM, every whole frame the source holds, as ffmpeg reads it; else what the
            // file holds, give or take the last packet.
            const bool exact =
                (std::string(c.mSource) == "wav") && ((c.mCodec == 'NONE') || (c.mCodec == 'FLAC'));
            SInt64 held = sDecodedFrames(source);
            for (const std::string& output : outputs) {
                ASSERT_TRUE(std::filesystem::exists(out(output))) << output << "\n" << log;
                SInt64 written = sDecodedFrames(out(output));
                if (exact) {
                    EXPECT_EQ(written, held) << output << "\n" << log;
                } else {
                    EXPECT_GT(written, SInt64(0.8 * 44100)) << log;
                    EXPECT_LT(written, SInt64(1.6 * 44100)) << log;
                }
            }
        }
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>()) << log;

        // The user is told once, with the take, what was read and stated, and any file left as it was.
        std::vector<std::string> told = mUI.textsOf("sourceEndedShort");
        EXPECT_EQ(told.size(), c.mSilent ? 0u : 1u) << log;
        if (!c.mSilent && (told.size() == 1)) {
            std::string text = told[0];
            std::string what = text.substr(0, text.find(" | "));
            text = text.substr(what.size() + 3);
            std::string read = text.substr(0, text.find(" | "));
            text = text.substr(read.size() + 3);
            std::string statedText = text.substr(0, text.find(" | "));
            std::string kept = text.substr(statedText.size() + 3);
            EXPECT_EQ(what, sUTF8(mAssets[0]->getFilenamesString()));
            EXPECT_FALSE(read.empty());
            EXPECT_FALSE(statedText.empty());
            EXPECT_NE(read, statedText);
            std::string existing;
            for (const std::string& output : outputs)
                existing += (existing.empty() ? "" : ", ") + output;
            EXPECT_EQ(kept, c.mExisting ? existing : std::string());
        }
        EXPECT_EQ(mUI.countOf("conversionFailed"), 0) << log;
        // The whole take after it is written unless the user stopped.
        EXPECT_EQ(std::filesystem::exists(out(outputsOf("take 02")[0])), c.mAnswer == 0) << log;
        // What the source lacked counts as done: a run that went on ends with all of its work done.
        const CMediaAssetProcessorInternals& internals = processor().getInternals();
        if (c.mAnswer == 0) {
            EXPECT_NEAR(internals.mDone.getSecondCount(), internals.mTotal.getSecondCount(), 0.01);
        }
        // Only a file put in place is reported written.
        int written = (c.mExisting ? 0 : 1) + ((c.mAnswer == 0) ? 1 : 0);
        EXPECT_EQ(listener.countOf(kProcessorItemWrittenEventKind), written) << log;
    }
}

// A split set whose files differ in length is as long as its longest file: written whole, the shorter
// file's channel silent after its end, and the log names that file. Nothing was cut, so nobody is asked.
TEST_F(ProcessorShortSource, ASplitSetWhoseFilesDifferInLengthIsWrittenWhole)
{
    addTakes("set");
    setOutputAsThePopUpsDo('WAVE', 'NONE');
    mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitInterleaved;
    CLogCapture capture;
    run();
    const std::string log = capture.take();

    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
    EXPECT_EQ(mUI.countOf("sourceEndedShort"), 0) << log;
    EXPECT_EQ(mUI.countOf("conversionFailed"), 0) << log;
    EXPECT_EQ(sCount(log, "The audio of take 01.R.wav ends after 22050 of the 88200 sample frames"), 1u)
        << log;
    const std::string written = sQuoted(out("take 01.wav"));
    EXPECT_EQ(sDecodedFrames(out("take 01.wav")), 88200);
    // The right channel holds its half second of tone, then silence; the left goes on to the end.
    EXPECT_NE(sRun("sox " + written + " -n remix 2 trim 0 0.5 stat 2>&1").find("Rough   frequency:"),
              std::string::npos);
    const std::string after = sRun("sox " + written + " -n remix 2 trim 0.5 stat 2>&1");
    EXPECT_NE(after.find("Maximum amplitude:     0.000000"), std::string::npos) << after;
    const std::string left = sRun("sox " + written + " -n remix 1 trim 1.5 stat 2>&1");
    EXPECT_EQ(left.find("Maximum amplitude:     0.000000"), std::string::npos) << left;
}
