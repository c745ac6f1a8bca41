// Rapid conversions run from end to end on real files: how dropped folders and files become libraries,
// which settings a run uses, and that every way out ends the run once and cleanly.
#include "AudioRapidConvertTestSupport.h"

#include "../SpeakerTones.h"

#include "framework/AppPreferences.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "views/CPresenter.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace rapidtest;

namespace {

// Adds one helper to the shared fixture. It reads the libraries of a finished or running
// controller, so a test can compare them with plain nested lists of names.
class AudioRapidConvertRun : public RapidConvertTest
{
protected:
    // The names of the assets' first files, library by library.
    static std::vector<std::vector<std::string>> assetNames(AudioRapidConvertWindowController* controller)
    {
        // Libraries keep the order the controller holds them in, so the outer list also checks
        // queue order. Names inside a library are sorted, so the order in which its files were
        // imported makes no difference to a comparison.
        std::vector<std::vector<std::string>> result;
        for (UInt32 i = 0; i < controller->libraries().getCount(); i++) {
            CMediaAssetArray assets = controller->libraries()[i]->getAllMediaAssets();
            std::vector<std::string> names;
            for (UInt32 j = 0; j < assets.getCount(); j++)
                names.push_back(assets[j]->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String());
            std::sort(names.begin(), names.end());
            result.push_back(names);
        }
        return result;
    }
};

TEST_F(AudioRapidConvertRun, DroppedFilesAndFoldersBecomeOneLibraryPerFolder)
{
    std::string a = makeWaves("a", {"a1.wav", "a2.wav", "a3.wav", "a4.wav"});
    std::string b = makeWaves("b", {"b1.wav", "b2.wav"});
    // Folders are handed over before files, so their libraries come first in the expected lists.
    // For the first case the files arrive as b1, a1, b2, a3: folder b is seen first and gets
    // library 0, a gets library 1, and b2 joins the library b already has instead of opening a
    // third.
    struct SCase
    {
        const char* mName;
        std::vector<std::string> mFolders;
        std::vector<std::string> mFiles;
        // Each library's folder and assets, in the order queued.
        std::vector<std::string> mLocations;
        // Each inner list must be written in sorted order, because assetNames sorts what it finds.
        std::vector<std::vector<std::string>> mAssets;
    } cases[] = {
        {"files grouped by folder in first-seen order",
         {},
         {b + "/b1.wav", a + "/a1.wav", b + "/b2.wav", a + "/a3.wav"},
         {b, a},
         {{"b1.wav", "b2.wav"}, {"a1.wav", "a3.wav"}}},
        {"three of one folder and one of another",
         {},
         {a + "/a1.wav", a + "/a2.wav", a + "/a4.wav", b + "/b2.wav"},
         {a, b},
         {{"a1.wav", "a2.wav", "a4.wav"}, {"b2.wav"}}},
        {"a folder and a file inside it stay apart",
         {b},
         {b + "/b1.wav"},
         {b, b},
         {{"b1.wav", "b2.wav"}, {"b1.wav"}}},
        {"folders each walked",
         {a, b},
         {},
         {a, b},
         {{"a1.wav", "a2.wav", "a3.wav", "a4.wav"}, {"b1.wav", "b2.wav"}}},
    };
    // A file imported twice comes out twice under one name: the processor asks, on the progress window,
    // and the person skips the second.
    std::vector<bool> questionsOnProgressWindow;
    // The answerer is installed once for the whole loop and captures this pointer by reference, so
    // each case must set it before its run starts; otherwise the question would be compared with
    // the wrong progress window.
    AudioRapidConvertWindowController* current = nullptr;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // Dialogs other than message boxes are left unanswered and not recorded.
        if (box == nullptr)
            return;
        // A box without a parent is recorded as false instead of being dereferenced, so a
        // free-floating question shows up as a failed comparison at the end and not as a crash.
        questionsOnProgressWindow.push_back(box->parentWidget() != nullptr &&
                                            box->parentWidget()->window() == current->progressWindow());
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton0"), Qt::LeftButton);
    });
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A folder of its own for each case keeps outputs of an earlier case, which have the same
        // names, from raising questions in a later one.
        std::string out = mFolder + "/out" + std::to_string(run++);
        AudioRapidConvertWindowController* controller = newController();
        current = controller;
        std::vector<CFolderX> folders;
        for (const std::string& path : c.mFolders)
            folders.push_back(folderOf(path));
        std::vector<CFileX> files;
        for (const std::string& path : c.mFiles)
            files.push_back(fileOf(path));
        // Pointers into the vector are taken only after it has been filled. Taking them inside the
        // loop above would leave them dangling as soon as push_back moved the elements. The
        // vectors must also outlive the calls that receive these lists.
        TPtrArray<CFolderX*> folderList;
        for (CFolderX& folder : folders)
            folderList.add(&folder);
        TPtrArray<CFileX*> fileList;
        for (CFileX& file : files)
            fileList.add(&file);
        controller->addFolders(folderList);
        controller->addFiles(fileList);
        // The count has to match before the loop indexes the libraries by the expected positions,
        // so a mismatch ends the test here.
        ASSERT_EQ(controller->libraries().getCount(), c.mLocations.size());
        for (size_t i = 0; i < c.mLocations.size(); i++)
            EXPECT_TRUE(controller->libraries()[UInt32(i)]->getLocation() == folderOf(c.mLocations[i])) << i;
        CMediaAssetProcessSettings settings = settingsFor('WAVE', 'NONE', out);
        controller->setMediaAssetProcessSettings(&settings);
        controller->start();
        ASSERT_TRUE(waitForEnd(controller));
        EXPECT_EQ(assetNames(controller), c.mAssets);
        EXPECT_EQ(finishedCount(controller), 1);
    }
    // The list gathers over all cases, so this also proves that the other cases asked nothing.
    // Only the folder b dropped together with b/b1.wav yields the same output name twice, once
    // from each library, and that gives the single entry.
    EXPECT_EQ(questionsOnProgressWindow, std::vector<bool>{true});
}

