/*
 * Turns XML text into a tree of property-list values and back. Reading has libxml2 parse the whole
 * input into a document, walks its elements recursively while the scalar helpers convert their
 * text, and then frees the document; a failure at any depth discards the partial tree and gives
 * null. Writing walks the values recursively and appends indented text to one string, which
 * reaches the caller only when the whole walk succeeds. The Base64 and real-number helpers work as
 * pairs, one for each direction, so a change to the form one writes must suit the one that reads
 * it.
 */
#include "platform/PropertyListData.h"
#include "platform/XMLText.h"

#include "platform/XMLReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace platform {

// Text conversion

static void sAppendUTF16(std::u16string& text, UInt32 codePoint)
{
    if (codePoint >= 0x10000) {
        // Splits the 20 bits left after the subtraction into a surrogate pair. U+1F600 leaves
        // 0xF600: the high ten bits, 0x3D, give 0xD83D and the low ten, 0x200, give 0xDE00.
        codePoint -= 0x10000;
        text.push_back(char16_t(0xD800 + (codePoint >> 10)));
        text.push_back(char16_t(0xDC00 + (codePoint & 0x3FF)));
    } else
        text.push_back(char16_t(codePoint));
}

// Malformed sequences become U+FFFD.
static std::u16string sUTF16FromUTF8(const char* bytes, size_t length)
{
    std::u16string text;
    // Enough for any input: sequences of one to three bytes give one unit, four bytes give two,
    // and a rejected lead byte gives one.
    text.reserve(length);
    const UInt8* p = reinterpret_cast<const UInt8*>(bytes);
    const UInt8* end = p + length;
    while (p < end) {
        UInt8 lead = *p++;
        if (lead < 0x80) {
            text.push_back(char16_t(lead));
            continue;
        }
        // The number of continuation bytes the lead announces. 0xC0 and 0xC1 could only begin
        // overlong forms of ASCII and 0xF5 upward would pass U+10FFFF, so they get 0, as a stray
        // continuation byte does, and count as malformed.
        UInt32 count = (lead >= 0xF0 && lead <= 0xF4)    ? 3
                       : (lead >= 0xE0) && (lead < 0xF0) ? 2
                       : (lead >= 0xC2) && (lead < 0xE0) ? 1
                                                         : 0;
        // The mask keeps the lead's payload bits: five, four or three for a count of 1, 2 or 3.
        // For E2 82 AC the lead leaves 2, and the loop makes it 0x82 and then 0x20AC.
        UInt32 codePoint = lead & (0x3F >> count);
        // The length test must come before the loop, which reads p[i] without checking the end
        // again.
        bool valid = (count > 0) && (size_t(end - p) >= count);
        for (UInt32 i = 0; valid && (i < count); i++) {
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            else
                codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms and values outside Unicode, and surrogates encoded as three
        // bytes, which would otherwise put unpaired halves into the text. Two-byte forms need no
        // test here because their leads start at 0xC2.
        if (valid)
            valid =
                !((count == 2) && ((codePoint < 0x800) || ((codePoint >= 0xD800) && (codePoint < 0xE000)))) &&
                !((count == 3) && ((codePoint < 0x10000) || (codePoint > 0x10FFFF)));
        if (!valid) {
            // Only the lead has been consumed, so decoding resumes at the very next byte and a
            // valid character after a broken one survives. ED A0 80, an encoded surrogate,
            // therefore becomes three U+FFFD.
            text.push_back(u'\uFFFD');
            continue;
        }
        p += count;
        sAppendUTF16(text, codePoint);
    }
    return text;
}

// Base64

static const char sBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static std::string sEncodeBase64(const UInt8* bytes, size_t length)
{
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        // Three bytes fill 24 bits, read out as four 6-bit indexes; missing bytes count as zero
        // and their characters become padding. The single byte 0x4D gives indexes 19 and 16, hence
        // "TQ==".
        UInt32 group = UInt32(bytes[i]) << 16;
        if (i + 1 < length)
            group |= UInt32(bytes[i + 1]) << 8;
        if (i + 2 < length)
            group |= bytes[i + 2];
        text.push_back(sBase64Alphabet[(group >> 18) & 0x3F]);
        text.push_back(sBase64Alphabet[(group >> 12) & 0x3F]);
        text.push_back((i + 1 < length) ? sBase64Alphabet[(group >> 6) & 0x3F] : '=');
        text.push_back((i + 2 < length) ? sBase64Alphabet[group & 0x3F] : '=');
    }
    return text;
}

