// XML trees: a node of a document parsed from XML or built node by node, which walks its children,
// serialises itself and logs descriptions of itself and its children. Every node handle keeps its whole
// document alive; copies share the document. An empty node (of a failed parse or a failed precondition)
// belongs to no document and has no children. Broken preconditions are fatal assertions; the answers
// named for them are what a caller gets should the process go on.
//
// The property-list converter reads an XML property list (a "plist" element with a "dict" at its top, as
// in library files) into a platform-backed CDictionaryX with its own narrow value mapping. It streams:
// no tree of the document is built, so a large file costs little more memory than its result.
//
// XML comes from outside and is read as untrusted: without network access, without loading a DTD or any
// external entity, and without substituting entities; a document whose entities would expand out of
// proportion is refused.
#pragma once

#include "framework/CArrayX.h"
#include "framework/CDictionaryX.h"
#include "framework/CURLX.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

namespace platform {
class CXMLDocument;
class CXMLTreeNode;
} // namespace platform

class CXMLNode
{
public:
    // Node types; 0 stands for an empty node.
    enum NodeType : UInt32 {
        kNodeTypeNone = 0,
        kNodeTypeDocument = 1,
        kNodeTypeElement = 2,
        kNodeTypeAttribute = 3,
        kNodeTypeProcessingInstruction = 4,
        kNodeTypeComment = 5,
        kNodeTypeText = 6,
        kNodeTypeCDATASection = 7,
        kNodeTypeDocumentFragment = 8,
        kNodeTypeEntity = 9,
        kNodeTypeEntityReference = 10,
        kNodeTypeDocumentType = 11,
        kNodeTypeWhitespace = 12,
        kNodeTypeNotation = 13,
        kNodeTypeElementTypeDeclaration = 14,
        kNodeTypeAttributeListDeclaration = 15,
    };

    // A new document node without children, for building a document.
    CXMLNode();
    // The document node of XML data; an empty node when the data is not a well-formed document.
    explicit CXMLNode(const CData& data);
    // The same for the data of a file URL; any other URL, and a file that can't be read, give an empty
    // node. Documents are never fetched from the network.
    explicit CXMLNode(const CURLX& url);
    CXMLNode(const CXMLNode& other);
    CXMLNode& operator=(const CXMLNode& other);
    ~CXMLNode();

    // Appends an element child and returns it. The attributes (name → value) and the order of their names
    // must be platform-backed. A node without a tree gives an empty node.
    CXMLNode addElementChild(const CString& name, const CDictionaryX& attributes,
                             const CArrayX& attributeOrder, bool isEmptyTag);
    // Appends a text child and returns it; a node without a tree gives an empty node.
    CXMLNode addTextChild(const CString& text);

    UInt32 getChildCount() const;
    // An empty node for a node without a tree or an index at or beyond the count.
    CXMLNode getChildAtIndex(UInt32 index) const;
    // The first child whose string is canonically equivalent to the name; an empty node when none is.
    CXMLNode getChildNamed(const CString& name) const;

    // The element's name, the text of a text, CDATA section or comment, the target of a processing
    // instruction, the name of an entity reference; empty for a document and for an empty node.
    CString getNodeString() const;
    // A NodeType; 0 for an empty node.
    UInt32 getNodeType() const;
    // A platform-backed copy of an element's attributes; an empty dictionary for an empty node or a node of
    // another type.
    CDictionaryX getElementNodeAttributes() const;
    // The text of a text node; the empty text for an empty node or a node of another type.
    CString getTextNodeText() const;
    // The node and everything below it as UTF-8 XML; a document starts with an XML declaration. Empty for
    // an empty node.
    CData getXMLData() const;

    // Logs one line describing the node, after the indent.
    void logDescription(const CString& indent) const;
    // Logs the description of every child with the indent, each followed, with includeGrandchildren, by
    // the descriptions of its own children with the indent and two more blanks.
    void logTree(const CString& indent, bool includeGrandchildren) const;

    // The "dict" at the top of an XML property list, as a platform-backed dictionary; an empty one for
    // anything else.
    static CDictionaryX dictionaryFromXMLPropertyList(const CData& data);

    // Percent-escapes the text's UTF-8 bytes that may not stand in a URL, then ";" as "%3B" and "@" as
    // "%40".
    static CString escapeURLString(const CString& text);
    // Turns "%3B" into ";" and "%40" into "@", then every percent escape into its byte, read as UTF-8.
    static CString unescapeURLString(const CString& text);

private:
    CXMLNode(platform::CXMLDocument* document, platform::CXMLTreeNode* tree);

    // Both null for an empty node; the document is retained.
    platform::CXMLDocument* mDocument;
    platform::CXMLTreeNode* mTree;
};
