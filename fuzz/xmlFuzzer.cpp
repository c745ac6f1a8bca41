// XML from outside: the whole input is read as an XML property list by the document layer's parser and
// the document dictionary over it, and as an XML tree, which is walked, written back as XML and read
// again. Binary property lists reach the same property-list readers; corpus/bplist/ holds those.
#include "FuzzSupport.h"

#include "framework/CXMLNode.h"
#include "platform/PropertyListData.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Asks each node what its type answers (other questions are broken preconditions of the tree).
void sWalk(const CXMLNode& node, UInt32 depth)
{
    fuzz::sUse(node.getNodeString().getLength());
    if (node.getNodeType() == CXMLNode::kNodeTypeText)
        fuzz::sUse(node.getTextNodeText().getLength());
    if (node.getNodeType() == CXMLNode::kNodeTypeElement)
        fuzz::sWalk(node.getElementNodeAttributes(), 1);
    if (depth == 0)
        return;
    UInt32 count = node.getChildCount();
    for (UInt32 i = 0; i < count; i++)
        sWalk(node.getChildAtIndex(i), depth - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SInt64 errorCode = 0;
    platform::TPLRef<platform::CPLValue> value = platform::TPLRef<platform::CPLValue>::adopt(
        platform::createPropertyListFromData(data, size, errorCode));
    if (value)
        fuzz::sCheckXMLPropertyListRoundTrip(*value, "xmlFuzzer.cpp");
    CData bytes = fuzz::sDataOf(data, size);
    fuzz::sWalk(CDictionaryX(bytes));

    CXMLNode document(bytes);
    if (document.getNodeType() == CXMLNode::kNodeTypeNone)
        return 0;
    sWalk(document, 32);
    fuzz::sUse(document.getChildNamed(CString("plist")).getChildCount());

    // A tree the program writes must read again.
    CXMLNode again(document.getXMLData());
    if (again.getNodeType() == CXMLNode::kNodeTypeNone) {
        std::fprintf(stderr, "xmlFuzzer.cpp: the XML written from a read tree can't be read\n");
        std::abort();
    }
    return 0;
}