// The four characters XML counts as white space, whatever the locale.
static bool sIsXMLSpace(char c)
{
    return (c == ' ') || (c == '\t') || (c == '\n') || (c == '\r');
}

// White space is skipped; padding ends the data; any other character outside the alphabet fails.
static bool sDecodeBase64(const std::string& text, std::vector<UInt8>& bytes)
{
    UInt32 group = 0, count = 0;
    bool padded = false;
    for (char c : text) {
        if (sIsXMLSpace(c))
            continue;
        // Padding is only noted, not counted: "TQ", "TQ=" and "TQ==" all decode to the same byte.
        if (c == '=') {
            padded = true;
            continue;
        }
        // strchr also matches the terminating zero of the alphabet, so a zero character has to be
        // excluded first or it would pass as index 64.
        const char* found = (c != 0) ? std::strchr(sBase64Alphabet, c) : nullptr;
        if ((found == nullptr) || padded)
            return false;
        group = (group << 6) | UInt32(found - sBase64Alphabet);
        if (++count == 4) {
            bytes.push_back(UInt8(group >> 16));
            bytes.push_back(UInt8(group >> 8));
            bytes.push_back(UInt8(group));
            group = 0;
            count = 0;
        }
    }
    // One leftover character carries 6 bits, too few for a byte.
    if (count == 1)
        return false;
    // Two leftover characters hold 12 bits, of which the low 4 are filler: "TQ" gives 0x4D0, and
    // shifting by 4 returns 0x4D. Three hold 18 bits, two bytes and 2 bits of filler.
    if (count == 2)
        bytes.push_back(UInt8(group >> 4));
    else if (count == 3) {
        bytes.push_back(UInt8(group >> 10));
        bytes.push_back(UInt8(group >> 2));
    }
    return true;
}

// Scalars as text

static std::string sTrimmed(const std::string& text)
{
    size_t start = 0, end = text.size();
    while ((start < end) && sIsXMLSpace(text[start]))
        start++;
    while ((end > start) && sIsXMLSpace(text[end - 1]))
        end--;
    return text.substr(start, end - start);
}

// Decimal or 0x-hexadecimal, signed; positive values up to 2^64 − 1 are kept as their 64 bits.
static bool sParseInteger(const std::string& raw, SInt64& value)
{
    std::string text = sTrimmed(raw);
    size_t index = 0;
    bool negative = false;
    if ((index < text.size()) && ((text[index] == '-') || (text[index] == '+')))
        negative = (text[index++] == '-');
    int base = 10;
    if ((index + 1 < text.size()) && (text[index] == '0') &&
        ((text[index + 1] == 'x') || (text[index + 1] == 'X'))) {
        base = 16;
        index += 2;
    }
    // Refuses text with no digits, such as "-" or "0x", and a second sign after the first or after
    // the prefix.
    if ((index == text.size()) || (text[index] == '-') || (text[index] == '+'))
        return false;
    UInt64 magnitude = 0;
    // The magnitude is parsed unsigned so that both 2^63, needed for the lowest negative value,
    // and the upper half of the 64-bit range fit. Stopping before the end of the text means
    // trailing characters, and that fails too.
    auto result = std::from_chars(text.data() + index, text.data() + text.size(), magnitude, base);
    if ((result.ec != std::errc()) || (result.ptr != text.data() + text.size()))
        return false;
    if (negative && (magnitude > (UInt64(1) << 63)))
        return false;
    // Negating in unsigned arithmetic avoids signed overflow at −2^63. A positive
    // 18446744073709551615 keeps its bits and so is stored as −1.
    value = negative ? SInt64(UInt64(0) - magnitude) : SInt64(magnitude);
    return true;
}

// Accepts what from_chars does, including "nan" and "infinity", plus a leading plus sign, which
// from_chars itself refuses. Skipping the plus would let "+-5" through, hence the extra test.
// Values out of range for a Float64 fail.
static bool sParseReal(const std::string& raw, Float64& value)
{
    std::string text = sTrimmed(raw);
    const char* start = text.data();
    const char* end = text.data() + text.size();
    if ((start < end) && (*start == '+')) {
        start++;
        if ((start < end) && (*start == '-'))
            return false;
    }
    auto result = std::from_chars(start, end, value);
    return (result.ec == std::errc()) && (result.ptr == end) && (start < end);
}

