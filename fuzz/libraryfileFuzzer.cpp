// Library files of other applications (XML property lists with a "dict" at their top, as music players
// export them): the whole input is read by the streaming converter into a document dictionary, which is
// walked as an import would.
#include "FuzzSupport.h"

#include "framework/CXMLNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDictionaryX library = CXMLNode::dictionaryFromXMLPropertyList(fuzz::sDataOf(data, size));
    fuzz::sWalk(library, 16);
    // An import finds its tracks by their locations, escaped as URLs inside the file.
    CDictionaryX tracks = library.getDictionary(CString("Tracks"));
    TPtrArray<CString*> keys = tracks.getKeys();
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        CString location = tracks.getDictionary(*keys[i]).getString(CString("Location"));
        fuzz::sUse(CXMLNode::unescapeURLString(location).getLength());
        delete keys[i];
    }
    return 0;
}
