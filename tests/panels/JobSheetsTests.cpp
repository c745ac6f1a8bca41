// The jobs' sheets: the progress sheets fed the jobs' events, the import sheet, and the lifetimes of the
// objects a job's interface record holds.

#include "JobInterfaceTestSupport.h"

#include "framework/CEvent.h"
#include "framework/CTimeInfo.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/importer/ImportRecords.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/player/CMediaAssetPlayerInternals.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CVideoTrackMediaInfo.h"
#include "media/MediaStartup.h"
#include "panels/ImportProgressSheets.h"
#include "views/CPresenter.h"
#include "views/HYAlert.h"

#include <QApplication>
#include <QLabel>

#include <optional>

namespace {

using JobSheets = uitest::WidgetTest;

// The event gets the address of this helper's own parameter, which is valid only until the helper
// returns. The type tag and the size must describe the same type as value.
void sSetUInt32(CEvent& event, OSType key, UInt32 value)
{
    event.setParameter(key, kEventParameterTypeUInt32, sizeof(value), &value);
}

// The 64-bit twin of sSetUInt32, for the copier's byte counts: 6,000,000,000 does not fit in a
// UInt32.
void sSetUInt64(CEvent& event, OSType key, UInt64 value)
{
    event.setParameter(key, kEventParameterTypeUInt64, sizeof(value), &value);
}

// Feeds the same event twice, changing only the item count, to show that a count of 0 keeps the
// overall bar busy while the item's own bar still moves.
TEST_F(JobSheets, TheProcessorSheetShowsItemCountPhaseAndSeconds)
{
    struct SCase
    {
        const char* mName;
        // Counts from 0, while the message counts from 1: index 0 of 5 reads "item 1 of 5".
        UInt32 mIndex;
        UInt32 mCount;
        QString mMessage;
        // False when the sheet must leave the overall bar's value alone and show it as busy.
        bool mOverallDeterminate;
    } cases[] = {
        {"item 1 of 5", 0, 5, "Processing... item 1 of 5", true},
        {"no count yet", 0, 0, "Processing... item 1 of 0", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        MediaAssetProcessorProgressWindow window;
        window.resetUI();
        // A marker the event never carries. With a count of 0 the value must still be 7.0
        // afterwards, which proves that the event's 30 was not written; with a count of 5 it must
        // become 30.0.
        window.overallProgressIndicator()->setDoubleValue(7.0);
        CString phase("Processing..."), source("Rain.aif"), destination("Rain.wav");
        // Both pairs are a quarter done, 2.5 of 10 and 30 of 120, so both bars should stand at
        // kScale / 4. These objects are declared before the event that is handed their addresses,
        // so they are destroyed after it.
        CTimeInfo position(2.5f), itemLength(10.0f), done(30.0f), total(120.0f);
        CEvent event(kProcessorProgressEventKind);
        sSetUInt32(event, kProcessorItemIndexParameter, c.mIndex);
        sSetUInt32(event, kProcessorItemCountParameter, c.mCount);
        event.setObjectParameter(kProcessorPhaseTextParameter, &phase);
        event.setObjectParameter(kProcessorItemDescriptionParameter, &source);
        event.setObjectParameter(kProcessorOutputNamesParameter, &destination);
        event.setObjectParameter(kProcessorPositionParameter, &position);
        event.setObjectParameter(kProcessorItemDurationParameter, &itemLength);
        event.setObjectParameter(kProcessorDoneParameter, &done);
        event.setObjectParameter(kProcessorTotalParameter, &total);
        window.updateUIFromEvent(event);
        window.show();
        uitest::saveGrab(&window, c.mName);
        EXPECT_EQ(window.processingMessageTextField()->text(), c.mMessage);
        EXPECT_EQ(window.sourceFilesTextField()->text(), "Rain.aif");
        EXPECT_EQ(window.destinationFilesTextField()->text(), "Rain.wav");
        EXPECT_DOUBLE_EQ(window.assetProgressIndicator()->maxValue(), 10.0);
        EXPECT_DOUBLE_EQ(window.assetProgressIndicator()->doubleValue(), 2.5);
        // doubleValue() is in the caller's units, here seconds, while value() is the bar's
        // whole-number position on a scale of kScale: 2.5 / 10 gives a quarter of it.
        EXPECT_EQ(window.assetProgressIndicator()->value(), HYProgressIndicator::kScale / 4);
        EXPECT_EQ(window.overallProgressIndicator()->isIndeterminate(), !c.mOverallDeterminate);
        EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->doubleValue(),
                         c.mOverallDeterminate ? 30.0 : 7.0);
        if (c.mOverallDeterminate)
            EXPECT_EQ(window.overallProgressIndicator()->value(), HYProgressIndicator::kScale / 4);
        else
            EXPECT_EQ(window.overallProgressIndicator()->maximum(), 0) << "Qt's busy bar";
    }
}

// Runs one script over three unrelated sheet classes. Their pause methods have different names, so
// each case wraps its own in a lambda; the lambdas refer to the windows above, which must outlive
// the table.
TEST_F(JobSheets, PauseAndResumeSwapAndAResetShowsTheRunningState)
{
    MediaAssetProcessorProgressWindow processor;
    MediaAssetCopierProgressWindow copier;
    MediaAssetPlayerAnalysisProgressWindow analysis;
    struct SCase
    {
        const char* mName;
        QWidget* mWindow;
        std::function<void()> mPause;
        std::function<void()> mReset;
    } cases[] = {
        {"processor", &processor, [&] { processor.processorDidPause(); }, [&] { processor.resetUI(); }},
        {"copier", &copier, [&] { copier.copierDidPause(); }, [&] { copier.resetUI(); }},
        {"analysis", &analysis, [&] { analysis.playbackAnalysisDidPause(); }, [&] { analysis.resetUI(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A child widget's isVisible() is true only while its window is shown too, so without this
        // the checks on the buttons would say nothing about the swap.
        c.mWindow->show();
        // The buttons are looked up by object name, so these names are part of what the sheets
        // must keep. The assertions below end the test before a null pointer could be used.
        auto* pause = c.mWindow->findChild<QPushButton*>("mPauseButton");
        auto* resume = c.mWindow->findChild<QPushButton*>("mResumeButton");
        ASSERT_NE(pause, nullptr);
        ASSERT_NE(resume, nullptr);
        // Starts from the running state, so that the pause below is what swaps the buttons.
        c.mReset();
        c.mPause();
        EXPECT_FALSE(pause->isVisible());
        EXPECT_TRUE(resume->isVisible());
        uitest::saveGrab(c.mWindow, std::string(c.mName) + "-paused");
        // No resume is reported in between: the reset alone must bring the Pause button back.
        c.mReset();
        EXPECT_TRUE(pause->isVisible());
        EXPECT_FALSE(resume->isVisible());
    }
}

// Escape and the close button are each sheet's Stop, running or paused, and the sheet stays up until its
// owner takes it down at the job's end: a sheet that hid itself left its job running unseen and came back
// at the job's next report.
TEST_F(JobSheets, EscapeAndTheCloseButtonPressStopAndKeepTheSheetUp)
{
    MediaAssetProcessorProgressWindow processor;
    MediaAssetCopierProgressWindow copier;
    MediaAssetPlayerAnalysisProgressWindow analysis;
    struct SCase
    {
        const char* mName;
        QDialog* mWindow;
        std::function<void()> mPause;
    } cases[] = {
        {"processor", &processor, [&] { processor.processorDidPause(); }},
        {"copier", &copier, [&] { copier.copierDidPause(); }},
        {"analysis", &analysis, [&] { analysis.playbackAnalysisDidPause(); }},
    };
    for (const SCase& c : cases) {
        auto* stop = c.mWindow->findChild<QPushButton*>("mStopButton");
        ASSERT_NE(stop, nullptr);
        int stops = 0;
        // The lambda holds a reference to this case's stops, so the connection has to be cut
        // before the variable goes out of scope at the end of the loop body.
        QObject::connect(stop, &QPushButton::clicked, c.mWindow, [&stops] { stops++; });
        // Running has to come first: nothing here resumes the sheet, so once it is paused it stays
        // paused.
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(std::string(c.mName) + (paused ? ", paused" : ", running"));
            c.mWindow->show();
            if (paused)
                c.mPause();
            // Starts the count afresh for this pass, so that Escape makes it 1 and the close makes
            // it 2.
            stops = 0;
            QTest::keyClick(c.mWindow, Qt::Key_Escape);
            EXPECT_EQ(stops, 1);
            EXPECT_TRUE(c.mWindow->isVisible());
            c.mWindow->close();
            EXPECT_EQ(stops, 2);
            EXPECT_TRUE(c.mWindow->isVisible());
            // Its owner ends it.
            c.mWindow->done(QDialog::Rejected);
            EXPECT_FALSE(c.mWindow->isVisible());
        }
        // The sheet was given as the connection's context, so it is named as the receiver here; a
        // lambda has no slot that could be named instead.
        QObject::disconnect(stop, nullptr, c.mWindow, nullptr);
    }
}

// A question asked while a job's sheet is up on its window (another job's replace question, a failure
// alert) comes application-modally over it. Escape from the keyboard then reaches the question only, which
// answers it as its own Escape button does; the sheet's Stop is not pressed. Once the question is gone,
// Escape on the sheet is its Stop again.
TEST_F(JobSheets, EscapeUnderAQuestionAnswersTheQuestionAndLeavesTheRunGoing)
{
    QWidget window;
    window.setObjectName("sessionWindow");
    window.resize(640, 420);
    window.show();
    // The window is the parent and deletes the three sheets when it leaves scope. They are made
    // once and reused, so a case must take its sheet down before the next one begins.
    auto* processor = new MediaAssetProcessorProgressWindow(&window);
    auto* copier = new MediaAssetCopierProgressWindow(&window);
    auto* analysis = new MediaAssetPlayerAnalysisProgressWindow(&window);
    struct SCase
    {
        const char* mName;
        QDialog* mSheet;
        const char* mTable;
        const char* mStem;
        bool mWithCheckBox;
        // The question's Escape: the index of its Stop.
        int mEscapeAnswer;
    } cases[] = {
        {"processor, replace", processor, "MediaAssetProcessorUI", "fileAlreadyExists", true, 2},
        {"processor, conversion failed", processor, "MediaAssetProcessorUI", "conversionFailed", false, 1},
        {"copier, replace", copier, "MediaAssetCopierUI", "fileAlreadyExists", true, 2},
        {"copier, short source", copier, "MediaAssetCopierUI", "sourceIsShort", false, 1},
        {"analysis, cannot play", analysis, "MediaAssetPlayerUI", "cantFindFile", false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        auto* stop = c.mSheet->findChild<QPushButton*>("mStopButton");
        ASSERT_NE(stop, nullptr);
        int stops = 0;
        QObject::connect(stop, &QPushButton::clicked, c.mSheet, [&stops] { stops++; });
        ASSERT_TRUE(CPresenter::showSheet(&window, c.mSheet, nullptr));
        // Wait until the sheet is really up, so that the question below arrives over a sheet that
        // is already showing.
        ASSERT_TRUE(uitest::pumpUntil([&] { return c.mSheet->isVisible(); }));

        // Empty means that no answer has come, which no response number could express on its own.
        // The callback writes to it by reference, so the case waits for the answer before it ends.
        std::optional<UInt32> answered;
        HYAlert::showWindowModal(HYAlert::kStyleInformational,
                                 SAlertKeys::fromStem(c.mTable, c.mStem, c.mWithCheckBox),
                                 {{"<FILENAME>", "Rain.wav"}}, &window,
                                 [&answered](UInt32 response, bool) { answered = response; });
        // The question is application-modal, so Qt reports it as the active modal widget. The cast
        // gives null if something else is in front.
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        // A widget has no window handle until its native window exists, and the key presses below
        // are sent to that handle.
        ASSERT_TRUE(uitest::pumpUntil([&] { return question->windowHandle() != nullptr; }));
        uitest::saveGrab(question, std::string(c.mName) + "-question");

        // Escape sent to the sheet's window, as the keyboard would: the question holds it back.
        QTest::keyClick(c.mSheet->windowHandle(), Qt::Key_Escape);
        // Gives a late answer time to arrive; without the wait, the checks that nothing happened
        // could pass too early.
        uitest::pumpFor(0.05);
        EXPECT_EQ(stops, 0);
        EXPECT_FALSE(answered.has_value());
        EXPECT_TRUE(question->isVisible());

        QTest::keyClick(question->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(uitest::pumpUntil([&] { return answered.has_value(); }));
        // Responses are numbered from kFirstButtonResponse in button order: for a replace question
        // Escape means index 2, so the answer is kFirstButtonResponse + 2.
        EXPECT_EQ(*answered, HYAlert::kFirstButtonResponse + UInt32(c.mEscapeAnswer));
        EXPECT_EQ(stops, 0);
        EXPECT_TRUE(c.mSheet->isVisible());
        // The presenter must still name the job's sheet as the window's sheet: the question came
        // and went without taking its place.
        EXPECT_EQ(CPresenter::getSheet(&window), c.mSheet);
        uitest::saveGrab(c.mSheet, std::string(c.mName) + "-after-question");

        // The sheet in front again: Escape is its Stop.
        QTest::keyClick(c.mSheet->windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(stops, 1);
        // Cuts the counter before stops goes out of scope; the sheet itself lives on and may be
        // used again by the next case.
        QObject::disconnect(stop, nullptr, c.mSheet, nullptr);
        c.mSheet->done(QDialog::Rejected);
        // The next case puts a sheet on the same window, so this one must be gone from the
        // presenter first.
        ASSERT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(&window); }));
    }
}

TEST_F(JobSheets, TheCopierSheetShowsTheStartTextThenTheCountAndBytesOfLargeFiles)
{
    // Follows a run from its start text, when no amounts are known and the overall bar is busy, to
    // its first progress event, which makes the bar determinate.
    MediaAssetCopierProgressWindow window;
    window.resetUI();
    window.updateUIProgressMessage("Copying 3 assets");
    window.show();
    EXPECT_EQ(window.processingMessageTextField()->text(), "Copying 3 assets");
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    uitest::saveGrab(&window, "start");

    // A 6 GB file, the second of three, half the run done before it: sizes past 32 bits.
    constexpr UInt64 kSize = 6ull * 1000 * 1000 * 1000;
    CString source("Big.wav"), destination("Big copy.wav");
    CEvent event(kCopierProgressEventKind);
    // This is the number of files finished, not the current file's number: 1 done of 3 reads
    // "Copying file 2 of 3".
    sSetUInt32(event, kCopierFilesDoneParameter, 1);
    sSetUInt32(event, kCopierTotalFilesParameter, 3);
    // 2 GB of the 6 GB file, so the file's bar stands at a third.
    sSetUInt64(event, kCopierFileBytesDoneParameter, kSize / 3);
    sSetUInt64(event, kCopierFileSizeParameter, kSize);
    // 6 GB of the run's 12 GB, so the overall bar stands at half.
    sSetUInt64(event, kCopierBytesDoneParameter, kSize);
    sSetUInt64(event, kCopierTotalBytesParameter, 2 * kSize);
    event.setObjectParameter(kCopierSourceNameParameter, &source);
    event.setObjectParameter(kCopierDestinationNameParameter, &destination);
    window.updateUIFromEvent(event);
    uitest::saveGrab(&window, "progress");
    EXPECT_EQ(window.processingMessageTextField()->text(), "Copying file 2 of 3");
    EXPECT_EQ(window.sourceFilesTextField()->text(), "Big.wav");
    EXPECT_EQ(window.destinationFilesTextField()->text(), "Big copy.wav");
    EXPECT_DOUBLE_EQ(window.assetProgressIndicator()->maxValue(), 6e9);
    EXPECT_EQ(window.assetProgressIndicator()->value(), HYProgressIndicator::kScale / 3);
    EXPECT_FALSE(window.overallProgressIndicator()->isIndeterminate());
    // Checks the size itself because the bar's position would not reveal a cut to 32 bits: 6e9
    // would become 1,705,032,704 and 12e9 would become 3,410,065,408, which is still exactly one
    // half.
    EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->maxValue(), 12e9);
    EXPECT_EQ(window.overallProgressIndicator()->value(), HYProgressIndicator::kScale / 2);
}

TEST_F(JobSheets, TheAnalysisSheetComposesItsMessageAndShowsTheRunOnceValuesArrive)
{
    MediaAssetPlayerAnalysisProgressWindow window;
    window.show();
    // No reset has been called yet: a newly made sheet must already be busy.
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    // The file number counts from 1 here and is shown as given, unlike the processor's index. The
    // times are 1 of 4 seconds for the file and 9 of 12 for the run, a quarter and three quarters.
    window.updateUIWithCurrentAssetIndex(2, 3, "Rain", CTimeInfo(1.0f), CTimeInfo(4.0f), CTimeInfo(9.0f),
                                         CTimeInfo(12.0f));
    uitest::saveGrab(&window, "analysing");
    EXPECT_EQ(window.analyzingMessageTextField()->text(), "Analyzing file 2 of 3...");
    EXPECT_EQ(window.sourceAssetTextField()->text(), "Rain");
    EXPECT_EQ(window.assetProgressIndicator()->value(), HYProgressIndicator::kScale / 4);
    EXPECT_FALSE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_EQ(window.overallProgressIndicator()->value(), HYProgressIndicator::kScale * 3 / 4);
    window.resetUI();
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_TRUE(window.analyzingMessageTextField()->text().isEmpty());
}

// An import sheet fed an asset, with a library to hold it.
class ImportSheet : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The base's setup runs first. The library has to exist before a test calls makeAsset,
        // which dereferences it.
        uitest::WidgetTest::SetUp();
        startupMediaLayer();
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
    }
    void TearDown() override
    {
        mLibrary.reset();
        uitest::WidgetTest::TearDown();
    }

