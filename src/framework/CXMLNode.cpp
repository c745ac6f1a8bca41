/*
 * Gives out handles on nodes of a reference-counted XML tree, and separately turns XML property
 * lists into dictionaries without building a tree. A handle pairs a counted reference to the
 * document with a plain pointer into its tree; the pointer is not counted itself and stays usable
 * because the handle holds the document. Handles for children come from the private constructor,
 * which adds a reference of its own. For a property list the reader drives a converter that keeps
 * a stack of frames: an element's start pushes one, content fills the top one, and its end pops it
 * and stores the value in the parent.
 */
#include "framework/CXMLNode.h"

#include "framework/CDictionaryCFImplementation.h"
#include "platform/TextServices.h"
#include "platform/URLs.h"
#include "platform/XMLReader.h"
#include "platform/XMLTree.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using platform::CPLValue;
using platform::CXMLDocument;
using platform::CXMLTreeNode;
using platform::EPLType;
using platform::EXMLNodeType;

static CString sStringOf(const std::u16string& text)
{
    return CString(reinterpret_cast<const UInt16*>(text.data()), UInt32(text.size()));
}

// The view borrows the string's characters, so it must not outlive the CString; here it is only
// passed straight on as an argument.
static std::u16string_view sTextOf(const CString& string)
{
    return std::u16string_view(string.getUnicodeChars(), string.getLength());
}

// MARK: Nodes

CXMLNode::CXMLNode() : mDocument(CXMLDocument::create()), mTree(mDocument->getRoot()) {}

// The reference that comes with the created document is kept without another retain, unlike in the
// private constructor, and the destructor's release gives it back. When parsing fails both
// pointers stay null, which is what makes the node empty.
CXMLNode::CXMLNode(const CData& data) : mDocument(nullptr), mTree(nullptr)
{
    mDocument = CXMLDocument::createFromData(data.getBytePtr(), data.getLength());
    if (mDocument != nullptr)
        mTree = mDocument->getRoot();
}

CXMLNode::CXMLNode(const CURLX& url) : mDocument(nullptr), mTree(nullptr)
{
    // Only files are read: a document is never fetched from the network.
    if (url.isEmpty())
        return;
    const platform::SURL& location = *url.getURLRef();
    std::string scheme = location.mText.substr(0, 5);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "file:")
        return;
    mDocument = CXMLDocument::createFromFile(platform::getURLPath(location));
    if (mDocument != nullptr)
        mTree = mDocument->getRoot();
}

// Every handle made from an existing one goes through here, copies included, and adds a reference
// to match the release in its destructor. Two null pointers make an empty node.
CXMLNode::CXMLNode(CXMLDocument* document, CXMLTreeNode* tree) : mDocument(document), mTree(tree)
{
    if (mDocument != nullptr)
        mDocument->retain();
}

CXMLNode::CXMLNode(const CXMLNode& other) : CXMLNode(other.mDocument, other.mTree) {}

// The new document is retained before the old one is released. In the other order, assigning a
// node to itself, or to the last handle of the same document, could destroy the document before it
// is retained again.
CXMLNode& CXMLNode::operator=(const CXMLNode& other)
{
    if (other.mDocument != nullptr)
        other.mDocument->retain();
    if (mDocument != nullptr)
        mDocument->release();
    mDocument = other.mDocument;
    mTree = other.mTree;
    return *this;
}

CXMLNode::~CXMLNode()
{
    if (mDocument != nullptr)
        mDocument->release();
}

CXMLNode CXMLNode::addElementChild(const CString& name, const CDictionaryX& attributes,
                                   const CArrayX& attributeOrder, bool isEmptyTag)
{
    if (AssertFailIfNil(mTree))
        return CXMLNode(nullptr, nullptr);
    const platform::CPLDictionary* attributeValues = getPlatformDictionary(attributes);
    CArrayX order(attributeOrder);
    const platform::CPLArray* orderArray = getPlatformArray(order);
    // Both lookups must succeed before the tree is touched, so a failure here leaves the document
    // without a half-made child.
    if (AssertFailIfNil(attributeValues) || AssertFailIfNil(orderArray))
        return CXMLNode(nullptr, nullptr);
    return CXMLNode(mDocument, mTree->appendElement(sTextOf(name), attributeValues, orderArray, isEmptyTag));
}

