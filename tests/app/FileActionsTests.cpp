// How batches of files are turned into actions: the codes of modifier keys and commands, what each action
// does with missing, empty and session files, batches held while launching, and the settings of rapid
// conversions asked for from outside.
#include "AppShellTestSupport.h"

#include "framework/CDictionaryX.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "library/CAudioTrackMediaInfo.h"
#include "platform/InstanceRequest.h"

#include <QDialog>
#include <QMessageBox>

#include <filesystem>

using namespace shelltest;

namespace {

// The settings as a property list, as a droplet sends them.
CData sPropertyListOf(const CMediaAssetProcessSettings& settings)
{
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CData data = settings.writeToDictionary(*storage).getPropertyListData(0);
    storage->dispose();
    return data;
}

// An output of the type and codec.
CMediaAssetProcessSettings sOutput(OSType fileType, OSType codec)
{
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID(fileType);
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID(codec);
    track->setBits(16);
    return settings;
}

class FileActionsTests : public ShellTest
{
};

TEST(FileActionCodes, ModifierKeysAndCommandsMapToTheirActions)
{
    const UInt64 option = platform::kOptionKeyModifierFlag;
    const UInt64 command = platform::kCommandKeyModifierFlag;
    // Shift (bit 17) and Control (bit 18) do not count.
    const std::pair<UInt64, UInt64> modifiers[] = {
        {0, 1}, {option, 2}, {command, 4}, {option | command, 7}, {(1u << 17) | (1u << 18), 1}};
    for (auto [flags, action] : modifiers)
        EXPECT_EQ(filesActionForOpenFilesModifierFlags(flags), action) << flags;

    struct SCase
    {
        const char* mCommand;
        bool mText;
        bool mData;
        UInt64 mAction;
    };
    const SCase commands[] = {
        {"Import", false, false, 3},
        {"Import into Database", true, false, 1},
        {"Rapid Convert", false, false, 4},
        {"Rapid Convert Use Preset", false, false, 6},
        {"Rapid Convert Use Settings", false, false, 7},
        {"Rapid Convert Use Settings", true, false, 5},
        {"Rapid Convert With Options", false, true, 5},
        {"Rapid Convert With Options", false, false, 7},
        // Compared exactly.
        {"import", false, false, 0},
        {"Rapid Convert ", false, false, 0},
        {"", false, false, 0},
    };
    for (const SCase& test : commands)
        EXPECT_EQ(
            filesActionForInitiateProcessingCommandString(CString(test.mCommand), test.mText, test.mData),
            test.mAction)
            << test.mCommand;
}

TEST_F(FileActionsTests, EveryActionLogsItsLineAndSkipsWhatIsNotThere)
{
    const char* lines[] = {"None",
                           "Import to Database",
                           "Import to New Convert Session",
                           "Import to Existing Convert Session",
                           "Rapid Convert use stored settings",
                           "Rapid Convert use given settings",
                           "Rapid Convert use preset",
                           "Rapid Convert show settings"};
    // An empty URL (one that could not be made) must not turn into "/" or the working folder.
    std::vector<CURLX> nothing = {CURLX(), urlOf(mFolder + "/missing.wav"), urlOf(mFolder + "/gone/", true)};
    for (UInt64 action = 0; action <= 8; action++) {
        CLogCapture log;
        mFileActions->performAction(action, nothing, std::nullopt, std::nullopt, nullptr);
        std::string written = log.take();
        if (action <= 7)
            EXPECT_NE(written.find(std::string("HYAppDelegate - performAction: ") + lines[action]),
                      std::string::npos)
                << written;
        else
            EXPECT_NE(written.find("HYAppDelegate - performAction unknown action"), std::string::npos)
                << written;
    }
    EXPECT_TRUE(mImports.empty());
    EXPECT_TRUE(mWindows->sessionWindowControllers().empty());
    EXPECT_TRUE(mWindows->rapidConvertWindowControllers().empty());
}

TEST_F(FileActionsTests, ImportToTheDatabaseTakesFoldersAndFilesThatExistInOrder)
{
    makeFolder("music");
    makeFile("a.wav", "x");
    mFileActions->performAction(
        kFilesActionImportToDatabase,
        {urlOf(mFolder + "/a.wav"), CURLX(), urlOf(mFolder + "/music"), urlOf(mFolder + "/missing.wav")},
        std::nullopt, std::nullopt, nullptr);
    ASSERT_EQ(mImports.size(), 1u);
    EXPECT_EQ(mImports[0],
              (std::vector<std::string>{"folder " + mFolder + "/music", "file " + mFolder + "/a.wav"}));
}

TEST_F(FileActionsTests, AnActionRunsOnWhileItsQuestionCloses)
{
    // An import asks for the library's name in a window of its own; at launch no other window is open yet,
    // so its closing is the last window closing, and quitting asks the file actions whether one runs. It
    // must not take that for the user being done, nor keep the program alive once the action returned.
    makeFile("a.wav", "x");
    FileActions* actions = nullptr;
    std::vector<bool> runningAsTheQuestionCloses;
    FileActions::SHooks hooks;
    hooks.mStartupIsComplete = [] { return true; };
    hooks.mImportToDatabase = [&](const TArray<CFolderX>&, const TArray<CFileX>&) {
        QDialog question;
        question.show();
        QApplication::processEvents();
        question.close();
        QApplication::processEvents();
        runningAsTheQuestionCloses.push_back(actions->isPerformingAction());
    };
    FileActions importing(*mWindows, hooks);
    actions = &importing;
    EXPECT_FALSE(importing.isPerformingAction());
    importing.performAction(kFilesActionImportToDatabase, {urlOf(mFolder + "/a.wav")}, std::nullopt,
                            std::nullopt, nullptr);
    EXPECT_EQ(runningAsTheQuestionCloses, std::vector<bool>{true});
    EXPECT_FALSE(importing.isPerformingAction());
    // An action that finds nothing to do is over as well.
    importing.performAction(kFilesActionImportToDatabase, {urlOf(mFolder + "/missing.wav")}, std::nullopt,
                            std::nullopt, nullptr);
    EXPECT_FALSE(importing.isPerformingAction());
}

TEST_F(FileActionsTests, SessionFilesOpenTheirWindowOnceAndAnUnreadableOneShowsItsError)
{
    std::string first = makeConvertSessionFile("First.brcf");
    makeFile("docs/Broken.brcf", "not an archive");
    std::vector<std::string> alerts;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            alerts.push_back(box->text().toStdString());
        dialog->accept();
    });
    // Action 0 opens session files and ignores everything else.
    makeFile("a.wav", "x");
    mFileActions->performAction(kFilesActionNone, {urlOf(first), urlOf(mFolder + "/a.wav")}, std::nullopt,
                                std::nullopt, nullptr);
    ASSERT_EQ(mWindows->sessionWindowControllers().size(), 1u);
    SessionWindowController* opened = mWindows->sessionWindowControllers()[0];
    EXPECT_TRUE(opened->sessionWindow()->isVisible());
    EXPECT_EQ(opened->session()->getFile(), docFile("First.brcf"));
    // A menu bar of its own.
    EXPECT_NE(opened->sessionWindow()->findChild<QMenuBar*>("sessionWindowMenuBar"), nullptr);

    // Again, with the import action and a file that can't be read: no second window, no import.
    mFileActions->performAction(kFilesActionImportToDatabase, {urlOf(first), urlOf(docPath("Broken.brcf"))},
                                std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(mWindows->sessionWindowControllers().size(), 1u);
    EXPECT_TRUE(mImports.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(alerts[0].empty());
    uitest::saveGrab(opened->sessionWindow(), "session-file-opened");
}

TEST_F(FileActionsTests, ImportIntoAConvertSessionTakesTheGivenElseTheNewestElseANewWindow)
{
    makeFolder("music");
    std::vector<CURLX> folder = {urlOf(mFolder + "/music", true)};
    // None open: a new one.
    mFileActions->performAction(kFilesActionImportToExistingConvertSession, folder, std::nullopt,
                                std::nullopt, nullptr);
    ASSERT_EQ(mWindows->sessionWindowControllers().size(), 1u);
    AudioConvertWindowController* older = mWindows->lastAudioConvertWindowController();
    AudioConvertWindowController* newer = newConvertWindow();
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(older, newer);
    // The newest is taken; a given one wins; action 2 without one makes a new window.
    mFileActions->performAction(kFilesActionImportToExistingConvertSession, folder, std::nullopt,
                                std::nullopt, nullptr);
    mFileActions->performAction(kFilesActionImportToExistingConvertSession, folder, std::nullopt,
                                std::nullopt, older);
    EXPECT_EQ(mWindows->sessionWindowControllers().size(), 2u);
    mFileActions->performAction(kFilesActionImportToNewConvertSession, folder, std::nullopt, std::nullopt,
                                nullptr);
    EXPECT_EQ(mWindows->sessionWindowControllers().size(), 3u);
    auto libraries = [](AudioConvertWindowController* controller) {
        return controller->convertSession()->getLibraries().getCount();
    };
    EXPECT_TRUE(uitest::pumpUntil([&]() { return (libraries(older) == 1) && (libraries(newer) == 1); }));
}

TEST_F(FileActionsTests, BatchesArrivingWhileLaunchingWaitAndAllRunAtItsEnd)
{
    mStartupComplete = false;
    makeFile("a.wav", "x");
    makeFile("b.wav", "x");
    makeFile("c.wav", "x");
    mFileActions->openFiles({urlOf(mFolder + "/a.wav"), urlOf(mFolder + "/b.wav")}, 0);
    // A newer batch of the same kind replaces the pending one.
    mFileActions->openFiles({urlOf(mFolder + "/c.wav"), urlOf(mFolder + "/a.wav")}, 0);
    // A desktop action does not shorten the splash; the command after it replaces it.
    mFileActions->serviceRequest(kFilesActionImportToDatabase, {urlOf(mFolder + "/c.wav")});
    EXPECT_EQ(mSplashMinimized, 2);
    mFileActions->initiateProcessingRequest("Import into Database", std::nullopt, std::nullopt,
                                            {"file://" + mFolder + "/b.wav", ""});
    EXPECT_EQ(mSplashMinimized, 3);
    EXPECT_TRUE(mFileActions->hasPendingActions());
    EXPECT_TRUE(mImports.empty());

    mStartupComplete = true;
    EXPECT_TRUE(mFileActions->handleAllPendingActions());
    EXPECT_FALSE(mFileActions->hasPendingActions());
    ASSERT_EQ(mImports.size(), 2u);
    EXPECT_EQ(mImports[0],
              (std::vector<std::string>{"file " + mFolder + "/c.wav", "file " + mFolder + "/a.wav"}));
    EXPECT_EQ(mImports[1], (std::vector<std::string>{"file " + mFolder + "/b.wav"}));
    EXPECT_FALSE(mFileActions->handleAllPendingActions());

    // Once launched, a batch runs as it arrives.
    mFileActions->serviceRequest(kFilesActionImportToDatabase, {urlOf(mFolder + "/a.wav")});
    EXPECT_EQ(mImports.size(), 3u);
    EXPECT_EQ(mSplashMinimized, 3);
}

TEST_F(FileActionsTests, ARequestNeverRunsWithThePreviousOnesParameters)
{
    mStartupComplete = false;
    mFileActions->initiateProcessingRequest("Rapid Convert Use Settings", std::string("<plist/>"),
                                            std::nullopt, {});
    mFileActions->initiateProcessingRequest("Rapid Convert Use Settings", std::nullopt, std::nullopt, {});
    mStartupComplete = true;
    CLogCapture log;
    mFileActions->handleAllPendingActions();
    std::string written = log.take();
    EXPECT_NE(written.find("performAction: Rapid Convert show settings"), std::string::npos) << written;
    EXPECT_EQ(written.find("given settings"), std::string::npos) << written;
}

TEST_F(FileActionsTests, RequestsAreReadStepByStep)
{
    CLogCapture log;
    mStartupComplete = false;
    mFileActions->initiateProcessingRequest("", std::nullopt, std::nullopt, {"file:///a.wav"});
    EXPECT_FALSE(mFileActions->hasPendingActions());
    // A URL text that makes no URL is dropped from the batch with its line.
    mFileActions->initiateProcessingRequest("Import", std::nullopt, std::nullopt, {"", "not a url\x7f"});
    std::string written = log.take();
    EXPECT_NE(written.find("Finder CM Event"), std::string::npos);
    EXPECT_NE(written.find("getting typeKeyword parameter from Apple Event"), std::string::npos) << written;
    EXPECT_NE(written.find("getting file"), std::string::npos) << written;
    EXPECT_TRUE(mFileActions->hasPendingActions());
}

class RapidConvertSettingsTests : public ShellTest
{
};

TEST_F(RapidConvertSettingsTests, RequestsWithoutUsableSettingsUseTheStoredOnes)
{
    CMediaAssetProcessSettings stored;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&stored);

    CData flacData = sPropertyListOf(sOutput('FLAC', 'FLAC'));
    // An output nothing here can write: made plain WAVE, as stored settings are.
    CData unwritableData = sPropertyListOf(sOutput('zzzz', 'zzzz'));

    CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createPreset();
    preset->setName(CString("Loud"));
    preset->setSettings(sOutput('AIFF', 'NONE'));
    preset->mNormalizeEnabled = true;

    struct SCase
    {
        const char* mWhat;
        UInt64 mAction;
        std::optional<CString> mText;
        std::optional<CData> mData;
        UInt64 mTaken;
        OSType mFileType; // 0: the stored settings'
        bool mNormalized;
    };
    const SCase cases[] = {
        {"given settings", 5, std::nullopt, flacData, 5, 'FLAC', false},
        {"given settings without data", 5, std::nullopt, std::nullopt, 4, 0, false},
        {"given settings that are no property list", 5, std::nullopt, CData("garbage", 7), 4, 0, false},
        {"given settings larger than the limit", 5, std::nullopt,
         CData(std::string(platform::kMaxInstanceParameterDataSize + 1, ' ').data(),
               UInt32(platform::kMaxInstanceParameterDataSize + 1)),
         4, 0, false},
        {"given settings with an output that can't be written", 5, std::nullopt, unwritableData, 5, 'WAVE',
         false},
        {"a preset by its data", 6, std::nullopt, CData("Loud", 4), 6, 'AIFF', true},
        {"a preset by its text", 6, CString("Loud"), std::nullopt, 6, 'AIFF', true},
        {"a preset that does not exist", 6, std::nullopt, CData("Quiet", 5), 4, 0, false},
        {"no preset named", 6, std::nullopt, std::nullopt, 4, 0, false},
        {"shown first", 7, std::nullopt, std::nullopt, 7, 0, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mWhat);
        CMediaAssetProcessSettings settings;
        settings.mFileMediaInfo.setFileTypeID('none');
        EXPECT_EQ(rapidConvertSettingsForAction(test.mAction, test.mText, test.mData, settings), test.mTaken);
        EXPECT_EQ(settings.mFileMediaInfo.getFileTypeID(),
                  test.mFileType != 0 ? test.mFileType : stored.mFileMediaInfo.getFileTypeID());
        EXPECT_EQ(settings.mNormalizeEnabled, test.mNormalized);
    }
}

} // namespace
