/*
 * Drives convert windows through their controls, events and delegate, and checks what the button,
 * status line, sheets, list, session and output files show afterwards. The tests share one
 * pattern: build a session with assets, wrap it in a window, act on it, pump the event loop until
 * the expected state arrives, then compare. Questions and panels are answered by a scripted
 * answerer, which has to be installed before the action that opens the dialog. What the window
 * hands on to its surroundings is read from the fixture's delegate. The later tests run real
 * imports, analyses and conversions on generated sounds, and one of them checks the results with
 * command-line audio tools.
 */
#include "AudioConvertWindowTestSupport.h"

#include "../CommandOutput.h"
#include "../OutputTrackSettings.h"

#include "framework/AppPreferences.h"
#include "framework/CEvent.h"
#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "panels/ImportProgressSheets.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"
#include "toolbox/CLogFile.h"
#include "views/FilesAndFoldersPanel.h"
#include "views/HYConstrainedViews.h"
#include "views/HYTransportButtons.h"
#include "views/PlaybackControlsUIHelper.h"
#include "views/Status.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>
#include <functional>
#include <map>

namespace {

using namespace convertwindowtest;

// The list lives as long as the process, because the recorder that fills it is registered once and
// stays registered. A test that looks for a new error therefore clears the list before it provokes
// one.
std::vector<std::string>& sLoggedErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

// Has the shape that addErrorLogProc expects. The second argument is the context given at
// registration, which is null here, so it goes unused.
void sRecordError(const CString& text, void*)
{
    sLoggedErrors().push_back(text.getUTF8String());
}

// Reads the status object rather than the label on screen. The label is checked on its own in the
// analysis progress case of the job events test.
std::string sStatusText(AudioConvertWindowController& controller)
{
    return controller.status()->text().toStdString();
}

// Makes an event that carries a kind and nothing else; callers add the parameters that the kind
// needs. The kind 'none' stands for a step that acts by a direct call, and the window is expected
// to answer it as not handled.
CEvent sEvent(OSType kind)
{
    return CEvent(kEventClassCustom, kind);
}

// Adds to the window fixture a quiet status line, a way to select the first rows and a way to
// answer alerts. The recorded question text is kept in the base fixture's mQuestion, its icon
// here.
class AudioConvertWindowCommands : public AudioConvertWindowTest
{
protected:
    void SetUp() override
    {
        AudioConvertWindowTest::SetUp();
        // The analyser's progress would take the status line at any moment: the tests that want it turn it
        // on.
        CPreferences::set(kConvertAnalyzeImportedAssetsInBackgroundPref, UInt32(0));
    }
    // Selects the first rows in displayed order, adding them one by one to a cleared selection, so
    // a count of 0 leaves nothing selected. The count must not exceed the rows shown. The current
    // row is not set, which is why the tests that press arrow keys set it themselves.
    void selectFirst(AudioConvertWindowController& controller, int count)
    {
        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        list->clearSelection();
        CMediaAssetArray shown = list->displayedMediaAssets();
        for (int index = 0; index < count; index++)
            list->selectionModel()->select(list->indexForMediaAsset(shown[UInt32(index)]),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Answers the next application-modal alert with the button, recording its message.
    void answerAlertWith(int button)
    {
        // Cleared first, so that an empty mQuestion after the action means that no question was
        // asked.
        mQuestion.clear();
        // The answerer stays installed until another one or null replaces it, and it refers to the
        // fixture. Dialogs other than message boxes pass through it unanswered.
        CPresenter::setScriptedAnswerer([this, button](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                mQuestion = box->text().toStdString();
                mQuestionIcon = box->icon();
                // Buttons are found by object name, so button 0 is the one named alertButton0. In
                // the removal questions 0 is Remove and 1 is Cancel.
                QTest::mouseClick(box->findChild<QPushButton*>("alertButton" + QString::number(button)),
                                  Qt::LeftButton);
            }
        });
    }
    // Not reset between alerts, so it says something just after a question was really seen.
    QMessageBox::Icon mQuestionIcon = QMessageBox::NoIcon;
};

// Walks through the destinations with and without assets. The button needs at least one asset and
// a usable destination, and its tool tip speaks up for a vanished folder but stays empty for the
// other reasons.
TEST_F(AudioConvertWindowCommands, TheProcessButtonIsEnabledExactlyWhenARunCanStart)
{
    std::string existing = mFolder + "/out";
    std::string deleted = mFolder + "/gone";
    std::filesystem::create_directories(existing);
    std::filesystem::create_directories(deleted);
    struct SCase
    {
        const char* mName;
        int mAssets;
        SInt32 mOption;
        // Null leaves the session's destination folder as it was, for the cases in which the
        // option does not use it.
        const std::string* mFolder;
        // Removes the folder after the window is made, so that one case sees the button go from
        // enabled to disabled.
        bool mDeleteFolder;
        bool mEnabled;
    };
    const SCase cases[] = {
        {"beside the sources", 2, CMediaAssetProcessSettings::kDestinationSameAsSource, nullptr, false, true},
        {"into an existing folder", 2, CMediaAssetProcessSettings::kDestinationFolder, &existing, false,
         true},
        {"into a deleted folder", 2, CMediaAssetProcessSettings::kDestinationFolder, &deleted, true, false},
        {"an unknown destination", 2, 2, &existing, false, false},
        {"no assets", 0, CMediaAssetProcessSettings::kDestinationSameAsSource, nullptr, false, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The case's name goes into the session's name, so that the windows of the loop do not
        // share one.
        auto session = sessionWithAssets(test.mAssets, std::string("audio-") + test.mName);
        CMediaAssetProcessSettings& settings = session->getProcessSettings();
        settings.mDestFolderOption = test.mOption;
        if (test.mFolder != nullptr)
            settings.mDestFolder = CFolderX(CURLX(CString(*test.mFolder), true, CURLX::kPathStylePOSIX));
        auto controller = makeWindow(std::move(session));
        if (test.mDeleteFolder) {
            // Shows that the folder was good enough at first. Without this check a button that was
            // off from the start would pass as well.
            EXPECT_TRUE(controller->processButton()->isEnabled());
            // Deleting the folder sends the window nothing, so the button would keep its old
            // state. The listener call that follows stands in for a change on the panel and makes
            // the window look at the folder again.
            std::filesystem::remove_all(*test.mFolder);
            // Any refresh sees the folder gone.
            controller->processSettingsViewController()
                ->listener()
                ->mediaAssetProcessSettingsViewControllerItemChanged(
                    controller->processSettingsViewController(), 0);
        }
        EXPECT_EQ(controller->processButton()->isEnabled(), test.mEnabled);
        // Off for a folder that is gone, the button says so; off for another reason, it says nothing.
        EXPECT_EQ(controller->processButton()->toolTip(),
                  test.mDeleteFolder ? "The destination folder \"" + QString::fromStdString(deleted) +
                                           "\" is not there. Choose another on the Convert tab."
                                     : QString());
    }
}

// Follows the button through an import and through playback, checking it at both ends of each.
// Both are started for real, so the test also covers the events that switch the button back on.
TEST_F(AudioConvertWindowCommands, AnImportOrPlaybackDisablesProcessUntilItEnds)
{
    auto session = sessionWithAssets(2);
    session->getProcessSettings().mDestFolderOption = CMediaAssetProcessSettings::kDestinationSameAsSource;
    auto controller = makeWindow(std::move(session));
    QPushButton* process = controller->processButton();
    ASSERT_TRUE(process->isEnabled());

    // An import under way: 'Imp1' arrives as the importer starts.
    std::string more = mFolder + "/more";
    std::filesystem::create_directories(more);
    importertest::makeAudioFile(more + "/extra.wav", 1);
    // With this set the delegate imports the URLs it is handed. Tests that leave it off look at
    // the received URLs alone.
    mDelegate.mImport = true;
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(more))});
    // The import is under way by the time this returns, which is why the next two checks need no
    // pumping. Its end does need pumping, since the importer reports it through the event loop.
    controller->performDragOperation(&dropped);
    EXPECT_TRUE(controller->convertSession()->isImporting());
    EXPECT_FALSE(process->isEnabled());
    ASSERT_TRUE(uitest::pumpUntil([&] { return !controller->convertSession()->isImporting(); }));
    EXPECT_TRUE(process->isEnabled());

