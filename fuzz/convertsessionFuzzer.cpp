// A convert session file as the convert window opens it: the input is the file, which the session reads
// (its libraries with their assets, its process settings and the root keys it keeps for others). A file
// that reads is then saved back through the session's own save and must read again as an archive holding
// the session's keys; a file that does not read must leave the session without a file, so that its next
// save can't overwrite it.
#include "FuzzSupport.h"
#include "SessionFuzzSupport.h"

#include "framework/CArchive.h"
#include "jobs/session/CAudioConvertSession.h"
#include "library/CMediaAssetLibrary.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::sSetUpSessionScratch(argc, argv);
    CAudioConvertSession::setFileExtension(CString("brcf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::sWriteSessionFile(data, size, "brcf");

    CAudioConvertSession session(CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX)));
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