TEST_F(AudioRapidConvertRun, TheImporterReadsCommentsOnlyWhenThePreferenceIsOne)
{
    // The flag counts as on only at exactly 1, which gives options 2. The value 2 is there to
    // catch a test for non-zero: it must give 0, just as 0 does.
    struct SCase
    {
        SInt32 mFlag;
        UInt8 mOptions;
    } cases[] = {{1, 2}, {0, 0}, {2, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mFlag);
        // Set before the controller is made, so the new controller finds the value whether it
        // reads it on construction or later.
        CPreferences::set(kImporterImportFinderCommentFlagPref, c.mFlag);
        EXPECT_EQ(newController()->importerOptions(), c.mOptions);
    }
}

TEST_F(AudioRapidConvertRun, StoredSettingsOrTheAIFFDefaults)
{
    CMediaAssetProcessSettings flac = settingsFor('FLAC', 'FLAC', mFolder + "/flacs");
    // Without an output type the stored record is no choice of format.
    CMediaAssetProcessSettings untyped = settingsFor('FLAC', 'FLAC', mFolder + "/flacs");
    untyped.mFileMediaInfo.setFileTypeID(0);
    // The order of the cases matters. The one with nothing stored must run first, since the later
    // ones write to the preferences and nothing clears them in between. The FLAC record stays
    // stored after the loop and is what the Python reader then finds.
    struct SCase
    {
        const char* mName;
        const CMediaAssetProcessSettings* mStored;
        UInt32 mType;
    } cases[] = {
        {"nothing stored", nullptr, 'AIFF'}, {"no output type", &untyped, 'AIFF'}, {"FLAC", &flac, 'FLAC'}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        if (c.mStored != nullptr)
            AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(c.mStored);
        CMediaAssetProcessSettings read;
        // Starts from a type that no case expects, so a getter that left the record untouched
        // would fail instead of passing by luck.
        read.mFileMediaInfo.setFileTypeID('WAVE');
        AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&read);
        EXPECT_EQ(read.mFileMediaInfo.getFileTypeID(), c.mType);
        // Guards the access to track 0 that follows.
        ASSERT_EQ(read.mFileMediaInfo.getNumAudioTrackMediaInfos(), 1u);
        const CAudioTrackMediaInfo* track = read.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
        // A stored record must come back equal as a whole, not just in its type. The checks after
        // this branch describe the AIFF defaults and would not hold for it.
        if (c.mType == 'FLAC') {
            EXPECT_TRUE(read == flac);
            continue;
        }
        EXPECT_EQ(track->getCodecTypeID(), UInt32('NONE'));
        // Zero bits, rate and channel map name no format of their own; the next test shows the
        // effect, where a mono 22050 Hz source keeps both values in the output. Byte order is the
        // exception and is fixed to big endian.
        EXPECT_EQ(track->getBits(), 0u);
        EXPECT_EQ(track->getSampleRate(), 0.0f);
        EXPECT_EQ(track->getChannelMap(), 0u);
        EXPECT_TRUE(track->isDataBigEndian());
        EXPECT_EQ(read.mFileMediaInfo.getFileSettings(), SAIFFMediaFileSettings().getData());
    }
    // Stored and synchronised at once: another reader sees the dictionary in the file.
    EXPECT_EQ(
        readPreferencesWithPython("print(sorted(prefs['rapidConvertProcessSettings'].keys())[:1] != [])\n"),
        "True\n");
}

