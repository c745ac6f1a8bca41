/*
 * Turns XML bytes into a tree of nodes and turns such a tree back into UTF-8 text. On the way in,
 * a file's contents go through createFromData, where readXML drives a builder that hangs each
 * reported item under the innermost open element. On the way out, writeXML walks the nodes depth
 * first and appends to a single string. Names and texts are held as UTF-16 in between, so both
 * directions convert. Nodes stay with their parent until the document's last reference goes, which
 * is why plain node pointers can be handed around meanwhile.
 */
#include "platform/XMLTree.h"
#include "platform/XMLText.h"

#include "platform/TextServices.h"
#include "platform/XMLReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// libxml2 hands out valid UTF-8 only; anything else reads as the empty text.
static std::u16string sUTF16FromUTF8(std::string_view text)
{
    std::u16string units;
    // Empty text skips the decoder, as an empty view may carry a null pointer. After a failed
    // decode, whatever was already converted is dropped rather than returned in part.
    if (!text.empty() && !decodeText(text.data(), text.size(), TextEncoding::kUTF8, false, units))
        units.clear();
    return units;
}

// Nodes

CXMLTreeNode::CXMLTreeNode(EXMLNodeType type, std::u16string_view string, std::u16string_view data)
    : mType(type), mString(string), mData(data)
{
}

// Gives up the node's one reference to each container; nodes that are not elements have none. The
// children go after this body through their unique_ptrs, one nested destructor call per tree
// level.
CXMLTreeNode::~CXMLTreeNode()
{
    if (mAttributes != nullptr)
        mAttributes->release();
    if (mAttributeOrder != nullptr)
        mAttributeOrder->release();
}

CXMLTreeNode* CXMLTreeNode::appendElement(std::u16string_view name, const CPLDictionary* attributes,
                                          const CPLArray* attributeOrder, bool isEmptyTag)
{
    CXMLTreeNode* node = new CXMLTreeNode(EXMLNodeType::kElement, name, std::u16string_view());
    // The parent owns the node from here on. The returned pointer survives later growth of the
    // vector, since only the unique_ptrs move.
    mChildren.emplace_back(node);
    // Either branch leaves the element with mutable containers of its own, so changes to the
    // caller's containers don't reach it. writeElement counts on both being set.
    node->mAttributes = ((attributes != nullptr) && attributes->isRetaining())
                            ? attributes->createMutableCopy()
                            : CPLDictionary::create(true);
    node->mAttributeOrder = ((attributeOrder != nullptr) && attributeOrder->isRetaining())
                                ? attributeOrder->createMutableCopy()
                                : CPLArray::create(true);
    node->mIsEmptyTag = isEmptyTag;
    return node;
}

// Not meant for kElement: the attribute containers stay null here, and writeElement uses them
// without a check.
CXMLTreeNode* CXMLTreeNode::appendContent(EXMLNodeType type, std::u16string_view string,
                                          std::u16string_view data)
{
    CXMLTreeNode* node = new CXMLTreeNode(type, string, data);
    mChildren.emplace_back(node);
    return node;
}

// Documents

CXMLDocument::CXMLDocument()
    : mReferenceCount(1), mRoot(new CXMLTreeNode(EXMLNodeType::kDocument, u"", std::u16string_view()))
{
}

CXMLDocument* CXMLDocument::create()
{
    return new CXMLDocument();
}

namespace {

// Builds the tree of a document from what the reader reports.
class CXMLTreeBuilder : public CXMLReadHandler
{
public:
    // The document node sits at the bottom of the stack, so back() is valid from the first event
    // on.
    explicit CXMLTreeBuilder(CXMLTreeNode* root) : mOpenNodes{root} {}

    void startElement(std::string_view name, const std::vector<SXMLAttribute>& attributes,
                      bool isEmptyTag) override
    {
        // These two containers only live for this call: appendElement copies them, and the TPLRefs
        // then drop the originals.
        TPLRef<CPLDictionary> attributeValues =
            TPLRef<CPLDictionary>::adopt(CPLDictionary::create(true, UInt32(attributes.size())));
        TPLRef<CPLArray> attributeOrder =
            TPLRef<CPLArray>::adopt(CPLArray::create(true, UInt32(attributes.size())));
        for (const SXMLAttribute& attribute : attributes) {
            TPLRef<CPLString> attributeName =
                TPLRef<CPLString>::adopt(CPLString::create(sUTF16FromUTF8(attribute.mName)));
            TPLRef<CPLString> value =
                TPLRef<CPLString>::adopt(CPLString::create(sUTF16FromUTF8(attribute.mValue)));
            attributeValues->setValue(attributeName.get(), value.get());
            attributeOrder->append(attributeName.get());
        }
        // An empty tag is pushed too, so every start needs its matching endElement, or later
        // siblings would land inside it. For <a><b/>t</a> the stack grows to document, a, b; the
        // end of b pops it, and the text t goes to a.
        mOpenNodes.push_back(mOpenNodes.back()->appendElement(sUTF16FromUTF8(name), attributeValues.get(),
                                                              attributeOrder.get(), isEmptyTag));
    }

