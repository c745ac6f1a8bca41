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

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

inline bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The key as xdotool names it: "ctrl+shift+s", "ctrl+comma".
inline std::string xdotoolKey(const QKeySequence& keys)
{
    std::string named;
    const QStringList parts = keys.toString(QKeySequence::PortableText).split('+', Qt::KeepEmptyParts);
    for (qsizetype index = 0; index < parts.size(); index++) {
        QString part = parts[index];
        // "Ctrl++" splits into an empty last part.
        if (part.isEmpty() && (index + 1 == parts.size()))
            part = QStringLiteral("+");
        static const std::map<QString, std::string> kNames = {
            {"Ctrl", "ctrl"}, {"Shift", "shift"}, {"Alt", "alt"},    {"Meta", "super"},
            {",", "comma"},   {"+", "plus"},      {"Del", "Delete"}, {"Backspace", "BackSpace"}};
        auto found = kNames.find(part);
        std::string key = (found != kNames.end()) ? found->second
                          : (part.size() == 1)    ? part.toLower().toStdString()
                                                  : part.toStdString();
        named += (named.empty() ? "" : "+") + key;
    }
    return named;
}

// Makes the window the active one and presses the keys in it, as typed: under Qt's offscreen platform by
// the toolkit's test events, under a virtual X server (the platform xcb) by xdotool, so that the keys
// reach the window as typed keys do.
inline void pressKeysIn(QWidget* window, const QKeySequence& keys)
{
    window->raise();
    window->activateWindow();
    // The window itself, not a sheet of it that has just gone, holds the keyboard.
    ASSERT_TRUE(uitest::pumpUntil([window] { return QApplication::activeWindow() == window; }))
        << window->objectName().toStdString();
    if (onX11()) {
        const std::string command = "xdotool key --clearmodifiers " + xdotoolKey(keys);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    // The window's focus may still name a control of a sheet that has just closed.
    QWidget* focus = window->focusWidget();
    QTest::keySequence(((focus != nullptr) && (focus->window() == window)) ? focus : window, keys);
}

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
        quitHooks.mStopBackgroundAnalysisAndSaveDatabase = [this]() {
            mDatabaseSaves++;
            mDatabaseNeedsSaving = false;
            return true;
        };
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