// Infinities and NaN are spelled in words that sParseReal reads back. The kind matters for finite
// values: a Float32 made from 0.1 prints as "0.1", where its Float64 form would print the digits
// of the rounding error.
static std::string sRealText(const CPLNumber& number)
{
    Float64 value = number.getFloat64();
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return (value > 0) ? "+infinity" : "-infinity";
    char text[64];
    // The shortest text that reads back as the same value of the number's own precision.
    std::to_chars_result result = (number.getKind() == CPLNumber::EKind::kFloat32)
                                      ? std::to_chars(text, text + sizeof(text), number.getFloat32())
                                      : std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

// Reading XML

namespace {

// A recursive reader without state of its own: readValue picks the reader by element name, and the
// container readers call it again for each child. Whoever calls readValue owns the reference it
// returns.
class CXMLReader
{
public:
    // A new reference, or null when the element is not a well-formed property-list value.
    CPLValue* readValue(xmlNode* element)
    {
        const char* name = reinterpret_cast<const char*>(element->name);
        std::string text;
        if (std::strcmp(name, "dict") == 0)
            return readDictionary(element);
        if (std::strcmp(name, "array") == 0)
            return readArray(element);
        if ((std::strcmp(name, "true") == 0) || (std::strcmp(name, "false") == 0)) {
            if (!getText(element, text) || !sTrimmed(text).empty())
                return nullptr;
            // The constants are shared, so one is retained here to let callers release it like any
            // newly created value.
            return CPLBoolean::get(name[0] == 't')->retain();
        }
        if (!getText(element, text))
            return nullptr;
        // Strings keep their white space, while the number parsers trim theirs.
        if (std::strcmp(name, "string") == 0)
            return CPLString::create(sUTF16FromUTF8(text.data(), text.size()));
        if (std::strcmp(name, "integer") == 0) {
            SInt64 value;
            return sParseInteger(text, value) ? CPLNumber::create(value) : nullptr;
        }
        if (std::strcmp(name, "real") == 0) {
            Float64 value;
            return sParseReal(text, value) ? CPLNumber::create(value) : nullptr;
        }
        if (std::strcmp(name, "data") == 0) {
            std::vector<UInt8> bytes;
            return sDecodeBase64(text, bytes) ? CPLData::create(bytes.data(), bytes.size()) : nullptr;
        }
        if (std::strcmp(name, "date") == 0) {
            Float64 absoluteTime;
            return CPLDate::getAbsoluteTimeFromISO8601Text(text, absoluteTime) ? CPLDate::create(absoluteTime)
                                                                               : nullptr;
        }
        return nullptr;
    }

private:
    // The concatenated text and CDATA of an element. Comments and processing instructions are skipped;
    // child elements and unsubstituted entity references make it fail.
    static bool getText(xmlNode* element, std::string& text)
    {
        // readDictionary passes the same string for every key, so the previous text must go first.
        text.clear();
        for (xmlNode* child = element->children; child != nullptr; child = child->next) {
            // One run of text may be split over several nodes: "a", a comment and "b" read as
            // "ab".
            if ((child->type == XML_TEXT_NODE) || (child->type == XML_CDATA_SECTION_NODE)) {
                if (child->content != nullptr)
                    text += reinterpret_cast<const char*>(child->content);
            } else if ((child->type != XML_COMMENT_NODE) && (child->type != XML_PI_NODE))
                return false;
        }
        return true;
    }

    // The child elements of a container, or false when anything but white space, comments and processing
    // instructions lies between them.
    static bool getChildElements(xmlNode* element, std::vector<xmlNode*>& children)
    {
        // Elements are added to the vector in document order without clearing it, so callers pass
        // an empty one.
        for (xmlNode* child = element->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                children.push_back(child);
            else if ((child->type == XML_TEXT_NODE) || (child->type == XML_CDATA_SECTION_NODE)) {
                for (const xmlChar* c = child->content; (c != nullptr) && (*c != 0); c++)
                    if (!sIsXMLSpace(char(*c)))
                        return false;
            } else if ((child->type != XML_COMMENT_NODE) && (child->type != XML_PI_NODE))
                return false;
        }
        return true;
    }

    CPLValue* readArray(xmlNode* element)
    {
        std::vector<xmlNode*> children;
        if (!getChildElements(element, children))
            return nullptr;
        // The holder owns the unfinished array, so a return on a bad child releases it together
        // with the items already stored.
        TPLRef<CPLArray> array = TPLRef<CPLArray>::adopt(CPLArray::create(true, UInt32(children.size())));
        for (xmlNode* child : children) {
            CPLValue* item = readValue(child);
            if (item == nullptr)
                return nullptr;
            array->append(item);
            // The array retained the item for itself; this gives up the reference readValue
            // returned, which would otherwise leak.
            item->release();
        }
        return array.detach();
    }

    CPLValue* readDictionary(xmlNode* element)
    {
        std::vector<xmlNode*> children;
        // Children must alternate between key and value, so an odd number cannot be paired.
        if (!getChildElements(element, children) || (children.size() % 2 != 0))
            return nullptr;
        TPLRef<CPLDictionary> dictionary =
            TPLRef<CPLDictionary>::adopt(CPLDictionary::create(true, UInt32(children.size() / 2)));
        std::string key;
        for (size_t i = 0; i < children.size(); i += 2) {
            if ((std::strcmp(reinterpret_cast<const char*>(children[i]->name), "key") != 0) ||
                !getText(children[i], key))
                return nullptr;
            CPLValue* value = readValue(children[i + 1]);
            if (value == nullptr)
                return nullptr;
            // A repeated key replaces the earlier value but keeps its place in the order, so the
            // last value wins.
            dictionary->setValue(sUTF16FromUTF8(key.data(), key.size()), value);
            value->release();
        }
        return dictionary.detach();
    }
};

} // namespace

static CPLValue* sReadXML(const void* bytes, size_t length, SInt64& errorCode)
{
    initialiseXMLParser();

    // Set before any test so that each early return reports it; it is cleared only once a value
    // exists.
    errorCode = kPropertyListReadCorruptError;
    // xmlReadMemory takes the length as an int, so a larger size must be refused before the cast.
    if (length > size_t(INT_MAX))
        return nullptr;
    // No network, no DTD loading, no entity substitution; errors are ours to report, not libxml2's.
    xmlDoc* document =
        xmlReadMemory(static_cast<const char*>(bytes), int(length), nullptr, nullptr, getXMLParseOptions());
    if (document == nullptr)
        return nullptr;

    CPLValue* value = nullptr;
    xmlNode* root = xmlDocGetRootElement(document);
    // The plist wrapper is optional: any other root element is read as the value itself.
    if ((root != nullptr) && (std::strcmp(reinterpret_cast<const char*>(root->name), "plist") == 0)) {
        // Exactly one value inside the plist element.
        xmlNode* found = nullptr;
        bool valid = true;
        for (xmlNode* child = root->children; valid && (child != nullptr); child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                // A second element clears valid, which also ends the loop. An empty plist element
                // leaves found null and gives no value.
                valid = (found == nullptr);
                found = child;
            } else if (child->type == XML_TEXT_NODE) {
                for (const xmlChar* c = child->content; (c != nullptr) && (*c != 0); c++)
                    valid = valid && sIsXMLSpace(char(*c));
            } else
                valid = (child->type == XML_COMMENT_NODE) || (child->type == XML_PI_NODE);
        }
        if (valid && (found != nullptr))
            value = CXMLReader().readValue(found);
    } else if (root != nullptr)
        value = CXMLReader().readValue(root);
    // Reached on success and failure alike once a document exists. The values hold converted
    // copies of the text, not pointers into the nodes, so the document can go first.
    xmlFreeDoc(document);

    if (value != nullptr)
        errorCode = 0;
    return value;
}