    // Playing disables Process; pausing and playing to the end each give it back.
    PlaybackControlsUIHelper* playback = controller->playbackControlsUIHelper();
    selectFirst(*controller, 1);
    ASSERT_TRUE(playback->isEnabled());
    playback->play();
    ASSERT_TRUE(playback->isActive());
    EXPECT_FALSE(process->isEnabled());
    // A pause counts as not active, so the button comes back although the sound has not reached
    // its end.
    playback->pause();
    EXPECT_FALSE(playback->isActive());
    EXPECT_TRUE(process->isEnabled());
    playback->play();
    EXPECT_FALSE(process->isEnabled());
    // Nothing stops the sound here: the wait ends when the selected asset has played to its end.
    ASSERT_TRUE(uitest::pumpUntil([&] { return !playback->isActive(); }));
    EXPECT_TRUE(process->isEnabled());
}

// Feeds one window a whole series of job events in order. The cases are not independent: each
// starts from the sheet, status text and modified flag that the earlier ones left, so moving or
// removing one changes what the later ones see.
TEST_F(AudioConvertWindowCommands, EventsOfTheJobsReachTheListTheStatusAndTheSheets)
{
    // A second session whose assets the window does not hold. It has to stay alive while the cases
    // run, because the first event carries its assets.
    auto other = sessionWithAssets(1, "other");
    auto controller = makeWindow(sessionWithAssets(3));
    AudioConvertWindowController& window = *controller;
    SessionWindow* sessionWindow = window.sessionWindow();
    CMediaAssetArray own = window.convertSession()->getMediaAssets();
    CMediaAssetArray foreign = other->getMediaAssets();
    CMediaAssetLibrary* library = window.convertSession()->getLibraries()[0];
    CString analysing("Analyzing take 02.wav");
    CString information("Converting 3 files");

    struct SCase
    {
        // The first function makes the event and may call the window directly before that; the
        // second checks the window after the event was handled and the loop pumped. Both refer to
        // the locals above, which therefore have to outlive the table.
        const char* mName;
        std::function<CEvent()> mEvent;
        std::function<void()> mCheck;
    };
    const SCase cases[] = {
        {"assets of another session",
         [&] {
             // This case has to come first. The next one marks the session as modified and nothing
             // in the series resets the flag, so later on the check for an unmodified session
             // could not hold.
             CEvent event = sEvent(kMediaAssetsUpdatedEventKind);
             event.setObjectParameter(kMediaAssetArrayEventParameter, &foreign);
             return event;
         },
         [&] { EXPECT_FALSE(window.session()->isModified()); }},
        {"assets of this session",
         [&] {
             // The same kind of event as before, now with assets the session owns: it marks the
             // session as modified, and the window's own modified mark follows.
             CEvent event = sEvent(kMediaAssetsUpdatedEventKind);
             event.setObjectParameter(kMediaAssetArrayEventParameter, &own);
             return event;
         },
         [&] {
             EXPECT_TRUE(window.session()->isModified());
             EXPECT_TRUE(sessionWindow->isWindowModified());
         }},
        {"convert preferences changed", [&] { return sEvent(kConvertSessionSettingsChangedEventKind); },
         [&] { EXPECT_EQ(window.mediaAssetsOutlineView()->allMediaAssets().getCount(), 3u); }},
        {"analysis progress",
         [&] {
             CEvent event = sEvent(kMediaAssetAnalyzerProgressEventKind);
             event.setStringParameter('StSt', analysing);
             // Passed by address with its type and a size of 4 bytes, which matches a Float32. The
             // UInt32 counts in the cases below are passed the same way.
             Float32 progress = 0.25f;
             event.setParameter(kMediaAssetAnalyzerProgressParameter, kEventParameterTypeFloat32, 4,
                                &progress);
             return event;
         },
         [&] {
             EXPECT_EQ(sStatusText(window), "Analyzing take 02.wav");
             EXPECT_FLOAT_EQ(window.status()->progress(), 0.25f);
             EXPECT_TRUE(window.statusView()->progressIndicator()->isVisible());
             // The text beside the bar can be read.
             QLabel* text = window.statusView()->progressTextTextField();
             EXPECT_EQ(text->text(), "Analyzing take 02.wav");
             // Compares the label's width with the width its text needs in its own font, so a
             // label that is squeezed by the bar and cuts the text off fails here.
             EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
         }},
        {"analysis done", [&] { return sEvent(kMediaAssetAnalyzerDoneEventKind); },
         [&] {
             // With the analysis done the line falls back to the count of the session's files,
             // here the three made at the start, as nothing is selected.
             EXPECT_EQ(sStatusText(window), "3 files");
             EXPECT_FALSE(window.statusView()->progressIndicator()->isVisible());
         }},
        {"import started", [&] { return sEvent(kImporterStartedEventKind); },
         [&] {
             // The sheet opens with its count at 0. It stays up through the next cases, until the
             // import finished event takes it down.
             EXPECT_EQ(CPresenter::getSheet(sessionWindow), window.activeImportProgressSheet());
             EXPECT_EQ(window.activeImportProgressSheet()->totalFilesProcessedTextField()->text(), "0");
         }},
        {"the processor asks for its sheet over the import sheet",
         [&] {
             // The import sheet is still up, and the window keeps the sheet it has: the request
             // neither replaces nor stacks anything. The event returned merely fills the slot in
             // the loop.
             window.mediaAssetProcessorShowSheet(nullptr);
             return sEvent('none');
         },
         [&] { EXPECT_EQ(CPresenter::getSheet(sessionWindow), window.activeImportProgressSheet()); }},
        {"the first library adds one asset",
         [&] {
             CEvent event = sEvent(kImporterLibraryFinishedEventKind);
             // One asset from a library that is now finished. The window keeps this number as the
             // base for the library that follows.
             UInt32 count = 1;
             event.setParameter(kImporterAssetCountParameter, kEventParameterTypeUInt32, 4, &count);
             return event;
         },
         [&] { EXPECT_EQ(sStatusText(window), "1 file added"); }},
        {"a second library continues the count",
         [&] {
             CEvent event = sEvent(kImporterLibraryUpdatedEventKind);
             event.setObjectParameter(kImporterLibraryParameter, library);
             // This library reports 2 assets so far. Added to the 1 from the finished library,
             // that makes 3, so the status reads "3 files added" and not "2 files added".
             UInt32 count = 2;
             event.setParameter(kImporterAssetCountParameter, kEventParameterTypeUInt32, 4, &count);
             return event;
         },
         [&] {
             EXPECT_EQ(sStatusText(window), "3 files added");
             EXPECT_EQ(window.importingAssetsAddedCount(), 3u);
         }},
        {"import progress",
         [&] {
             CEvent event = sEvent(kImporterProgressEventKind);
             event.setObjectParameter(kImporterAssetParameter, own[0]);
             // The number of files read differs from the 3 assets added, which shows that the
             // sheet takes its count from this event and not from the count of added assets.
             UInt32 processed = 7;
             event.setParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4, &processed);
             return event;
         },
         [&] {
             EXPECT_EQ(window.activeImportProgressSheet()->totalFilesProcessedTextField()->text(), "7");
             EXPECT_FALSE(window.activeImportProgressSheet()->fileFilenamesTextField()->text().isEmpty());
         }},
        {"import finished", [&] { return sEvent(kImporterFinishedEventKind); },
         [&] {
             // The end of the import removes the sheet and puts the session's own count back in
             // place of the "files added" text.
             EXPECT_EQ(CPresenter::getSheet(sessionWindow), nullptr);
             EXPECT_EQ(sStatusText(window), "3 files");
         }},
        {"the processor's sheet goes up on a window without one",
         [&] {
             // The same call that was ignored under the import sheet now succeeds, because the
             // window has no sheet. The started event sent here carries no message; the next case
             // sends one.
             window.mediaAssetProcessorShowSheet(nullptr);
             return sEvent(kProcessorStartedEventKind);
         },
         [&] { EXPECT_EQ(CPresenter::getSheet(sessionWindow), window.mediaAssetProcessorProgressWindow()); }},
        {"processing started",
         [&] {
             CEvent event = sEvent(kProcessorStartedEventKind);
             // The message arrives as a string parameter of the event and is shown on the sheet
             // unchanged.
             event.setStringParameter('InSt', information);
             return event;
         },
         [&] {
             EXPECT_EQ(window.mediaAssetProcessorProgressWindow()->processingMessageTextField()->text(),
                       "Converting 3 files");
         }},
        {"the playback analysis asks for its sheet over the processor's",
         [&] {
             // Again the sheet that came first wins: the playback analysis sheet does not displace
             // the processor's.
             window.playbackControlsUIHelperShowSheet(window.playbackControlsUIHelper());
             return sEvent('none');
         },
         [&] { EXPECT_EQ(CPresenter::getSheet(sessionWindow), window.mediaAssetProcessorProgressWindow()); }},
        {"an import starting under the processor's sheet", [&] { return sEvent(kImporterStartedEventKind); },
         [&] { EXPECT_EQ(CPresenter::getSheet(sessionWindow), window.mediaAssetProcessorProgressWindow()); }},
        {"processing finished", [&] { return sEvent(kProcessorFinishedEventKind); },
         [&] { EXPECT_EQ(CPresenter::getSheet(sessionWindow), nullptr); }},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Calls made inside the event function take effect here, before the event itself is
        // handled.
        CEvent event = test.mEvent();
        UInt64 answer = window.handleEvent(event);
        // The window answers 0 for the real events. Just the steps that send the kind 'none'
        // expect the not handled result, which shows that unknown kinds are left to others.
        EXPECT_EQ(answer, (event.getKind() == 'none') ? kEventNotHandledResult : 0u);
        // Gives queued updates and repaints a moment, so that the check and the grabbed picture
        // see the settled window.
        uitest::pumpFor(0.02);
        test.mCheck();
        uitest::saveGrab(sessionWindow, std::string("event-") + test.mName);
    }
    window.mediaAssetsOutlineView()->setMediaAssets(CMediaAssetArray());
}

