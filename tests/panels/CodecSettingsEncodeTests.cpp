// From an encoder's settings window to a written file: what a person chooses is what the encoder makes,
// read back with independent readers (metaflac and flac's analysis, mediainfo, ffprobe, ogginfo).
#include "../CommandOutput.h"
#include "CodecSettingsTestSupport.h"
#include "WriteOutputSupport.h"
#include "media/flac/FLACAudioCodecSettings.h"
#include "panels/CodecSettingsWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

using namespace panelstest;

namespace {

// Interleaved stereo 16-bit signals of the frame count.
using Samples = std::vector<SInt16>;

// A tone over quiet noise in both channels, a different tone in each.
Samples sToneOverHiss(UInt32 frames)
{
    // The fixed seed gives the same noise on each call, so two outputs made from this signal
    // differ by their settings and not by their input.
    std::mt19937 noise(7);
    // The tone peaks at 8000 and the hiss at 1500, so a sum stays within 9500 and the cast to 16
    // bits cannot overflow.
    std::uniform_int_distribution<int> hiss(-1500, 1500);
    Samples samples;
    // The inner loop runs over the channels, which interleaves the samples: 88200 frames give
    // 176400 values, with 440 Hz in channel 0 and 660 Hz in channel 1.
    for (UInt32 frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            samples.push_back(
                SInt16(8000 * std::sin(2 * M_PI * (440.0 + 220 * channel) * frame / 44100.0) + hiss(noise)));
    return samples;
}

// Six partials and next to no noise: the signal a predictor of high order codes best.
Samples sPartials(UInt32 frames)
{
    // Seeded for repeatable samples, as the hiss above is; the size comparison at level 8 and
    // level 5 depends on coding the same signal twice.
    std::mt19937 noise(11);
    std::uniform_int_distribution<int> dither(-2, 2);
    // Six partials of 2500 each reach 15000 at most, and the dither adds 2, so the cast below
    // stays within 16 bits.
    const double kFrequencies[] = {220, 330, 550, 770, 1210, 1650};
    Samples samples;
    for (UInt32 frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < 2; ++channel) {
            // The channel number is added as a phase of 0 or 1 radian, so both channels hold the
            // same partials without being copies of each other.
            double value = 0;
            for (double frequency : kFrequencies)
                value += 2500 * std::sin(2 * M_PI * frequency * frame / 44100.0 + channel);
            samples.push_back(SInt16(value + dither(noise)));
        }
    return samples;
}

// A second of a tone, then a second of digital silence.
Samples sToneThenSilence()
{
    // The second half is exact zero, without dither, so an encoder has nothing to code there; that
    // is where a minimum bit rate has to hold by itself. Both channels carry the same values.
    Samples samples;
    for (UInt32 frame = 0; frame < 88200; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            samples.push_back(frame < 44100 ? SInt16(10000 * std::sin(2 * M_PI * 440.0 * frame / 44100.0))
                                            : 0);
    return samples;
}

// Folds the error stream into the answer, because tools such as flac write their verdict there.
// The redirection is appended at the end, so the command should be a single one and not a
// pipeline. A tool's error message also lands in the text that the callers parse.
std::string sRun(const std::string& command)
{
    return testcommand::sRun(command + " 2>&1");
}

// The quotes keep a path with spaces in one piece for the shell, which matters because case names
// such as "block size 2304" become file names. A single quote inside the path would end the
// quoting, so case names must not contain one.
std::string sQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// The sizes of the file's audio packets, as ffprobe finds them.
std::vector<int> sPacketSizes(const std::string& path)
{
    // The output format drops section wrappers and keys, which leaves one bare number per line.
    std::istringstream lines(
        sRun("ffprobe -v error -select_streams a:0 -show_entries packet=size -of default=nw=1:nk=1 " +
             sQuoted(path)));
    std::vector<int> sizes;
    // Blank lines are skipped because std::stoi throws on a string without digits.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            sizes.push_back(std::stoi(line));
    return sizes;
}

// Asks ffprobe for one property of the first audio stream and returns its bare value. The newline
// is removed so that the callers can compare the answer with a literal such as "LC" or convert it
// to a number.
std::string sStreamEntry(const std::string& path, const std::string& entry)
{
    std::string value = sRun("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                             " -of default=nw=1:nk=1 " + sQuoted(path));
    value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
    return value;
}

// What flac's analysis says of every subframe: the orders of the LPC subframes and the partition orders
// of every residual.
struct SFLACAnalysis
{
    // Stays empty when no subframe uses linear prediction, which is what the level 0 case expects.
    std::vector<int> mLPCOrders;
    std::vector<int> mPartitionOrders;
};

// Runs flac in analysis mode and collects the numbers line by line. Without -c the analysis would
// go to a file beside the input and there would be no text to parse.
SFLACAnalysis sAnalyse(const std::string& path)
{
    std::istringstream lines(sRun("flac -s -a -c " + sQuoted(path)));
    // The fields of a subframe's line are separated by tabs, so the pattern wants a tab between
    // the type and the order. Requiring the LPC type keeps the orders of fixed predictors out of
    // the list.
    const std::regex lpc("type=LPC\\torder=([0-9]+)");
    const std::regex partition("partition_order=([0-9]+)");
    SFLACAnalysis analysis;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, lpc))
            analysis.mLPCOrders.push_back(std::stoi(match[1]));
        // Tested independently of the LPC match, since one line can carry both numbers: an LPC
        // subframe adds to both lists, a fixed one to the partition orders alone.
        if (std::regex_search(line, match, partition))
            analysis.mPartitionOrders.push_back(std::stoi(match[1]));
    }
    return analysis;
}

// Carries one output description from the settings window to the writer. chooseSettings creates
// mInfo and leaves the chosen record on its track; writeOutput encodes with whatever mInfo holds
// then, so chooseSettings has to come first. A further chooseSettings replaces mInfo, which keeps
// one case's choices out of the next.
class CodecSettingsEncodeTest : public uitest::WidgetTest
{
protected:
    // The base fixture is set up first and torn down last, so the media library, the window hooks
    // and the folder exist only while it is active.
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        startMediaWithPanels();
        installCodecSettingsWindowHooks();
        mFolder = makeTemporaryFolder();
    }
    void TearDown() override
    {
        removeTemporaryFolder(mFolder);
        uitest::WidgetTest::TearDown();
    }

