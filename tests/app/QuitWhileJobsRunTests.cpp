// Quitting while files are copied or converted: from the job's own window, whose menus and keys work while
// it is up, or from another window, the quit asks about the job once every session has been asked about.
// Cancel lets it go on; the stop answer stops it as its Stop button does (the older file it was replacing
// stays as it was, no partial file is left) and quits.
#include "QuitTestSupport.h"

#include "../CommandOutput.h"
#include "../OutputTrackSettings.h"
#include "../PartialFiles.h"
#include "../library/MediaAssetTestSupport.h"
#include "app/AudioRapidConvertWindows.h"
#include "app/SearchWindowController.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaFileMetadata.h"
#include "panels/ImportProgressSheets.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace quittest {

namespace {

const std::string kSaveQuestion = "Do you want to save the changes you made in the session \"Untitled\"?";

// A long take of silence whose audio is a hole in the file: a conversion of it is still running when the
// quit comes, and the take costs the disk nothing.
void sMakeLongTake(const std::string& path)
{
    constexpr UInt32 kRate = 48000;
    constexpr UInt16 kChannels = 2;
    constexpr UInt16 kBytesPerFrame = kChannels * 2;
    constexpr UInt32 kDataBytes = kRate * kBytesPerFrame * 60 * 60;
    std::string header;
    auto add = [&header](UInt32 value, int bytes) {
        for (int index = 0; index < bytes; index++)
            header.push_back(char((value >> (8 * index)) & 0xFF));
    };
    header += "RIFF";
    add(36 + kDataBytes, 4);
    header += "WAVEfmt ";
    add(16, 4);
    add(1, 2);
    add(kChannels, 2);
    add(kRate, 4);
    add(kRate * kBytesPerFrame, 4);
    add(kBytesPerFrame, 2);
    add(16, 2);
    header += "data";
    add(kDataBytes, 4);
    std::ofstream(path, std::ios::binary) << header;
    std::filesystem::resize_file(path, header.size() + kDataBytes);
}

// The output of the conversions: MP3 into the folder, slow enough to encode that the hour of the long take
// is still being written when the quit comes, and little on the disk until then.
void sWriteMP3Into(CMediaAssetProcessSettings& settings, const std::string& folder)
{
    setOutputTrack(settings.mFileMediaInfo, 'MP3 ', 'LAME', 0);
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(folder), true, CURLX::kPathStylePOSIX));
}

} // namespace

QuitTests::SJobHooks::SJobHooks()
{
    JobInterface::installHooks();
    CMediaAssetCopierInternals::sCopySliceHook = [](const CFileX&, UInt64) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    CPreferences::set(kConvertAnalyzeImportedAssetsInBackgroundPref, UInt32(0));
}

QuitTests::SJobHooks::~SJobHooks()
{
    CMediaAssetCopierInternals::sCopySliceHook = nullptr;
    CMediaAssetProcessorInternals::sHoldSetUpHook = nullptr;
    CMediaAssetProcessorUI::setHooks(SMediaAssetProcessorUIHooks());
    CMediaAssetCopierUI::setHooks(SMediaAssetCopierUIHooks());
    CMediaAssetPlayerUI::setHooks(SMediaAssetPlayerUIHooks());
    CDatabase::resetForTesting();
}