// Each case starts with four assets. Removing two after the question leaves 2, marks the session
// as modified and gives the status "2 files"; cancelling the same question leaves 4, an unmodified
// session and "2 files selected". With Ctrl no question may appear.
TEST_F(AudioConvertWindowCommands, DeleteKeysRemoveAfterAskingAndCtrlRemovesAtOnce)
{
    struct SCase
    {
        const char* mName;
        int mKey;
        Qt::KeyboardModifiers mModifiers;
        int mSelected;
        int mAnswer; // −1: no question expected
        // Compared with the recorded text in every case, so the empty string is itself a check
        // that nothing was asked. The wording also differs between one file and several.
        const char* mQuestion;
        // The number of assets left. A 4 means that nothing was removed, and the checks below use
        // it in that sense.
        UInt32 mLeft;
    };
    const SCase cases[] = {
        {"Delete, one, Remove", Qt::Key_Delete, Qt::NoModifier, 1, 0,
         "Remove the selected file from this session?", 3},
        {"Backspace, two, Cancel", Qt::Key_Backspace, Qt::NoModifier, 2, 1,
         "Remove the selected files from this session?", 4},
        {"Backspace, two, Remove", Qt::Key_Backspace, Qt::NoModifier, 2, 0,
         "Remove the selected files from this session?", 2},
        {"Ctrl+Delete, two", Qt::Key_Delete, Qt::ControlModifier, 2, -1, "", 2},
        {"Ctrl+Backspace, one", Qt::Key_Backspace, Qt::ControlModifier, 1, -1, "", 3},
        {"Delete with nothing selected", Qt::Key_Delete, Qt::NoModifier, 0, -1, "", 4},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        auto controller = makeWindow(sessionWithAssets(4, std::string("remove-") + test.mName));
        controller->sessionWindow()->activateWindow();
        HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
        selectFirst(*controller, test.mSelected);
        // Taken before the key press, because a removal takes these assets out of the list and so
        // out of the selection.
        CMediaAssetArray chosen = list->selectedMediaAssets();
        // Where no question is expected, -1 becomes 0, so a question that appears by mistake is
        // still answered. It then shows up as recorded text instead of waiting for an answer.
        answerAlertWith(std::max(test.mAnswer, 0));
        // Selecting rows marks the session as modified too, so the flag is cleared after the
        // selection and right before the key. What it says afterwards comes from the key alone.
        controller->session()->setModified(false);
        QTest::keyClick(list, Qt::Key(test.mKey), test.mModifiers);
        uitest::pumpFor(0.02);
        EXPECT_EQ(mQuestion, test.mQuestion);
        if (test.mAnswer >= 0) {
            EXPECT_EQ(mQuestionIcon, QMessageBox::Question);
        }
        EXPECT_EQ(list->allMediaAssets().getCount(), test.mLeft);
        EXPECT_EQ(controller->convertSession()->getMediaAssets().getCount(), test.mLeft);
        EXPECT_EQ(controller->session()->isModified(), test.mLeft != 4);
        // Skipped when nothing was removed. Otherwise none of the chosen assets may still have a
        // row, which catches a removal of the right number of files but the wrong ones.
        for (UInt32 index = 0; (test.mLeft != 4) && (index < chosen.getCount()); index++)
            EXPECT_FALSE(controller->convertSession()->containsAnyMediaAsset(list->allMediaAssets()) &&
                         list->indexForMediaAsset(chosen[index]).isValid());
        // After a cancelled question the selection is still there and is counted. After a removal,
        // or with nothing selected, the line counts the files that are left.
        EXPECT_EQ(sStatusText(*controller),
                  (test.mLeft == 4) && (test.mSelected > 0)
                      ? std::to_string(test.mSelected) +
                            (test.mSelected == 1 ? " file selected" : " files selected")
                      : std::to_string(test.mLeft) + " files");
        // The answerer refers to this fixture, so it is taken out before the next case.
        CPresenter::setScriptedAnswerer(nullptr);
    }
}

// A selection takes precedence over the total: with three files the line reads "3 files", and with
// one of them selected "1 file selected". The singular is used for exactly one, so zero reads "0
// files".
TEST_F(AudioConvertWindowCommands, TheStatusLineCountsTheSelectionOrTheSession)
{
    struct SCase
    {
        int mAssets;
        int mSelected;
        const char* mText;
    };
    const SCase cases[] = {
        {0, 0, "0 files"},         {1, 0, "1 file"},           {3, 0, "3 files"},
        {3, 1, "1 file selected"}, {3, 3, "3 files selected"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mText);
        auto controller =
            makeWindow(sessionWithAssets(test.mAssets, "status" + std::to_string(test.mAssets)));
        selectFirst(*controller, test.mSelected);
        EXPECT_EQ(sStatusText(*controller), test.mText);
    }
}