TEST_F(AudioRapidConvertRun, NothingStoredWritesBigEndianAIFFOfTheSourcesFormat)
{
    // One channel at 22050 Hz is an uncommon format, so an output that fell back to a usual rate
    // or to stereo would be noticed.
    std::string in = makeWaves("in", {"mono.wav"}, 1, 22050);
    AudioRapidConvertWindowController* controller = newController();
    CMediaAssetProcessSettings settings;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&settings);
    std::string out = mFolder + "/out";
    std::filesystem::create_directories(out);
    // The settings read from the preferences are completed with a destination here. The folder and
    // the option that selects it are set together, before the settings are handed to the
    // controller.
    settings.mDestFolder = folderOf(out);
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    controller->setMediaAssetProcessSettings(&settings);
    addFolder(controller, in);
    controller->start();
    ASSERT_TRUE(waitForEnd(controller));
    ASSERT_EQ(namesIn(out), std::vector<std::string>{"mono.aif"});
    // With p=0 ffprobe leaves out the section name, so the stream comes out as one bare line:
    // codec, rate, channels. The codec name pcm_s16be covers both the sample size and the byte
    // order.
    EXPECT_EQ(sRun("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                   out + "/mono.aif'"),
              "pcm_s16be,22050,1\n");
}

TEST_F(AudioRapidConvertRun, TenFilesWithStoredFLACSettingsPassTheFLACTest)
{
    // Must be set before the run starts. The end of the run then removes the controller from
    // mControllers, so the pointer may not be used once the wait below has succeeded.
    mReleaseAtEnd = true;
    std::string in = makeWaves("in", numbered(10));
    std::string out = mFolder + "/out";
    CMediaAssetProcessSettings flac = settingsFor('FLAC', 'FLAC', out);
    AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(&flac);

    AudioRapidConvertWindowController* controller = newController();
    addFolder(controller, in);
    CMediaAssetProcessSettings stored;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&stored);
    controller->setMediaAssetProcessSettings(&stored);
    controller->start();
    // Fetched and checked before the event loop turns again, while the controller is certain to
    // exist.
    QWidget* progress = controller->progressWindow();
    EXPECT_TRUE(progress->isVisible());
    // Released by the delegate at its end.
    ASSERT_TRUE(uitest::pumpUntil([&] { return mControllers.empty(); }));
    // The fixture's record is read directly, because the controller is gone by now. One entry with
    // the value 1 means one run that reported its end once.
    EXPECT_EQ(mFinished.size(), 1u);
    EXPECT_EQ(mFinished.begin()->second, 1);
    ASSERT_EQ(namesIn(out), numbered(10, ".flac"));
    // flac -t decodes the whole file and compares the result with the checksum in its header, so
    // it looks at the audio and not just at the names checked above.
    for (const std::string& name : numbered(10, ".flac"))
        sRun("flac -t -s '" + out + "/" + name + "'");
}

TEST_F(AudioRapidConvertRun, TwoRunsSideBySideEachFinishTheirOwnFiles)
{
    AudioRapidConvertWindowController* runs[2];
    std::string outs[2];
    for (int i = 0; i < 2; i++) {
        // The run's number goes into folder and file names alike: run 0 has x0a to x0c, run 1 has
        // x1a to x1c. A file written to the other run's folder would therefore appear as a wrong
        // name there.
        std::string tag = std::to_string(i);
        std::string in =
            makeWaves("in" + tag, {"x" + tag + "a.wav", "x" + tag + "b.wav", "x" + tag + "c.wav"});
        outs[i] = mFolder + "/out" + tag;
        runs[i] = newController();
        CMediaAssetProcessSettings settings = settingsFor('FLAC', 'FLAC', outs[i]);
        runs[i]->setMediaAssetProcessSettings(&settings);
        addFolder(runs[i], in);
    }
    // Both are started before either is waited for; waiting in between would turn this into two
    // runs one after the other.
    runs[0]->start();
    runs[1]->start();
    ASSERT_TRUE(waitForEnd(runs[0]));
    ASSERT_TRUE(waitForEnd(runs[1]));
    // Gives a surplus end notice or a late file time to arrive before the counts are taken.
    uitest::pumpFor(0.2);
    for (int i = 0; i < 2; i++) {
        std::string tag = std::to_string(i);
        EXPECT_EQ(finishedCount(runs[i]), 1);
        EXPECT_EQ(namesIn(outs[i]), (std::vector<std::string>{"x" + tag + "a.flac", "x" + tag + "b.flac",
                                                              "x" + tag + "c.flac"}));
        for (const std::string& name : namesIn(outs[i]))
            sRun("flac -t -s '" + outs[i] + "/" + name + "'");
    }
}

