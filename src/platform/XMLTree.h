// XML trees: a document of nodes, each with its content (type, string and the information of its type)
// and its children in order. A document is reference-counted with an atomic count and owns all its nodes;
// a new document starts with one reference that belongs to its creator. Nodes are only ever added.
//
// Documents are read through the streaming reader (platform/XMLReader.h) and so hold what it reports:
// elements, texts, CDATA sections, entity references (never substituted), comments and processing
// instructions; no document type declaration and no white space between elements.
#pragma once

#include "platform/PropertyList.h"
#include "platform/Types.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Node types with the numbers the tree's users know them by.
enum class EXMLNodeType : UInt32 {
    kDocument = 1,
    kElement = 2,
    kAttribute = 3,
    kProcessingInstruction = 4,
    kComment = 5,
    kText = 6,
    kCDATASection = 7,
    kDocumentFragment = 8,
    kEntity = 9,
    kEntityReference = 10,
    kDocumentType = 11,
    kWhitespace = 12,
    kNotation = 13,
    kElementTypeDeclaration = 14,
    kAttributeListDeclaration = 15,
};

class CXMLTreeNode
{
public:
    CXMLTreeNode(const CXMLTreeNode&) = delete;
    CXMLTreeNode& operator=(const CXMLTreeNode&) = delete;
    ~CXMLTreeNode();

    EXMLNodeType getType() const { return mType; }
    // The element's name, the text of a text, CDATA section or comment, the target of a processing
    // instruction, the name of an entity reference; empty for a document.
    const std::u16string& getString() const { return mString; }
    // The data of a processing instruction; empty for the others.
    const std::u16string& getData() const { return mData; }

    // An element's attributes (name → value, retaining) and the order of their names (retaining); null
    // for other nodes.
    CPLDictionary* getAttributes() const { return mAttributes; }
    CPLArray* getAttributeOrder() const { return mAttributeOrder; }
    // An element written as "<name/>" while it has no children.
    bool isEmptyTag() const { return mIsEmptyTag; }

    UInt32 getChildCount() const { return UInt32(mChildren.size()); }
    // Null beyond the end.
    CXMLTreeNode* getChildAtIndex(UInt32 index) const
    {
        return (index < mChildren.size()) ? mChildren[index].get() : nullptr;
    }

    // Appends a new element. The attributes and their order are copied (sharing their values); a container
    // that does not retain its values holds no attributes and is taken as empty.
    CXMLTreeNode* appendElement(std::u16string_view name, const CPLDictionary* attributes,
                                const CPLArray* attributeOrder, bool isEmptyTag);
    // Appends a node of another type without children of its own.
    CXMLTreeNode* appendContent(EXMLNodeType type, std::u16string_view string,
                                std::u16string_view data = std::u16string_view());

private:
    friend class CXMLDocument;

    CXMLTreeNode(EXMLNodeType type, std::u16string_view string, std::u16string_view data);

    const EXMLNodeType mType;
    const std::u16string mString;
    const std::u16string mData;
    CPLDictionary* mAttributes = nullptr;
    CPLArray* mAttributeOrder = nullptr;
    bool mIsEmptyTag = false;
    std::vector<std::unique_ptr<CXMLTreeNode>> mChildren;
};

class CXMLDocument
{
public:
    CXMLDocument(const CXMLDocument&) = delete;
    CXMLDocument& operator=(const CXMLDocument&) = delete;

    // A new document without children.
    static CXMLDocument* create();
    // The document read from XML bytes; null when they are not a well-formed document that can be read
    // safely.
    static CXMLDocument* createFromData(const void* bytes, size_t length);
    // The same for the contents of a regular file; null also when it can't be read. Other kinds of file
    // (pipes, devices) are not read: they might never end.
    static CXMLDocument* createFromFile(const std::string& path);

    CXMLDocument* retain()
    {
        mReferenceCount.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    void release()
    {
        if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The document node (type kDocument).
    CXMLTreeNode* getRoot() const { return mRoot.get(); }

private:
    CXMLDocument();
    ~CXMLDocument() = default;

    std::atomic<UInt32> mReferenceCount;
    std::unique_ptr<CXMLTreeNode> mRoot;
};

// The node and everything below it as UTF-8 XML; a document starts with an XML declaration. Characters that
// XML cannot hold are written as U+FFFD, so that the result stays readable.
std::string writeXML(const CXMLTreeNode& node);

} // namespace platform