// Calls the window's playback callbacks by hand, without playing anything. The same callback goes
// to the status line while no analysis sheet is up and to the sheet while it is.
TEST_F(AudioConvertWindowCommands, PlaybackProgressGoesToTheStatusLineOrTheAnalysisSheet)
{
    auto controller = makeWindow(sessionWithAssets(2));
    PlaybackControlsUIHelper* playback = controller->playbackControlsUIHelper();
    CTimeInfo second(1.0f);
    CTimeInfo two(2.0f);

    // The empty string is the name of the operation, and without one the line reports playing. The
    // call further down passes "Analyzing" instead.
    controller->playbackControlsUIHelperContinuing(playback, QString(), 1, 2, "take 01.wav", second, two,
                                                   second, two);
    std::string text = sStatusText(*controller);
    // Searching backwards from position 0 tests for a prefix. The times after the bracket are left
    // out of the comparison.
    EXPECT_EQ(text.rfind("Playing 1 of 2: take 01.wav (", 0), 0u) << text;
    EXPECT_FALSE(controller->statusView()->progressIndicator()->isVisible());

    // Analysing before playing: the sheet goes up and takes the progress; the status line keeps its text.
    controller->playbackControlsUIHelperShowSheet(playback);
    EXPECT_EQ(CPresenter::getSheet(controller->sessionWindow()),
              controller->mediaAssetPlayerAnalysisProgressWindow());
    controller->playbackControlsUIHelperContinuing(playback, "Analyzing", 2, 2, "take 02.wav", second, two,
                                                   second, two);
    EXPECT_EQ(controller->mediaAssetPlayerAnalysisProgressWindow()->sourceAssetTextField()->text(),
              "take 02.wav");
    // The line shows the session's count here, neither the earlier playing text nor the name of
    // the take on the sheet.
    EXPECT_EQ(sStatusText(*controller), "2 files");
    uitest::saveGrab(controller->sessionWindow(), "analysis-sheet");
    controller->playbackControlsUIHelperHideSheet(playback);
    EXPECT_EQ(CPresenter::getSheet(controller->sessionWindow()), nullptr);
}

// With the asset list focused, the transport's keys reach the playback controls, and the other letters
// still select by typing.
TEST_F(AudioConvertWindowCommands, TheTransportsKeysWorkWhileTheAssetListHasTheFocus)
{
    auto controller = makeWindow(sessionWithAssets(2));
    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    PlaybackControlsUIHelper* playback = controller->playbackControlsUIHelper();
    CMediaAssetArray shown = list->displayedMediaAssets();
    // Making the first row current also selects it, which gives the transport something to play
    // and the later checks a selection that must not move.
    list->setCurrentIndex(list->indexForMediaAsset(shown[0]));
    controller->sessionWindow()->activateWindow();
    list->setFocus();
    ASSERT_TRUE(uitest::pumpUntil([&] { return list->hasFocus(); }));
    ASSERT_TRUE(playback->isEnabled());
    auto selected = [&] { return list->selectedMediaAssets(); };

    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStatePlaying);
    QTest::keyClick(list, Qt::Key_K);
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStateStopped);
    QTest::keyClick(list, Qt::Key_L);
    EXPECT_TRUE(playback->isKeyboardFwdRewRunning());
    EXPECT_TRUE(playback->isDoingFwd());
    // J while the forward run is going ends that run; it does not start one in the other
    // direction.
    QTest::keyClick(list, Qt::Key_J);
    EXPECT_FALSE(playback->isKeyboardFwdRewRunning());
    // The same letter with Ctrl is a different command: it moves the loop button and starts no
    // forward run.
    QTest::keyClick(list, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(playback->loopButton()->loopState(), HYLoopButton::kLoopStateAll);
    // None of them moved the list.
    EXPECT_EQ(selected().getCount(), 1u);
    EXPECT_EQ(selected()[0], shown[0]);

    // A letter of a name still selects the next row it begins.
    QTest::keyClick(list, Qt::Key_T);
    // T has no use in the transport, so it goes to the list's search by typing, which lands on the
    // row after the current one. Playback stays stopped meanwhile.
    ASSERT_EQ(selected().getCount(), 1u);
    EXPECT_EQ(selected()[0], shown[1]);
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStateStopped);
}

// While a sound plays, Up and Down go to the asset before or after it and playback goes on, whether the
// asset list or a control that has no use for them (the playhead slider) has the focus, and the list's
// selection follows the playing asset.
// Stopped, the arrows move the selection as in any list.
TEST_F(AudioConvertWindowCommands, TheArrowsWhilePlayingGoToTheNeighbouringAssetAndKeepPlaying)
{
    auto controller = makeWindow(sessionWithAssets(3, "arrows", 5.0));
    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    PlaybackControlsUIHelper* playback = controller->playbackControlsUIHelper();
    CMediaAssetArray shown = list->displayedMediaAssets();
    ASSERT_EQ(shown.getCount(), 3u);
    selectFirst(*controller, 1);
    list->setCurrentIndex(list->indexForMediaAsset(shown[0]));
    controller->sessionWindow()->activateWindow();
    list->setFocus();
    ASSERT_TRUE(uitest::pumpUntil([&] { return list->hasFocus(); }));
    // Answers null unless exactly one asset is selected, so a comparison with an expected asset
    // also fails for an empty or a multiple selection.
    auto selected = [&] {
        CMediaAssetArray assets = list->selectedMediaAssets();
        return (assets.getCount() == 1) ? assets[0] : nullptr;
    };
    // Asks the player itself, so that the list's selection and the sound really playing are
    // compared with the expected asset separately.
    auto playingAsset = [&] {
        CMediaAssetArray assets = playback->player()->getMediaAssets();
        return (assets.getCount() == 1) ? assets[0] : nullptr;
    };
    // The controls report their new state at once, while the player reaches its playing state
    // later, through the event loop. Hence the state is compared directly and the player is waited
    // for.
    auto soundsOut = [&] {
        return uitest::pumpUntil(
            [&] { return playback->player()->getState() == CMediaAssetPlayer::kStatePlaying; });
    };

    // The whole walk runs twice. Alt with Space plays through the process settings, and the arrows
    // have to keep that mode: falling back to plain playing would fail the state check in each
    // step.
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::AltModifier}) {
        SCOPED_TRACE(modifiers == Qt::AltModifier ? "through the settings" : "plain");
        const PlaybackControlsUIHelper::State playing = (modifiers == Qt::AltModifier)
                                                            ? PlaybackControlsUIHelper::kStateSettingsPlaying
                                                            : PlaybackControlsUIHelper::kStatePlaying;
        QTest::keyClick(list, Qt::Key_Space, modifiers);
        ASSERT_EQ(playback->state(), playing);
        ASSERT_TRUE(soundsOut());
        struct SStep
        {
            QWidget* mFocus;
            int mKey;
            // The index in the displayed order that should be both selected and playing after the
            // key.
            UInt32 mAsset;
        };
        // Starting at row 0, the walk goes 1, 2, 2, 1, 0, 0. The repeated numbers are the two ends
        // of the list, where the arrow has nowhere to go. One step is sent to the slider to show
        // that the list need not have the focus.
        const SStep steps[] = {
            {list, Qt::Key_Down, 1},
            {list, Qt::Key_Down, 2},
            {list, Qt::Key_Down, 2}, // the last row: nothing after it, it plays on
            {playback->playbackSliderView(), Qt::Key_Up, 1},
            {list, Qt::Key_Up, 0},
            {list, Qt::Key_Up, 0},
        };
        for (const SStep& step : steps) {
            // The difference of the two addresses is the position of the step in the table, so a
            // failure names the step.
            SCOPED_TRACE(&step - steps);
            step.mFocus->setFocus();
            QTest::keyClick(step.mFocus, Qt::Key(step.mKey));
            EXPECT_EQ(selected(), shown[step.mAsset]);
            EXPECT_EQ(playingAsset(), shown[step.mAsset]);
            EXPECT_EQ(playback->state(), playing);
            EXPECT_TRUE(soundsOut());
        }
        // Space without Alt ends the playback in both passes, including the one that Alt started.
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_FALSE(playback->isActive());
    }

    // Several assets play (none selected: the whole list): the transport steps among them.
    list->clearSelection();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(soundsOut());
    QTest::keyClick(list, Qt::Key_Down);
    // With several assets playing, the step stays inside the player's own queue, so the selection
    // remains empty. The list's mark for the playing asset shows where the playback is.
    EXPECT_EQ(list->selectedMediaAssets().getCount(), 0u);
    EXPECT_TRUE(uitest::pumpUntil([&] { return list->currentPlaybackMediaAsset() == shown[1]; }));
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStatePlaying);
    EXPECT_TRUE(soundsOut());
    // Tapped, Right goes on to the next of them, and Left, within an asset's first two seconds, back to the
    // one before: the list, which has the focus, leaves them to the transport.
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_TRUE(uitest::pumpUntil([&] { return list->currentPlaybackMediaAsset() == shown[2]; }));
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_TRUE(uitest::pumpUntil([&] { return list->currentPlaybackMediaAsset() == shown[1]; }));
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStatePlaying);
    QTest::keyClick(list, Qt::Key_Space);

    // Stopped, Down moves the selection and plays nothing.
    selectFirst(*controller, 1);
    // Selecting alone leaves the current row where it was. Down starts from the current row, so it
    // has to be the first one for the second to be the result.
    list->setCurrentIndex(list->indexForMediaAsset(shown[0]));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(selected(), shown[1]);
    EXPECT_EQ(playback->state(), PlaybackControlsUIHelper::kStateStopped);
}