    // A stereo 16-bit 44100 Hz output of the type and codec with the stored codec settings (empty: the
    // defaults), stored again by the window as act leaves it (act presses OK).
    template <typename Window>
    void chooseSettings(UInt32 fileType, UInt32 codec,
                        void (*procedure)(const SCodecSettingsWindowContext&, UInt32),
                        const std::function<void(Window*)>& act, const CData& stored = CData())
    {
        // The context below holds plain pointers into mInfo, so mInfo is replaced before the
        // context is built and stays alive until the window has closed.
        mInfo = makeFileMediaInfo(fileType, codec, 16, 44100, 2);
        SCodecSettingsWindowContext context{mInfo.get(), mInfo->getAudioTrackMediaInfoAtIndex(0)};
        mInfo->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(stored);
        // Runs before the window opens so that an empty record is filled with the defaults. A
        // record passed in stored has to survive this step, as the cases with a stored LPC order
        // of 16 and partition orders of 9 need.
        procedure(context, kShowSettingsWindowDefaults);
        // Returns once act has closed the window, so the track holds the record that OK stored
        // when chooseSettings ends.
        codecsettingstest::runModal<Window>(procedure, context, act);
    }

    // Writes the samples through the type's writer; answers the path.
    std::string writeOutput(const std::string& name, const Samples& samples)
    {
        // The extension in the name is for the reading tools; the format written follows from the
        // file type in mInfo, which selects the writer below.
        const std::string path = mFolder + "/" + name;
        CMetadataMap tags;
        writeStereoSamples(CMediaFileRegistry::getWriteFileInfoForType(mInfo->getFileTypeID()), mInfo.get(),
                           path, samples, tags, 0);
        return path;
    }

    // Two seconds of a tone over quiet noise.
    std::string writeOutput(const std::string& name) { return writeOutput(name, sToneOverHiss(88200)); }