    // Builds an asset with one file per name and gives each file the same tracks, as the two flags
    // ask. The asset is added to mAssets, and the tests use the returned pointer without deleting
    // it.
    CMediaAsset* makeAsset(const std::vector<std::string>& names, bool audio, bool video)
    {
        auto* asset = new CMediaAsset(*mLibrary);
        for (const std::string& name : names) {
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(name));
            // The video flag alone decides the type, even for a file that also has an audio track.
            file->setFileTypeID(video ? 'MooV' : 'WAVE');
            if (audio) {
                CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
                track->setCodecTypeID('NONE');
                track->setBits(24);
                track->setSampleRate(48000);
                // Several names stand for one channel per file, as in the six mono files; a lone
                // file gets 2, which the sheet shows as "Stereo".
                track->setChannelMap(names.size() > 1 ? 1 : 2);
                // Sets the duration through the accessor's result. The sheet's duration text is
                // later checked against the same 90 seconds.
                track->getDuration() = CTimeInfo(90.0f);
            }
            if (video) {
                CVideoTrackMediaInfo* track = file->addVideoTrackMediaInfo();
                track->setCodecTypeID('avc1');
                track->setFrameSize(640, 480);
                track->setFramerate(25);
            }
            asset->addFileMediaInfo(file);
        }
        mAssets.add(asset);
        return asset;
    }

    // Makes an importer event with the count of files handled. A null text leaves the text
    // parameter out altogether, which is not the same as sending an empty one.
    static CEvent progressEvent(UInt32 handled, const CString* text)
    {
        CEvent event(kImporterProgressEventKind);
        sSetUInt32(event, kImporterFilesProcessedParameter, handled);
        if (text != nullptr)
            event.setStringParameter(kImporterTextParameter, *text);
        return event;
    }

    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetArray mAssets;
};