// Playing through the process settings with normalising on analyses first, and the window shows the
// analysis sheet meanwhile.
TEST_F(AudioConvertWindowCommands, PreviewingThroughTheSettingsShowsTheAnalysisSheet)
{
    // Installed ahead of the playback in this test, as in the two tests below that convert files,
    // since the sheet has to come up from a real job here and not from a call by the test.
    JobInterface::installHooks();
    auto session = sessionWithAssets(1);
    session->getProcessSettings().mNormalizeEnabled = true;
    auto controller = makeWindow(std::move(session));
    selectFirst(*controller, 1);
    PlaybackControlsUIHelper* playback = controller->playbackControlsUIHelper();
    MediaAssetPlayerAnalysisProgressWindow* sheet = controller->mediaAssetPlayerAnalysisProgressWindow();
    // The sheet may come and go between two looks: every showing counts.
    struct SShowings : QObject
    {
        // Counts showings instead of testing for visibility, because a short analysis could be
        // over between two turns of the waiting loop.
        int mCount = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                mCount++;
            // The event is merely counted and goes on to the sheet.
            return false;
        }
    } showings;
    sheet->installEventFilter(&showings);

    QTest::mouseClick(playback->playPauseButton(), Qt::LeftButton, Qt::AltModifier);
    // Playback counts as active from the click on, although the analysis comes first and the state
    // for playing is reached later.
    EXPECT_TRUE(playback->isActive());
    ASSERT_TRUE(uitest::pumpUntil([&] { return showings.mCount > 0; }));
    uitest::saveGrab(sheet, "preview-analysis");
    ASSERT_TRUE(uitest::pumpUntil(
        [&] { return playback->state() == PlaybackControlsUIHelper::kStateSettingsPlaying; }));
    // By the time the sound plays the sheet must be gone again.
    EXPECT_FALSE(CPresenter::hasSheet(controller->sessionWindow()));
    playback->stop();
    sheet->removeEventFilter(&showings);
}

// Checks what a drop passes to the delegate, first through the window's drag methods and then
// through real drag events. A single file may be represented by a URL that travels with it; for
// several files that URL is ignored.
TEST_F(AudioConvertWindowCommands, DropsHandTheirURLsAndTheOwnListIsRefused)
{
    auto controller = makeWindow(sessionWithAssets(2));
    // The caller owns the data that is returned. In the loop and for the own list's drag it goes
    // into a unique_ptr.
    auto files = [](std::initializer_list<const char*> paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const char* path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    };
    auto withURL = [](QMimeData* data, const QString& url) {
        QString text = url + "\nTitle";
        data->setData(AudioConvertWindowController::kURLPasteboardType,
                      QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        return data;
    };
    struct SCase
    {
        const char* mName;
        QMimeData* mData;
        QList<QUrl> mExpected;
    };
    // In the first case the carried URL differs from the file's path, so the expected list tells
    // which of the two was used. A drop without files is still handed over, as an empty list.
    const SCase cases[] = {
        {"one file carrying a URL",
         withURL(files({"/music/a.wav"}), "file:///music/alias%20a.wav"),
         {QUrl("file:///music/alias%20a.wav")}},
        {"one file", files({"/music/a.wav"}), {QUrl::fromLocalFile("/music/a.wav")}},
        {"several files, one carrying a URL",
         withURL(files({"/music/a.wav", "/music/b.wav", "/music/c"}), "file:///x"),
         {QUrl::fromLocalFile("/music/a.wav"), QUrl::fromLocalFile("/music/b.wav"),
          QUrl::fromLocalFile("/music/c")}},
        {"no files", new QMimeData, {}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        std::unique_ptr<QMimeData> data(test.mData);
        mDelegate.mReceived.clear();
        // A null source means a drag that does not come from a widget of this application.
        EXPECT_EQ(controller->draggingEntered(data.get(), nullptr), Qt::CopyAction);
        EXPECT_TRUE(controller->performDragOperation(data.get()));
        ASSERT_EQ(mDelegate.mReceived.size(), 1u);
        EXPECT_EQ(mDelegate.mReceived[0], test.mExpected);
    }

    // Rows dragged from the window's own list, dropped on the window: refused, nothing handed over.
    std::unique_ptr<QMimeData> own(files({"/music/a.wav"}));
    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    // The very data that an outside drag may bring is refused when the list's viewport is its
    // source. The source decides, not the content.
    EXPECT_EQ(controller->draggingEntered(own.get(), list->viewport()), Qt::IgnoreAction);

    // A drag from another application, delivered to the window as the toolkit delivers it.
    mDelegate.mReceived.clear();
    SessionWindow* window = controller->sessionWindow();
    // A point over the button, away from the list, given in the window's coordinates because the
    // events are sent to the window.
    QPoint point = controller->processButton()->mapTo(window, QPoint(2, 2));
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, own.get(), Qt::LeftButton, Qt::NoModifier);
    // Ignored beforehand, so that an accepted event afterwards can come just from the window's
    // handler. The move and drop events below are prepared in the same way.
    enter.ignore();
    QApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drag offers both copy and move; the window settles on copy, so the source keeps its
    // files.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, own.get(), Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QApplication::sendEvent(window, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, own.get(), Qt::LeftButton,
                    Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(mDelegate.mReceived.size(), 1u);
    EXPECT_EQ(mDelegate.mReceived[0], QList<QUrl>{QUrl::fromLocalFile("/music/a.wav")});
}

// Picks one file and one folder in the same panel and leaves a second file unselected. The
// delegate must receive the two picked entries and not the third.
TEST_F(AudioConvertWindowCommands, ImportPanelHandsFilesAndFoldersTogether)
{
    auto controller = makeWindow(sessionWithAssets(0));
    std::string root = mFolder + "/pick";
    std::filesystem::create_directories(root + "/folder");
    std::ofstream(root + "/file.wav") << "x";
    std::ofstream(root + "/other.wav") << "x";
    std::string title;
    std::string prompt;
    // Runs while the panel is open and operates it as a user would. Title and prompt are copied
    // out here because they are compared after the panel has closed.
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* panel = qobject_cast<QFileDialog*>(dialog);
        if (panel == nullptr)
            return;
        title = panel->windowTitle().toStdString();
        prompt = panel->labelText(QFileDialog::Accept).toStdString();
        EXPECT_NE(dynamic_cast<FilesAndFoldersPanel*>(panel), nullptr);
        panel->setDirectory(QString::fromStdString(root));
        auto* view = panel->findChild<QAbstractItemView*>("listView");
        ASSERT_NE(view, nullptr);
        // The file system model reads the folder in the background. The three entries are the
        // folder and the two files, and selecting before they are all there would miss some.
        ASSERT_TRUE(uitest::pumpUntil([&] { return view->model()->rowCount(view->rootIndex()) == 3; }));
        for (int row = 0; row < 3; row++) {
            QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            if (index.data().toString() != "other.wav")
                view->selectionModel()->select(index, QItemSelectionModel::Select);
        }
        uitest::pumpFor(0.05);
        uitest::saveGrab(panel, "import-panel");
        // The button has the standard Open role, although its label was changed to "Choose".
        QPushButton* choose =
            panel->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
        EXPECT_TRUE(choose->isEnabled());
        QTest::mouseClick(choose, Qt::LeftButton);
    });
    controller->importFilesFolders();
    // The choice reaches the delegate through the event loop, so the test waits for it before
    // reading the first entry.
    ASSERT_TRUE(uitest::pumpUntil([&] { return !mDelegate.mReceived.empty(); }));
    EXPECT_EQ(title, "Select File(s) and Folder(s)");
    EXPECT_EQ(prompt, "Choose");
    QList<QUrl> received = mDelegate.mReceived[0];
    // The order of the picked entries is not part of what is tested. By path "file.wav" sorts
    // before "folder".
    std::sort(received.begin(), received.end(),
              [](const QUrl& a, const QUrl& b) { return a.path() < b.path(); });
    EXPECT_EQ(received, (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(root + "/file.wav")),
                                     QUrl::fromLocalFile(QString::fromStdString(root + "/folder"))}));
}