    // Receives the files of one test. The folder goes in TearDown, so a test must read its outputs
    // before it ends.
    std::string mFolder;
    // Owns the track whose settings the window changes and the writer reads; a test may also edit
    // the record between two writes.
    std::unique_ptr<CFileMediaInfo> mInfo;
};

using codecsettingstest::choose;

// Chooses an item by its visible text. The assertion stops an index of -1 from reaching choose,
// which would clear the selection. It leaves this helper only, so after a missing text the calling
// test records a failure and carries on with the old choice.
void chooseText(QComboBox* popUp, const QString& text)
{
    const int index = popUp->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    choose(popUp, index);
}

//----------------------------------------------------------------------------------------------------------------------
// FLAC

TEST_F(CodecSettingsEncodeTest, FLACBlockSizeAndOrdersReachTheStream)
{
    struct SCase
    {
        // Also used as the output's file name, so it has to be unique within the table.
        const char* mName;
        std::function<void(FLACAudioCodecSettingsWindow*)> mAct;
        CData mStored;
        // Expected as both the smallest and the largest block size, since the streams use one size
        // throughout.
        UInt32 mBlockSize;
        // The highest LPC order found, and the range the partition orders found lie in.
        int mLPCOrder;
        int mLowestPartitionOrder, mHighestPartitionOrder;
    };
    // Returns an action that captures the level by value, because it runs only after the table has
    // been built. Moving the preset slider is the whole choice; the window sets the other
    // parameters from it.
    auto level = [](int value) {
        return [value](FLACAudioCodecSettingsWindow* window) { window->mPresetSlider->setValue(value); };
    };
    SFLACAudioCodecSettings highLPC;
    highLPC.mMaxLPCOrder = 16;
    SFLACAudioCodecSettings highPartitions;
    // With blocks of 4608 samples, order 9 makes 512 partitions of 9 samples. That is still more
    // than the default LPC order of 8, so the encoder can use order 9 without reducing it.
    highPartitions.mMinResidualPartitionOrder = 9;
    highPartitions.mMaxResidualPartitionOrder = 9;
    const SCase cases[] = {
        // Level 0 predicts with fixed polynomials only.
        {"level 0", level(0), CData(), 1152, -1, 2, 2},
        {"level 8", level(8), CData(), 4608, 12, 0, 6},
        {"block size 2304",
         [](FLACAudioCodecSettingsWindow* window) {
             // Looks the size up by the item's data, so the test does not depend on how the item
             // is worded. Only the current item changes, without the activated signal that choose
             // sends, and the size must still reach the stream.
             window->mBlockSizePopUpButton->setCurrentIndex(
                 window->mBlockSizePopUpButton->findData(QVariant::fromValue(UInt32(2304))));
         },
         CData(), 2304, 8, 3, 3},
        {"LPC order 4",
         [](FLACAudioCodecSettingsWindow* window) {
             window->mLinearPredictionConstantOrderSlider->setValue(4);
         },
         CData(), 4608, 4, 3, 3},
        {"partition orders 5 to 5",
         [](FLACAudioCodecSettingsWindow* window) {
             // The orders start at 3 to 3. Raising the maximum first gives 3 to 5, and the minimum
             // can then move to 5 without dragging the maximum.
             window->mMaximumResidualPartionOrderSlider->setValue(5);
             window->mMinimumResidualPartionOrderSlider->setValue(5);
         },
         CData(), 4608, 8, 5, 5},
        // Orders beyond the streamable subset, kept from the record: the stream leaves the subset.
        {"a stored LPC order of 16", [](FLACAudioCodecSettingsWindow*) {}, highLPC.getData(), 4608, 16, 3, 3},
        {"stored partition orders of 9", [](FLACAudioCodecSettingsWindow*) {}, highPartitions.getData(), 4608,
         8, 9, 9},
    };
    // Whole blocks of every size listed, so that the last block is no shorter than the others.
    const Samples samples = sPartials(4608 * 12);
    // The 55296 frames make 12 blocks of 4608, 24 of 2304 or 48 of 1152.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        chooseSettings<FLACAudioCodecSettingsWindow>(
            'FLAC', 'FLAC', showFLACAudioCodecSettings,
            [&](FLACAudioCodecSettingsWindow* window) {
                c.mAct(window);
                window->mOKButton->click();
            },
            c.mStored);
        const std::string path = writeOutput(std::string(c.mName) + ".flac", samples);
        // STREAMINFO states the smallest and largest block size of the whole stream, so one
        // metadata block answers for all frames.
        const std::string info = sRun("metaflac --list --block-type=STREAMINFO " + sQuoted(path));
        const std::string blockSize = std::to_string(c.mBlockSize) + " samples";
        EXPECT_NE(info.find("minimum blocksize: " + blockSize), std::string::npos) << info;
        EXPECT_NE(info.find("maximum blocksize: " + blockSize), std::string::npos) << info;
        const SFLACAnalysis analysis = sAnalyse(path);
        // A negative order stands for a stream without any LPC subframe. The other branch must
        // first know that the list is not empty, since dereferencing max_element of an empty range
        // is undefined.
        if (c.mLPCOrder < 0) {
            EXPECT_TRUE(analysis.mLPCOrders.empty());
        } else {
            ASSERT_FALSE(analysis.mLPCOrders.empty());
            // The highest order is compared, not each one, because the encoder may code a subframe
            // with fewer coefficients. It is enough that the limit is reached somewhere and never
            // exceeded.
            EXPECT_EQ(*std::max_element(analysis.mLPCOrders.begin(), analysis.mLPCOrders.end()), c.mLPCOrder);
        }
        ASSERT_FALSE(analysis.mPartitionOrders.empty());
        // The partition orders are checked against bounds because the encoder picks within the
        // permitted range: level 8 may land anywhere from 0 to 6. Where both bounds are equal, as
        // in 3 to 3, they pin every order found.
        EXPECT_GE(*std::min_element(analysis.mPartitionOrders.begin(), analysis.mPartitionOrders.end()),
                  c.mLowestPartitionOrder);
        EXPECT_LE(*std::max_element(analysis.mPartitionOrders.begin(), analysis.mPartitionOrders.end()),
                  c.mHighestPartitionOrder);
        // Decodes the whole file as a last check, since the metadata and the analysis could look
        // right on a stream that does not decode.
        const std::string test = sRun("flac -t " + sQuoted(path));
        EXPECT_NE(test.find(": ok"), std::string::npos) << test;
    }
}