TEST_F(AudioRapidConvertRun, AnEmptyImportEndsAtOnceAndReleasesCleanly)
{
    mReleaseAtEnd = true;
    std::filesystem::create_directories(mFolder + "/empty");
    AudioRapidConvertWindowController* controller = newController();
    // The folder exists but holds no files, so there is nothing to import or process. The run must
    // still reach its end, or the wait below would time out.
    addFolder(controller, mFolder + "/empty");
    CMediaAssetProcessSettings settings = settingsFor('WAVE', 'NONE', mFolder + "/out");
    controller->setMediaAssetProcessSettings(&settings);
    QPointer<QWidget> progress = controller->progressWindow();
    controller->start();
    ASSERT_TRUE(uitest::pumpUntil([&] { return mControllers.empty(); }));
    // Turns the loop further after the release, so that events still queued for the controller are
    // delivered now and a second end would be counted.
    uitest::pumpFor(0.2);
    ASSERT_EQ(mFinished.size(), 1u);
    EXPECT_EQ(mFinished.begin()->second, 1);
}

// Stops at each stage: the run ends once, the window goes, the job stays where it stopped.
TEST_F(AudioRapidConvertRun, EveryWayOutHidesTheWindowAndTellsTheDelegateOnce)
{
    std::string in = makeWaves("in", numbered(6));
    // The first two stages are reached with the settings window shown first; the other two start
    // straight on the import.
    enum EStage { kSettingsCancelled, kSettingsEscaped, kImportStopped, kProcessingStopped };
    struct SCase
    {
        const char* mName;
        EStage mStage;
    } cases[] = {{"settings cancelled", kSettingsCancelled},
                 {"settings window escaped", kSettingsEscaped},
                 {"import stopped", kImportStopped},
                 {"processing stopped", kProcessingStopped}};
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string out = mFolder + "/out" + std::to_string(run++);
        CMediaAssetProcessSettings settings = settingsFor('WAVE', 'NONE', out);
        AudioRapidConvertWindowController* controller = newRun(in, settings);
        bool settingsFirst = (c.mStage == kSettingsCancelled) || (c.mStage == kSettingsEscaped);
        controller->setPresentSettingsToUser(settingsFirst);
        controller->start();
        // Asked for after start, since which window is in front depends on whether the settings
        // are presented. The pointer is kept so the same window can be checked again once it has
        // been dismissed.
        QWidget* window = controller->window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        switch (c.mStage) {
        case kSettingsCancelled:
            QTest::mouseClick(controller->settingsWindow()->cancelButton(), Qt::LeftButton);
            break;
        case kSettingsEscaped:
            QTest::keyClick(controller->settingsWindow(), Qt::Key_Escape);
            break;
        case kImportStopped:
            // Escape on the import sheet, before the importer's first step.
            ASSERT_TRUE(controller->importProgressSheet()->isVisible());
            QTest::keyClick(controller->importProgressSheet(), Qt::Key_Escape);
            break;
        case kProcessingStopped:
            // Processing begins only after the import, so the loop has to turn until the processor
            // reports that it is running. Clicking stop earlier would test the import stage again.
            ASSERT_TRUE(uitest::pumpUntil([&] { return controller->processor().isRunning(); }));
            QTest::mouseClick(controller->progressWindow()->stopButton(), Qt::LeftButton);
            break;
        }
        // The loop has not been pumped since the click or key press, so the window must have been
        // hidden directly by the action.
        EXPECT_FALSE(window->isVisible());
        // Told on a later turn of the loop, not from within the action.
        EXPECT_EQ(finishedCount(controller), 0);
        // Long enough for the delayed notice and for a possible second one, so the count of
        // exactly 1 after it is meaningful.
        uitest::pumpFor(0.5);
        EXPECT_EQ(finishedCount(controller), 1);
        EXPECT_FALSE(controller->progressWindow()->isVisible());
        if (c.mStage != kProcessingStopped) {
            // Nothing imported, nothing written.
            EXPECT_EQ(controller->libraries()[0]->getAllMediaAssets().getCount(), 0u);
            EXPECT_TRUE(namesIn(out).empty());
        } else {
            // How many files were finished before the stop depends on timing, so only an upper
            // bound is checked: fewer than the six that went in.
            EXPECT_LT(namesIn(out).size(), 6u);
        }
    }
}