// Covers the naming of the file, a successful export read back by another program, and an export
// into a folder that does not exist.
TEST_F(AudioConvertWindowCommands, TheListIsExportedAsCSVAndAFailureIsLogged)
{
    // The recorder is added once for the whole process. Running the test again in the same process
    // would otherwise record each error twice.
    static bool registered = false;
    if (!registered) {
        addErrorLogProc(sRecordError, nullptr);
        registered = true;
    }
    struct SName
    {
        const char* mChosen;
        const char* mWritten;
    };
    // The extension is added when the last part of the path has none, and an extension already
    // chosen is kept, even a different one. "/a.b/list" shows that a dot in a folder's name does
    // not count.
    for (const SName& name : {SName{"/a/list", "/a/list.csv"}, SName{"/a/list.txt", "/a/list.txt"},
                              SName{"/a/list.csv", "/a/list.csv"}, SName{"/a.b/list", "/a.b/list.csv"}})
        EXPECT_EQ(AudioConvertWindowController::csvExportPath(name.mChosen), name.mWritten) << name.mChosen;

    auto controller = makeWindow(sessionWithAssets(3));
    std::filesystem::create_directories(mFolder + "/docs");
    // The second value is the name given to the save panel. It has no extension, so the file is
    // expected as "assets.csv".
    answerDialogs(std::nullopt, std::string("assets"));
    controller->exportAssetListAsCSV();
    std::string written = mFolder + "/docs/assets.csv";
    ASSERT_TRUE(uitest::pumpUntil([&] { return std::filesystem::exists(written); }));
    EXPECT_EQ(mPanelProposedName, "Untitled.csv");
    // An independent reader: a header and one row per asset, every row as wide as the header.
    EXPECT_EQ(runPython("import csv\nrows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                        "print(len(rows), len(set(len(r) for r in rows)))\n",
                        written),
              "4 1\n");

    // A folder that can't be written: nothing is made and the failure is logged.
    sLoggedErrors().clear();
    // The folder "missing" does not exist below the documents folder, so the file can't be opened.
    // The last check makes sure that the export did not create the folder either.
    answerDialogs(std::nullopt, std::string("missing/list"));
    controller->exportAssetListAsCSV();
    // Looks for the export's line among the recorded errors, since others may be recorded as well,
    // and answers an empty string while there is none. That makes it usable as the condition of
    // the wait.
    auto exportLine = [] {
        for (const std::string& line : sLoggedErrors())
            if (line.find("exporting CSV") != std::string::npos)
                return line;
        return std::string();
    };
    ASSERT_TRUE(uitest::pumpUntil([&] { return !exportLine().empty(); }));
    // The user's line says what failed; the source file and line are for the log file only.
    EXPECT_EQ(exportLine().find(".cpp"), std::string::npos) << exportLine();
    EXPECT_EQ(exportLine().find("line: "), std::string::npos) << exportLine();
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/docs/missing"));
}

} // namespace

namespace {

using testcommand::sRun;

// From a drop on a new window to FLAC files in a chosen folder, as a person does it.
TEST_F(AudioConvertWindowCommands, TwentyDroppedWavesAreImportedAnalysedAndConvertedToFLAC)
{
    JobInterface::installHooks();
    // The fixture turned this off for the other tests; this one wants the analysis that follows an
    // import.
    CPreferences::set(kConvertAnalyzeImportedAssetsInBackgroundPref, UInt32(1));
    std::string in = mFolder + "/waves";
    std::string out = mFolder + "/flacs";
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(out);
    std::map<std::string, std::string> sampleCounts;
    QList<QUrl> urls;
    for (int index = 0; index < 20; index++) {
        std::string name = "tone" + std::to_string(index);
        std::string path = in + "/" + name + ".wav";
        // The sounds differ so that mixed-up outputs are noticed: channels alternate between 1 and
        // 2, the length grows from 0.1 to 0.29 seconds and the tone from 300 to 680 Hz.
        sRun("sox -n -b 16 -r 22050 -c " + std::to_string(1 + index % 2) + " '" + path + "' synth " +
             std::to_string(0.1 + 0.01 * index) + " sine " + std::to_string(300 + 20 * index) + " vol 0.5");
        // Kept by the file's name without its extension, which the output shares. The tool's
        // answer is stored as it stands and compared with its answer for the output.
        sampleCounts[name] = sRun("soxi -s '" + path + "'");
        urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
    }

    auto controller = makeWindow(std::make_unique<CAudioConvertSession>());
    SessionWindow* window = controller->sessionWindow();
    window->resize(900, 640);
    uitest::saveGrab(window, "e2e-1-empty");
    mDelegate.mImport = true;
    QMimeData dropped;
    dropped.setUrls(urls);
    ASSERT_EQ(controller->draggingEntered(&dropped, nullptr), Qt::CopyAction);
    ASSERT_TRUE(controller->performDragOperation(&dropped));
    // The import sheet is up while the files are read, and counts them.
    EXPECT_EQ(CPresenter::getSheet(window), controller->activeImportProgressSheet());
    uitest::saveGrab(window, "e2e-2-importing");
    QLabel* counted = controller->activeImportProgressSheet()->totalFilesProcessedTextField();
    // The result is not checked on purpose: a fast import may end before a count other than 0 was
    // seen, and either outcome ends the wait.
    uitest::pumpUntil(
        [&] { return (counted->text() != "0") || !controller->convertSession()->isImporting(); });
    uitest::saveGrab(controller->activeImportProgressSheet(), "e2e-2-import-sheet");
    ASSERT_TRUE(uitest::pumpUntil([&] { return !controller->convertSession()->isImporting(); }));
    EXPECT_EQ(CPresenter::getSheet(window), nullptr);
    // The sheet keeps its last count after it has been taken down, so the total can still be read
    // from it.
    EXPECT_EQ(controller->activeImportProgressSheet()->totalFilesProcessedTextField()->text(), "20");
    EXPECT_EQ(controller->importingAssetsAddedCount(), 20u);
    EXPECT_EQ(controller->mediaAssetsOutlineView()->allMediaAssets().getCount(), 20u);

    // Background analysis measures every file; the status line then counts the session's files again.
    ASSERT_TRUE(uitest::pumpUntil([&] {
        // Both conditions are needed: with an empty queue the last file may still be under
        // analysis.
        return controller->convertSession()->getAnalyzer().getQueueCount() == 0 &&
               !controller->convertSession()->getAnalyzer().isAnalyzing();
    }));
    uitest::pumpFor(0.1);
    EXPECT_EQ(sStatusText(*controller), "20 files");
    uitest::saveGrab(window, "e2e-3-analysed");

    // FLAC into the chosen folder, set on the panel's record as the panel sets it.
    CMediaAssetProcessSettings& settings = controller->convertSession()->getProcessSettings();
    setOutputTrack(settings.mFileMediaInfo, 'FLAC', 'FLAC');
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(out), true, CURLX::kPathStylePOSIX));
    // The settings were written directly into the record, which tells nobody. This call is what
    // the panel would send after a change, and it makes the window look at the new destination.
    controller->mediaAssetProcessSettingsViewControllerItemChanged(
        controller->processSettingsViewController(), 1);
    controller->mediaAssetsOutlineView()->selectAll();
    uitest::pumpFor(0.05);
    EXPECT_EQ(sStatusText(*controller), "20 files selected");
    ASSERT_TRUE(controller->processButton()->isEnabled());
    QTest::mouseClick(controller->processButton(), Qt::LeftButton);
    // Off immediately after the click, before the sheet appears, so that a second click can't
    // start another run.
    EXPECT_FALSE(controller->processButton()->isEnabled());
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::getSheet(window) != nullptr; }));
    EXPECT_EQ(CPresenter::getSheet(window), controller->mediaAssetProcessorProgressWindow());
    uitest::saveGrab(window, "e2e-4-processing");
    uitest::saveGrab(controller->mediaAssetProcessorProgressWindow(), "e2e-4-processor-sheet");
    ASSERT_TRUE(uitest::pumpUntil([&] { return !controller->convertSession()->isProcessing(); }));
    uitest::pumpFor(0.1);
    EXPECT_EQ(CPresenter::getSheet(window), nullptr);
    EXPECT_TRUE(controller->processButton()->isEnabled());
    uitest::saveGrab(window, "e2e-5-done");

    // Checked by the reference tools: every output decodes, and holds its source's samples.
    int outputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        std::string path = entry.path().string();
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(path);
        ASSERT_EQ(entry.path().extension(), ".flac");
        // Each output has to go back to one of the sources by name; an unexpected file in the
        // folder fails here.
        ASSERT_TRUE(sampleCounts.count(name) == 1);
        sRun("flac -t -s '" + path + "'");
        EXPECT_EQ(sRun("soxi -s '" + path + "'"), sampleCounts[name]);
        outputs++;
    }
    // The loop passes over an empty folder without a single check, so the number of outputs is
    // compared as well.
    EXPECT_EQ(outputs, 20);
}

} // namespace

