// The archive reader over bytes in memory, as the database's read thread uses it: the whole input is the
// file. What was read is walked, changed (which turns a read container into a platform-backed copy) and
// written again as property-list data, which must read again.
#include "FuzzSupport.h"

#include "framework/CArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CData bytes = fuzz::sDataOf(data, size);
    CArchive archive(&bytes);
    if (archive.openReadArchive() != kNoError)
        return 0;
    CDictionaryX& root = archive.getRootDictionary();
    fuzz::sWalk(root);

    // What the program writes of a document it read must read again as the same document.
    CData written = CArchive::getPropertyListData(root);
    CArchive again(&written);
    fuzz::sCheck(again.openReadArchive() == kNoError, "archiveFuzzer.cpp",
                 "the property-list data of a read archive can't be read");
    // A damaged archive is read as well as it can be, and a container cut where it would hold itself may
    // read whole at another place that names it: only an undamaged one must read back as the same.
    bool same = fuzz::sSameContent(root, again.getRootDictionary());
    fuzz::sCheck(same || (archive.getDamageCount() > 0), "archiveFuzzer.cpp",
                 "the property-list data of a read archive reads as another document");
    // A file with objects nothing names is taken for a damaged one when it is loaded.
    fuzz::sUse(archive.countUnreachedObjects());
    fuzz::sCheck(again.countUnreachedObjects() == 0, "archiveFuzzer.cpp",
                 "the property-list data of a read archive holds objects that nothing names");

    CDictionaryX changed(root);
    changed.setString(CString("added"), CString("value"));
    fuzz::sWalk(changed, 2);
    return 0;
}
