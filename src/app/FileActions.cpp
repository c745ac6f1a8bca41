/*
 * Takes batches of files and folders from their arrival to the work done on them. An arrival is
 * stored in one of two slots, opened files or request, and arrived() either runs what is stored or
 * leaves it until launch is complete. handlePendingActions empties a slot before it runs the
 * batch, so that a nested arrival can use the slot again. performAction then sorts the URLs, opens
 * session files in windows of their own and hands the rest to the database, a convert session or a
 * rapid conversion. For a rapid conversion, rapidConvertSettingsForAction decides which settings
 * apply and whether the user sees them.
 */
#include "app/FileActions.h"

#include "app/AudioConvertWindowController.h"
#include "app/AudioRapidConvertWindowController.h"
#include "app/SessionWindows.h"
#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/session/SessionProcessSettings.h"
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "library/CDatabase.h"
#include "toolbox/CLogFile.h"

#include <QWidget>

#include <sys/stat.h>

namespace {

// The log line of each code, written when the action starts.
const char* const kActionLines[] = {
    "HYAppDelegate - performAction: None",
    "HYAppDelegate - performAction: Import to Database",
    "HYAppDelegate - performAction: Import to New Convert Session",
    "HYAppDelegate - performAction: Import to Existing Convert Session",
    "HYAppDelegate - performAction: Rapid Convert use stored settings",
    "HYAppDelegate - performAction: Rapid Convert use given settings",
    "HYAppDelegate - performAction: Rapid Convert use preset",
    "HYAppDelegate - performAction: Rapid Convert show settings",
};

// The length is passed along, so a zero byte inside the text does not end it.
CData sData(const std::string& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

// The URLs of texts as a desktop action's or the command line's files give them; a text that makes no URL
// stays as an empty URL, which performAction skips.
std::vector<CURLX> sURLsOf(const std::vector<std::string>& texts)
{
    std::vector<CURLX> urls;
    for (const std::string& text : texts)
        urls.push_back(text.empty() ? CURLX() : CURLX::getFilesystemURLFromURLData(sData(text)));
    return urls;
}

// The window is shown first because a hidden one can't be raised or activated; raising changes the
// stacking order, activating asks for the keyboard focus.
void sBringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

UInt64 filesActionForOpenFilesModifierFlags(UInt64 modifierFlags)
{
    bool option = (modifierFlags & platform::kOptionKeyModifierFlag) != 0;
    bool command = (modifierFlags & platform::kCommandKeyModifierFlag) != 0;
    // Both keys are tested before either one alone. With the command test first, Alt and Ctrl
    // together would answer 4 instead of 7.
    if (option && command)
        return kFilesActionRapidConvertShowSettings;
    if (command)
        return kFilesActionRapidConvertUseStoredSettings;
    if (option)
        return kFilesActionImportToNewConvertSession;
    return kFilesActionImportToDatabase;
}

UInt64 filesActionForInitiateProcessingCommandString(const CString& command, bool hasParameterString,
                                                     bool hasParameterData)
{
    std::string text = command.getUTF8String();
    if (text == "Import")
        return kFilesActionImportToExistingConvertSession;
    if (text == "Import into Database")
        return kFilesActionImportToDatabase;
    if (text == "Rapid Convert")
        return kFilesActionRapidConvertUseStoredSettings;
    if (text == "Rapid Convert Use Preset")
        return kFilesActionRapidConvertUsePreset;
    if ((text == "Rapid Convert Use Settings") || (text == "Rapid Convert With Options"))
        return (hasParameterString || hasParameterData) ? kFilesActionRapidConvertUseGivenSettings
                                                        : kFilesActionRapidConvertShowSettings;
    // Code 0 is still a valid code for performAction: session files in such a batch are opened,
    // while other files and folders are left alone.
    return kFilesActionNone;
}

UInt64 rapidConvertSettingsForAction(UInt64 action, const std::optional<CString>& parameterString,
                                     const std::optional<CData>& parameterData,
                                     CMediaAssetProcessSettings& settings)
{
    if (action == kFilesActionRapidConvertUseGivenSettings) {
        // Only the data is read here, and only when it holds at least one byte and no more than
        // the limit for a request; otherwise the stored settings are taken below.
        if (parameterData && (parameterData->getLength() > 0) &&
            (parameterData->getLength() <= platform::kMaxInstanceParameterDataSize)) {
            CDictionaryX dictionary(*parameterData);
            // A dictionary without entries counts as no settings, so the request falls back to the
            // stored ones instead of running with an empty set.
            if (dictionary.getCount() > 0) {
                settings = CMediaAssetProcessSettings(dictionary);
                // Settings from outside name what they like: an output this build can't write becomes one
                // it can, as stored settings do.
                checkSessionOutputFormat(settings);
                return action;
            }
        }
        LogWarning(
            CString("The request carries no readable settings: the stored rapid-convert settings are used"),
            CString("reading rapid-convert settings"));
    } else if (action == kFilesActionRapidConvertUsePreset) {
        // The data wins over the text when both are given. Its bytes are taken whole as the name,
        // so a trailing line break would become part of it and the preset would not be found.
        std::optional<CString> name;
        if (parameterData && (parameterData->getLength() > 0))
            name = CString(std::string(static_cast<const char*>(parameterData->getBytePtr()),
                                       parameterData->getLength()));
        else if (parameterString && !parameterString->isEmpty())
            name = *parameterString;
        CMediaAssetProcessSettingsPreset* preset =
            name ? CMediaAssetProcessSettingsPreset::findPresetByName(*name) : nullptr;
        if (preset != nullptr) {
            settings = *preset;
            checkSessionOutputFormat(settings);
            return action;
        }
        LogWarning(
            CString("The request names no existing preset: the stored rapid-convert settings are used"),
            name ? *name : CString("(no name)"));
    }
    // Codes 4 and 7 come straight here, and so do 5 and 6 when they gave no settings. Only 7 is
    // answered unchanged: a request with code 6 and an unknown preset answers 4, so the conversion
    // runs without asking the user.
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&settings);
    return (action == kFilesActionRapidConvertShowSettings) ? action
                                                            : kFilesActionRapidConvertUseStoredSettings;
}

FileActions::FileActions(SessionWindows& windows, SHooks hooks) : mWindows(windows), mHooks(std::move(hooks))
{
}

// A missing startup hook counts as launch not complete, so the batch then stays in its slot until
// handlePendingActions or handleAllPendingActions is called. The splash is only touched while the
// batch has to wait.
void FileActions::arrived(bool minimizesSplash)
{
    if (mHooks.mStartupIsComplete && mHooks.mStartupIsComplete()) {
        handleAllPendingActions();
        return;
    }
    if (minimizesSplash && mHooks.mMinimizeSplashScreenDelay)
        mHooks.mMinimizeSplashScreenDelay();
}

void FileActions::openFiles(const std::vector<CURLX>& urls, UInt64 modifierFlags)
{
    // The flags are kept with the URLs because the keys held at arrival decide the action, even if
    // the batch runs much later. An empty list fills the slot too and counts as pending.
    mOpenFilesURLs = urls;
    mOpenFilesModifierFlags = modifierFlags;
    arrived(true);
}

void FileActions::serviceRequest(UInt64 action, const std::vector<CURLX>& urls)
{
    // The code is stored as given; performAction refuses a value above 7 when the batch runs.
    mInitiateProcessingFilesAction = action;
    mInitiateProcessingURLs = urls;
    // A request without parameters must not run with those of the one before.
    mInitiateProcessingParameterString.reset();
    mInitiateProcessingParameterData.reset();
    arrived(false);
}

void FileActions::initiateProcessingRequest(const std::string& command,
                                            const std::optional<std::string>& parameterString,
                                            const std::optional<std::string>& parameterData,
                                            const std::vector<std::string>& urlTexts)
{
    logMessage(CString("Finder CM Event"));
    // This return comes before any member is changed, so a request that is already waiting keeps
    // its files and parameters.
    if (command.empty()) {
        LogError(CString("No command text"), CString("getting typeKeyword parameter from Apple Event"));
        return;
    }
    mInitiateProcessingParameterString.reset();
    mInitiateProcessingParameterData.reset();
    if (parameterString)
        mInitiateProcessingParameterString = CString(*parameterString);
    if (parameterData)
        mInitiateProcessingParameterData = sData(*parameterData);
    // What counts is that a parameter is present, not what it holds. "Rapid Convert Use Settings"
    // with an empty data parameter becomes 5 here, and rapidConvertSettingsForAction later turns
    // it into 4 because there is nothing to read.
    mInitiateProcessingFilesAction = filesActionForInitiateProcessingCommandString(
        CString(command), mInitiateProcessingParameterString.has_value(),
        mInitiateProcessingParameterData.has_value());
    std::vector<CURLX> urls;
    for (const std::string& text : urlTexts) {
        // Unlike in sURLsOf, a text that makes no URL is logged and left out of the batch at once.
        CURLX url = text.empty() ? CURLX() : CURLX::getFilesystemURLFromURLData(sData(text));
        if (url.isEmpty()) {
            LogError(CString("No file URL"), CString("getting file"));
            continue;
        }
        urls.push_back(url);
    }
    // The slot is filled even when no text gave a URL; performAction then logs the action and
    // returns without doing anything.
    mInitiateProcessingURLs = std::move(urls);
    arrived(true);
}

void FileActions::requestArrived(const platform::SInstanceRequest& request)
{
    switch (request.mKind) {
    case platform::EInstanceRequestKind::kOpenedFiles:
        openFiles(sURLsOf(request.mURLs), request.mModifierFlags);
        break;
    case platform::EInstanceRequestKind::kDesktopAction:
        serviceRequest(request.mFilesAction, sURLsOf(request.mURLs));
        break;
    case platform::EInstanceRequestKind::kCommand:
        initiateProcessingRequest(request.mCommand, request.mParameterText, request.mParameterData,
                                  request.mURLs);
        break;
    case platform::EInstanceRequestKind::kPlainLaunch:
        // A launch while launching adds nothing; afterwards it brings the application forward.
        if (!mHooks.mStartupIsComplete || !mHooks.mStartupIsComplete())
            break;
        // A session window is preferred to a plain one, and the last in each list is taken. A
        // plain window may be gone while its entry remains, hence the null test before it is used.
        if (!mWindows.sessionWindowControllers().empty())
            sBringForward(mWindows.sessionWindowControllers().back()->sessionWindow());
        else if (!mWindows.plainWindows().empty() && !mWindows.plainWindows().back().isNull())
            sBringForward(mWindows.plainWindows().back());
        else
            mWindows.createSearchWindowControllerWithFileOrNil(QString());
        break;
    }
}

bool FileActions::hasPendingActions() const
{
    return mOpenFilesURLs.has_value() || mInitiateProcessingURLs.has_value();
}

bool FileActions::handlePendingActions()
{
    if (mOpenFilesURLs) {
        // The batch is moved out and the slot cleared before the action runs. An action can run an
        // event loop that stores the next batch here, and clearing the slot afterwards would throw
        // that batch away. The reset is needed as well, since an optional that was moved from
        // still has a value.
        std::vector<CURLX> urls = std::move(*mOpenFilesURLs);
        mOpenFilesURLs.reset();
        performAction(filesActionForOpenFilesModifierFlags(mOpenFilesModifierFlags), urls, std::nullopt,
                      std::nullopt, nullptr);
        return true;
    }
    if (mInitiateProcessingURLs) {
        std::vector<CURLX> urls = std::move(*mInitiateProcessingURLs);
        std::optional<CString> parameterString = std::move(mInitiateProcessingParameterString);
        std::optional<CData> parameterData = std::move(mInitiateProcessingParameterData);
        // The action and both parameters are taken out together with the URLs, so that a request
        // arriving during performAction can't mix its values with those of the running one.
        UInt64 action = mInitiateProcessingFilesAction;
        mInitiateProcessingURLs.reset();
        mInitiateProcessingParameterString.reset();
        mInitiateProcessingParameterData.reset();
        mInitiateProcessingFilesAction = kFilesActionNone;
        performAction(action, urls, parameterString, parameterData, nullptr);
        return true;
    }
    return false;
}

bool FileActions::handleAllPendingActions()
{
    // A batch that waits behind another one runs now too, not at some later arrival.
    bool ranAny = false;
    // Each turn empties one slot before running it, so the loop ends once no new batch arrives.
    // With both slots filled it runs the opened files first, then the request.
    while (handlePendingActions())
        ranAny = true;
    return ranAny;
}

void FileActions::performAction(UInt64 action, const std::vector<CURLX>& urls,
                                const std::optional<CString>& parameterString,
                                const std::optional<CData>& parameterData,
                                AudioConvertWindowController* controller)
{
    // This test also guards the index into kActionLines, whose entries run from 0 to 7 in the
    // order of the codes.
    if (action > kFilesActionRapidConvertShowSettings) {
        logMessage(CString("HYAppDelegate - performAction unknown action"));
        return;
    }
    logMessage(CString(kActionLines[action]));
    mActionsRunning++;
    // The destructor lowers the count on every way out, including the early return for a batch
    // with nothing left to import. A count that stayed raised would make isPerformingAction answer
    // true for good.
    struct SRunning
    {
        int& mCount;
        ~SRunning() { mCount--; }
    } running{mActionsRunning};

    TArray<CFolderX> folders;
    TArray<CFileX> files;
    for (const CURLX& url : urls) {
        // A URL that could not be made names nothing; its empty path must not become "/" or the working
        // folder.
        if (url.isEmpty())
            continue;
        std::string path = url.getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String();
        struct stat status;
        // Only absolute paths that exist are kept; others are dropped without a message. stat
        // follows symbolic links, so a link to a folder is treated as a folder.
        if (path.empty() || (path.front() != '/') || (::stat(path.c_str(), &status) != 0))
            continue;
        if (S_ISDIR(status.st_mode)) {
            folders.add(CFolderX(CURLX(CString(path), true, CURLX::kPathStylePOSIX)));
            continue;
        }
        CFileX file(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
        QWidget* window = nullptr;
        // A session file that is already open only has its window brought forward, so it doesn't
        // get a second window.
        if (SessionWindowController* open = mWindows.sessionWindowControllerForSessionFile(file))
            window = open->sessionWindow();
        else {
            CString extension = file.getURL().getFilesystemPathExtension();
            if (CSearchSession::isSessionFileExtension(extension)) {
                window = mWindows.createSearchWindowControllerWithFileOrNil(QString::fromStdString(path));
                // When no window could be made, the session file is skipped; it must not fall
                // through and be imported as if it were media.
                if (window == nullptr)
                    continue;
            } else if (CAudioConvertSession::isSessionFileExtension(extension)) {
                AudioConvertWindowController* opened =
                    mWindows.createAudioConvertWindowControllerWithFileOrNil(QString::fromStdString(path));
                if (opened == nullptr)
                    continue;
                window = opened->sessionWindow();
            }
        }
        // A window here means the file was a session and has been dealt with. From a folder, a
        // session file and a sound file, only the folder and the sound file go on to the action.
        if (window != nullptr) {
            sBringForward(window);
            continue;
        }
        files.add(file);
    }
    // Returning here keeps a batch of nothing but session files from also creating an empty
    // convert session or starting a rapid conversion.
    if ((folders.getCount() == 0) && (files.getCount() == 0))
        return;

    // The pointers refer to elements of the local arrays, so they are collected only after the
    // last add, which could otherwise move the elements. They are valid no longer than this call.
    TPtrArray<CFolderX*> folderPointers;
    for (UInt32 index = 0; index < folders.getCount(); index++)
        folderPointers.add(const_cast<CFolderX*>(&folders[index]));
    TPtrArray<CFileX*> filePointers;
    for (UInt32 index = 0; index < files.getCount(); index++)
        filePointers.add(const_cast<CFileX*>(&files[index]));

    switch (action) {
    case kFilesActionImportToDatabase:
        if (mHooks.mImportToDatabase)
            mHooks.mImportToDatabase(folders, files);
        else
            CDatabase::addFoldersAndFiles(folders, files);
        break;
    case kFilesActionImportToNewConvertSession:
    case kFilesActionImportToExistingConvertSession: {
        // Only code 3 looks for a convert window that exists already; code 2 uses the controller
        // passed in, if there is one. Both make a new window when none has been found, so 3
        // without an open session behaves like 2.
        if ((controller == nullptr) && (action == kFilesActionImportToExistingConvertSession))
            controller = mWindows.lastAudioConvertWindowController();
        if (controller == nullptr)
            controller = mWindows.createAudioConvertWindowControllerWithFileOrNil(QString());
        if (controller == nullptr)
            break;
        CAudioConvertSession* session = controller->convertSession();
        session->addFolders(folderPointers);
        session->addFiles(filePointers);
        // The import starts once, after both the folders and the files have been added.
        session->startImport();
        break;
    }
    case kFilesActionRapidConvertUseStoredSettings:
    case kFilesActionRapidConvertUseGivenSettings:
    case kFilesActionRapidConvertUsePreset:
    case kFilesActionRapidConvertShowSettings: {
        CMediaAssetProcessSettings settings;
        // The answered code, not the requested one, decides below whether the settings are
        // presented.
        UInt64 settingsAction =
            rapidConvertSettingsForAction(action, parameterString, parameterData, settings);
        AudioRapidConvertWindowController* rapidConvert = mWindows.newAudioRapidConvertWindowController();
        rapidConvert->addFolders(folderPointers);
        rapidConvert->addFiles(filePointers);
        rapidConvert->setMediaAssetProcessSettings(&settings);
        if (settingsAction == kFilesActionRapidConvertShowSettings)
            rapidConvert->setPresentSettingsToUser(true);
        // Folders, files, settings and the choice to present them are all set before the start.
        rapidConvert->start();
        break;
    }
    // Only code 0 gets here, since codes above 7 were turned away at the top.
    default:
        break;
    }
}
