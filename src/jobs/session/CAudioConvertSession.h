// The document of a convert window: the user's own libraries of imported audio files, the process settings
// that will be applied to them, and the three jobs that work on them — the importer that turns added
// folders and files into assets, the background analyzer that measures every imported track, and the
// processor that converts the chosen assets.
//
// Background analysis never competes with the other two jobs for the same files: starting or resuming an
// import or a processing run pauses it; pausing, stopping or finishing one, reading a file and assets
// updated elsewhere wake it again, as long as the preference "convertAnalyzeImportedAssetsInBackground"
// allows it.
//
// The session file holds "libraries" (each top-level library as it writes itself) and
// "DBMediaObjectConvertSettings" (the process settings), beside the root entries it keeps for others.
//
// Main thread only.
#pragma once

#include "jobs/session/CSession.h"
#include "library/CMediaAsset.h"
#include "toolbox/CPreferences.h"

class CFolderX;
class CMediaAssetAnalyzer;
class CMediaAssetImporter;
class CMediaAssetLibrary;
class CMediaAssetProcessor;
class CMediaAssetProcessSettings;
class CMetadataRegistry;
struct SMediaAssetProcessorUIInfo;
class CAudioConvertSessionInternals;

// Broadcast with no sender after the convert preferences changed.
constexpr OSType kConvertSessionSettingsChangedEventKind = 'ACSa';

constexpr SPref kConvertLastProcessSettingsPref = {"convertLastProcessSettings"};
constexpr SUInt32Pref kConvertAnalyzeImportedAssetsInBackgroundPref = {{"convertAnalyzeImportedAssetsInBackground"}, 1};
// Read by the convert window and the preferences window.
constexpr SUInt32Pref kConvertDisplaySaveAlertPref = {{"convertDisplaySaveAlert"}, 1};

class CAudioConvertSession : public CSession
{
public:
    // A new session, or one for a session file (read later with readFromFile). Both start from the process
    // settings last stored as "convertLastProcessSettings", else the defaults.
    CAudioConvertSession();
    explicit CAudioConvertSession(const CFileX& file);
    // Stops the jobs, then announces ('AsRm') and deletes every library.
    ~CAudioConvertSession() override;

    UInt64 handleEvent(const CEvent& event) override;
    // The listener also receives the analyzer's progress events.
    void setListener(CEventHandler* listener) override;
    [[nodiscard]] ResultCode readFromFile() override;
    [[nodiscard]] ResultCode writeToFile() override;
    CString getFileExtension() const override;

    // The class-wide extension (set by the application at start-up), and the further extensions accepted
    // when opening. Compared case-sensitively.
    static void setFileExtension(const CString& extension);
    static void registerFileExtension(const CString& extension);
    static bool isSessionFileExtension(const CString& extension);
    // Broadcasts 'ACSa', so that every convert session applies the background-analysis preference.
    static void postSettingsChanged();

    CMediaAssetProcessSettings& getProcessSettings();
    // Stores the process settings as "convertLastProcessSettings" (written at once).
    void saveProcessSettingsAsLast();

    const TPtrArray<CMediaAssetLibrary*>& getLibraries() const;
    // The assets of every library and its descendants, library by library.
    CMediaAssetArray getMediaAssets() const;
    // Whether at least one of the assets is one of this session's (pointer identity).
    bool containsAnyMediaAsset(const CMediaAssetArray& assets) const;
    // Announces the assets ('AsRm', sender the session), removes them from their libraries and marks the
    // session modified. Assets that are not the session's are left alone.
    void removeMediaAssets(const CMediaAssetArray& assets);

    // Queue the folders and files on the importer (see the .cpp for how libraries are found or made); the
    // import is started by startImport.
    void addFolders(const TPtrArray<CFolderX*>& folders);
    void addFiles(const TPtrArray<CFileX*>& files);

    void startImport();
    bool isImporting() const;
    void pauseImport();
    void resumeImport();
    void stopImport();

    [[nodiscard]] ResultCode startProcessing(const SMediaAssetProcessorUIInfo* uiInfo,
                                             const CMediaAssetArray& assets, CMetadataRegistry* registry);
    bool isProcessing() const;
    void pauseProcessing();
    void resumeProcessing();
    void stopProcessing();

    // Wakes the analyzer when the preference allows background analysis.
    void resumeBackgroundAnalysis();
    // Parks the analyzer until it is woken.
    void pauseBackgroundAnalysis();

    // The session's jobs, for its window.
    CMediaAssetAnalyzer& getAnalyzer() const;
    CMediaAssetImporter& getImporter() const;
    CMediaAssetProcessor& getProcessor() const;

private:
    void construct();
    // Resets an output this build can't write to WAVE integer PCM.
    void checkProcessSettings();
    // Forwards to the listener: its answer, or 0 without one.
    UInt64 forward(const CEvent& event);

    CAudioConvertSessionInternals* mInternals;
};
