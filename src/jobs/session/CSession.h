// What every session document has in common: its file, its modified flag, the listener (its window) that
// receives its events, and the root entries of its file that the concrete session does not own, which are
// kept and written back unchanged. It also fixes how session files are saved and read, so that both kinds
// of session follow the same steps and differ only in their own root entries.
//
// A session file is an archive (binary property list with 3-byte object references) holding one root
// dictionary. Saving never writes over the user's file in place: the archive goes to a new temporary file
// in the same folder (".tempSave" followed by random characters, created exclusively), which is flushed to
// the disk and renamed over the file only when it is whole. A failed save removes its temporary file and
// leaves the file as it was.
//
// Sessions live on the main thread; nothing here locks.
#pragma once

#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "toolbox/ResultCodes.h"

#include <functional>
#include <memory>

class CArchive;
class CArrayX;
class CDictionaryX;
class CSessionInternals;

// Reading a session whose file does not exist (no registered text).
constexpr OSType kSessionErrorDomain = 'Sess';
constexpr ResultCode kSessionFileMissingError = makeResultCode(kSessionErrorDomain, 1);

// Sent to the listener alone whenever the modified flag is set: 'Ses1' (UInt32, 'magn') = the flag.
constexpr OSType kSessionModifiedEventKind = 'Ses1';
constexpr OSType kSessionModifiedParameter = 'Ses1';

// The recent-items category of session documents (the Open Recent menu).
constexpr UInt32 kSessionRecentItemsCategory = 'Docs';

// The stem of the temporary files a save writes beside the session file.
constexpr const char* kSessionTemporaryFilePrefix = ".tempSave";

class CSession : public CEventHandler
{
public:
    // A new session: its file is a file object that does not exist.
    CSession();
    // A session for a file; an existing file is opened for reading and stays open while it is the
    // session's file. Nothing is read: the window calls readFromFile once it is the listener.
    explicit CSession(const CFileX& file);
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;
    ~CSession() override;

    // 0 when handled, kEventNotHandledResult when not.
    UInt64 handleEvent(const CEvent& event) override = 0;

    virtual void setListener(CEventHandler* listener);
    CEventHandler* getListener() const;

    // Reads the session's file. A missing file is kSessionFileMissingError. A file that is not a readable
    // archive answers the archive's error, and the session is then no longer bound to the file (so that
    // a later save asks for a name instead of overwriting what may be the user's only copy).
    [[nodiscard]] virtual ResultCode readFromFile() = 0;
    // Saves the session to its file (see above). On failure the session stays modified.
    [[nodiscard]] virtual ResultCode writeToFile() = 0;
    // The extension of the concrete session's files, without the dot.
    virtual CString getFileExtension() const = 0;
    // The file's name without extension, or "Untitled" when the file does not exist.
    virtual CString getName() const;

    // Stores the flag; with a listener set, sends it 'Ses1' (not through the event registry).
    void setModified(bool modified);
    bool isModified() const;

    const CFileX& getFile() const;
    // Closes the current file, takes the new one and opens it for reading when it exists.
    void setFile(const CFileX& file);

    // Root entries of the session file that the session does not own, and the windows' view state.
    CDictionaryX& getExtraSettings();
    const CDictionaryX& getExtraSettings() const;
    void setExtraSettings(const CDictionaryX& extraSettings);
    // Copies every root entry whose key is none of the known keys (case-sensitive) into the extra settings,
    // whatever the value's kind. The extra settings are not emptied first.
    void keepUnknownRootKeys(const CDictionaryX& root, const CArrayX& knownKeys);

    // The proposed name in the save panel: the file's name with extension when it exists, else
    // "Untitled." + the extension.
    CString getSaveName() const;

protected:
    // Writes the session's own root entries into the write archive's root; containers are made through
    // the archive so that their items stream into it. Answers 0 or the failure.
    using RootEntriesWriter = std::function<ResultCode(CArchive& archive, CDictionaryX& root)>;
    // Reads the session's own root entries from the opened archive's root.
    using RootEntriesReader = std::function<void(const CDictionaryX& root)>;

    // The save protocol of every session file. function names the concrete session's operation in the
    // log lines.
    [[nodiscard]] ResultCode writeSessionFile(const RootEntriesWriter& writeRootEntries, const char* function);
    // The read protocol: on success the new read archive replaces archive (the containers read from it
    // may read lazily from it for as long as the session lives), the own root entries are read, the
    // other root keys kept, the settings checked, the file added to the recent items and the session
    // marked unmodified. On an archive failure archive stays as it was, the settings are still checked and
    // the session is left without a file.
    [[nodiscard]] ResultCode readSessionFile(std::unique_ptr<CArchive>& archive,
                                             const RootEntriesReader& readRootEntries, const CArrayX& knownKeys,
                                             const std::function<void()>& checkSettings, const char* function);

private:
    CSessionInternals* mInternals;
};
