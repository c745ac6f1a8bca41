// The document of a search window. The window searches the whole media database; the session holds what
// belongs to that one window: its bins (collections the user fills with found assets, one of which is the
// current bin that receives them), its recent searches (a search text with the assets it found), the copy
// and process settings, and the copier and processor that copy or convert found assets. It keeps its bins
// and recent searches clean when assets leave the database, and saves all of it in a search session file.
//
// The session always has a current bin: a new session starts with "Default Bin", a file without bins gets
// one, and the last bin is never removed. Bins and recent searches are owned by the session; the events
// that announce them carry pointers the window may keep until the session deletes them.
//
// Main thread only: the window, the database's events and the co-operative jobs all run there.
#pragma once

#include "jobs/session/CSession.h"

#include "library/CMediaAsset.h"
#include "toolbox/CPreferences.h"

#include <vector>

class CMediaAssetBin;
class CMediaAssetCopierSettings;
class CMediaAssetProcessSettings;
class CMediaAssetRecentSearch;
class CMetadataRegistry;
struct SMediaAssetProcessorUIInfo;
class CSearchSessionInternals;

// Broadcast through the event registry (class 'Cust') with the session as sender ('NCES').
constexpr OSType kSearchSessionBinAddedEventKind = 'SS01';            // 'MABi'
constexpr OSType kSearchSessionBinChangedEventKind = 'SS02';          // 'MABi'
constexpr OSType kSearchSessionRecentSearchAddedEventKind = 'SS03';   // 'MARS'
constexpr OSType kSearchSessionRecentSearchChangedEventKind = 'SS04'; // 'MARS'
// Broadcast without sender after the search preferences changed.
constexpr OSType kSearchSessionSettingsChangedEventKind = 'SeSa';
// Object parameters: the bin (CMediaAssetBin*) and the recent search (CMediaAssetRecentSearch*).
constexpr OSType kSearchSessionBinParameter = 'MABi';
constexpr OSType kSearchSessionRecentSearchParameter = 'MARS';

// The process settings last used in a search window (a dictionary), and the destination folder older
// versions kept as a legacy alias record (read, never written).
constexpr SPref kSearchLastProcessSettingsPref = {"searchLastProcessSettings"};
constexpr SPref kSearchLastConvertDestinationPref = {"searchLastConvertDestination"};

class CSearchSession : public CSession
{
public:
    // A new session: one bin, "Default Bin", current; default copy settings; the process settings last
    // stored by a search window, checked.
    CSearchSession();
    // The same, bound to a session file that readFromFile will read.
    explicit CSearchSession(const CFileX& file);
    ~CSearchSession() override;

    // 'AsRm' cleans the bins and recent searches; the processor's events other than 'Pro2' go to the
    // listener.
    UInt64 handleEvent(const CEvent& event) override;

    [[nodiscard]] ResultCode readFromFile() override;
    [[nodiscard]] ResultCode writeToFile() override;

    // The extension of search session files ("brsf" once the application set it), and the older ones
    // also accepted when opening ("bwsf").
    CString getFileExtension() const override;
    static void setFileExtension(const CString& extension);
    static void registerFileExtension(const CString& extension);
    // Equal (case-sensitive) to the extension or to an accepted one.
    static bool isSessionFileExtension(const CString& extension);
    // Broadcasts 'SeSa' after the search preferences changed.
    static void postSettingsChanged();

    // The name of the bin of a new session.
    static const CString mDefaultBinName;

    // Bins, in order.
    UInt32 getMediaAssetBinCount() const;
    CMediaAssetBin* getMediaAssetBinAt(UInt32 index) const;
    bool containsMediaAssetBin(const CMediaAssetBin* bin) const;
    // A new empty bin appended to the list; modified; 'SS01'.
    CMediaAssetBin* newMediaAssetBin(const CString& name);
    // Deletes the bin; modified; when it was current, the first remaining bin becomes current. No event.
    // The last bin and bins that are not the session's are refused (false).
    bool removeMediaAssetBin(CMediaAssetBin* bin);
    CMediaAssetBin* getCurrentMediaAssetBin() const;
    // Makes one of the session's bins current; modified. No event. Another bin is refused (false).
    bool setCurrentMediaAssetBin(CMediaAssetBin* bin);
    // Add (skipping assets already there) or remove; modified; 'SS02' for the current bin.
    void addMediaAssetsToCurrentBin(const CMediaAssetArray& assets);
    void removeMediaAssetsFromCurrentBin(const CMediaAssetArray& assets);

    // Recent searches, in order.
    UInt32 getRecentSearchCount() const;
    CMediaAssetRecentSearch* getRecentSearchAt(UInt32 index) const;
    // A new recent search of the text holding the assets, appended; modified; 'SS03'.
    CMediaAssetRecentSearch* addRecentSearch(const CString& searchString, const CMediaAssetArray& assets);
    // Deletes the recent search; modified. No event. One that is not the session's is refused (false).
    bool removeRecentSearch(CMediaAssetRecentSearch* recentSearch);

    // The assets leave each of the bins, or recent searches, in order, each announced ('SS02', 'SS04')
    // whether it changed or not; then modified. A bin or recent search the session no longer holds by the
    // time its turn comes (a receiver of an earlier announcement removed it) is passed over.
    void removeMediaAssetsFromBins(const CMediaAssetArray& assets, const std::vector<CMediaAssetBin*>& bins);
    void removeMediaAssetsFromRecentSearches(const CMediaAssetArray& assets,
                                             const std::vector<CMediaAssetRecentSearch*>& recentSearches);

    // Copying: the copier set up with the listener, the assets and the session's copy settings, then
    // started (its result). The session is not the copier's listener.
    CMediaAssetCopierSettings& getCopySettings();
    [[nodiscard]] ResultCode startCopy(const SMediaAssetProcessorUIInfo* uiInfo, CEventHandler* listener,
                                       const CMediaAssetArray& assets);
    bool isCopying() const;
    // The folder the copies go into: the copy settings' destination, or the folder the user chose in its
    // place.
    const CFolderX& getCopyDestination() const;
    void pauseCopy();
    void resumeCopy();
    void stopCopy();

    // Processing: the processor reports to the session, which passes its events on to the listener.
    CMediaAssetProcessSettings& getProcessSettings();
    // Stores the process settings as "searchLastProcessSettings".
    void saveProcessSettingsAsLast();
    [[nodiscard]] ResultCode startProcessing(const SMediaAssetProcessorUIInfo* uiInfo,
                                             const CMediaAssetArray& assets, CMetadataRegistry* metadataRegistry);
    bool isProcessing() const;
    void pauseProcessing();
    void resumeProcessing();
    // Ends the run without the processor's end event.
    void stopProcessing();

    // An output format no writer can write becomes integer PCM WAVE; a destination folder that has gone
    // is replaced by the older stored one when that folder exists.
    void validateProcessSettings();

private:
    void readRootEntries(const CDictionaryX& root);
    [[nodiscard]] ResultCode writeRootEntries(CArchive& archive, CDictionaryX& root) const;
    void deleteAllBinsAndRecentSearches();
    void broadcast(OSType kind, OSType parameter, const void* object);

    CSearchSessionInternals* mInternals;
};
