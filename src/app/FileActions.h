// Files and folders reach the application in several ways: opened from the file manager or the command
// line (with modifier keys held), a desktop action naming what to do, a command with a parameter (what a
// file manager's contextual menu or a droplet sends), a drop on a session window, or an open panel. Every
// way ends in performAction with a file-action code: import into the database, import into a convert
// session, or rapid-convert the batch. Batches that arrive before launch is complete wait for it.
#pragma once

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "platform/InstanceRequest.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

#include <functional>
#include <optional>
#include <vector>

class AudioConvertWindowController;
class CMediaAssetProcessSettings;
class SessionWindows;

enum FilesAction : UInt64 {
    kFilesActionNone = 0,
    kFilesActionImportToDatabase = 1,
    kFilesActionImportToNewConvertSession = 2,
    kFilesActionImportToExistingConvertSession = 3,
    kFilesActionRapidConvertUseStoredSettings = 4,
    kFilesActionRapidConvertUseGivenSettings = 5,
    kFilesActionRapidConvertUsePreset = 6,
    kFilesActionRapidConvertShowSettings = 7,
};

// Only Alt (the option flag) and Ctrl (the command flag) count: none 1, Alt 2, Ctrl 4, both 7.
UInt64 filesActionForOpenFilesModifierFlags(UInt64 modifierFlags);
// The command texts, compared exactly: "Import" 3, "Import into Database" 1, "Rapid Convert" 4, "Rapid
// Convert Use Preset" 6, "Rapid Convert Use Settings" and "Rapid Convert With Options" 5 with a parameter
// text or data, else 7; anything else 0.
UInt64 filesActionForInitiateProcessingCommandString(const CString& command, bool hasParameterString,
                                                     bool hasParameterData);

// The settings of a rapid conversion of the code (4 to 7). 5 reads them from the parameter data (a property
// list, its output made one this build can write), 6 from the preset the parameter names (the data's UTF-8
// bytes, else the text); anything that gives no settings falls back to the stored ones, logged. Answers the
// code the settings came from.
UInt64 rapidConvertSettingsForAction(UInt64 action, const std::optional<CString>& parameterString,
                                     const std::optional<CData>& parameterData,
                                     CMediaAssetProcessSettings& settings);

class FileActions
{
public:
    // What the actions ask of the rest of the application.
    struct SHooks
    {
        // Whether launch is complete; before it, batches wait.
        std::function<bool()> mStartupIsComplete;
        // Files or a command arrived during launch: the splash then has no minimum time.
        std::function<void()> mMinimizeSplashScreenDelay;
        // The database's import of folders and files. Default: CDatabase::addFoldersAndFiles.
        std::function<void(const TArray<CFolderX>& folders, const TArray<CFileX>& files)> mImportToDatabase;
    };

    FileActions(SessionWindows& windows, SHooks hooks);

    // Arrivals. Each replaces the pending batch of its kind (and clears its parameters), then runs at once
    // when launch is complete.
    void openFiles(const std::vector<CURLX>& urls, UInt64 modifierFlags);
    void serviceRequest(UInt64 action, const std::vector<CURLX>& urls);
    // A command with its parameters and the files' URL texts, read as the contextual menu's request is
    // (each step logged).
    void initiateProcessingRequest(const std::string& command,
                                   const std::optional<std::string>& parameterString,
                                   const std::optional<std::string>& parameterData,
                                   const std::vector<std::string>& urlTexts);
    // A batch from the command line or the single-instance socket. A plain launch shows the front session
    // window, or opens a search window when there is none.
    void requestArrived(const platform::SInstanceRequest& request);

    bool hasPendingActions() const;
    // Runs one pending batch, the opened files first; answers whether it ran one.
    bool handlePendingActions();
    // Runs pending batches until none is left; answers whether it ran any.
    bool handleAllPendingActions();

    void performAction(UInt64 action, const std::vector<CURLX>& urls,
                       const std::optional<CString>& parameterString,
                       const std::optional<CData>& parameterData, AudioConvertWindowController* controller);
    // Whether an action is running: its questions (the library's name, settings) are windows of their
    // own, and the last of them closing is no sign that the user is done with the application.
    bool isPerformingAction() const { return mActionsRunning > 0; }

private:
    void arrived(bool minimizesSplash);

    SessionWindows& mWindows;
    SHooks mHooks;
    // The opened-files batch.
    std::optional<std::vector<CURLX>> mOpenFilesURLs;
    UInt64 mOpenFilesModifierFlags = 0;
    // The request batch (desktop actions and commands).
    std::optional<std::vector<CURLX>> mInitiateProcessingURLs;
    UInt64 mInitiateProcessingFilesAction = 0;
    std::optional<CString> mInitiateProcessingParameterString;
    std::optional<CData> mInitiateProcessingParameterData;
    // Actions can nest: a question's event loop may take the next request in.
    int mActionsRunning = 0;
};