TEST_F(AudioRapidConvertRun, ReturnInTheSettingsWindowProcessesWithTheEditedSettings)
{
    std::string in = makeWaves("in", {"a.wav", "b.wav"});
    std::string out = mFolder + "/out";
    CMediaAssetProcessSettings settings = settingsFor('FLAC', 'FLAC', out);
    AudioRapidConvertWindowController* controller = newRun(in, settings);
    controller->setPresentSettingsToUser(true);
    controller->start();
    AudioRapidConvertSettingsWindow* window = controller->settingsWindow();
    ASSERT_TRUE(window->isVisible());
    // The progress window must stay hidden until the settings are accepted, so that only one of
    // the two is in view at a time.
    EXPECT_FALSE(controller->progressWindow()->isVisible());
    // Return is sent to the window and not to the button. It works because the process button is
    // the default one, which is why this is checked before the key press.
    EXPECT_TRUE(window->processButton()->isDefault());
    uitest::saveGrab(window, "settings");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(controller->progressWindow()->isVisible());
    ASSERT_TRUE(waitForEnd(controller));
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"a.flac", "b.flac"}));
}

TEST_F(AudioRapidConvertRun, PauseAndResumeTheImportAndTheProcessing)
{
    std::string in = makeWaves("in", numbered(4));
    std::string out = mFolder + "/out";
    CMediaAssetProcessSettings settings = settingsFor('WAVE', 'NONE', out);
    AudioRapidConvertWindowController* controller = newRun(in, settings);
    controller->start();
    ImportProgressSheet* sheet = controller->importProgressSheet();
    // Clicked before the loop has turned since start, so the importer has had no chance to take a
    // step. That is what allows the count of exactly 0 assets after the pause.
    QTest::mouseClick(sheet->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->resumeButton()->isVisible());
    EXPECT_FALSE(sheet->pauseButton()->isVisible());
    uitest::pumpFor(0.3);
    uitest::saveGrab(sheet, "import-paused");
    // Paused: nothing imported yet.
    EXPECT_EQ(controller->libraries()[0]->getAllMediaAssets().getCount(), 0u);
    QTest::mouseClick(sheet->resumeButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->pauseButton()->isVisible());

    AudioRapidConvertProcessProgressWindow* progress = controller->progressWindow();
    ASSERT_TRUE(uitest::pumpUntil([&] { return controller->processor().isRunning(); }));
    QTest::mouseClick(progress->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(progress->resumeButton()->isVisible());
    EXPECT_FALSE(progress->pauseButton()->isVisible());
    // Files may already have been written when the pause takes hold, so the number is noted now
    // and must be the same after 0.3 seconds, whatever it is.
    size_t written = namesIn(out).size();
    uitest::pumpFor(0.3);
    EXPECT_EQ(namesIn(out).size(), written);
    // A pause is not an end: the delegate must hear nothing until the run has been resumed and has
    // finished.
    EXPECT_EQ(finishedCount(controller), 0);
    QTest::mouseClick(progress->resumeButton(), Qt::LeftButton);
    EXPECT_TRUE(progress->pauseButton()->isVisible());
    ASSERT_TRUE(waitForEnd(controller));
    // All four files must be there after both pauses, so nothing was skipped or lost at the point
    // where the work was resumed.
    EXPECT_EQ(namesIn(out), numbered(4));
}

} // namespace