// Before, the level only chose the window's preset: level 8 encoded exactly as the same fields at level 5.
TEST_F(CodecSettingsEncodeTest, FLACLevelEightGetsTheLibrarysOwnExtras)
{
    // Lets the window store the level 8 record, encodes with it, then changes nothing but the
    // level number and encodes the same samples again. A smaller first file shows that the level
    // itself reaches the library beside the individual fields.
    chooseSettings<FLACAudioCodecSettingsWindow>('FLAC', 'FLAC', showFLACAudioCodecSettings,
                                                 [](FLACAudioCodecSettingsWindow* window) {
                                                     window->mPresetSlider->setValue(8);
                                                     window->mOKButton->click();
                                                 });
    const Samples samples = sPartials(4608 * 12);
    const auto levelEight = std::filesystem::file_size(writeOutput("level8.flac", samples));
    // The same fields at level 5: only what the level brings of its own differs.
    SFLACAudioCodecSettings settings(mInfo->getAudioTrackMediaInfoAtIndex(0)->getCodecSettings());
    // If the window had stored another level, the comparison of sizes below would say nothing
    // about level 8.
    ASSERT_EQ(settings.mCompressionLevel, 8u);
    settings.mCompressionLevel = 5;
    // Edits the record on the track directly; going through the window's slider would apply the
    // whole preset of level 5 and change the other fields too.
    mInfo->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(settings.getData());
    const auto levelFive = std::filesystem::file_size(writeOutput("level5.flac", samples));
    EXPECT_LT(levelEight, levelFive);
}

//----------------------------------------------------------------------------------------------------------------------
// MP3