namespace {

using testcommand::sRun;

// Works the pause, resume and stop controls of both sheets, and Escape as the other way to stop.
// It ends with a question about existing files, where Escape must end the run and leave those
// files untouched. The parts build on one another: the files imported first are the ones processed
// later.
TEST_F(AudioConvertWindowCommands, ImportAndProcessingArePausedResumedAndStoppedFromTheirSheets)
{
    JobInterface::installHooks();
    std::string in = mFolder + "/many";
    std::string out = mFolder + "/out";
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(in);
    for (int index = 0; index < 30; index++)
        importertest::makeAudioFile(in + "/take" + std::to_string(index) + ".wav", 1);
    auto controller = makeWindow(std::make_unique<CAudioConvertSession>());
    SessionWindow* window = controller->sessionWindow();
    CAudioConvertSession* session = controller->convertSession();
    // Fetched before the import starts. The window uses this same sheet for both imports of the
    // test, as the assertions below confirm.
    AudioConvertAudioVideoImportProgressSheet* sheet = controller->activeImportProgressSheet();
    mDelegate.mImport = true;
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(in))});

    // Paused from the sheet: nothing more is read until Resume.
    controller->performDragOperation(&dropped);
    ASSERT_EQ(CPresenter::getSheet(window), sheet);
    QTest::mouseClick(sheet->pauseButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->pauseButton()->isVisible());
    EXPECT_TRUE(sheet->resumeButton()->isVisible());
    // Taken right after the pause. The same text after 0.3 seconds of running events shows that
    // the import really stands still, while the session still counts as importing.
    QString counted = sheet->totalFilesProcessedTextField()->text();
    uitest::pumpFor(0.3);
    EXPECT_TRUE(session->isImporting());
    EXPECT_EQ(sheet->totalFilesProcessedTextField()->text(), counted);
    uitest::saveGrab(sheet, "import-paused");
    QTest::mouseClick(sheet->resumeButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->pauseButton()->isVisible());
    ASSERT_TRUE(uitest::pumpUntil([&] { return !session->isImporting(); }));
    EXPECT_EQ(CPresenter::getSheet(window), nullptr);
    EXPECT_EQ(sStatusText(*controller), "30 files");

    // Escape on the sheet stops the import, as its menu command does.
    std::string again = mFolder + "/again";
    std::filesystem::create_directories(again);
    for (int index = 0; index < 30; index++)
        importertest::makeAudioFile(again + "/take" + std::to_string(index) + ".wav", 1);
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(again))});
    controller->performDragOperation(&dropped);
    ASSERT_EQ(CPresenter::getSheet(window), sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Checked without pumping: Escape has ended the import by the time the key press returns.
    EXPECT_FALSE(session->isImporting());
    EXPECT_EQ(CPresenter::getSheet(window), nullptr);

    // Processing: paused, resumed, then stopped from its sheet.
    CMediaAssetProcessSettings& settings = session->getProcessSettings();
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(out), true, CURLX::kPathStylePOSIX));
    controller->mediaAssetProcessSettingsViewControllerItemChanged(
        controller->processSettingsViewController(), 1);
    ASSERT_TRUE(controller->processButton()->isEnabled());
    MediaAssetProcessorProgressWindow* progress = controller->mediaAssetProcessorProgressWindow();
    controller->process();
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::getSheet(window) != nullptr; }));
    ASSERT_EQ(CPresenter::getSheet(window), progress);
    QTest::mouseClick(progress->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(progress->resumeButton()->isVisible());
    // Counts every entry in the output folder, whatever its name, so even a file begun during the
    // pause would change the number.
    auto written = [&] {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out))
            count++;
        return count;
    };
    int before = written();
    uitest::pumpFor(0.3);
    EXPECT_TRUE(session->isProcessing());
    EXPECT_EQ(written(), before);
    QTest::mouseClick(progress->resumeButton(), Qt::LeftButton);
    EXPECT_TRUE(progress->pauseButton()->isVisible());
    // Pressed straight after Resume, so that the stop meets a run that has just been paused and
    // continued.
    QTest::mouseClick(progress->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !session->isProcessing(); }));
    EXPECT_EQ(CPresenter::getSheet(window), nullptr);
    EXPECT_TRUE(controller->processButton()->isEnabled());

    // Escape on the sheet stops the run as Stop does, leaving no partial output; it used to hide the sheet
    // while the run went on, and the next report brought it back.
    std::filesystem::remove_all(out);
    // Starts from an empty folder, so that the outputs counted below come from this run alone.
    std::filesystem::create_directories(out);
    controller->process();
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::getSheet(window) != nullptr; }));
    ASSERT_EQ(CPresenter::getSheet(window), progress);
    QTest::keyClick(progress, Qt::Key_Escape);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !session->isProcessing(); }));
    EXPECT_EQ(CPresenter::getSheet(window), nullptr);
    EXPECT_FALSE(progress->isVisible());
    int outputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        // A file still being written carries ".partial" in its name, and a stopped run must not
        // leave one behind.
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
        outputs++;
    }
    // Fewer outputs than assets shows that Escape cut the run short and that it did not simply
    // finish.
    EXPECT_LT(outputs, int(controller->mediaAssetsOutlineView()->allMediaAssets().getCount()));
    EXPECT_TRUE(controller->processButton()->isEnabled());

    // Into the same folder again: the replace question comes in place of the sheet. Escape answers it as
    // its Stop does, which ends the run with the older outputs as they were; the sheet's Stop is not
    // pressed, and nothing reached the sheet meanwhile.
    // Older outputs of every take (WAVE is the output type offered), whichever the run reaches first.
    for (int index = 0; index < 30; index++)
        std::ofstream(out + "/take" + std::to_string(index) + ".wav") << "an older output " << index;
    // Reads the folder as a map from file name to contents. Comparing two of these finds changed,
    // missing and additional files at once.
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            std::ifstream file(entry.path());
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return files;
    };
    const std::map<std::string, std::string> older = contents();
    int stops = 0;
    // Counts clicks on the sheet's Stop button. The lambda refers to a local variable, so the
    // connection is removed at the end of the test; the sheet, as its context object, is what the
    // disconnect names.
    QObject::connect(progress->stopButton(), &QPushButton::clicked, progress, [&stops] { stops++; });
    // Becomes null by itself once the message box is deleted, so the test can hold on to a dialog
    // it does not own.
    QPointer<QMessageBox> question;
    // Merely notes the box and leaves it open. The answer is given from outside, after the
    // question and the hidden sheet were looked at.
    CPresenter::setScriptedAnswerer([&question](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            question = box;
    });
    controller->process();
    ASSERT_TRUE(uitest::pumpUntil([&] { return !question.isNull(); }));
    EXPECT_NE(question->text().indexOf("already exist"), -1) << question->text().toStdString();
    EXPECT_FALSE(progress->isVisible());
    uitest::saveGrab(question, "replace-question");
    // Sent to the box's native window and not to the widget, so the key takes the path through the
    // toolkit that a typed key takes.
    QTest::keyClick(question->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !session->isProcessing(); }));
    CPresenter::setScriptedAnswerer(nullptr);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(CPresenter::getSheet(window), nullptr);
    EXPECT_EQ(contents(), older);
    QObject::disconnect(progress->stopButton(), nullptr, progress, nullptr);
}

} // namespace

