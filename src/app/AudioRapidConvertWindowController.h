// One rapid conversion from start to end: dropped or sent files are imported into temporary libraries of
// this run's own, every asset found is processed with one set of process settings, and the delegate is told
// when the run has ended. The controller owns its importer and processor, so that several conversions run
// side by side, one controller each. It shows the settings window first when asked to, then the progress
// window with the import sheet on it while the importer works, then the progress window alone while the
// processor works; the processor's questions come as sheets on the progress window.
//
// Every way out (settings cancelled, import stopped, processing stopped or finished) hides the window that
// is up and tells the delegate exactly once, on a later turn of the loop: the delegate releases the
// controller there, and the run may end inside one of the jobs' own events, which must have returned by
// then. A stopped job stays paused until the controller goes.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "toolbox/CArray.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AudioRapidConvertImportProgressSheet;
class AudioRapidConvertProcessProgressWindow;
class AudioRapidConvertSettingsWindow;
class AudioRapidConvertWindowController;
class CMediaAssetLibrary;

// The stored settings of rapid conversions, a dictionary as the settings write themselves.
constexpr SPref kRapidConvertProcessSettingsPref = {"rapidConvertProcessSettings"};

class AudioRapidConvertWindowControllerDelegate
{
public:
    virtual ~AudioRapidConvertWindowControllerDelegate() = default;
    // The run has ended; the delegate may release the controller from here.
    virtual void audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController* controller) = 0;
};

class AudioRapidConvertWindowController : public QObject, public CEventHandlerBridgeTarget
{
public:
    // The importer reads the files' comments when "importerImportFinderCommentFlag" is 1.
    explicit AudioRapidConvertWindowController(QObject* parent = nullptr);
    // Stops the importer (its queue names this run's libraries) and the processor, then lets the libraries
    // go.
    ~AudioRapidConvertWindowController() override;

    AudioRapidConvertWindowControllerDelegate* delegate() const { return mDelegate; }
    void setDelegate(AudioRapidConvertWindowControllerDelegate* delegate) { mDelegate = delegate; }
    bool presentSettingsToUser() const { return mPresentSettingsToUser; }
    void setPresentSettingsToUser(bool present) { mPresentSettingsToUser = present; }

    // One new library per folder, walked.
    void addFolders(const TPtrArray<CFolderX*>& folders);
    // The files grouped by their folder, one new library per folder in the order the folders first
    // appear, each imported with its files only.
    void addFiles(const TPtrArray<CFileX*>& files);
    void setMediaAssetProcessSettings(const CMediaAssetProcessSettings* settings);
    // Makes the windows (once); start() makes them too.
    void loadWindows();
    // The settings window when asked for, else the import at once.
    void start();

    // The stored settings, or, when none are stored or they name no output type, AIFF of integer PCM,
    // big-endian, with the sources' depth, rate and channels. A null argument is a programming error.
    static void getMediaAssetProcessSettingsFromPreferences(CMediaAssetProcessSettings* settings);
    // Stores the settings and synchronises at once.
    static void setMediaAssetProcessSettingsToPreferences(const CMediaAssetProcessSettings* settings);

    // The actions of the windows' buttons.
    void settingsGo();
    void settingsCancel();
    void importPause();
    void importResume();
    void importStop();
    void processPause();
    void processResume();
    void processStop();
    // The disclosure triangle's value: 1 opens the details, anything else closes them.
    void processToggleDetails();

    UInt64 handleEvent(const CEvent& event) override;

    AudioRapidConvertSettingsWindow* settingsWindow() const;
    AudioRapidConvertProcessProgressWindow* progressWindow() const;
    AudioRapidConvertImportProgressSheet* importProgressSheet() const;
    // The window of the current phase: the settings window, then the progress window.
    QWidget* window() const { return mWindow; }
    const TPtrArray<CMediaAssetLibrary*>& libraries() const { return mLibraryArray; }
    CMediaAssetImporter& importer() { return mMediaAssetImporter; }
    CMediaAssetProcessor& processor() { return mMediaAssetProcessor; }
    const CMediaAssetProcessSettings& settings() const { return mMediaAssetProcessorSettings; }
    UInt8 importerOptions() const { return mImporterOptions; }
    bool hasFinished() const { return mFinished; }

    // From the progress window's coming up (the import counts) until the run ends; stopConverting stops
    // the import or the processing as the window's Stop does.
    bool isConverting() const;
    void stopConverting();
    // The settings the run converts with.
    const CMediaAssetProcessSettings& conversionSettings() const { return mMediaAssetProcessorSettings; }

private:
    void startImport();
    void endImportSheet();
    // Hides the window that is up and tells the delegate on the next turn of the loop, once.
    void finish();
    CMediaAssetLibrary* newLibraryAt(const CFolderX& folder);

    bool mPresentSettingsToUser = false;
    AudioRapidConvertWindowControllerDelegate* mDelegate = nullptr;
    std::unique_ptr<AudioRapidConvertSettingsWindow> mAudioRapidConvertSettingsWindow;
    std::unique_ptr<AudioRapidConvertProcessProgressWindow> mAudioRapidConvertProcessProgressWindow;
    QPointer<AudioRapidConvertImportProgressSheet> mActiveImportProgressSheet;
    QPointer<QWidget> mWindow;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    TPtrArray<CMediaAssetLibrary*> mLibraryArray;
    CMediaAssetProcessSettings mMediaAssetProcessorSettings;
    CMediaAssetImporter mMediaAssetImporter;
    CMediaAssetProcessor mMediaAssetProcessor;
    UInt8 mImporterOptions = 0;
    bool mImportSheetUp = false;
    bool mFinished = false;
};