CXMLNode CXMLNode::addTextChild(const CString& text)
{
    if (AssertFailIfNil(mTree))
        return CXMLNode(nullptr, nullptr);
    return CXMLNode(mDocument, mTree->appendContent(EXMLNodeType::kText, sTextOf(text)));
}

UInt32 CXMLNode::getChildCount() const
{
    return (mTree != nullptr) ? mTree->getChildCount() : 0;
}

CXMLNode CXMLNode::getChildAtIndex(UInt32 index) const
{
    // The null test comes first, so the count is never asked of a missing tree.
    if (AssertFailIfNil(mTree) || AssertFailIf(index >= mTree->getChildCount()))
        return CXMLNode(nullptr, nullptr);
    return CXMLNode(mDocument, mTree->getChildAtIndex(index));
}

// An empty node counts no children, so the loop never reaches its null tree. Node types are not
// looked at: a text child reading "title" that stands before an element named "title" is the one
// returned.
CXMLNode CXMLNode::getChildNamed(const CString& name) const
{
    for (UInt32 i = 0; i < getChildCount(); i++) {
        CXMLTreeNode* child = mTree->getChildAtIndex(i);
        if (sStringOf(child->getString()).equals(name, CString::kCompareFlagsDefault))
            return CXMLNode(mDocument, child);
    }
    return CXMLNode(nullptr, nullptr);
}

CString CXMLNode::getNodeString() const
{
    return (mTree != nullptr) ? sStringOf(mTree->getString()) : CString();
}

// The numbers of the platform's node types are passed on unchanged, so they must agree with
// NodeType from 1 to 14: 6 comes out as kNodeTypeText. Any other number becomes 15, so a node with
// a tree never answers 0, the mark of an empty node.
UInt32 CXMLNode::getNodeType() const
{
    if (mTree == nullptr)
        return kNodeTypeNone;
    UInt32 type = UInt32(mTree->getType());
    return ((type >= 1) && (type <= 14)) ? type : kNodeTypeAttributeListDeclaration;
}

CDictionaryX CXMLNode::getElementNodeAttributes() const
{
    if (AssertFailIfNil(mTree) || AssertFailIf(mTree->getType() != EXMLNodeType::kElement))
        return CDictionaryX();
    return CDictionaryX(new CDictionaryCFImplementation(mTree->getAttributes()));
}

CString CXMLNode::getTextNodeText() const
{
    // Stricter than getNodeString(): a comment or CDATA section has a string too, but asking for
    // it here trips the assertion.
    if (AssertFailIfNil(mTree) || AssertFailIf(mTree->getType() != EXMLNodeType::kText))
        return CString();
    return sStringOf(mTree->getString());
}

CData CXMLNode::getXMLData() const
{
    if (mTree == nullptr)
        return CData();
    std::string xml = platform::writeXML(*mTree);
    return CData(xml.data(), UInt32(xml.size()));
}

// An empty node is allowed: its type 0 falls to the default case and is logged as unhandled, as
// are comments and CDATA sections.
void CXMLNode::logDescription(const CString& indent) const
{
    UInt32 type = getNodeType();
    switch (type) {
    case kNodeTypeDocument:
        logMessage(indent + CString("document (") + getNodeString() + CString(")"));
        break;
    case kNodeTypeElement: {
        logMessage(indent + CString("element (") + getNodeString() + CString(")"));
        // Each attribute gets a line of its own, two blanks deeper than the element. A number 3
        // under the name "count" is logged as "count: (number)3", and a true boolean as "(bool)1".
        // Null values and values of other types are left out.
        for (const platform::CPLDictionary::SEntry& entry : mTree->getAttributes()->getEntries()) {
            const CPLValue* value = static_cast<const CPLValue*>(entry.mValue);
            CString valueText;
            if (value == nullptr)
                continue;
            if (value->getType() == EPLType::kBoolean)
                valueText =
                    CString("(bool)") +
                    CString(SInt32(static_cast<const platform::CPLBoolean*>(value)->getValue() ? 1 : 0));
            else if (value->getType() == EPLType::kNumber)
                valueText = CString("(number)") +
                            CString(static_cast<const platform::CPLNumber*>(value)->getSInt64());
            else if (value->getType() == EPLType::kString)
                valueText = CString("(string)") +
                            sStringOf(static_cast<const platform::CPLString*>(value)->getText());
            else
                continue;
            logMessage(indent + CString("  ") + sStringOf(entry.mKey->getText()) + CString(": ") + valueText);
        }
        break;
    }
    case kNodeTypeProcessingInstruction:
        logMessage(indent + CString("processing instruction (") + getNodeString() + CString(")"));
        break;
    case kNodeTypeText:
        logMessage(indent + CString("text (") + getNodeString() + CString(", ") + getTextNodeText() +
                   CString(")"));
        break;
    default:
        logMessage(indent + CString("CXMLNode logDescription() unhandled type: ") + CString(type));
        break;
    }
}