TEST_F(CodecSettingsEncodeTest, EveryMP3ChoiceReachesTheStream)
{
    // Frame sizes at 44100 Hz: 104 bytes at 32 kbit/s, 313 at 96, 522 at 160, 835 at 256.
    struct SCase
    {
        const char* mName;
        std::function<void(LAMEAudioCodecSettingsWindow*)> mAct;
        // Makes its own expectations on the written file, because the cases need different tools
        // and different properties.
        std::function<void(const std::string& path)> mCheck;
    };
    // The methods are items 0 for constant, 1 for average and 2 for variable. A null rate leaves
    // the bit-rate pop-up alone, as the variable method goes by the quality slider.
    auto method = [](LAMEAudioCodecSettingsWindow* window, int index, const char* rate) {
        choose(window->mMethodPopUpButton, index);
        if (rate != nullptr)
            chooseText(window->mBitratePopUpButton, rate);
    };
    // The single quotes are needed for the shell: the template contains a semicolon and, in one
    // case, a vertical bar, which would otherwise split the command.
    auto mediaInfo = [](const std::string& path, const char* inform) {
        return sRun("mediainfo --Inform='Audio;" + std::string(inform) + "' " + sQuoted(path));
    };
    // Builds a check that runs long after this call has returned, hence the captures by value.
    // Only the pointer of inform is captured, so it has to be a string literal.
    auto expectInfo = [=](const char* inform, const std::string& expected) {
        return [=](const std::string& path) {
            const std::string info = mediaInfo(path, inform);
            EXPECT_NE(info.find(expected), std::string::npos) << info;
        };
    };
    // The header bits of every frame, as mediainfo lists them.
    auto expectHeaderBits = [](bool copyright, bool original) {
        return [=](const std::string& path) {
            const std::string details = sRun("mediainfo --Details=1 " + sQuoted(path));
            // Counts the matches in the whole listing by the distance between the first regex
            // iterator and the end iterator.
            const auto count = [&](const std::string& pattern) {
                const std::regex expression(pattern);
                return std::distance(std::sregex_iterator(details.begin(), details.end(), expression),
                                     std::sregex_iterator());
            };
            // Makes sure the bits were listed at all. Without it, a listing in which neither
            // pattern occurs would satisfy the two checks for zero below.
            EXPECT_GT(count("copyright:\\s+Yes") + count("copyright:\\s+No"), 10);
            EXPECT_EQ(count(copyright ? "copyright:\\s+No" : "copyright:\\s+Yes"), 0);
            EXPECT_EQ(count(original ? "original_home:\\s+No" : "original_home:\\s+Yes"), 0);
        };
    };
    // Every frame's main_data_begin (which mediainfo calls main_data_end): 0 means no bit reservoir.
    auto reservoirFrames = [](const std::string& path) {
        const std::string details = sRun("mediainfo --Details=1 " + sQuoted(path));
        const std::regex begin("main_data_end:\\s+([0-9]+)");
        // Counts frames, not bytes: the comparison adds 1 for a frame with a nonzero value. No
        // match at all would also give 0, so the plain "320" case, which wants more than 0, proves
        // that the pattern finds something.
        int used = 0;
        for (auto it = std::sregex_iterator(details.begin(), details.end(), begin);
             it != std::sregex_iterator(); ++it)
            used += std::stoi((*it)[1]) != 0;
        return used;
    };
    // An MP3 frame at 44100 Hz takes 144 * rate / 44100 bytes, rounded down, plus one byte when
    // padded. At 160 kbit/s that is 522.4, so frames have 522 or 523 bytes and the upper limit in
    // the table is 523.
    auto packetsWithin = [](int smallest, int largest) {
        return [=](const std::string& path) {
            const std::vector<int> sizes = sPacketSizes(path);
            // Two seconds hold about 77 frames of 1152 samples, so 50 guards against an output
            // that was cut short or not readable.
            ASSERT_GT(sizes.size(), 50u);
            EXPECT_GE(*std::min_element(sizes.begin(), sizes.end()), smallest);
            EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), largest);
        };
    };
    const SCase cases[] = {
        {"constant 192", [=](auto* window) { method(window, 0, "192 kbps"); },
         expectInfo("%BitRate_Mode%|%BitRate%", "CBR|192000")},
        {"average 128", [=](auto* window) { method(window, 1, "128 kbps"); },
         expectInfo("%Encoded_Library_Settings%", "--abr 128")},
        {"variable at the best quality",
         [=](auto* window) {
             method(window, 2, nullptr);
             // The slider counts quality upwards while LAME's V scale counts it downwards: 9 on
             // the slider has to become -V 0, and 0 in the next case -V 9.
             window->mQualitySlider->setValue(9);
         },
         expectInfo("%Encoded_Library_Settings%", "-V 0")},
        {"variable at the smallest size",
         [=](auto* window) {
             method(window, 2, nullptr);
             window->mQualitySlider->setValue(0);
         },
         expectInfo("%Encoded_Library_Settings%", "-V 9")},
        // The average method's minimum and maximum hold, silence included.
        {"average with a minimum of 96 and a maximum of 160",
         [=](auto* window) {
             // The rates 96, 128 and 160 are already in the order that the three pop-ups keep
             // among themselves, so no choice here moves another pop-up.
             method(window, 1, "128 kbps");
             window->mBitrateMinimumEnabledCheckBox->click();
             chooseText(window->mBitrateMinimumPopUpButton, "96 kbps");
             window->mBitrateMaximumEnabledCheckBox->click();
             chooseText(window->mBitrateMaximumPopUpButton, "160 kbps");
         },
         packetsWithin(313, 523)},
        // LAME's average method holds its minimum on silence with the box off too; the box's flag reaching
        // the library is seen in LAMEAudioCodec.SetsTheLibraryUpAsTheSettingsSay.
        {"strictly enforced minimum",
         [=](auto* window) {
             // A frame at 112 kbit/s takes 365.7 bytes, so 365 is the lower limit. The upper limit
             // of 10000 is far above the 1045 bytes of a padded 320 kbit/s frame and leaves the
             // maximum untested.
             method(window, 1, "128 kbps");
             window->mBitrateMinimumEnabledCheckBox->click();
             chooseText(window->mBitrateMinimumPopUpButton, "112 kbps");
             window->mBitrateMinimumStrictlyEnforcedCheckBox->click();
         },
         packetsWithin(365, 10000)},
        // The window shows an average's minimum disabled once the variable method is chosen.
        {"variable leaves out a minimum set for the average",
         [=](auto* window) {
             method(window, 1, "128 kbps");
             window->mBitrateMinimumEnabledCheckBox->click();
             // If this minimum were applied, frames would have 835 bytes or more. The limit of 834
             // therefore fails as soon as a single frame is held at it.
             chooseText(window->mBitrateMinimumPopUpButton, "256 kbps");
             method(window, 2, nullptr);
         },
         packetsWithin(0, 834)},
        {"mono", [](auto* window) { choose(window->mStereoModePopUpButton, 1); },
         [](const std::string& path) { EXPECT_EQ(sStreamEntry(path, "channels"), "1"); }},
        {"stereo", [](auto* window) { choose(window->mStereoModePopUpButton, 2); },
         expectInfo("%Encoded_Library_Settings%", "-m s")},
        {"joint stereo", [](auto* window) { choose(window->mStereoModePopUpButton, 3); },
         expectInfo("%Format_Settings_Mode%", "Joint stereo")},
        {"copyrighted", [](auto* window) { window->mAudioIsCopyrightedCheckBox->click(); },
         expectHeaderBits(true, false)},
        {"original", [](auto* window) { window->mOriginalMaterialCheckBox->click(); },
         expectHeaderBits(false, true)},
        // At 320 kbit/s strict ISO compliance leaves the bit reservoir unused.
        {"320 within ISO",
         [=](auto* window) {
             method(window, 0, "320 kbps");
             window->mEnforceStrictISOComplianceCheckBox->click();
         },
         [=](const std::string& path) { EXPECT_EQ(reservoirFrames(path), 0); }},
        {"320", [=](auto* window) { method(window, 0, "320 kbps"); },
         [=](const std::string& path) { EXPECT_GT(reservoirFrames(path), 0); }},
        // At 32 kbit/s the encoder lowers the rate when it may.
        {"32 at a lowered rate", [=](auto* window) { method(window, 0, "32 kbps"); },
         [](const std::string& path) { EXPECT_LT(std::stoi(sStreamEntry(path, "sample_rate")), 44100); }},
        {"32 at the source rate",
         [=](auto* window) {
             method(window, 0, "32 kbps");
             // The box is ticked by default, so this click takes the permission away and the
             // stream has to keep 44100 Hz.
             window->mBitrateAllowSampleRateAdjustmentCheckBox->click();
         },
         [](const std::string& path) { EXPECT_EQ(sStreamEntry(path, "sample_rate"), "44100"); }},
    };
    // One signal serves all cases: the tone gives the encoder something to code and the silence
    // shows whether a minimum holds without it.
    const Samples samples = sToneThenSilence();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case starts from a new track with the default settings, so the boxes clicked by one
        // case are not still ticked in the next.
        chooseSettings<LAMEAudioCodecSettingsWindow>('MP3 ', 'LAME', showLAMEAudioCodecSettings,
                                                     [&](LAMEAudioCodecSettingsWindow* window) {
                                                         c.mAct(window);
                                                         window->mOKButton->click();
                                                     });
        c.mCheck(writeOutput(std::string(c.mName) + ".mp3", samples));
    }
}

