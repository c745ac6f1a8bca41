// A convert session file as the convert window opens it: the input is the file, which the session reads
// (its libraries with their assets, its process settings and the root keys it keeps for others). A file
// that reads is then saved back through the session's own save and must read again as an archive holding
// the session's keys; a file that does not read must leave the session without a file, so that its next
// save can't overwrite it.
#include "FuzzSupport.h"

#include "framework/CArchive.h"
#include "jobs/session/CAudioConvertSession.h"
#include "library/CMediaAssetLibrary.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string& sScratch()
{
    static std::string sFolder;
    return sFolder;
}

CFileX sSessionFile()
{
    return CFileX(CURLX(CString(sScratch() + "/docs/in.brcf"), false, CURLX::kPathStylePOSIX));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Nothing here may reach the user's own data or settings: the session file, the preferences (the
    // recent items and the last process settings) and the library folders all live in a scratch folder.
    sScratch() = (std::filesystem::temp_directory_path() / "brindlewood-fuzz-XXXXXX").string();
    if (::mkdtemp(sScratch().data()) == nullptr)
        std::abort();
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(sScratch(), error);
    });
    ::setenv("XDG_DATA_HOME", (sScratch() + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (sScratch() + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (sScratch() + "/state").c_str(), 1);
    std::filesystem::create_directories(sScratch() + "/docs");
    // The session's jobs are timers of the main run loop; the application lives as long as the process.
    new QCoreApplication(*argc, *argv);
    CAudioConvertSession::setFileExtension(CString("brcf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = sScratch() + "/docs/in.brcf";
    {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    CAudioConvertSession session(sSessionFile());
    if (session.readFromFile() != kNoError) {
        fuzz::sCheck(!session.getFile().exists(), __FILE__, "a file that did not read is let go");
        return 0;
    }
    CMediaAssetArray assets = session.getMediaAssets();
    fuzz::sUse(assets.getCount());
    for (UInt32 i = 0; i < session.getLibraries().getCount(); i++)
        fuzz::sUse(session.getLibraries()[i]->getDisplayName(true, true).getLength());
    fuzz::sUse(session.getName().getLength() + session.getExtraSettings().getCount());
    fuzz::sUse(session.containsAnyMediaAsset(assets));

    fuzz::sCheck(session.writeToFile() == kNoError, __FILE__, "a session that was read saves");
    CArchive written{CFile(CFilesystemPath(CString(path)))};
    fuzz::sCheck(written.openReadArchive() == kNoError, __FILE__, "the saved session reads");
    const CDictionaryX& root = written.getRootDictionary();
    fuzz::sCheck(root.getValueType(CString("libraries")) == kDictionaryValueTypeArray, __FILE__,
                 "the saved session holds its libraries");
    fuzz::sCheck(root.getValueType(CString("DBMediaObjectConvertSettings")) == kDictionaryValueTypeDictionary,
                 __FILE__, "the saved session holds its process settings");
    return 0;
}