TEST_F(ImportSheet, ShowsTheAssetsFirstTracksAndTheCount)
{
    struct SCase
    {
        const char* mName;
        std::vector<std::string> mFiles;
        bool mAudio;
        bool mVideo;
        // Left empty for the six mono files, where the test works out the expected text itself.
        QString mChannels;
    } cases[] = {
        {"stereo audio", {"Rain.wav"}, true, false, "Stereo"},
        {"six mono files",
         {"R.L.wav", "R.R.wav", "R.C.wav", "R.LFE.wav", "R.Ls.wav", "R.Rs.wav"},
         true,
         false,
         ""},
        {"video only", {"Clip.mov"}, false, true, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new sheet for each case, so that a field expected to be empty cannot hold text from
        // the case before.
        AudioConvertAudioVideoImportProgressSheet sheet;
        CMediaAsset* asset = makeAsset(c.mFiles, c.mAudio, c.mVideo);
        // The sheet takes the file and track fields from the asset and the count of 17 from the
        // event.
        sheet.updateUIFromMediaAsset(asset, progressEvent(17, nullptr));
        sheet.show();
        uitest::saveGrab(&sheet, c.mName);
        // The expected text comes from the asset, so for six files this checks that the sheet
        // shows the asset's own combined name, not how that name is put together.
        EXPECT_EQ(sheet.fileFilenamesTextField()->text(),
                  QString::fromStdString(asset->getFilenamesString().getUTF8String()));
        EXPECT_FALSE(sheet.fileFileTypeTextField()->text().isEmpty());
        EXPECT_EQ(sheet.totalFilesProcessedTextField()->text(), "17");
        EXPECT_EQ(sheet.audioBitDepthTextField()->text(), c.mAudio ? "24" : "");
        // Compares emptiness with the missing track: the field must be filled when there is audio
        // and empty when there is none.
        EXPECT_EQ(sheet.audioSampleRateTextField()->text().isEmpty(), !c.mAudio);
        EXPECT_EQ(sheet.audioCodecTypeTextField()->text().isEmpty(), !c.mAudio);
        QString channels = c.mChannels;
        // Six one-channel files must be described as one six-channel asset. The 6 is written out
        // to match the only case with several files; a case with another number of files would
        // need its own value.
        if (c.mFiles.size() > 1)
            channels =
                QString::fromStdString(CAudioTrackMediaInfo::sChannelMapToString(6, true).getUTF8String());
        EXPECT_EQ(sheet.audioChannelsTextField()->text(), channels);
        EXPECT_EQ(sheet.videoFrameSizeTextField()->text().isEmpty(), !c.mVideo);
        EXPECT_FALSE(sheet.videoFrameSizeTextField()->text().contains("pixels"));
        // Works both ways: without video the field is empty, so it does not end in " fps" and
        // matches false.
        EXPECT_EQ(sheet.videoFramerateTextField()->text().endsWith(" fps"), c.mVideo);
        EXPECT_EQ(sheet.videoCodecTypeTextField()->text().isEmpty(), !c.mVideo);
        if (c.mAudio) {
            // The expected text is formatted with the default units from the display settings, so
            // the check follows them instead of fixing one time format.
            UInt32 format = CAudioDisplaySettings::getTimeInfoFlagsForUnits(
                CAudioDisplaySettings::getDefaultHUnits(), false);
            EXPECT_EQ(sheet.fileDuration()->text(),
                      QString::fromStdString(CTimeInfo(90.0f).getString(format).getUTF8String()));
        }
    }
}

TEST_F(ImportSheet, TheImportersTextEmptiesTheRestAndEachKindPreparesItsOwnWay)
{
    AudioConvertAudioVideoImportProgressSheet convert;
    // Fills the fields from an asset first; otherwise finding them empty after the importer's text
    // would prove nothing.
    convert.updateUIFromMediaAsset(makeAsset({"Rain.wav"}, true, false), progressEvent(3, nullptr));
    CString reading("Reading contents...");
    // The text takes the place of the file names, the asset's other fields are cleared, and the
    // count moves from 3 to 4.
    convert.updateUIFromEvent(progressEvent(4, &reading));
    convert.show();
    uitest::saveGrab(&convert, "reading");
    EXPECT_EQ(convert.fileFilenamesTextField()->text(), "Reading contents...");
    for (QLabel* field : {convert.fileFileTypeTextField(), convert.fileDuration(),
                          convert.audioCodecTypeTextField(), convert.audioBitDepthTextField(),
                          convert.audioSampleRateTextField(), convert.audioChannelsTextField()})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_EQ(convert.totalFilesProcessedTextField()->text(), "4");

    // The convert window's sheet starts empty with a count of 0 and running.
    convert.importerDidPause();
    // The sheet was paused just before, so this reset has to undo the pause as well as clear the
    // text and the count.
    convert.resetUI();
    EXPECT_TRUE(convert.fileFilenamesTextField()->text().isEmpty());
    EXPECT_EQ(convert.totalFilesProcessedTextField()->text(), "0");
    EXPECT_TRUE(convert.pauseButton()->isVisible());
    EXPECT_FALSE(convert.resumeButton()->isVisible());

    // The rapid window's keeps its texts and only shows the running state.
    AudioRapidConvertImportProgressSheet rapid;
    // Shown before the buttons are checked, since they cannot be visible in a hidden sheet.
    rapid.show();
    rapid.updateUIFromEvent(progressEvent(2, &reading));
    rapid.importerDidPause();
    EXPECT_TRUE(rapid.resumeButton()->isVisible());
    // Called on a paused sheet that already has a text and a count: the Pause button must come
    // back while "Reading contents..." and 2 stay.
    rapid.setupUI();
    EXPECT_EQ(rapid.fileFilenamesTextField()->text(), "Reading contents...");
    EXPECT_EQ(rapid.totalFilesProcessedTextField()->text(), "2");
    EXPECT_TRUE(rapid.pauseButton()->isVisible());
    EXPECT_FALSE(rapid.resumeButton()->isVisible());
}

// Follows one window through its count of holders: two copied records make it 2, closing the
// window does not delete it, and it goes when the second copy is deleted.
TEST_F(JobSheets, ARecordsWindowOutlivesItsCloseUntilTheJobLetsItGo)
{
    JobInterface::installHooks();
    EXPECT_EQ(CMediaAssetProcessorUI::getHooks().mRetainObject, &JobInterface::retainObject);
    EXPECT_EQ(CMediaAssetCopierUI::getHooks().mReleaseObject, &JobInterface::releaseObject);
    EXPECT_NE(CMediaAssetPlayerUI::getHooks().mSetMovieUI, nullptr);

    // Deferred deletions are run by the application's own loop; the test runs them itself.
    auto settle = [] {
        uitest::pumpFor(0.05);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // A QPointer turns null when its object is destroyed, so the test can ask whether the window
    // still exists without touching freed memory.
    QPointer<QWidget> window = new QWidget();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    SMediaAssetProcessorUIInfo info = JobInterface::getDefaultProcessorUIInfo();
    info.mWindow = JobInterface::toRecordObject(window);
    SMediaAssetProcessorUIInfo* processorCopy = CMediaAssetProcessorUI::copyUIInfo(&info);
    // The copier's copy is made from the processor's record, so two jobs of different kinds hold
    // the same window.
    SMediaAssetCopierUIInfo* copierCopy = CMediaAssetCopierUI::copyUIInfo(&info);
    // One hold for each copy. The record they were copied from adds none, so filling in a record
    // by hand does not keep its window alive.
    EXPECT_EQ(JobInterface::getRetainCount(window.data()), 2);
    window->close();
    settle();
    ASSERT_FALSE(window.isNull()) << "a job still holds it";
    // Takes the count from 2 to 1; the copier's copy must still be enough to keep the closed
    // window.
    CMediaAssetProcessorUI::deleteUIInfo(processorCopy);
    settle();
    ASSERT_FALSE(window.isNull());
    CMediaAssetCopierUI::deleteUIInfo(copierCopy);
    settle();
    EXPECT_TRUE(window.isNull()) << "closed and let go: deleted as its close asked";
}

TEST_F(JobSheets, TheMovieHookShowsTheViewAndTheSheetHooksReachThePlayersHandler)
{
    JobInterface::installHooks();
    jobuitest::CSessionWindow session;
    auto* view = new QWidget(session.mWindow);
    view->hide();
    SMediaAssetPlayerUIInfo info = jobuitest::recordFor(session, JobInterface::getDefaultPlayerUIInfo());
    info.mMovieImageView = JobInterface::toRecordObject(view);
    // The hook must show the view even when it is given no movie.
    CMediaAssetPlayerUI::setQuickTimeMovieUI(&info, nullptr);
    // isHidden() reads the view's own state, so the result does not depend on whether the windows
    // around it are showing.
    EXPECT_FALSE(view->isHidden());
    // The record's controller is the session, so the request ends in its
    // mediaAssetPlayerShowSheet, which notes "show" and puts the sheet up.
    CMediaAssetPlayerUI::showSheet(&info);
    EXPECT_TRUE(session.mSheet->isVisible());
    CMediaAssetPlayerUI::hideSheet(&info);
    EXPECT_EQ(session.mCalls, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(JobSheets, TheShowRequestNeverStacksTheSheetOverAQuestion)
{
    JobInterface::installHooks();
    jobuitest::CSessionWindow session;
    SMediaAssetProcessorUIInfo info =
        jobuitest::recordFor(session, JobInterface::getDefaultProcessorUIInfo());
    CMediaAssetProcessor processor;
    // An alert on the window (the job stays parked: nobody answers).
    CMediaAssetProcessorUI::fileAlreadyExists(&info, &processor, CString("o.wav"));
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::hasSheet(session.mWindow); }));
    QDialog* alert = CPresenter::getSheet(session.mWindow);
    CMediaAssetProcessorUI::showSheet(&info, &processor);
    // The "hide" comes from raising the question and the "show" from the request just made. The
    // request does reach the handler; it is the presenter's sheet, checked next, that must not
    // change.
    EXPECT_EQ(session.mCalls, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(CPresenter::getSheet(session.mWindow), alert);
    EXPECT_FALSE(session.mSheet->isVisible());
    uitest::saveGrab(session.mWindow, "alert-up");
    // Closing the window withdraws the question without an answer.
    session.mWindow->close();
    // Lets whatever the close has queued run while the session, the record and the processor still
    // exist.
    uitest::pumpFor(0.05);
}

// The record names a window but no controller, so there is nobody to pass a show or hide request
// to.
TEST_F(JobSheets, WithoutAHandlerTheQuestionStillComesOnTheParentWindow)
{
    JobInterface::installHooks();
    QWidget window;
    window.resize(500, 300);
    window.show();
    SMediaAssetProcessorUIInfo info = JobInterface::getDefaultProcessorUIInfo();
    info.mWindow = JobInterface::toRecordObject(&window);
    CMediaAssetProcessor processor;
    // With no handler this must do nothing and put nothing on the window: the sheet found below
    // has to be the question's message box.
    CMediaAssetProcessorUI::showSheet(&info, &processor);
    CMediaAssetProcessorUI::cantFindFile(&info, &processor, CString("gone.wav"));
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::hasSheet(&window); }));
    auto* box = qobject_cast<QMessageBox*>(CPresenter::getSheet(&window));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "The file \"gone.wav\" cannot be found.");
    window.close();
    // Runs what the close has queued before the processor and the window, both locals, are
    // destroyed.
    uitest::pumpFor(0.05);
}

} // namespace
