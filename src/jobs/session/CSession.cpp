#include "jobs/session/CSession.h"

#include "framework/CArchive.h"
#include "framework/CDictionaryX.h"
#include "framework/CFolderX.h"
#include "framework/CRecentItemsRegistry.h"
#include "platform/FileReplacement.h"
#include "toolbox/CLogFile.h"

#include <string>

class CSessionInternals
{
public:
    explicit CSessionInternals(const CFileX& file) : mFile(file) {}

    bool mModified = false;
    CDictionaryX mExtraSettings;
    CFileX mFile;
    CEventHandler* mListener = nullptr;
};

namespace {

std::string sPathOf(const CFileX& file)
{
    return file.getURL().getFilesystemPath().getUTF8String();
}

CFile sFileOf(const std::string& path)
{
    return CFile(CFilesystemPath(CString(path)));
}

// The file kept open for reading while it is the session's, as the platform's document model expects; a
// failure to open it is logged by the file and changes nothing else.
void sOpenForReading(CFileX& file)
{
    if (file.exists())
        (void)file.open(CFileX::kOpenModeRead);
}

} // namespace

CSession::CSession() : mInternals(new CSessionInternals(CFileX::getPlaceholderFile())) {}

CSession::CSession(const CFileX& file) : mInternals(new CSessionInternals(file))
{
    sOpenForReading(mInternals->mFile);
}

CSession::~CSession()
{
    (void)mInternals->mFile.close();
    delete mInternals;
}

void CSession::setListener(CEventHandler* listener)
{
    mInternals->mListener = listener;
}

CEventHandler* CSession::getListener() const
{
    return mInternals->mListener;
}

void CSession::setModified(bool modified)
{
    mInternals->mModified = modified;
    if (mInternals->mListener == nullptr)
        return;
    CEvent event(kSessionModifiedEventKind);
    UInt32 flag = modified ? 1 : 0;
    event.setParameter(kSessionModifiedParameter, kEventParameterTypeUInt32, sizeof(flag), &flag);
    CEventHandler::sendEvent(event, mInternals->mListener);
}

bool CSession::isModified() const
{
    return mInternals->mModified;
}

const CFileX& CSession::getFile() const
{
    return mInternals->mFile;
}

void CSession::setFile(const CFileX& file)
{
    // An open file refuses a new URL: close it first, whether or not it still exists.
    (void)mInternals->mFile.close();
    mInternals->mFile = file;
    sOpenForReading(mInternals->mFile);
}

CDictionaryX& CSession::getExtraSettings()
{
    return mInternals->mExtraSettings;
}

const CDictionaryX& CSession::getExtraSettings() const
{
    return mInternals->mExtraSettings;
}

void CSession::setExtraSettings(const CDictionaryX& extraSettings)
{
    mInternals->mExtraSettings = extraSettings;
}

void CSession::keepUnknownRootKeys(const CDictionaryX& root, const CArrayX& knownKeys)
{
    TPtrArray<CString*> keys = root.getKeys();
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        const CString& key = *keys[i];
        bool known = false;
        for (UInt32 j = 0; (j < knownKeys.getCount()) && !known; j++)
            known = (knownKeys.getStringAtIndex(j) == key);
        if (!known)
            mInternals->mExtraSettings.copyValueFrom(key, root);
        delete keys[i];
    }
}

CString CSession::getSaveName() const
{
    if (mInternals->mFile.exists())
        return mInternals->mFile.getName();
    return CString("Untitled.") + getFileExtension();
}

CString CSession::getName() const
{
    if (mInternals->mFile.exists())
        return mInternals->mFile.getNameWithoutExtension();
    return CString("Untitled");
}

ResultCode CSession::writeSessionFile(const RootEntriesWriter& writeRootEntries, const char* function)
{
    CFileX& file = mInternals->mFile;
    std::string targetPath = sPathOf(file);

    // Never into the file itself, and never through a name someone could have planted beforehand: a new,
    // exclusively created file beside it, which replaces it only once it is whole and on the disk.
    std::string temporaryPath;
    int error = 0;
    if (!platform::makeTemporaryFileWithPrefixBeside(targetPath, kSessionTemporaryFilePrefix, temporaryPath,
                                                     error)) {
        ResultCode result = makePOSIXResultCode(error);
        logErrorCode(result, CString("creating temp file"), __FILE__, function, __LINE__);
        return result;
    }

    ResultCode result = kNoError;
    {
        CArchive archive(sFileOf(temporaryPath), 0, 2);
        result = archive.openWriteArchive();
        if (result != kNoError)
            logErrorCode(result, CString("opening write archive"), __FILE__, function, __LINE__);
        else {
            CDictionaryX& root = archive.getRootDictionary();
            // A failure while writing the entries is answered again by the close, which reports the first
            // failure of the whole write.
            ResultCode entriesResult = writeRootEntries(archive, root);
            if (entriesResult == kNoError)
                root.addEntriesFrom(mInternals->mExtraSettings);
            result = archive.closeWriteArchive();
            if ((result == kNoError) && (entriesResult != kNoError))
                result = entriesResult;
            if (result != kNoError)
                logErrorCode(result, CString("closing archive"), __FILE__, function, __LINE__);
        }
    }
    if (result != kNoError) {
        platform::removeTemporaryFile(temporaryPath);
        return result;
    }

    if (!platform::replaceFileWithTemporaryFile(temporaryPath, targetPath, error)) {
        result = makePOSIXResultCode(error);
        logErrorCode(result, CString("replacing contents with temp file"), __FILE__, function, __LINE__);
        return result;
    }

    // The file open until now is the replaced one: open the new contents.
    (void)file.close();
    sOpenForReading(file);
    CRecentItemsRegistry::addItem(kSessionRecentItemsCategory, file);
    setModified(false);
    return kNoError;
}

ResultCode CSession::readSessionFile(std::unique_ptr<CArchive>& archive, const RootEntriesReader& readRootEntries,
                                     const CArrayX& knownKeys, const std::function<void()>& checkSettings,
                                     const char* function)
{
    CFileX& file = mInternals->mFile;
    if (!file.exists()) {
        logErrorCode(kSessionFileMissingError, CString("reading from file"), __FILE__, function, __LINE__);
        return kSessionFileMissingError;
    }

    auto readArchive = std::make_unique<CArchive>(sFileOf(sPathOf(file)));
    ResultCode result = readArchive->openReadArchive();
    if (result != kNoError) {
        // The window would otherwise show an empty session bound to the user's file, and the next save
        // would overwrite it: the session keeps its content and forgets the file.
        logErrorCode(result, CString("opening read archive"), __FILE__, function, __LINE__);
        checkSettings();
        setFile(CFileX::getPlaceholderFile());
        setModified(false);
        return result;
    }

    // Containers read from the archive may read from its mapping for as long as the session lives.
    archive = std::move(readArchive);
    const CDictionaryX& root = archive->getRootDictionary();
    readRootEntries(root);
    keepUnknownRootKeys(root, knownKeys);
    checkSettings();
    CRecentItemsRegistry::addItem(kSessionRecentItemsCategory, file);
    setModified(false);
    return kNoError;
}
