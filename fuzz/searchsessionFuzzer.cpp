// A search session file as the search window opens it: the input is the file, which the session reads (its
// bins and recent searches, whose asset references resolve against the database, its copy and process
// settings and the root keys it keeps for others). Whatever the file held, the session has a current bin
// that is one of its bins. A file that reads is then saved back through the session's own save and must
// read again as an archive holding the session's keys; a file that does not read must leave the session
// without a file, so that its next save can't overwrite it.
#include "FuzzSupport.h"
#include "SessionFuzzSupport.h"

#include "framework/CArchive.h"
#include "jobs/session/CSearchSession.h"
#include "library/CMediaAssetSet.h"

#include <string>

namespace {

void sCheckCurrentBin(const CSearchSession& session)
{
    fuzz::sCheck(session.getMediaAssetBinCount() > 0, __FILE__, "the session has a bin");
    fuzz::sCheck(session.containsMediaAssetBin(session.getCurrentMediaAssetBin()), __FILE__,
                 "the current bin is one of the session's bins");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::sSetUpSessionScratch(argc, argv);
    CSearchSession::setFileExtension(CString("brsf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::sWriteSessionFile(data, size, "brsf");

    CSearchSession session(CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX)));
    ResultCode result = session.readFromFile();
    sCheckCurrentBin(session);
    if (result != kNoError) {
        fuzz::sCheck(!session.getFile().exists(), __FILE__, "a file that did not read is let go");
        return 0;
    }
    for (UInt32 i = 0; i < session.getMediaAssetBinCount(); i++)
        fuzz::sUse(session.getMediaAssetBinAt(i)->getDisplayName(true).getLength());
    for (UInt32 i = 0; i < session.getRecentSearchCount(); i++)
        fuzz::sUse(session.getRecentSearchAt(i)->getDisplayName(true).getLength());
    fuzz::sUse(session.getName().getLength() + session.getExtraSettings().getCount());
    // What the window does first: it adds to the current bin.
    session.addMediaAssetsToCurrentBin(CMediaAssetArray());

    fuzz::sCheck(session.writeToFile() == kNoError, __FILE__, "a session that was read saves");
    CArchive written{CFile(CFilesystemPath(CString(path)))};
    fuzz::sCheck(written.openReadArchive() == kNoError, __FILE__, "the saved session reads");
    const CDictionaryX& root = written.getRootDictionary();
    fuzz::sCheck(root.getValueType(CString("mediaAssetBins")) == kDictionaryValueTypeArray, __FILE__,
                 "the saved session holds its bins");
    fuzz::sCheck(root.getValueType(CString("currentMediaAssetBinUniqueKey")) == kDictionaryValueTypeString,
                 __FILE__, "the saved session names its current bin");
    fuzz::sCheck(root.getValueType(CString("DBMediaObjectCopySettings")) == kDictionaryValueTypeDictionary,
                 __FILE__, "the saved session holds its copy settings");
    return 0;
}
