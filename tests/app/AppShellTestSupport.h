// What the tests of the application's documents side share: the list of session windows with the file
// actions, quitting and the menus over it, the database's import and save standing in as recorders, a
// launch flag of the test's own, and helpers that make session files and sounds in the documents folder.
#pragma once

#include "SessionWindowTestSupport.h"

#include "../LogCapture.h"

#include "app/AppMenus.h"
#include "app/AppShell.h"
#include "app/FileActions.h"
#include "app/SessionWindows.h"
#include "app/Termination.h"
#include "framework/CRecentItemsRegistry.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/session/CSearchSession.h"

#include <QMenuBar>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

class ShellTest : public sessionwindowtest::SessionWindowTest
{
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        CSearchSession::setFileExtension(CString("brsf"));
        mWindows = std::make_unique<SessionWindows>();

        FileActions::SHooks hooks;
        hooks.mStartupIsComplete = [this]() { return mStartupComplete; };
        hooks.mMinimizeSplashScreenDelay = [this]() { mSplashMinimized++; };
        hooks.mImportToDatabase = [this](const TArray<CFolderX>& folders, const TArray<CFileX>& files) {
            std::vector<std::string> batch;
            for (UInt32 index = 0; index < folders.getCount(); index++)
                batch.push_back("folder " + folders[index].getURL().getFilesystemPath().getUTF8String());
            for (UInt32 index = 0; index < files.getCount(); index++)
                batch.push_back("file " + files[index].getURL().getFilesystemPath().getUTF8String());
            mImports.push_back(batch);
        };
        mFileActions = std::make_unique<FileActions>(*mWindows, hooks);

        newTermination();

        AppMenus::SCommands commands;
        commands.mQuit = [this]() { mTermination->applicationShouldTerminate(); };
        commands.mPerformAction = [this](UInt64 action, const std::vector<CURLX>& urls) {
            mFileActions->performAction(action, urls, std::nullopt, std::nullopt, nullptr);
        };
        mMenus = std::make_unique<AppMenus>(*mWindows, commands);

        SessionWindows::SListeners listeners =
            AppShell::sessionWindowListeners(mMenus, mTermination, mFileActions);
        mWindows->setListeners(listeners);
    }

    void TearDown() override
    {
        mMenus.reset();
        mTermination.reset();
        mFileActions.reset();
        mWindows.reset();
        QApplication::processEvents();
        SessionWindowTest::TearDown();
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/" + name; }
    void makeFile(const std::string& name, const std::string& contents) const
    {
        writeFile(pathOf(name), contents);
    }
    void makeFolder(const std::string& name) const { std::filesystem::create_directories(pathOf(name)); }

    // Quitting, with the process's end and the database's save recorded.
    void newTermination()
    {
        Termination::SHooks quitHooks;
        quitHooks.mQuit = [this]() { mQuits++; };
        quitHooks.mDatabaseNeedsSaving = [this]() { return mDatabaseNeedsSaving; };
        quitHooks.mStopBackgroundAnalysisAndSaveDatabase = [this]() { mDatabaseSaves++; };
        mTermination = std::make_unique<Termination>(*mWindows, quitHooks);
    }

    static CURLX urlOf(const std::string& path, bool isDirectory = false)
    {
        return CURLX(CString(path), isDirectory, CURLX::kPathStylePOSIX);
    }

    // A convert session file in the documents folder; answers its path.
    std::string makeConvertSessionFile(const std::string& name)
    {
        CAudioConvertSession session;
        session.setFile(docFile(name));
        EXPECT_EQ(session.writeToFile(), 0u);
        return docPath(name);
    }

    // A convert window over a new session, listed and shown.
    AudioConvertWindowController* newConvertWindow(bool modified = false)
    {
        AudioConvertWindowController* controller =
            mWindows->createAudioConvertWindowControllerWithFileOrNil(QString());
        if ((controller != nullptr) && modified)
            controller->session()->setModified(true);
        return controller;
    }

    bool mStartupComplete = true;
    int mSplashMinimized = 0;
    std::vector<std::vector<std::string>> mImports;
    bool mDatabaseNeedsSaving = false;
    int mQuits = 0;
    int mDatabaseSaves = 0;
    std::unique_ptr<SessionWindows> mWindows;
    std::unique_ptr<FileActions> mFileActions;
    std::unique_ptr<Termination> mTermination;
    std::unique_ptr<AppMenus> mMenus;
};

} // namespace shelltest