//----------------------------------------------------------------------------------------------------------------------
// Vorbis

TEST_F(CodecSettingsEncodeTest, VorbisRatesReachTheStreamHeader)
{
    struct SCase
    {
        const char* mName;
        std::function<void(VorbisAudioCodecSettingsWindow*)> mAct;
        // Searched as parts of the text, so their order in the answer does not matter; a line such
        // as "Lower bitrate not set" shows that a limit was left out.
        std::vector<const char*> mExpected; // lines of ogginfo's answer
    };
    // Row 0 of the matrix encodes to an average rate. A null minimum or maximum leaves that box
    // unticked, so the cases can combine the limits freely around the fixed 128 kbps.
    auto average = [](VorbisAudioCodecSettingsWindow* window, const char* minimum, const char* maximum) {
        window->mEncodeBasedOnMatrix->cellAtRow(0)->click();
        chooseText(window->mAverageBitratePopUpButton, "128 kbps");
        if (minimum != nullptr) {
            window->mAverageBitrateMinimumEnabledCheckBox->click();
            chooseText(window->mAverageBitrateMinimumPopUpButton, minimum);
        }
        if (maximum != nullptr) {
            window->mAverageBitrateMaximumEnabledCheckBox->click();
            chooseText(window->mAverageBitrateMaximumPopUpButton, maximum);
        }
    };
    const SCase cases[] = {
        {"average alone",
         [=](auto* window) { average(window, nullptr, nullptr); },
         {"Nominal bitrate: 128.000000 kb/s", "Upper bitrate not set", "Lower bitrate not set"}},
        {"average within a minimum and a maximum",
         [=](auto* window) { average(window, "96 kbps", "192 kbps"); },
         {"Nominal bitrate: 128.000000 kb/s", "Upper bitrate: 192.000000 kb/s",
          "Lower bitrate: 96.000000 kb/s"}},
        {"a minimum alone",
         [=](auto* window) { average(window, "112 kbps", nullptr); },
         {"Upper bitrate not set", "Lower bitrate: 112.000000 kb/s"}},
        {"a maximum alone",
         [=](auto* window) { average(window, nullptr, "160 kbps"); },
         {"Upper bitrate: 160.000000 kb/s", "Lower bitrate not set"}},
        // By quality the limits chosen for the average are not the encoder's.
        {"quality",
         [=](auto* window) {
             // Sets everything up for the average first and switches to quality last, so the
             // record still carries limits that the encoder must pass over.
             average(window, "96 kbps", "192 kbps");
             window->mEncodeBasedOnMatrix->cellAtRow(1)->click();
         },
         {"Upper bitrate not set", "Lower bitrate not set"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        chooseSettings<VorbisAudioCodecSettingsWindow>('OGG ', 'Vorb', showVorbisAudioCodecSettings,
                                                       [&](VorbisAudioCodecSettingsWindow* window) {
                                                           c.mAct(window);
                                                           window->mOKButton->click();
                                                       });
        const std::string info = sRun("ogginfo " + sQuoted(writeOutput(std::string(c.mName) + ".ogg")));
        for (const char* line : c.mExpected)
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }
}

// Encodes the same signal at slider values 1 and 9 and compares the nominal rates that ogginfo
// reads from the headers.
TEST_F(CodecSettingsEncodeTest, VorbisQualityDecidesTheNominalRate)
{
    // A higher slider value gives a higher nominal rate, and neither is the managed one.
    auto nominal = [&](int slider) {
        chooseSettings<VorbisAudioCodecSettingsWindow>('OGG ', 'Vorb', showVorbisAudioCodecSettings,
                                                       [&](VorbisAudioCodecSettingsWindow* window) {
                                                           window->mQualitySlider->setValue(slider);
                                                           window->mOKButton->click();
                                                       });
        const std::string text =
            sRun("ogginfo " + sQuoted(writeOutput("q" + std::to_string(slider) + ".ogg")));
        // The label is 17 characters long, so the number starts at that offset; std::stod stops at
        // the unit behind it.
        const size_t at = text.find("Nominal bitrate: ");
        // An EXPECT is used because the lambda returns a value, which an ASSERT does not allow. A
        // missing label gives 0.0, and the check on low or on high then fails.
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? 0.0 : std::stod(text.substr(at + 17));
    };
    const double low = nominal(1);
    const double high = nominal(9);
    EXPECT_GT(low, 0.0);
    // The factor of 2 asks for a clear effect of the slider, which a small difference in the
    // reported rates would not show.
    EXPECT_GT(high, low * 2);
}

//----------------------------------------------------------------------------------------------------------------------
// AAC

TEST_F(CodecSettingsEncodeTest, AACModeRateAndQualityReachTheStream)
{
    struct SCase
    {
        const char* mName;
        // The pop-up's index: 0 constant, 1 average, 2 constrained, 3 variable.
        int mMode;
        const char* mRate;        // null: the mode's first item, "Recommended"
        int mQuality;             // -1: left as it is
        double mLowest, mHighest; // the stream's bit rate, bit/s
    };
    // The limits leave room for the encoder: 96 kbps is accepted from 86400 to 105600, 10 percent
    // either way. The two constrained cases share quality 0 and differ in the rate. With a range
    // chosen, the stream must stay near it; with "Recommended", the low quality must bring the
    // rate under 60000. An upper limit of 1e9 means none.
    const SCase cases[] = {
        {"constant", 0, "96 kbps", -1, 86400, 105600},
        {"average", 1, "160 kbps", -1, 144000, 176000},
        {"constrained", 2, "128 kbps - 145 kbps", 0, 115200, 160000},
        {"constrained by quality", 2, nullptr, 0, 0, 60000},
        {"variable at the lowest quality", 3, nullptr, 0, 0, 60000},
        {"variable at the highest quality", 3, nullptr, 127, 200000, 1e9},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        chooseSettings<AACAudioCodecSettingsWindow>(
            'MP4 ', 'mp4a', showAACAudioCodecSettings, [&](AACAudioCodecSettingsWindow* window) {
                // The mode comes first because choosing it fills the bit-rate pop-up anew; an item
                // such as "128 kbps - 145 kbps" exists only in the constrained mode.
                choose(window->bitrateControlModePopUpButton, c.mMode);
                if (c.mRate != nullptr)
                    chooseText(window->bitratePopUpButton, c.mRate);
                if (c.mQuality >= 0)
                    window->qualitySlider->setValue(c.mQuality);
                window->mOKButton->click();
            });
        const std::string path = writeOutput(std::string(c.mName) + ".m4a");
        EXPECT_EQ(sStreamEntry(path, "profile"), "LC");
        const std::string rate = sStreamEntry(path, "bit_rate");
        // Stops here on an empty answer, on which std::stod would throw.
        ASSERT_FALSE(rate.empty());
        EXPECT_GE(std::stod(rate), c.mLowest);
        EXPECT_LE(std::stod(rate), c.mHighest);
    }
}

} // namespace