QuitTests::SStartedJob QuitTests::startJob(EJob job, const std::string& tag, bool untilWriting)
{
    SStartedJob started;
    const std::string takes = pathOf("takes" + tag);
    started.mOutputFolder = pathOf("out" + tag);
    std::filesystem::create_directories(takes);
    std::filesystem::create_directories(started.mOutputFolder);
    const std::string take = takes + "/Take.wav";
    if (job == kCopyInSearchWindow) {
        // A long take, all of it a hole, and an older copy of it that the copy is to replace.
        std::ofstream(take).close();
        std::filesystem::resize_file(take, 64 << 20);
        started.mOlderFile = started.mOutputFolder + "/Take.wav";
        started.mOlderContents = "an older copy";
    } else {
        sMakeLongTake(take);
        started.mOlderFile = started.mOutputFolder + "/Take.mp3";
        started.mOlderContents = "an older output";
    }
    std::ofstream(started.mOlderFile) << started.mOlderContents;

    if (job == kRapidConversion) {
        QPointer<AudioRapidConvertWindowController> rapid = mWindows->newAudioRapidConvertWindowController();
        CFileX file(CURLX(CString(take), false, CURLX::kPathStylePOSIX));
        TPtrArray<CFileX*> files;
        files.add(&file);
        rapid->addFiles(files);
        CMediaAssetProcessSettings settings;
        sWriteMP3Into(settings, started.mOutputFolder);
        rapid->setMediaAssetProcessSettings(&settings);
        rapid->start();
        QPointer<QWidget> window = rapid->progressWindow();
        started.mWindow = window;
        started.mStopButton = rapid->progressWindow()->stopButton();
        started.mWindowName = "Rapid Convert";
        started.mIsRunning = [rapid] { return !rapid.isNull() && rapid->processor().isRunning(); };
        started.mWindowIsUp = [window] { return !window.isNull() && window->isVisible(); };
        // Processing, its import sheet gone.
        EXPECT_TRUE(uitest::pumpUntil([&started, window] {
            return started.mIsRunning() && (CPresenter::getSheet(window) == nullptr);
        }));
        return started;
    }

    QPushButton* start = nullptr;
    QDialog* jobWindow = nullptr;
    if (job == kConversionInConvertWindow) {
        mFileActions->performAction(kFilesActionImportToNewConvertSession, {urlOf(take)}, std::nullopt,
                                    std::nullopt, nullptr);
        auto* convert =
            dynamic_cast<AudioConvertWindowController*>(mWindows->sessionWindowControllers().back());
        if (convert == nullptr) {
            ADD_FAILURE() << "no convert window";
            return started;
        }
        CAudioConvertSession* session = convert->convertSession();
        EXPECT_TRUE(uitest::pumpUntil([convert, session] {
            return (session->getMediaAssets().getCount() == 1) && !session->isImporting() &&
                   !CPresenter::hasSheet(convert->sessionWindow());
        }));
        sWriteMP3Into(session->getProcessSettings(), started.mOutputFolder);
        convert->updateUI();
        started.mController = convert;
        started.mIsRunning = [session] { return session->isProcessing(); };
        start = convert->processButton();
        jobWindow = convert->mediaAssetProcessorProgressWindow();
        started.mStopButton = convert->mediaAssetProcessorProgressWindow()->stopButton();
    } else {
        CMediaAssetLibrary* library =
            CDatabase::newMediaAssetLibrary(assettest::libraryDictionary("Takes", takes), 0);
        library->updateAvailability();
        auto* file = new CFileMediaInfo(nullptr);
        if (job == kCopyInSearchWindow) {
            // A copy needs no more than the file's name.
            file->setFilename(CString("Take.wav"));
            file->setFileTypeID('WAVE');
        } else {
            CFileX takeFile(library->getLocation(), CString("Take.wav"));
            CMediaFileMetadata metadata;
            EXPECT_TRUE(identifyFileForImport(0, takeFile, *file, metadata));
        }
        auto* asset = new CMediaAsset(*library);
        asset->addFileMediaInfo(file);
        asset->updateAvailability();

        if (mWindows->createSearchWindowControllerWithFileOrNil(QString()) == nullptr) {
            ADD_FAILURE() << "no search window";
            return started;
        }
        auto* search = dynamic_cast<SearchWindowController*>(mWindows->sessionWindowControllers().back());
        search->mediaAssetsOutlineView()->setMediaAssets(CDatabase::getAllMediaAssets());
        CSearchSession* session = search->searchSession();
        started.mController = search;
        if (job == kCopyInSearchWindow) {
            session->getCopySettings().mDestination =
                CFolderX(CURLX(CString(started.mOutputFolder), true, CURLX::kPathStylePOSIX));
            started.mIsRunning = [session] { return session->isCopying(); };
            start = search->theCopyButton();
            jobWindow = search->mediaAssetCopierProgressWindow();
            started.mStopButton = search->mediaAssetCopierProgressWindow()->stopButton();
        } else {
            sWriteMP3Into(session->getProcessSettings(), started.mOutputFolder);
            started.mIsRunning = [session] { return session->isProcessing(); };
            start = search->processButton();
            jobWindow = search->mediaAssetProcessorProgressWindow();
            started.mStopButton = search->mediaAssetProcessorProgressWindow()->stopButton();
        }
        search->updateUI();
    }
    started.mWindow = jobWindow;
    started.mWindowName = "Untitled";
    QPointer<QWidget> sessionWindow = started.mController->sessionWindow();
    QPointer<QWidget> sheet = jobWindow;
    started.mWindowIsUp = [sessionWindow, sheet] {
        return !sessionWindow.isNull() && !sheet.isNull() && (CPresenter::getSheet(sessionWindow) == sheet);
    };
    EXPECT_TRUE(start->isEnabled());
    mOlderFileAnswered = false;
    QTest::mouseClick(start, Qt::LeftButton);
    // The job's window is up from its first step; it is writing once the older file's question, which
    // takes the window down while it is up, has been answered.
    EXPECT_TRUE(uitest::pumpUntil([this, &started, untilWriting] {
        return (mOlderFileAnswered || !untilWriting) && started.mWindowIsUp();
    }));
    return started;
}