// The node itself is not logged, and the walk goes down two levels at most, whatever the depth of
// the tree.
void CXMLNode::logTree(const CString& indent, bool includeGrandchildren) const
{
    CString childIndent = indent + CString("  ");
    for (UInt32 i = 0; i < getChildCount(); i++) {
        CXMLNode child(mDocument, mTree->getChildAtIndex(i));
        child.logDescription(indent);
        if (includeGrandchildren)
            for (UInt32 k = 0; k < child.getChildCount(); k++)
                CXMLNode(mDocument, child.mTree->getChildAtIndex(k)).logDescription(childIndent);
    }
}

// MARK: Property lists

namespace {

// Reads a property list as the reader streams it: each open element has a frame that knows what the
// element is to the list, and a finished value goes into the container of the frame below at once.
class CPropertyListConverter : public platform::CXMLReadHandler
{
public:
    // This bottom frame stands for the document and is never popped, since endElement() stops when
    // one frame is left. The other methods can therefore take mFrames.back() without testing for
    // an empty stack.
    CPropertyListConverter() { mFrames.emplace_back(kDocument); }

    // The dictionary of the list; null when the document held none where it belongs.
    std::unique_ptr<CDictionaryX> takeResult() { return std::move(mResult); }

    void startElement(std::string_view name, const std::vector<platform::SXMLAttribute>&, bool) override
    {
        SFrame& parent = mFrames.back();
        // The child must be counted before its kind is chosen, because isKeyPosition() expects the
        // count to include it.
        noteChild(parent, name);
        EFrameKind kind = getChildKind(parent, name);
        // Growing the vector may move the frames, so the parent reference must not be used after
        // this line.
        mFrames.emplace_back(kind);
        // A container exists exactly when the frame's kind calls for it, which lets later code
        // dereference it after testing the kind alone.
        if (kind == kDictionary)
            mFrames.back().mDictionary = std::make_unique<CDictionaryX>();
        else if (kind == kArray)
            mFrames.back().mArray = std::make_unique<CArrayX>();
    }

    void endElement() override
    {
        if (mFrames.size() < 2)
            return;
        // The finished frame is moved out before the pop destroys it, and only after the pop is
        // the top of the stack the parent.
        SFrame frame = std::move(mFrames.back());
        mFrames.pop_back();
        SFrame& parent = mFrames.back();
        switch (frame.mKind) {
        // Only the key's first child counts; later pieces of content are dropped. An empty key
        // element leaves the parent without a key, so the value that follows is ignored.
        case kKey:
            parent.mHasKey = frame.mHasFirstChild;
            if (parent.mHasKey)
                parent.mKey = sStringOfUTF8(frame.mFirstChild);
            break;
        // An empty string element stores nothing: a dictionary gets no entry for the key, and an
        // array gets no item, so later items move up by one.
        case kString:
            if (!frame.mText.empty())
                storeString(parent, sStringOfUTF8(frame.mText));
            break;
        // An integer element without content is stored as 0, where an empty string or date stores
        // nothing. Digits beyond 64 bits saturate at the largest UInt64.
        case kInteger: {
            // Unsigned decimal up to the first character that is not a digit, as strtoull reads it: a
            // minus sign wraps the value, which the number holds as SInt64 (so "-5" reads -5).
            UInt64 value = frame.mHasFirstChild ? std::strtoull(frame.mFirstChild.c_str(), nullptr, 10) : 0;
            storeNumber(parent, CNumber(value));
            break;
        }
        case kDate:
            // Dates stay text.
            if (frame.mHasFirstChild && !frame.mFirstChild.empty())
                storeString(parent, sStringOfUTF8(frame.mFirstChild));
            break;
        // Below the plist element the dictionary becomes the result; below another container it is
        // added there, already filled, since inner elements end before outer ones.
        case kDictionary:
            if (parent.mKind == kPlist)
                mResult = std::move(frame.mDictionary);
            else if (parent.mKind == kDictionary)
                parent.mDictionary->setDictionary(parent.mKey, *frame.mDictionary);
            else if ((parent.mKind == kArray) && canAppend(parent, CArrayX::kItemTypeDictionary, "dict"))
                *parent.mArray += *frame.mDictionary;
            break;
        case kArray:
            if (parent.mKind == kDictionary)
                parent.mDictionary->setArray(parent.mKey, *frame.mArray);
            else if ((parent.mKind == kArray) && canAppend(parent, CArrayX::kItemTypeArray, "array"))
                *parent.mArray += *frame.mArray;
            break;
        default:
            break;
        }
    }

