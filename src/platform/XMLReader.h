// Reading XML from outside: libxml2 set up once for every reader of the program, and a streaming reader
// that hands a document to a handler node by node, so that no tree of the whole document is ever built.
//
// Every document is untrusted. It is read without network access, without loading any DTD or external
// entity and without substituting entities (an entity reference is reported as such), within libxml2's
// default limits on depth, text size and entity amplification; an entity-expansion bomb is refused as a
// malformed document.
#pragma once

#include "platform/Types.h"

#include <string_view>
#include <vector>

namespace platform {

// Initialises libxml2 once; every user of libxml2 calls it before its first parse.
void initialiseXMLParser();
// The libxml2 parse options for outside documents: no network, and no error output of libxml2's own
// (failures are ours to report).
int getXMLParseOptions();

// Kinds of the nodes a reader reports.
enum class EXMLContentKind : UInt32 {
    kText,
    kCDATASection,
    kEntityReference,
    kComment,
    kProcessingInstruction,
};

struct SXMLAttribute
{
    std::string_view mName;
    std::string_view mValue;
};

// Receives a document in document order. Texts are UTF-8 and valid only during the call. The document
// type declaration is not reported. White space between elements is not reported either: a text of
// white space only is reported when it is the whole content of its element.
class CXMLReadHandler
{
public:
    virtual ~CXMLReadHandler() = default;

    // An element opens; isEmptyTag for the form "<name/>", which is closed at once.
    virtual void startElement(std::string_view name, const std::vector<SXMLAttribute>& attributes,
                              bool isEmptyTag) = 0;
    virtual void endElement() = 0;
    // A node without children: the text of text and CDATA sections, the name of an entity reference, the
    // text of a comment, the target and data of a processing instruction (data empty for the others).
    virtual void content(EXMLContentKind kind, std::string_view string, std::string_view data) = 0;
};

// Streams the document to the handler. False when it is not a well-formed document that can be read
// safely; the handler may have seen a part of it by then.
bool readXML(const void* bytes, size_t length, CXMLReadHandler& handler);

} // namespace platform