void QuitTests::answerJobQuestions(const std::string& jobQuestion, int button, const std::string& step)
{
    mQuestions.clear();
    mInformativeTexts.clear();
    mOlderFileAnswered = false;
    CPresenter::setScriptedAnswerer([this, jobQuestion, button, step](QDialog* dialog) {
        // The jobs' windows are handed here too as they come up.
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr)
            return;
        int clicked = 1; // the older file: Replace
        if (box->text().toStdString() == jobQuestion) {
            uitest::saveGrab(box, step);
            clicked = button;
        } else if (box->text().toStdString() == kSaveQuestion)
            clicked = 2;
        if (box->text().contains("already exists")) {
            mOlderFileAnswered = true;
        } else {
            mQuestions.push_back(box->text().toStdString());
            mInformativeTexts.push_back(box->informativeText().toStdString());
        }
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton" + QString::number(clicked)),
                          Qt::LeftButton);
    });
}

std::string QuitTests::jobText(EJob kind, const SStartedJob& job)
{
    return "\"" + job.mWindowName + "\" is " + ((kind == kCopyInSearchWindow) ? "copying" : "converting") +
           " into \"" + job.mOutputFolder + "\"";
}

void QuitTests::expectOlderFileKept(const SStartedJob& job)
{
    std::ifstream older(job.mOlderFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), std::istreambuf_iterator<char>()),
              job.mOlderContents);
    EXPECT_EQ(testsupport::partialFilesIn(job.mOutputFolder), std::vector<std::string>{});
}

