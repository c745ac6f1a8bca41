#include "platform/XMLReader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <mutex>
#include <string>

namespace platform {

void initialiseXMLParser()
{
    static std::once_flag sInitialised;
    std::call_once(sInitialised, [] { xmlInitParser(); });
}

int getXMLParseOptions()
{
    // Entities are not substituted (no XML_PARSE_NOENT) and no DTD is loaded (no XML_PARSE_DTDLOAD), so no
    // external entity is ever read; XML_PARSE_HUGE stays off, so libxml2 keeps its limits.
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

static std::string_view sView(const xmlChar* text)
{
    return (text != nullptr) ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

namespace {

// Walks a libxml2 text reader, which parses the document piece by piece and frees the nodes it has passed,
// and reports every node to the handler.
class CXMLStreamReader
{
public:
    CXMLStreamReader(xmlTextReaderPtr reader, CXMLReadHandler& handler) : mReader(reader), mHandler(handler)
    {
    }

    bool run()
    {
        int result;
        while ((result = xmlTextReaderRead(mReader)) == 1)
            readNode();
        return result == 0;
    }

private:
    void readNode()
    {
        int type = xmlTextReaderNodeType(mReader);
        bool isWhitespace =
            (type == XML_READER_TYPE_WHITESPACE) || (type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE);
        if (isWhitespace) {
            // Kept only until it turns out to be the whole content of its element.
            mHasPendingWhitespace = false;
            if (!mHasContent.empty() && !mHasContent.back()) {
                mPendingWhitespace = sView(xmlTextReaderConstValue(mReader));
                mHasPendingWhitespace = true;
            }
            return;
        }
        if (mHasPendingWhitespace) {
            mHasPendingWhitespace = false;
            if (type == XML_READER_TYPE_END_ELEMENT)
                reportContent(EXMLContentKind::kText, mPendingWhitespace, std::string_view());
        }

        switch (type) {
        case XML_READER_TYPE_ELEMENT:
            readElement();
            break;
        case XML_READER_TYPE_END_ELEMENT:
            endElement();
            break;
        case XML_READER_TYPE_TEXT:
            reportContent(EXMLContentKind::kText, sView(xmlTextReaderConstValue(mReader)),
                          std::string_view());
            break;
        case XML_READER_TYPE_CDATA:
            reportContent(EXMLContentKind::kCDATASection, sView(xmlTextReaderConstValue(mReader)),
                          std::string_view());
            break;
        case XML_READER_TYPE_ENTITY_REFERENCE:
            reportContent(EXMLContentKind::kEntityReference, sView(xmlTextReaderConstName(mReader)),
                          std::string_view());
            break;
        case XML_READER_TYPE_COMMENT:
            reportContent(EXMLContentKind::kComment, sView(xmlTextReaderConstValue(mReader)),
                          std::string_view());
            break;
        case XML_READER_TYPE_PROCESSING_INSTRUCTION: {
            // The value may live in the reader's own buffer: the name is read first.
            std::string target(sView(xmlTextReaderConstName(mReader)));
            reportContent(EXMLContentKind::kProcessingInstruction, target,
                          sView(xmlTextReaderConstValue(mReader)));
            break;
        }
        default:
            // The document type declaration and the nodes of a DTD.
            break;
        }
    }

    void readElement()
    {
        markContent();
        // Attribute values may be built in the reader's own buffer, which the next one overwrites.
        mAttributeTexts.clear();
        if (xmlTextReaderHasAttributes(mReader) == 1) {
            while (xmlTextReaderMoveToNextAttribute(mReader) == 1) {
                mAttributeTexts.emplace_back(sView(xmlTextReaderConstName(mReader)));
                mAttributeTexts.emplace_back(sView(xmlTextReaderConstValue(mReader)));
            }
            xmlTextReaderMoveToElement(mReader);
        }
        mAttributes.clear();
        for (size_t i = 0; i + 1 < mAttributeTexts.size(); i += 2)
            mAttributes.push_back(SXMLAttribute{mAttributeTexts[i], mAttributeTexts[i + 1]});

        bool isEmptyTag = xmlTextReaderIsEmptyElement(mReader) == 1;
        mHandler.startElement(sView(xmlTextReaderConstName(mReader)), mAttributes, isEmptyTag);
        mHasContent.push_back(false);
        // An empty element gets no end of its own from the reader.
        if (isEmptyTag)
            endElement();
    }

    void endElement()
    {
        if (!mHasContent.empty())
            mHasContent.pop_back();
        mHandler.endElement();
    }

    void reportContent(EXMLContentKind kind, std::string_view string, std::string_view data)
    {
        markContent();
        mHandler.content(kind, string, data);
    }

    void markContent()
    {
        if (!mHasContent.empty())
            mHasContent.back() = true;
    }

    xmlTextReaderPtr mReader;
    CXMLReadHandler& mHandler;
    // For each open element, whether anything was reported inside it yet.
    std::vector<bool> mHasContent;
    std::string mPendingWhitespace;
    bool mHasPendingWhitespace = false;
    std::vector<std::string> mAttributeTexts;
    std::vector<SXMLAttribute> mAttributes;
};

} // namespace

bool readXML(const void* bytes, size_t length, CXMLReadHandler& handler)
{
    if ((bytes == nullptr) || (length == 0) || (length > size_t(INT_MAX)))
        return false;
    initialiseXMLParser();
    xmlTextReaderPtr reader = xmlReaderForMemory(static_cast<const char*>(bytes), int(length), nullptr,
                                                 nullptr, getXMLParseOptions());
    if (reader == nullptr)
        return false;
    bool succeeded = CXMLStreamReader(reader, handler).run();
    xmlFreeTextReader(reader);
    return succeeded;
}

} // namespace platform