    void endElement() override
    {
        // The document node is never popped, even by an unmatched end.
        if (mOpenNodes.size() > 1)
            mOpenNodes.pop_back();
    }

    void content(EXMLContentKind kind, std::string_view string, std::string_view data) override
    {
        EXMLNodeType type = EXMLNodeType::kText;
        switch (kind) {
        case EXMLContentKind::kText:
            type = EXMLNodeType::kText;
            break;
        case EXMLContentKind::kCDATASection:
            type = EXMLNodeType::kCDATASection;
            break;
        case EXMLContentKind::kEntityReference:
            type = EXMLNodeType::kEntityReference;
            break;
        case EXMLContentKind::kComment:
            type = EXMLNodeType::kComment;
            break;
        case EXMLContentKind::kProcessingInstruction:
            type = EXMLNodeType::kProcessingInstruction;
            break;
        }
        mOpenNodes.back()->appendContent(type, sUTF16FromUTF8(string), sUTF16FromUTF8(data));
    }

private:
    // Borrowed pointers, outermost first; the document owns the nodes.
    std::vector<CXMLTreeNode*> mOpenNodes;
};

} // namespace

CXMLDocument* CXMLDocument::createFromData(const void* bytes, size_t length)
{
    CXMLDocument* document = new CXMLDocument();
    CXMLTreeBuilder builder(document->getRoot());
    // On failure the tree may be half built; releasing the sole reference destroys it with all its
    // nodes. On success that reference passes to the caller.
    if (!readXML(bytes, length, builder)) {
        document->release();
        return nullptr;
    }
    return document;
}

CXMLDocument* CXMLDocument::createFromFile(const std::string& path)
{
    // Not blocking, so that opening a pipe without a writer returns at once.
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    std::string contents;
    struct stat status = {};
    // Asking the open descriptor, not the path, makes sure that the file checked is the one read.
    bool readable = (fstat(descriptor, &status) == 0) && S_ISREG(status.st_mode);
    // The size is only a hint to save reallocations. The loop below reads to the actual end, so a
    // file that grows or shrinks meanwhile does no harm to the count.
    if (readable)
        contents.reserve(size_t(std::min<off_t>(status.st_size, INT_MAX)));
    char buffer[65536];
    while (readable) {
        ssize_t count = read(descriptor, buffer, sizeof(buffer));
        if ((count < 0) && (errno == EINTR))
            continue;
        // Zero is the end of the file and keeps the contents; a negative count is an error and
        // discards them, even if much was read.
        if (count <= 0) {
            readable = (count == 0);
            break;
        }
        // The limit is tested after appending, so contents can pass INT_MAX by at most one buffer
        // of 65536 bytes before the loop stops.
        contents.append(buffer, size_t(count));
        // Beyond what the reader takes.
        readable = contents.size() <= size_t(INT_MAX);
    }
    close(descriptor);
    return readable ? createFromData(contents.data(), contents.size()) : nullptr;
}

// Writing

namespace {

class CXMLWriter
{
public:
    explicit CXMLWriter(std::string& xml) : mXML(xml) {}

    // Recurses through writeChildren and writeElement. The XML declaration comes from the document
    // case alone, so writing a single element gives a bare fragment.
    void writeNode(const CXMLTreeNode& node)
    {
        switch (node.getType()) {
        case EXMLNodeType::kDocument:
            mXML += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            writeChildren(node);
            break;
        case EXMLNodeType::kElement:
            writeElement(node);
            break;
        case EXMLNodeType::kText:
        case EXMLNodeType::kWhitespace:
            appendXMLText(mXML, node.getString());
            break;
        case EXMLNodeType::kCDATASection:
            writeCDATASection(node.getString());
            break;
        // The name goes between a literal & and ; so that the reference stays a reference. Passed
        // through as text, its ampersand would need escaping.
        case EXMLNodeType::kEntityReference:
            mXML += '&';
            writeUnits(node.getString());
            mXML += ';';
            break;
        case EXMLNodeType::kComment:
            mXML += "<!--";
            writeUnits(node.getString());
            mXML += "-->";
            break;
        case EXMLNodeType::kProcessingInstruction:
            mXML += "<?";
            writeUnits(node.getString());
            if (!node.getData().empty()) {
                mXML += ' ';
                writeUnits(node.getData());
            }
            mXML += "?>";
            break;
        default:
            // Declarations are never part of a tree.
            break;
        }
    }

private:
    void writeChildren(const CXMLTreeNode& node)
    {
        for (UInt32 i = 0; i < node.getChildCount(); i++)
            writeNode(*node.getChildAtIndex(i));
    }