void QuitTests::quitWhileJobsRun(const std::vector<SJobQuitCase>& cases, const std::string& jobQuestion)
{
    SJobHooks hooks;
    for (const SJobQuitCase& test : cases) {
        SCOPED_TRACE(test.mWhat);
        const std::string tag = std::to_string(&test - cases.data());
        startAnew();
        answerJobQuestions(jobQuestion, test.mAnswer, tag + "-quit-while-it-runs");
        SStartedJob job = startJob(test.mJob, tag);
        ASSERT_FALSE(job.mWindow.isNull());
        if (!job.mController.isNull())
            job.mController->session()->setModified(test.mFromAnotherWindow);
        uitest::saveGrab(job.mWindow, tag + "-job-window");
        QWidget* other = test.mFromAnotherWindow ? newConvertWindow()->sessionWindow() : nullptr;

        pressKeysIn(test.mFromAnotherWindow ? other : job.mWindow.data(), QKeySequence("Ctrl+Q"));
        ASSERT_TRUE(settled());
        CPresenter::setScriptedAnswerer(nullptr);

        EXPECT_EQ(mQuestions, test.mQuestions);
        ASSERT_FALSE(mInformativeTexts.empty());
        // The job by its window, what it does and where.
        EXPECT_NE(mInformativeTexts.back().find(jobText(test.mJob, job)), std::string::npos)
            << mInformativeTexts.back();
        if (test.mAnswer == 1) {
            EXPECT_EQ(mTermination->state(), Termination::kRepliedNo);
            EXPECT_EQ(mQuits, 0);
            // The job goes on as if nothing had been asked.
            uitest::pumpFor(0.1);
            EXPECT_TRUE(job.mIsRunning());
            EXPECT_TRUE(job.mWindowIsUp());
            ASSERT_FALSE(job.mStopButton.isNull());
            QTest::mouseClick(job.mStopButton, Qt::LeftButton);
        } else {
            EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
            EXPECT_EQ(mQuits, 1);
            EXPECT_TRUE(mWindows->sessionWindowControllers().empty());
        }
        // A stopped rapid conversion lets its output go once it has been released.
        ASSERT_TRUE(uitest::pumpUntil([this] { return mWindows->rapidConvertWindowControllers().empty(); }));
        uitest::pumpFor(0.05);
        expectOlderFileKept(job);
    }
}