namespace {

// Follows a selection outwards to the panes beside the list, then a change on the panel back into
// the session, the stored settings and the button.
TEST_F(AudioConvertWindowCommands, TheSelectionReachesThePanesAndThePanelsChangesAreKept)
{
    auto session = sessionWithAssets(3);
    session->getProcessSettings().mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    session->getProcessSettings().mDestFolder =
        CFolderX(CURLX(CString(mFolder + "/nowhere"), true, CURLX::kPathStylePOSIX));
    auto controller = makeWindow(std::move(session));
    SessionWindow* window = controller->sessionWindow();
    // The destination folder was never created, so the button starts off. That makes its change at
    // the end the result of the click.
    EXPECT_FALSE(controller->processButton()->isEnabled());

    // Selecting in the list: the information pane, the panel and the transport follow; the selection is kept
    // with the session.
    selectFirst(*controller, 2);
    uitest::pumpFor(0.02);
    EXPECT_TRUE(controller->session()->isModified());
    ASSERT_NE(controller->processSettingsViewController()->selectedMediaAssets(), nullptr);
    EXPECT_EQ(controller->processSettingsViewController()->selectedMediaAssets()->getCount(), 2u);
    EXPECT_FALSE(controller->mediaInfosViewController()->mediaInfoNoSelectionView()->isVisibleTo(window));
    EXPECT_EQ(controller->playbackControlsUIHelper()->state(), PlaybackControlsUIHelper::kStateStopped);
    uitest::saveGrab(window, "two-selected");

    // The destination chosen on the panel, as a person clicks it: stored as the last settings, and Process
    // can start.
    controller->session()->setModified(false);
    // Brings the processing tab to the front, because the radio button has to be showing to be
    // clicked.
    controller->infoProcessingTabView()->setCurrentIndex(1);
    auto* same = window->findChild<QRadioButton*>("mGeneralDestinationSameRadioButton");
    ASSERT_NE(same, nullptr);
    // Clicks near the left edge, where the button's circle is. A click in the middle could miss,
    // as a radio button stretched beyond its text does not react there.
    QTest::mouseClick(same, Qt::LeftButton, Qt::NoModifier, QPoint(6, same->height() / 2));
    EXPECT_EQ(controller->convertSession()->getProcessSettings().mDestFolderOption,
              CMediaAssetProcessSettings::kDestinationSameAsSource);
    EXPECT_TRUE(controller->session()->isModified());
    EXPECT_TRUE(controller->processButton()->isEnabled());
    // Reads the settings back from the preferences, which shows that the click was stored beyond
    // this session.
    CMediaAssetProcessSettings stored(getAppDictionaryValue(kConvertLastProcessSettingsPref));
    EXPECT_EQ(stored.mDestFolderOption, CMediaAssetProcessSettings::kDestinationSameAsSource);
    uitest::saveGrab(window, "destination-chosen");
}

} // namespace

namespace {

// The outcome depends on the delegate's answer: playback goes on when no editor opens the
// selection and stops when one does.
TEST_F(AudioConvertWindowCommands, AnEditorThatOpensTheSelectionStopsPlayback)
{
    auto controller = makeWindow(sessionWithAssets(3));
    PlaybackControlsUIHelper* playback = controller->playbackControlsUIHelper();
    for (bool opens : {false, true}) {
        SCOPED_TRACE(opens ? "the editor opens them" : "no editor");
        selectFirst(*controller, 2);
        playback->play();
        ASSERT_TRUE(playback->isActive());
        mDelegate.mEditorOpens = opens;
        mDelegate.mOpenedInEditor.clear();
        // The action counts as performed in both passes, whether or not an editor opened anything.
        EXPECT_TRUE(controller->performAction("openInWaveformEditor"));
        // One request, made for two assets. The list was cleared before the action, so a second
        // request would show as a second number.
        EXPECT_EQ(mDelegate.mOpenedInEditor, std::vector<UInt32>{2});
        EXPECT_EQ(playback->isActive(), !opens);
        playback->stop();
    }
}

} // namespace

namespace {

// The sheet shows a file at most every few hundredths of a second; the last one held back shows at the end,
// unless its library went away in between.
TEST_F(AudioConvertWindowCommands, ABurstOfImportProgressShowsTheLastFileWhenTheImportEnds)
{
    auto controller = makeWindow(sessionWithAssets(2));
    CMediaAssetArray assets = controller->convertSession()->getMediaAssets();
    AudioConvertAudioVideoImportProgressSheet* sheet = controller->activeImportProgressSheet();
    // Sends the number of files read and the asset just read, as the importer does, and expects
    // the window to take the event even when the sheet does not show it yet.
    auto progress = [&](UInt32 processed, CMediaAsset* asset) {
        CEvent event = sEvent(kImporterProgressEventKind);
        event.setObjectParameter(kImporterAssetParameter, asset);
        event.setParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4, &processed);
        EXPECT_EQ(controller->handleEvent(event), 0u);
    };
    for (bool libraryRemoved : {false, true}) {
        SCOPED_TRACE(libraryRemoved ? "library removed" : "import ended");
        // Begins a new import, which matters in the second pass: the sheet still shows the "2" of
        // the first one.
        controller->handleEvent(sEvent(kImporterStartedEventKind));
        progress(1, assets[0]);
        progress(2, assets[1]);
        // The second report follows the first too closely and is held back, so the sheet still
        // shows the first.
        EXPECT_EQ(sheet->totalFilesProcessedTextField()->text(), "1");
        if (libraryRemoved)
            controller->handleEvent(sEvent(kImporterLibraryRemovedEventKind));
        controller->handleEvent(sEvent(kImporterFinishedEventKind));
        // Without a removal the end of the import brings out the report that was held back, so the
        // count becomes 2. After a removal that report is dropped, because its asset may be gone
        // with the library, and the count stays 1.
        EXPECT_EQ(sheet->totalFilesProcessedTextField()->text(), libraryRemoved ? "1" : "2");
        EXPECT_EQ(CPresenter::getSheet(controller->sessionWindow()), nullptr);
    }
}

} // namespace