    void content(platform::EXMLContentKind kind, std::string_view string, std::string_view) override
    {
        // Comments and processing instructions are no part of the list.
        if ((kind == platform::EXMLContentKind::kComment) ||
            (kind == platform::EXMLContentKind::kProcessingInstruction))
            return;
        SFrame& frame = mFrames.back();
        // Whatever gets this far counts as a child and so takes a place in a dictionary's
        // alternation of keys and values; the comments left out above do not shift it.
        noteChild(frame, string);
        switch (frame.mKind) {
        case kDocument:
        case kPlist:
            // The first child of that name decides, and only an element will do.
            if (!frame.mDecided && (string == ((frame.mKind == kDocument) ? "plist" : "dict")))
                frame.mDecided = true;
            break;
        // Content in a key's place clears the key, so the value after it is ignored. Content in a
        // value's place stores nothing, and the next key replaces the unused one.
        case kDictionary:
            // A pair with a member that is no element is skipped.
            if (isKeyPosition(frame))
                frame.mHasKey = false;
            break;
        // A string gathers all its pieces, where a key, integer or date keeps only its first
        // child. Text split by a comment, "a" and then "b", is stored as "ab".
        case kString:
            // libxml2 turns character references into text itself; other entity references have no text.
            if (kind != platform::EXMLContentKind::kEntityReference)
                frame.mText += string;
            break;
        default:
            break;
        }
    }

private:
    // Elements inside an ignored one are ignored too, as are those inside keys and simple values.
    // They still get frames, so that each end pops the frame of its own start.
    enum EFrameKind { kDocument, kPlist, kDictionary, kArray, kKey, kString, kInteger, kDate, kIgnored };

    struct SFrame
    {
        explicit SFrame(EFrameKind kind) : mKind(kind) {}

        EFrameKind mKind;
        UInt32 mChildCount = 0;
        // The string of the first child: the text of a text, the name of an element or entity reference.
        bool mHasFirstChild = false;
        std::string mFirstChild;
        // A string's value text.
        std::string mText;
        // The document and the plist element: whether their child of the wanted name was met.
        bool mDecided = false;
        // A dictionary's key for the value that follows it.
        bool mHasKey = false;
        CString mKey;
        std::unique_ptr<CDictionaryX> mDictionary;
        std::unique_ptr<CArrayX> mArray;
    };

    static CString sStringOfUTF8(const std::string& text)
    {
        return CString(text.data(), UInt32(text.size()), CString::kEncodingUTF8);
    }

    static void noteChild(SFrame& frame, std::string_view string)
    {
        frame.mChildCount++;
        if (!frame.mHasFirstChild) {
            frame.mHasFirstChild = true;
            // Only these kinds read the text back when they end; the others need no copy of it.
            if ((frame.mKind == kKey) || (frame.mKind == kInteger) || (frame.mKind == kDate))
                frame.mFirstChild = string;
        }
    }

    // The child just noted is a key (children 0, 2, 4 …) rather than a value.
    static bool isKeyPosition(const SFrame& frame) { return (frame.mChildCount % 2) == 1; }

    // Element names are compared byte for byte: no other text is canonically equivalent to these ASCII
    // names.
    EFrameKind getChildKind(SFrame& parent, std::string_view name)
    {
        switch (parent.mKind) {
        case kDocument:
        case kPlist: {
            bool isDocument = parent.mKind == kDocument;
            // A second element of the wanted name, or one of another name, is skipped with all it
            // contains. A plist whose top element is an array therefore gives no result.
            if (parent.mDecided || (name != (isDocument ? "plist" : "dict")))
                return kIgnored;
            parent.mDecided = true;
            return isDocument ? kPlist : kDictionary;
        }
        case kDictionary:
            // In <key>a</key><integer>7</integer> the key is child 1, an odd count, and the
            // integer child 2, so 7 is stored under "a". Position alone decides: an element of any
            // name in the first place is read as a key. The old key is cleared first so that it
            // can't serve a second value.
            if (isKeyPosition(parent)) {
                parent.mHasKey = false;
                return kKey;
            }
            // A key element without any child gives no key; its pair is skipped.
            if (!parent.mHasKey)
                return kIgnored;
            // The element's name is the whole value, so it is stored at once and the frame has
            // nothing left to do at its end. In an array these names are not known and are logged
            // as such.
            if ((name == "true") || (name == "false")) {
                parent.mDictionary->setBool(parent.mKey, name == "true");
                return kIgnored;
            }
            return getValueKind(name, "converting dict node to dict: unknown value type: ");
        case kArray:
            return getValueKind(name, "converting array node to array: unknown value type: ");
        default:
            return kIgnored;
        }
    }