CPLValue* createPropertyListFromData(const void* bytes, size_t length, SInt64& errorCode)
{
    // Comes first because the comparison below reads from bytes.
    if ((bytes == nullptr) || (length == 0)) {
        errorCode = kPropertyListReadCorruptError;
        return nullptr;
    }
    if ((length >= 6) && (std::memcmp(bytes, "bplist", 6) == 0)) {
        // The binary form is read above this layer, by the toolbox's one binary reader
        // (createPropertyListFromAnyData), where the object layout is known.
        errorCode = kPropertyListReadUnknownVersionError;
        return nullptr;
    }
    return sReadXML(bytes, length, errorCode);
}

// Writing XML

namespace {

// Appends to a string it does not own, which must outlive the writer. A false result may leave
// half-written elements there, so the string is usable only after success.
class CXMLWriter
{
public:
    explicit CXMLWriter(std::string& xml) : mXML(xml) {}

    bool writeValue(const CPLValue& value, UInt32 depth)
    {
        switch (value.getType()) {
        case EPLType::kBoolean:
            indent(depth);
            mXML += static_cast<const CPLBoolean&>(value).getValue() ? "<true/>\n" : "<false/>\n";
            return true;
        case EPLType::kNumber: {
            const CPLNumber& number = static_cast<const CPLNumber&>(value);
            indent(depth);
            // The element records only integer or real, so the exact kind is lost: a number read
            // back is always an SInt64 or a Float64.
            if (number.isFloatType())
                mXML += "<real>" + sRealText(number) + "</real>\n";
            else
                mXML += "<integer>" + std::to_string(number.getSInt64()) + "</integer>\n";
            return true;
        }
        case EPLType::kString:
            indent(depth);
            mXML += "<string>";
            appendXMLText(mXML, static_cast<const CPLString&>(value).getText());
            mXML += "</string>\n";
            return true;
        case EPLType::kData: {
            const CPLData& data = static_cast<const CPLData&>(value);
            std::string base64 = sEncodeBase64(data.getBytes(), data.getLength());
            indent(depth);
            mXML += "<data>\n";
            // 68 characters are 17 whole groups, or 51 bytes, a line: 100 bytes encode to 136
            // characters on two lines. The decoder skips the line breaks and tabs.
            for (size_t i = 0; i < base64.size(); i += 68) {
                indent(depth);
                mXML += base64.substr(i, 68);
                mXML += '\n';
            }
            indent(depth);
            mXML += "</data>\n";
            return true;
        }
        case EPLType::kDate:
            indent(depth);
            mXML += "<date>" + static_cast<const CPLDate&>(value).getISO8601Text() + "</date>\n";
            return true;
        case EPLType::kArray:
            return writeArray(static_cast<const CPLArray&>(value), depth);
        case EPLType::kDictionary:
            return writeDictionary(static_cast<const CPLDictionary&>(value), depth);
        }
        // Reached only by a type outside the enumeration, since every case above returns.
        return false;
    }

private:
    void indent(UInt32 depth) { mXML.append(depth, '\t'); }