namespace {

// The application may let a run go at any moment (quitting, say): importing or processing, the jobs stop
// and the libraries go without anything used after it.
TEST_F(AudioRapidConvertRun, ARunReleasedWhileItWorksLeavesNothingBehind)
{
    std::string in = makeWaves("in", numbered(6));
    struct SCase
    {
        const char* mName;
        bool mWhileProcessing;
    } cases[] = {{"importing", false}, {"processing", true}};
    int run = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string out = mFolder + "/out" + std::to_string(run++);
        CMediaAssetProcessSettings settings = settingsFor('WAVE', 'NONE', out);
        AudioRapidConvertWindowController* controller = newRun(in, settings);
        controller->start();
        // Brings the run to the wanted stage. Importing needs no pumping, since the sheet is up as
        // soon as start returns; processing has to be waited for.
        if (c.mWhileProcessing)
            ASSERT_TRUE(uitest::pumpUntil([&] { return controller->processor().isRunning(); }));
        else
            ASSERT_TRUE(controller->importProgressSheet()->isVisible());
        // Releases the controller in the middle of its work. The loop then turns so that timers or
        // queued events left behind would fire and show themselves.
        mControllers.clear();
        uitest::pumpFor(0.3);
        // A run that is let go does not count as finished, so unlike a stopped run it tells the
        // delegate nothing.
        EXPECT_EQ(finishedCount(controller), 0);
        // Counted only after the first wait, so a file that was being completed during the release
        // does no harm. From here on the number may not grow.
        size_t written = namesIn(out).size();
        uitest::pumpFor(0.3);
        EXPECT_EQ(namesIn(out).size(), written);
    }
}

// A 5.1 file split by a rapid conversion becomes mono files named for the speakers they hold, with their
// extension; converting that folder again joins them back into the 5.1 file, each speaker in its place.
TEST_F(AudioRapidConvertRun, ASurroundFileSplitsIntoFilesNamedForTheirSpeakersAndJoinsBack)
{
    std::string in = mFolder + "/in";
    std::filesystem::create_directories(in);
    // Builds six channels from generated tones, one for each speaker in the listed order, so a
    // channel can later be recognised by its sound. Dither is switched off with -D to add no noise
    // to them.
    sRun("sox -D -n -r 48000 -e signed -b 16 -c 6 '" + in + "/tones.wav' " +
         speakertones::soxSines({"L", "R", "C", "LFE", "Ls", "Rs"}));

    // A rapid conversion of the folder into WAVE files in another, split or not.
    auto convert = [this](const std::string& from, const std::string& to, SInt32 splitOption) {
        CMediaAssetProcessSettings settings = settingsFor('WAVE', 'NONE', to);
        settings.mSplitAudioFileOption = splitOption;
        AudioRapidConvertWindowController* run = newRun(from, settings);
        run->start();
        // Waits inside the lambda, so one conversion has ended before the next reads its folder.
        return waitForEnd(run);
    };

    std::string split = mFolder + "/split";
    ASSERT_TRUE(convert(in, split, CMediaAssetProcessSettings::kSplitAlways));
    // Maps the suffix in the file name to the speaker heard in it. They are equal except for the
    // low frequency channel, which is written as Lf.
    const std::map<std::string, std::string> suffixSpeakers = {{"L", "L"},   {"C", "C"},   {"R", "R"},
                                                               {"Ls", "Ls"}, {"Rs", "Rs"}, {"Lf", "LFE"}};
    // The map iterates in the order C, L, Lf, Ls, R, Rs. The full names sort the same way, because
    // the dot after the suffix comes before any letter: tones.L.wav precedes tones.Lf.wav.
    std::vector<std::string> splitNames;
    for (const auto& [suffix, speaker] : suffixSpeakers)
        splitNames.push_back("tones." + suffix + ".wav");
    ASSERT_EQ(namesIn(split), splitNames);
    for (const auto& [suffix, speaker] : suffixSpeakers)
        EXPECT_EQ(speakertones::speakersHeard(split + "/tones." + suffix + ".wav", 1),
                  std::vector<std::string>{speaker})
            << suffix;

    // The six mono files share the stem tones and differ only in their suffix, so they come back
    // as a single tones.wav with the suffix removed.
    std::string joined = mFolder + "/joined";
    ASSERT_TRUE(convert(split, joined, CMediaAssetProcessSettings::kSplitInterleaved));
    ASSERT_EQ(namesIn(joined), std::vector<std::string>{"tones.wav"});
    // 0xFFFE is the extensible WAVE format, which can carry a speaker mask. 0x3F has the six
    // lowest bits set, one for each channel of 5.1.
    EXPECT_EQ(speakertones::waveFormatTagAndMask(joined + "/tones.wav"), std::make_pair(0xFFFEu, 0x3Fu));
    // The split files sort as C, L, Lf and so on, so joining them in name order would put the
    // centre first. The expected list proves that the channels return to their speaker order.
    EXPECT_EQ(speakertones::speakersHeard(joined + "/tones.wav", 6),
              (std::vector<std::string>{"L", "R", "C", "LFE", "Ls", "Rs"}));
}

} // namespace