    static EFrameKind getValueKind(std::string_view name, const char* unknownText)
    {
        if (name == "string")
            return kString;
        if (name == "integer")
            return kInteger;
        if (name == "date")
            return kDate;
        if (name == "array")
            return kArray;
        if (name == "dict")
            return kDictionary;
        // The length is passed along because a string_view need not end in a NUL.
        logMessage(CString(unknownText) + CString(name.data(), UInt32(name.size())));
        return kIgnored;
    }

    // An array holds items of one kind: an item of another kind is skipped.
    static bool canAppend(const SFrame& frame, SInt32 itemType, const char* name)
    {
        // An empty array has no kind yet, so its first item sets it: after a string, an integer is
        // logged and left out.
        if ((frame.mArray->getCount() == 0) || (frame.mArray->getItemType() == itemType))
            return true;
        logMessage(CString("converting array node to array: value type differs from the array's: ") +
                   CString(name));
        return false;
    }

    // Values get a frame below a dictionary only while it has a key, and the key can't change
    // until the value ends, so mKey is the right one here.
    static void storeString(SFrame& frame, const CString& string)
    {
        if (frame.mKind == kDictionary)
            frame.mDictionary->setString(frame.mKey, string);
        else if ((frame.mKind == kArray) && canAppend(frame, CArrayX::kItemTypeString, "string"))
            *frame.mArray += string;
    }

    static void storeNumber(SFrame& frame, const CNumber& number)
    {
        if (frame.mKind == kDictionary)
            frame.mDictionary->setNumber(frame.mKey, number);
        else if ((frame.mKind == kArray) && canAppend(frame, CArrayX::kItemTypeNumber, "integer"))
            *frame.mArray += number;
    }

    std::vector<SFrame> mFrames;
    std::unique_ptr<CDictionaryX> mResult;
};

} // namespace

CDictionaryX CXMLNode::dictionaryFromXMLPropertyList(const CData& data)
{
    CPropertyListConverter converter;
    // A document that turns out malformed gives an empty dictionary even when its top "dict" had
    // already been read to the end.
    if (!platform::readXML(data.getBytePtr(), data.getLength(), converter))
        return CDictionaryX();
    std::unique_ptr<CDictionaryX> result = converter.takeResult();
    return (result != nullptr) ? *result : CDictionaryX();
}

// MARK: URL texts

CString CXMLNode::escapeURLString(const CString& text)
{
    std::string escaped = platform::addPercentEscapes(text.getUTF8String());
    // Both stay in URLs as delimiters; here they are escaped as well.
    std::string result;
    result.reserve(escaped.size());
    // This pass works on the escaped text, so the percent signs it adds are not escaped again:
    // "a;b@c" becomes "a%3Bb%40c".
    for (char c : escaped) {
        if (c == ';')
            result += "%3B";
        else if (c == '@')
            result += "%40";
        else
            result += c;
    }
    return CString(result);
}

CString CXMLNode::unescapeURLString(const CString& text)
{
    CString replaced = text.replacingSubStrings(CString("%3B"), CString(";"))
                           .replacingSubStrings(CString("%40"), CString("@"));
    // "%00" stays: a NUL would cut the text short wherever it is handed on.
    std::string unescaped = platform::removePercentEscapes(replaced.getUTF8String());
    // Escapes that make no UTF-8 text are kept as they are.
    platform::TextUnits units;
    // The fallback keeps the two replacements made above: "a%40b%FF" comes back as "a@b%FF",
    // because the byte FF can't occur in UTF-8.
    if (!platform::decodeText(unescaped.data(), unescaped.size(), platform::TextEncoding::kUTF8, false,
                              units))
        return replaced;
    return sStringOf(units);
}