    bool writeArray(const CPLArray& array, UInt32 depth)
    {
        indent(depth);
        // Tested before the retaining flag, because an empty array has no items to interpret and
        // can be written whichever kind it is.
        if (array.getCount() == 0) {
            mXML += "<array/>\n";
            return true;
        }
        // Items of a non-retaining array are opaque pointers, so the cast to CPLValue below would
        // be invalid for them.
        if (!array.isRetaining())
            return false;
        mXML += "<array>\n";
        for (UInt32 i = 0; i < array.getCount(); i++) {
            const CPLValue* item = static_cast<const CPLValue*>(array.getValueAtIndex(i));
            // A retaining array could still yield null here, and no element stands for null, so
            // the whole write fails.
            if ((item == nullptr) || !writeValue(*item, depth + 1))
                return false;
        }
        indent(depth);
        mXML += "</array>\n";
        return true;
    }

    bool writeDictionary(const CPLDictionary& dictionary, UInt32 depth)
    {
        indent(depth);
        if (dictionary.getCount() == 0) {
            mXML += "<dict/>\n";
            return true;
        }
        // As for arrays: only a retaining dictionary's values may be cast to CPLValue.
        if (!dictionary.isRetaining())
            return false;
        mXML += "<dict>\n";
        for (const CPLDictionary::SEntry& entry : dictionary.getEntries()) {
            // Key and value are siblings at one depth, in entry order, which is the alternation
            // readDictionary expects.
            indent(depth + 1);
            mXML += "<key>";
            appendXMLText(mXML, entry.mKey->getText());
            mXML += "</key>\n";
            const CPLValue* value = static_cast<const CPLValue*>(entry.mValue);
            if ((value == nullptr) || !writeValue(*value, depth + 1))
                return false;
        }
        indent(depth);
        mXML += "</dict>\n";
        return true;
    }

    std::string& mXML;
};

} // namespace

bool writeXMLPropertyList(const CPLValue& value, std::string& xml)
{
    // Built apart from the caller's string, so that a failure deep in the tree leaves nothing
    // behind in xml.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n";
    if (!CXMLWriter(text).writeValue(value, 0))
        return false;
    text += "</plist>\n";
    xml += text;
    return true;
}

} // namespace platform
