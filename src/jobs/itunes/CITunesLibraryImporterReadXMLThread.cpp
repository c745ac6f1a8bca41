/*
 * Reads a whole library file into memory on a thread of its own and parses it into the root
 * dictionary. Any failure on the way just leaves the root empty, as the thread hands out no error
 * code.
 */
#include "jobs/itunes/CITunesLibraryImporter.h"

#include "framework/CXMLNode.h"

CITunesLibraryImporterReadXMLThread::CITunesLibraryImporterReadXMLThread(const CFileX& file,
                                                                         CEventHandler* handler)
    : CThreadX(CString("iTunes Library Importer Read XML"), kFlagsPostEvents, handler), mFile(file)
{
}

CITunesLibraryImporterReadXMLThread::~CITunesLibraryImporterReadXMLThread()
{
    // The body reads this object's members: it must have ended before they go.
    stop();
}

void CITunesLibraryImporterReadXMLThread::doWork()
{
    if (mFile.open(CFileX::kOpenModeRead) != kNoError)
        return;
    UInt64 size = mFile.getSize();
    if ((size > 0) && (size <= kMaxFileSize)) {
        UInt64 result = kNoError;
        CData data = mFile.readData(size, result);
        // A stop asked for during the read skips the parse, so the destructor isn't held up by it.
        if ((result == kNoError) && !shouldStop())
            mRoot = CXMLNode::dictionaryFromXMLPropertyList(data);
    }
    (void)mFile.close();
}