namespace {

// A search window copies.
TEST_F(QuitTests, QuittingWhileACopyRunsAsksAboutItAndStopsIt)
{
    const std::string kCopyQuestion = "Do you want to stop copying and quit?";
    quitWhileJobsRun(
        {
            {"Ctrl+Q in the Copying window, cancelled", kCopyInSearchWindow, false, 1, {kCopyQuestion}},
            {"Ctrl+Q in the Copying window, copying stopped", kCopyInSearchWindow, false, 0, {kCopyQuestion}},
            {"Ctrl+Q in another window, the copying session unsaved",
             kCopyInSearchWindow,
             true,
             0,
             {kSaveQuestion, kCopyQuestion}},
        },
        kCopyQuestion);
}

// Each kind of window that converts: a search window, a convert window and a rapid conversion's.
TEST_F(QuitTests, QuittingWhileAConversionRunsAsksAboutItAndStopsIt)
{
    const std::string kConvertQuestion = "Do you want to stop converting and quit?";
    const std::vector<std::string> kAskedAboutTheConversion = {kConvertQuestion};
    const std::vector<std::string> kAskedAboutTheSessionFirst = {kSaveQuestion, kConvertQuestion};
    const std::vector<SJobQuitCase> cases = {
        {"search window, Ctrl+Q in its Converting window, cancelled", kConversionInSearchWindow, false, 1,
         kAskedAboutTheConversion},
        {"search window, Ctrl+Q in its Converting window, converting stopped", kConversionInSearchWindow,
         false, 0, kAskedAboutTheConversion},
        {"search window, Ctrl+Q in another window, its session unsaved", kConversionInSearchWindow, true, 0,
         kAskedAboutTheSessionFirst},
        {"convert window, Ctrl+Q in its Converting window, cancelled", kConversionInConvertWindow, false, 1,
         kAskedAboutTheConversion},
        {"convert window, Ctrl+Q in its Converting window, converting stopped", kConversionInConvertWindow,
         false, 0, kAskedAboutTheConversion},
        {"convert window, Ctrl+Q in another window, its session unsaved", kConversionInConvertWindow, true, 0,
         kAskedAboutTheSessionFirst},
        {"rapid conversion, Ctrl+Q in its window, cancelled", kRapidConversion, false, 1,
         kAskedAboutTheConversion},
        {"rapid conversion, Ctrl+Q in its window, converting stopped", kRapidConversion, false, 0,
         kAskedAboutTheConversion},
        // It has no session to ask about.
        {"rapid conversion, Ctrl+Q in a session window", kRapidConversion, true, 0, kAskedAboutTheConversion},
    };
    quitWhileJobsRun(cases, kConvertQuestion);
}

// A search window copies while a convert window converts: one question names both windows, in words for
// both jobs, and the stop answer stops both.
TEST_F(QuitTests, QuittingWhileACopyAndAConversionRunAsksOnceAboutBoth)
{
    const std::string kBothQuestion = "Do you want to stop copying and converting and quit?";
    SJobHooks hooks;
    answerJobQuestions(kBothQuestion, 0, "quit-while-both-run");
    SStartedJob copy = startJob(kCopyInSearchWindow, "-copy");
    SStartedJob conversion = startJob(kConversionInConvertWindow, "-conversion");
    ASSERT_FALSE(copy.mWindow.isNull());
    ASSERT_FALSE(conversion.mWindow.isNull());
    copy.mController->session()->setModified(false);
    conversion.mController->session()->setModified(false);
    ASSERT_TRUE(copy.mIsRunning());

    pressKeysIn(conversion.mWindow, QKeySequence("Ctrl+Q"));
    ASSERT_TRUE(settled());
    CPresenter::setScriptedAnswerer(nullptr);

    EXPECT_EQ(mQuestions, std::vector<std::string>{kBothQuestion});
    ASSERT_FALSE(mInformativeTexts.empty());
    // Two windows of one name, told apart by what each does and where.
    EXPECT_NE(mInformativeTexts.back().find(jobText(kCopyInSearchWindow, copy) + "; " +
                                            jobText(kConversionInConvertWindow, conversion)),
              std::string::npos)
        << mInformativeTexts.back();
    EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
    EXPECT_EQ(mQuits, 1);
    EXPECT_TRUE(mWindows->sessionWindowControllers().empty());
    uitest::pumpFor(0.05);
    expectOlderFileKept(copy);
    expectOlderFileKept(conversion);
}

// A rapid conversion still importing its files is a conversion as well: Ctrl+Q in its import sheet asks about
// it, and the stop answer ends the run with nothing written.
TEST_F(QuitTests, QuittingWhileARapidConversionImportsAsksAboutIt)
{
    SJobHooks hooks;
    const std::string kConvertQuestion = "Do you want to stop converting and quit?";
    answerJobQuestions(kConvertQuestion, 0, "quit-while-importing");
    const std::string takes = pathOf("takes");
    const std::string out = pathOf("out");
    std::filesystem::create_directories(takes);
    std::filesystem::create_directories(out);
    sMakeLongTake(takes + "/Take.wav");
    AudioRapidConvertWindowController* rapid = mWindows->newAudioRapidConvertWindowController();
    CFileX file(CURLX(CString(takes + "/Take.wav"), false, CURLX::kPathStylePOSIX));
    TPtrArray<CFileX*> files;
    files.add(&file);
    rapid->addFiles(files);
    CMediaAssetProcessSettings settings;
    sWriteMP3Into(settings, out);
    rapid->setMediaAssetProcessSettings(&settings);
    rapid->start();
    AudioRapidConvertImportProgressSheet* sheet = rapid->importProgressSheet();
    ASSERT_EQ(CPresenter::getSheet(rapid->progressWindow()), sheet);
    // Held before its first step, the import is still going when the quit comes.
    QTest::mouseClick(sheet->pauseButton(), Qt::LeftButton);
    uitest::saveGrab(sheet, "import-sheet");

    pressKeysIn(sheet, QKeySequence("Ctrl+Q"));
    ASSERT_TRUE(settled());
    CPresenter::setScriptedAnswerer(nullptr);
    EXPECT_EQ(mQuestions, std::vector<std::string>{kConvertQuestion});
    EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
    EXPECT_EQ(mQuits, 1);
    ASSERT_TRUE(uitest::pumpUntil([this] { return mWindows->rapidConvertWindowControllers().empty(); }));
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// A large batch spends a while in its set-up, checking its sources and outputs, before it writes anything;
// Ctrl+Q then asks about the conversion as it does once writing has begun. Held there at one step of the
// set-up (as thousands of assets hold it), Cancel lets the run go on to write until its Stop, and the stop
// answer ends it with nothing begun and quits.
TEST_F(QuitTests, QuittingWhileAConversionSetsUpAsksAboutIt)
{
    const std::string kConvertQuestion = "Do you want to stop converting and quit?";
    struct SSetUpCase
    {
        const char* mWhat;
        EJob mJob;
        SInt32 mHeldAt;
        // The job question's button: 0 stop and quit, 1 cancel.
        int mAnswer;
    };
    const SSetUpCase cases[] = {
        {"search window, checking its source, cancelled", kConversionInSearchWindow,
         CMediaAssetProcessor::kStatePreflightAsset, 1},
        {"search window, holding outputs against sources, stopped", kConversionInSearchWindow,
         CMediaAssetProcessor::kStateOutputsAreSources, 0},
        {"convert window, holding outputs against sources, cancelled", kConversionInConvertWindow,
         CMediaAssetProcessor::kStateOutputsAreSources, 1},
        {"convert window, checking its source, stopped", kConversionInConvertWindow,
         CMediaAssetProcessor::kStatePreflightAsset, 0},
        {"rapid conversion, holding outputs against sources, cancelled", kRapidConversion,
         CMediaAssetProcessor::kStateOutputsAreSources, 1},
        {"rapid conversion, its outputs' names checked last, stopped", kRapidConversion,
         CMediaAssetProcessor::kStateNameCollisions, 0},
    };
    // Before the hooks, which forget the hold as they go, so that it never outlives what it reads.
    bool hold = true;
    bool held = false;
    SInt32 heldAt = -1;
    SJobHooks hooks;
    CMediaAssetProcessorInternals::sHoldSetUpHook = [&hold, &held, &heldAt](SInt32 state) {
        held = hold && (state == heldAt);
        return held;
    };
    for (const SSetUpCase& test : cases) {
        SCOPED_TRACE(test.mWhat);
        const std::string tag = "-set-up-" + std::to_string(&test - cases);
        startAnew();
        hold = true;
        held = false;
        heldAt = test.mHeldAt;
        answerJobQuestions(kConvertQuestion, test.mAnswer, tag + "-quit");
        SStartedJob job = startJob(test.mJob, tag, false);
        ASSERT_FALSE(job.mWindow.isNull());
        if (!job.mController.isNull())
            job.mController->session()->setModified(false);
        ASSERT_TRUE(uitest::pumpUntil([&held] { return held; }));
        uitest::saveGrab(job.mWindow, tag + "-job-window");

        pressKeysIn(job.mWindow, QKeySequence("Ctrl+Q"));
        ASSERT_TRUE(settled());
        EXPECT_EQ(mQuestions, std::vector<std::string>{kConvertQuestion});
        ASSERT_FALSE(mInformativeTexts.empty());
        EXPECT_NE(mInformativeTexts.back().find(jobText(test.mJob, job)), std::string::npos)
            << mInformativeTexts.back();
        if (test.mAnswer == 1) {
            EXPECT_EQ(mTermination->state(), Termination::kRepliedNo);
            EXPECT_EQ(mQuits, 0);
            // Still in its set-up, nothing begun, its window up.
            EXPECT_TRUE(held);
            EXPECT_TRUE(job.mIsRunning());
            EXPECT_TRUE(job.mWindowIsUp());
            expectOlderFileKept(job);
            // Let go, it goes on to write, as if nothing had been asked.
            hold = false;
            ASSERT_TRUE(uitest::pumpUntil([&job] {
                return !testsupport::partialFilesIn(job.mOutputFolder).empty() || !job.mIsRunning();
            }));
            EXPECT_TRUE(job.mIsRunning());
            ASSERT_FALSE(job.mStopButton.isNull());
            QTest::mouseClick(job.mStopButton, Qt::LeftButton);
        } else {
            EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
            EXPECT_EQ(mQuits, 1);
            EXPECT_TRUE(mWindows->sessionWindowControllers().empty());
        }
        CPresenter::setScriptedAnswerer(nullptr);
        ASSERT_TRUE(uitest::pumpUntil([this] { return mWindows->rapidConvertWindowControllers().empty(); }));
        uitest::pumpFor(0.05);
        expectOlderFileKept(job);
    }
}

} // namespace

} // namespace quittest