    void writeElement(const CXMLTreeNode& node)
    {
        mXML += '<';
        writeUnits(node.getString());
        // The attributes in their order, then any that the order leaves out.
        const CPLDictionary* attributes = node.getAttributes();
        const CPLArray* order = node.getAttributeOrder();
        std::vector<const CPLString*> names;
        // With attributes a, b, c and the order b, x, a, this loop collects b and a, skipping x
        // because it has no value; the next loop adds c. The type is checked before the cast,
        // since an array can hold other values than strings.
        for (UInt32 i = 0; i < order->getCount(); i++) {
            const CPLValue* name = static_cast<const CPLValue*>(order->getValueAtIndex(i));
            if ((name != nullptr) && (name->getType() == EPLType::kString) &&
                attributes->containsKey(static_cast<const CPLString*>(name)->getText()))
                names.push_back(static_cast<const CPLString*>(name));
        }
        for (const CPLDictionary::SEntry& entry : attributes->getEntries())
            if (!order->contains(entry.mKey))
                names.push_back(entry.mKey);
        for (size_t i = 0; i < names.size(); i++) {
            // An attribute named twice in the order is written once.
            bool seen = false;
            // Compares texts, not pointers, as two string objects can hold the same name. A
            // repeated attribute would make the XML ill-formed.
            for (size_t k = 0; k < i; k++)
                seen = seen || (names[k]->getText() == names[i]->getText());
            if (!seen)
                writeAttribute(names[i]->getText(),
                               static_cast<const CPLValue*>(attributes->getValue(names[i]->getText())));
        }

        // An element marked as an empty tag that has since gained children needs the long form.
        // One without the mark keeps its <a></a> form even when it has no children.
        if (node.isEmptyTag() && (node.getChildCount() == 0)) {
            mXML += "/>";
            return;
        }
        mXML += '>';
        writeChildren(node);
        mXML += "</";
        writeUnits(node.getString());
        mXML += '>';
    }

    // A null value, or one of a type without text, still gives a well-formed attribute: name="".
    void writeAttribute(const std::u16string& name, const CPLValue* value)
    {
        mXML += ' ';
        writeUnits(name);
        mXML += "=\"";
        if (value != nullptr) {
            switch (value->getType()) {
            case EPLType::kString:
                appendXMLText(mXML, static_cast<const CPLString*>(value)->getText(), true);
                break;
            case EPLType::kBoolean:
                mXML += static_cast<const CPLBoolean*>(value)->getValue() ? "true" : "false";
                break;
            case EPLType::kNumber: {
                const CPLNumber* number = static_cast<const CPLNumber*>(value);
                // to_chars ignores the locale, so the decimal point stays a point, and writes no
                // terminator, hence the append up to result.ptr. 64 characters are ample: a 64-bit
                // integer takes at most 20, a double in its shortest form 24.
                char text[64];
                std::to_chars_result result =
                    number->isFloatType() ? std::to_chars(text, text + sizeof(text), number->getFloat64())
                                          : std::to_chars(text, text + sizeof(text), number->getSInt64());
                mXML.append(text, result.ptr);
                break;
            }
            default:
                // Other values have no text.
                break;
            }
        }
        mXML += '"';
    }

    // "]]>" cannot stand inside a section: it is split over two.
    void writeCDATASection(const std::u16string& text)
    {
        mXML += "<![CDATA[";
        size_t start = 0;
        // The cut falls between "]]" and ">", so neither half holds the full mark. For "a]]>b",
        // end is 1: "a]]" is written, the section is closed and reopened, start becomes 3, and
        // ">b" follows after the loop.
        for (size_t end = text.find(u"]]>"); end != std::u16string::npos; end = text.find(u"]]>", start)) {
            writeUnits(text.substr(start, end + 2 - start));
            mXML += "]]><![CDATA[";
            start = end + 2;
        }
        writeUnits(text.substr(start));
        mXML += "]]>";
    }

    void writeUnits(const std::u16string& text)
    {
        // nextCodePoint moves index on, so the loop header has no step. Going by code points lets
        // a surrogate pair come out as one UTF-8 character.
        for (size_t index = 0; index < text.size();)
            appendXMLCharacter(mXML, nextCodePoint(text, index));
    }

    std::string& mXML;
};

} // namespace

std::string writeXML(const CXMLTreeNode& node)
{
    std::string xml;
    CXMLWriter(xml).writeNode(node);
    return xml;
}

} // namespace platform
