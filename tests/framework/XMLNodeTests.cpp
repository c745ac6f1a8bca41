/*
 * Runs CXMLNode through parsing, building, writing and logging of trees, conversion of property
 * lists to CDictionaryX, and escaping of URL texts, with hostile and malformed input among the
 * cases. Literals become CData through sXMLData, with sPlist adding the property list frame, and
 * written data comes back through sXMLText for exact comparison. sLoggedLines runs a call under an
 * output capture and splits what it printed, and sEndsWith then compares only the end of a line.
 * The tests share no state, so their order does not matter.
 */
#include "../WaitUntil.h"
#include "DocumentTestSupport.h"

#include "framework/CDictionaryCFImplementation.h"
#include "framework/CXMLNode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length is passed explicitly and leaves out the terminating NUL, so empty text gives data of
// length zero.
CData sXMLData(const std::string& text)
{
    return CData(text.data(), UInt32(text.size()));
}

// Builds the string from pointer and length, so the data needs no terminating NUL and a NUL inside
// it would not cut the text short.
std::string sXMLText(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

// Wraps the body without checking it, so a test can pass a broken one on purpose. The frame names
// an external DTD and puts line breaks around the body, so each list built here also shows that
// neither disturbs the conversion.
std::string sPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// The lines a call logs, each without its time stamp.
template <typename TOperation> std::vector<std::string> sLoggedLines(TOperation operation)
{
    // The capture has to start before the operation runs; finish() then hands over the text that
    // was printed.
    COutputCapture capture;
    operation();
    std::string output = capture.finish();
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text that ends in a line break becomes a line: "a\n\nb\n" gives "a", "" and "b", while
    // "a\nb" gives just "a". Lines stay as finish() returned them, so callers compare their ends.
    for (size_t end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

testing::AssertionResult sEndsWith(const std::string& line, const std::string& end)
{
    // The size is compared first because the subtraction is unsigned and would wrap around for a
    // line shorter than the expected end.
    if ((line.size() >= end.size()) && (line.compare(line.size() - end.size(), end.size(), end) == 0))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << line << "\" does not end with \"" << end << "\"";
}

// A file that is removed at the end of the test.
class CTemporaryFile
{
public:
    // Creates the file under a unique name, writes the contents and closes it, so that a reader
    // opening the path finds them complete.
    explicit CTemporaryFile(const std::string& contents)
    {
        // mkstemp replaces the six X characters in place, so it needs a writable array, and the
        // path may be copied only after the call.
        char path[] = "/tmp/brindlewood-xml-XXXXXX";
        int descriptor = mkstemp(path);
        mPath = path;
        if (descriptor >= 0) {
            // EXPECT is used because the ASSERT macros return from the function on failure, which
            // a constructor does not allow.
            EXPECT_EQ(write(descriptor, contents.data(), contents.size()), ssize_t(contents.size()));
            close(descriptor);
        }
    }
    ~CTemporaryFile() { unlink(mPath.c_str()); }

    const std::string& getPath() const { return mPath; }

private:
    std::string mPath;
};

// MARK: Trees

TEST(XMLNode, ParsedDocumentHoldsItsNodesWithTheirTypesAndStrings)
{
    // The input holds one node of each kind the table below looks for, along with a declaration
    // and white space that must not show up as nodes.
    CXMLNode document(sXMLData("<?xml version=\"1.0\"?>\n"
                               "<!DOCTYPE root [ <!ENTITY name \"value\"> ]>\n"
                               "<?style sheet?>\n"
                               "<!-- note -->\n"
                               "<root kind=\"a\">\n"
                               "  <item>one &amp; &#65;</item>\n"
                               "  <blank>  </blank>\n"
                               "  <mixed>x<b/>&name;<![CDATA[<raw>]]></mixed>\n"
                               "</root>\n"));
    ASSERT_EQ(document.getNodeType(), CXMLNode::kNodeTypeDocument);
    EXPECT_EQ(document.getNodeString(), CString());

    // The document type declaration is no child; white space between elements is dropped.
    struct SCase
    {
        // Child indexes from the document down: {2, 1, 0} goes to the third child root, its second
        // child blank, and the text in it.
        std::vector<UInt32> path;
        UInt32 type;
        const char* string;
    };
    const SCase cases[] = {
        {{0}, CXMLNode::kNodeTypeProcessingInstruction, "style"},
        {{1}, CXMLNode::kNodeTypeComment, " note "},
        {{2}, CXMLNode::kNodeTypeElement, "root"},
        {{2, 0}, CXMLNode::kNodeTypeElement, "item"},
        // References to the predefined entities and characters are read as text.
        {{2, 0, 0}, CXMLNode::kNodeTypeText, "one & A"},
        // White space that is an element's whole content is kept.
        {{2, 1, 0}, CXMLNode::kNodeTypeText, "  "},
        {{2, 2, 0}, CXMLNode::kNodeTypeText, "x"},
        {{2, 2, 1}, CXMLNode::kNodeTypeElement, "b"},
        // Entities are never substituted.
        {{2, 2, 2}, CXMLNode::kNodeTypeEntityReference, "name"},
        {{2, 2, 3}, CXMLNode::kNodeTypeCDATASection, "<raw>"},
    };
    EXPECT_EQ(document.getChildCount(), 3u);
    for (const SCase& c : cases) {
        // Each step replaces the handle with one of its children, starting again from the document
        // for every case.
        CXMLNode node = document;
        for (UInt32 index : c.path)
            node = node.getChildAtIndex(index);
        EXPECT_EQ(node.getNodeType(), c.type) << c.string;
        EXPECT_EQ(node.getNodeString().getUTF8String(), c.string);
    }
    // The children are item, blank and mixed; the line breaks and indentation between them would
    // otherwise make this seven.
    EXPECT_EQ(document.getChildAtIndex(2).getChildCount(), 3u);
    // The content of mixed stays in four pieces, because text, element, entity reference and CDATA
    // section are separate nodes even when they touch.
    EXPECT_EQ(document.getChildAtIndex(2).getChildAtIndex(2).getChildCount(), 4u);
    EXPECT_EQ(document.getChildAtIndex(2).getChildAtIndex(0).getChildAtIndex(0).getTextNodeText(),
              CString("one & A"));
}

// A regular file is read, while a pipe, a device, a folder, a missing file, an http address and an
// empty URL each give an empty node.
TEST(XMLNode, ReadsDocumentsOfFileURLsOnly)
{
    CTemporaryFile file("<a><b/></a>");
    CXMLNode document(CURLX(CString(file.getPath()), false, CURLX::kPathStylePOSIX));
    EXPECT_EQ(document.getChildAtIndex(0).getChildAtIndex(0).getNodeString(), CString("b"));

    char folderPath[] = "/tmp/brindlewood-xml-XXXXXX";
    ASSERT_NE(mkdtemp(folderPath), nullptr);
    std::string folder = folderPath;
    std::string pipe = folder + "/pipe.xml";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const CURLX urls[] = {
        // A pipe without a writer would block the reader, and a device might never end.
        CURLX(CString(pipe), false, CURLX::kPathStylePOSIX),
        CURLX(CString("/dev/zero"), false, CURLX::kPathStylePOSIX),
        CURLX(CString(folder), true, CURLX::kPathStylePOSIX),
        CURLX(CString(folder + "/missing.xml"), false, CURLX::kPathStylePOSIX),
        CURLX(CString("http://127.0.0.1:9/library.xml"), nullptr),
        CURLX(),
    };
    for (const CURLX& url : urls) {
        // The start value is no expected result, so the check also fails if the call never assigns
        // a type.
        UInt32 type = 99;
        std::vector<std::string> lines = sLoggedLines([&] { type = CXMLNode(url).getNodeType(); });
        EXPECT_EQ(type, CXMLNode::kNodeTypeNone) << url.getURLString().getUTF8String();
        // Refusing a URL is an ordinary outcome and logs nothing.
        EXPECT_TRUE(lines.empty()) << url.getURLString().getUTF8String();
    }
    // The pipe has to go first, since rmdir removes only an empty folder.
    unlink(pipe.c_str());
    rmdir(folderPath);
}

// The texts are, in order: no content, an unclosed element, a mismatched end tag, no element at
// all, an undeclared entity and two root elements. None of them leaves a partial tree behind.
TEST(XMLNode, MalformedOrEmptyDataGivesAnEmptyNode)
{
    for (const char* text : {"", "<a>", "<a></b>", "not xml", "<a>&undeclared;</a>", "<a/><b/>"}) {
        CXMLNode node(sXMLData(text));
        EXPECT_EQ(node.getNodeType(), CXMLNode::kNodeTypeNone) << text;
        // Counting, reading the string, writing and searching by name are allowed on an empty
        // node. Other calls report an assertion, as BrokenPreconditionsReportAndGiveEmptyValues
        // shows.
        EXPECT_EQ(node.getChildCount(), 0u);
        EXPECT_EQ(node.getNodeString(), CString());
        EXPECT_TRUE(node.getXMLData().isEmpty());
        EXPECT_EQ(node.getChildNamed(CString("a")).getNodeType(), CXMLNode::kNodeTypeNone);
    }
}

TEST(XMLNode, ChildNamedFindsTheFirstCanonicallyEquivalentName)
{
    // The second child is named with a decomposed "é".
    CXMLNode root =
        CXMLNode(sXMLData("<r><caf\xC3\xA9 n=\"1\"/><cafe\xCC\x81 n=\"2\"/><Caf\xC3\xA9/>text</r>"))
            .getChildAtIndex(0);

    // The bytes C3 A9 are the single character "é", and "e" followed by CC 81 is the same letter
    // in two parts. Both spellings therefore match the first child.
    CXMLNode found = root.getChildNamed(CString("caf\xC3\xA9"));
    EXPECT_EQ(found.getElementNodeAttributes().getString(CString("n")), CString("1"));
    // A comparison byte by byte would skip to the second child here and return "2".
    found = root.getChildNamed(CString("cafe\xCC\x81"));
    EXPECT_EQ(found.getElementNodeAttributes().getString(CString("n")), CString("1"));
    // Case is significant; texts have names too.
    EXPECT_EQ(root.getChildNamed(CString("CAF\xC3\x89")).getNodeType(), CXMLNode::kNodeTypeNone);
    EXPECT_EQ(root.getChildNamed(CString("text")).getNodeType(), CXMLNode::kNodeTypeText);
    EXPECT_EQ(root.getChildNamed(CString("missing")).getNodeType(), CXMLNode::kNodeTypeNone);
}

TEST(XMLNode, NodesKeepTheirDocumentAlive)
{
    // These handles are declared outside the block so that they outlive the document handles
    // inside it.
    CXMLNode text;
    CXMLNode copy;
    {
        CXMLNode document(sXMLData("<a><b>kept</b></a>"));
        // Only this text, three levels down, is kept; the handles for the document, a and b are
        // gone when the block ends.
        text = document.getChildAtIndex(0).getChildAtIndex(0).getChildAtIndex(0);
        CXMLNode built;
        // The same holds for a built tree: the handle returned for the new child has to keep it
        // usable after built is destroyed.
        copy = built.addElementChild(CString("c"), CDictionaryX(), CArrayX(), true);
    }
    EXPECT_EQ(text.getTextNodeText(), CString("kept"));
    EXPECT_EQ(sXMLText(copy.getXMLData()), "<c/>");
    // The assignment gives up the last handle into the parsed document and takes one into the
    // built tree, so text must now answer for element c.
    text = copy;
    EXPECT_EQ(text.getNodeString(), CString("c"));
}

// Each call breaks one rule: an index out of range, a node of the wrong kind, or an empty node. It
// has to report the assertion and still return an empty value that the caller can go on with.
TEST(XMLNode, BrokenPreconditionsReportAndGiveEmptyValues)
{
    CXMLNode document(sXMLData("<a x=\"1\">t</a>"));
    CXMLNode element = document.getChildAtIndex(0);
    CXMLNode text = element.getChildAtIndex(0);
    // A lone "<" cannot be parsed, which is the way to get an empty node here, since the default
    // constructor makes a document.
    CXMLNode empty(sXMLData("<"));

    struct SCase
    {
        // The code tells the two groups apart: "ASRT" where a node exists but the index or kind is
        // wrong, "nil!" where there is no node.
        const char* code;
        const char* function;
        // The call is wrapped in a function so that it runs inside sRunSurvivingAssertions and not
        // while the table is built.
        std::function<bool()> fallbackHolds;
    };
    const SCase cases[] = {
        {"ASRT", "getChildAtIndex", [&] { return element.getChildAtIndex(1).getNodeType() == 0; }},
        {"nil!", "getChildAtIndex", [&] { return empty.getChildAtIndex(0).getNodeType() == 0; }},
        {"ASRT", "getElementNodeAttributes", [&] { return text.getElementNodeAttributes().getCount() == 0; }},
        {"nil!", "getElementNodeAttributes",
         [&] { return empty.getElementNodeAttributes().getCount() == 0; }},
        {"ASRT", "getTextNodeText", [&] { return element.getTextNodeText().isEmpty(); }},
        {"nil!", "getTextNodeText", [&] { return empty.getTextNodeText().isEmpty(); }},
        {"nil!", "addElementChild",
         [&] {
             return empty.addElementChild(CString("e"), CDictionaryX(), CArrayX(), false).getNodeType() == 0;
         }},
        {"nil!", "addTextChild", [&] { return empty.addTextChild(CString("t")).getNodeType() == 0; }},
    };
    for (const SCase& c : cases) {
        // Starts as false, so a call that never returns a value counts as a failure.
        bool holds = false;
        std::string report = sRunSurvivingAssertions([&] { holds = c.fallbackHolds(); });
        EXPECT_TRUE(sReportsAssertion(report, c.code, c.function));
        EXPECT_TRUE(holds) << c.function << " " << c.code;
    }
    // The two refused additions must not have given the empty node any children.
    EXPECT_EQ(empty.getChildCount(), 0u);
}

TEST(XMLNode, ElementAttributesAreAPlatformBackedCopy)
{
    // The second value mixes an entity and a character reference; &#51; is the digit 3, so it
    // reads as "two & 3".
    CXMLNode element = CXMLNode(sXMLData("<a z=\"1\" y=\"two &amp; &#51;\"/>")).getChildAtIndex(0);
    CDictionaryX attributes = element.getElementNodeAttributes();
    EXPECT_NE(getPlatformDictionary(attributes), nullptr);
    EXPECT_EQ(attributes.getString(CString("z")), CString("1"));
    EXPECT_EQ(attributes.getString(CString("y")), CString("two & 3"));

    // The change goes to the returned dictionary only. Asking the element again must still give
    // "1".
    attributes.setString(CString("z"), CString("changed"));
    EXPECT_EQ(element.getElementNodeAttributes().getString(CString("z")), CString("1"));
}

// MARK: Building and writing

TEST(XMLNode, BuiltTreeIsWrittenAsXMLThatReadsBack)
{
    // A node made without arguments is an empty document ready for children, unlike the empty node
    // that failed parsing gives.
    CXMLNode document;
    EXPECT_EQ(document.getNodeType(), CXMLNode::kNodeTypeDocument);
    EXPECT_EQ(document.getChildCount(), 0u);

    CDictionaryX attributes;
    // The value holds each character that needs care inside a quoted attribute: quotes, angle
    // brackets, an ampersand and a line break.
    attributes.setString(CString("a"), CString("say \"<hi>\" & go\n"));
    attributes.setString(CString("b"), CString("2"));
    attributes.setString(CString("c"), CString("not in the order"));
    // The order lists b before a and leaves c out. Listed attributes are written first in that
    // order, and one that is not listed follows instead of being lost.
    CArrayX order;
    order += CString("b");
    order += CString("a");
    CXMLNode root = document.addElementChild(CString("root"), attributes, order, false);
    // Attributes changed afterwards are not the node's.
    attributes.setString(CString("b"), CString("changed"));

    // The last argument chooses how an element without content is written: true gives <empty/>,
    // false gives <open></open>.
    root.addElementChild(CString("empty"), CDictionaryX(), CArrayX(), true);
    root.addElementChild(CString("open"), CDictionaryX(), CArrayX(), false);
    // XML does not allow "]]>" in plain text, so the writer has to escape its last character.
    CXMLNode text = root.addTextChild(CString("1 < 2 & 3 > 2 ]]>"));
    EXPECT_EQ(text.getNodeType(), CXMLNode::kNodeTypeText);
    EXPECT_EQ(root.getChildCount(), 3u);

    std::string xml = sXMLText(document.getXMLData());
    // The line break in attribute a is written as &#10; because a parser turns a raw one into a
    // space, and the value would then not read back unchanged.
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<root b=\"2\" a=\"say &quot;&lt;hi&gt;&quot; &amp; go&#10;\" c=\"not in the order\">"
                   "<empty/><open></open>1 &lt; 2 &amp; 3 &gt; 2 ]]&gt;</root>");
    // Writing a node below the document gives just that element, without the XML declaration.
    EXPECT_EQ(sXMLText(root.getChildAtIndex(0).getXMLData()), "<empty/>");

    CXMLNode reread = CXMLNode(sXMLData(xml)).getChildAtIndex(0);
    EXPECT_EQ(reread.getElementNodeAttributes().getString(CString("a")), CString("say \"<hi>\" & go\n"));
    // Index 2 is the text, since the two elements without content still count as children.
    EXPECT_EQ(reread.getChildAtIndex(2).getTextNodeText(), CString("1 < 2 & 3 > 2 ]]>"));
}

TEST(XMLNode, ParsedNodesOfEveryKindAreWrittenBack)
{
    // The text "x]]>y" cannot stand in one CDATA section, so it is split into "x]]" and ">y". The
    // sections must stay separate for the output to equal the input.
    const char* xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<?target some data?><!--c--><r a=\"1\"><e/>t&amp;<![CDATA[x]]]]><![CDATA[>y]]></r>";
    EXPECT_EQ(sXMLText(CXMLNode(sXMLData(xml)).getXMLData()), xml);
}

// MARK: Logging

TEST(XMLNode, DescriptionsNameTheNodeAndItsAttributes)
{
    CXMLNode document;
    CDictionaryX attributes;
    attributes.setString(CString("name"), CString("value"));
    attributes.setBool(CString("flag"), true);
    attributes.setSInt32(CString("count"), -7);
    // Data is not among the kinds that are logged, so this attribute must add no line below.
    attributes.setData(CString("bytes"), CData(UInt8(1)));
    CXMLNode element = document.addElementChild(CString("item"), attributes, CArrayX(), false);
    element.addTextChild(CString("words"));
    CXMLNode parsed(sXMLData("<?pi data?><!--c--><r/>"));

    std::vector<std::string> lines = sLoggedLines([&] {
        document.logDescription(CString(">"));
        element.logDescription(CString(">"));
        element.getChildAtIndex(0).logDescription(CString(""));
        parsed.getChildAtIndex(0).logDescription(CString(""));
        parsed.getChildAtIndex(1).logDescription(CString(""));
    });
    // The document gives one line and leaves out its children, the element gives one plus three
    // for its attributes, and the text, the processing instruction and the comment give one each.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(sEndsWith(lines[0], ">document ()"));
    EXPECT_TRUE(sEndsWith(lines[1], ">element (item)"));
    // One line per attribute of a known kind, in the dictionary's order.
    EXPECT_TRUE(sEndsWith(lines[2], ">  name: (string)value"));
    EXPECT_TRUE(sEndsWith(lines[3], ">  flag: (bool)1"));
    EXPECT_TRUE(sEndsWith(lines[4], ">  count: (number)-7"));
    EXPECT_TRUE(sEndsWith(lines[5], " text (words, words)"));
    EXPECT_TRUE(sEndsWith(lines[6], " processing instruction (pi)"));
    // Comments have no description of their own, so the line reports the type number instead.
    EXPECT_TRUE(sEndsWith(lines[7], " CXMLNode logDescription() unhandled type: 5"));
}

TEST(XMLNode, TreeLogsChildrenAndOptionallyOneLevelBelow)
{
    // Four levels deep, so that the test can tell one extra level from a full walk.
    CXMLNode root = CXMLNode(sXMLData("<r><a><b><c/></b></a>t</r>")).getChildAtIndex(0);

    // The node itself is not logged, only its direct children, each with the given prefix.
    std::vector<std::string> shallow = sLoggedLines([&] { root.logTree(CString("-"), false); });
    ASSERT_EQ(shallow.size(), 2u);
    EXPECT_TRUE(sEndsWith(shallow[0], " -element (a)"));
    EXPECT_TRUE(sEndsWith(shallow[1], " -text (t, t)"));

    // With the flag set, b follows its parent a with two more spaces of indentation, before the
    // next child t. Element c lies one level further down and stays out.
    std::vector<std::string> deep = sLoggedLines([&] { root.logTree(CString("-"), true); });
    ASSERT_EQ(deep.size(), 3u);
    EXPECT_TRUE(sEndsWith(deep[0], " -element (a)"));
    EXPECT_TRUE(sEndsWith(deep[1], " -  element (b)"));
    EXPECT_TRUE(sEndsWith(deep[2], " -text (t, t)"));
}

// MARK: Property lists

TEST(XMLPropertyList, ConvertsValuesWithItsOwnMapping)
{
    // Each key stands for one rule of the mapping, and the checks below take them in groups.
    std::string plist =
        sPlist("<dict>\n"
               "  <key>name</key><string>Song &amp; Title</string>\n"
               "  <key>empty</key><string></string>\n"
               "  <key>closed</key><string/>\n"
               "  <key>blank</key><string> </string>\n"
               "  <key>reference</key><string>x&#65;y</string>\n"
               "  <key>cdata</key><string>a<![CDATA[<b>]]></string>\n"
               "  <key>negative</key><integer>-5</integer>\n"
               "  <key>trailing</key><integer>12ab</integer>\n"
               "  <key>nodigits</key><integer>ab</integer>\n"
               "  <key>large</key><integer>18446744073709551615</integer>\n"
               "  <key>added</key><date>2010-01-02T03:04:05Z</date>\n"
               "  <key>yes</key><true/>\n"
               "  <key>no</key><false/>\n"
               "  <key>ratio</key><real>0.5</real>\n"
               "  <key>blob</key><data>AAE=</data>\n"
               "  <key>nested</key><dict><key>inner</key><integer>3</integer></dict>\n"
               "  <key>list</key><array><string>a</string><string></string><date>d</date></array>\n"
               "  <key>numbers</key><array><integer>1</integer><integer>2</integer></array>\n"
               "  <key>name</key><string>Second &#x263A;</string>\n"
               "  <key>odd</key>\n"
               "</dict>");
    CDictionaryX dictionary;
    std::vector<std::string> lines =
        sLoggedLines([&] { dictionary = CXMLNode::dictionaryFromXMLPropertyList(sXMLData(plist)); });

    EXPECT_NE(getPlatformDictionary(dictionary), nullptr);
    // A repeated key takes the later value; the odd last child is ignored.
    EXPECT_EQ(dictionary.getString(CString("name")), CString("Second \xE2\x98\xBA"));
    // Empty strings are dropped whether written as a pair of tags or closed at once, real and data
    // have no counterpart, and the last key has no value.
    for (const char* absent : {"empty", "closed", "ratio", "blob", "odd"})
        EXPECT_FALSE(dictionary.containsKey(CString(absent))) << absent;
    // A string of white space is not empty and keeps its space.
    EXPECT_EQ(dictionary.getString(CString("blank")), CString(" "));
    EXPECT_EQ(dictionary.getString(CString("reference")), CString("xAy"));
    // Text and a CDATA section next to it are joined into one value.
    EXPECT_EQ(dictionary.getString(CString("cdata")), CString("a<b>"));

    struct SNumberCase
    {
        const char* key;
        SInt64 value;
    };
    // Reading stops at the first character that is no digit, so "12ab" gives 12 and "ab" gives 0.
    // The large value is 2^64 - 1, whose 64 bits read as a signed number are -1.
    for (const SNumberCase& c : {SNumberCase{"negative", -5}, SNumberCase{"trailing", 12},
                                 SNumberCase{"nodigits", 0}, SNumberCase{"large", -1}}) {
        EXPECT_EQ(dictionary.getValueType(CString(c.key)), kDictionaryValueTypeNumber) << c.key;
        // The default 99 tells a missing key from a stored zero, which matters for "nodigits".
        EXPECT_EQ(dictionary.getSInt64(CString(c.key), 99), c.value) << c.key;
    }
    EXPECT_EQ(dictionary.getValueType(CString("added")), kDictionaryValueTypeString);
    EXPECT_EQ(dictionary.getString(CString("added")), CString("2010-01-02T03:04:05Z"));
    EXPECT_EQ(dictionary.getValueType(CString("yes")), kDictionaryValueTypeBool);
    // Each default is the opposite of the expected value, so a missing key would fail the check.
    EXPECT_TRUE(dictionary.getBool(CString("yes"), false));
    EXPECT_FALSE(dictionary.getBool(CString("no"), true));
    EXPECT_EQ(dictionary.getDictionary(CString("nested")).getSInt64(CString("inner")), 3);

    // Three items are given and two remain: the empty string is dropped, and the date becomes a
    // string, so it fits beside the first item.
    CArrayX list = dictionary.getArray(CString("list"));
    ASSERT_EQ(list.getCount(), 2u);
    EXPECT_EQ(list.getStringAtIndex(0), CString("a"));
    EXPECT_EQ(list.getStringAtIndex(1), CString("d"));
    CArrayX numbers = dictionary.getArray(CString("numbers"));
    ASSERT_EQ(numbers.getCount(), 2u);
    EXPECT_EQ(numbers.getNumberAtIndex(1).getSInt64(), 2);

    // Only the unknown types are logged; dropped empty strings and the key without a value pass
    // silently.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(sEndsWith(lines[0], " converting dict node to dict: unknown value type: real"));
    EXPECT_TRUE(sEndsWith(lines[1], " converting dict node to dict: unknown value type: data"));
}

TEST(XMLPropertyList, ArraysTakeItemsOfOneKind)
{
    // The leading dictionary settles the kind of the array. The items in between are left out one
    // by one, and the dictionary after them is still taken.
    std::string plist = sPlist("<dict><key>items</key><array>\n"
                               "  <dict><key>n</key><integer>1</integer></dict>\n"
                               "  <true/>\n"
                               "  <string>not a dictionary</string>\n"
                               "  <array><string>nor this</string></array>\n"
                               "  <dict><key>n</key><integer>2</integer></dict>\n"
                               "</array>\n"
                               "<key>deep</key><array><array><integer>7</integer></array></array>\n"
                               "</dict>");
    CDictionaryX dictionary;
    std::vector<std::string> lines =
        sLoggedLines([&] { dictionary = CXMLNode::dictionaryFromXMLPropertyList(sXMLData(plist)); });

    CArrayX items = dictionary.getArray(CString("items"));
    ASSERT_EQ(items.getCount(), 2u);
    EXPECT_EQ(items.getDictionaryAtIndex(0).getSInt64(CString("n")), 1);
    EXPECT_EQ(items.getDictionaryAtIndex(1).getSInt64(CString("n")), 2);
    // Arrays may hold arrays as long as all items are of that kind.
    EXPECT_EQ(dictionary.getArray(CString("deep")).getArrayAtIndex(0).getNumberAtIndex(0).getSInt64(), 7);

    ASSERT_EQ(lines.size(), 3u);
    // A boolean is converted as a value of a dictionary but is an unknown type as an item of an
    // array.
    EXPECT_TRUE(sEndsWith(lines[0], " converting array node to array: unknown value type: true"));
    EXPECT_TRUE(
        sEndsWith(lines[1], " converting array node to array: value type differs from the array's: string"));
    EXPECT_TRUE(
        sEndsWith(lines[2], " converting array node to array: value type differs from the array's: array"));
}

TEST(XMLPropertyList, PairsAreTakenByPosition)
{
    // The key element's name is not looked at; a key without text and a value that is no element skip
    // their pair, and the pairs after them stay in step.
    std::string plist = sPlist("<dict>\n"
                               "  <name>first</name><string>1</string>\n"
                               "  <key/><string>lost</string>\n"
                               "  <key>text</key>loose text\n"
                               "  <key><b>x</b>y</key><string>named by the element</string>\n"
                               "  <!-- a comment is no child --><key>last</key><string>4</string>\n"
                               "</dict>");
    CDictionaryX dictionary = CXMLNode::dictionaryFromXMLPropertyList(sXMLData(plist));
    // Of five pairs two are skipped: the one whose key is empty, and the one whose value is loose
    // text.
    EXPECT_EQ(dictionary.getCount(), 3u);
    EXPECT_EQ(dictionary.getString(CString("first")), CString("1"));
    // The first child of the key element gives the key. Here that is element b, so its name is
    // used and neither "x" nor "y".
    EXPECT_EQ(dictionary.getString(CString("b")), CString("named by the element"));
    EXPECT_EQ(dictionary.getString(CString("last")), CString("4"));
}

TEST(XMLPropertyList, AnythingButADictionaryInAPlistGivesAnEmptyDictionary)
{
    // These are, in order, no content, no XML, an array in place of the dictionary, an unclosed
    // dictionary, a dictionary without plist, a plist that is not the root, and text placed before
    // the dictionary.
    const std::string texts[] = {
        "",
        "garbage",
        sPlist("<array><string>a</string></array>"),
        sPlist("<dict><key>a</key><string>b</string>"),
        "<dict><key>a</key><string>b</string></dict>",
        "<root><plist><dict><key>a</key><string>b</string></dict></plist></root>",
        // The first child of that name decides.
        "<plist>dict<dict><key>a</key><string>b</string></dict></plist>",
    };
    for (const std::string& text : texts) {
        CDictionaryX dictionary = CXMLNode::dictionaryFromXMLPropertyList(sXMLData(text));
        EXPECT_EQ(dictionary.getCount(), 0u) << text;
        // Even a refused document gives a platform-backed dictionary, so callers need no special
        // case for failure.
        EXPECT_NE(getPlatformDictionary(dictionary), nullptr);
    }
    // Only the first dictionary counts.
    CDictionaryX first = CXMLNode::dictionaryFromXMLPropertyList(sXMLData(
        sPlist("<dict><key>a</key><string>1</string></dict><dict><key>b</key><string>2</string></dict>")));
    EXPECT_EQ(first.getCount(), 1u);
    EXPECT_TRUE(first.containsKey(CString("a")));
}

// MARK: Untrusted documents

TEST(XMLUntrusted, ExternalEntitiesAndDTDsAreNeverLoaded)
{
    CTemporaryFile secret("secret-contents");
    // Depends on the file above, whose path it contains. Whoever loaded this DTD and expanded leak
    // would end up with the contents of that file.
    CTemporaryFile dtd("<!ENTITY leak SYSTEM \"file://" + secret.getPath() + "\">");
    struct SCase
    {
        std::string document;
        // Whether it is read at all: a reference to an entity that no read declaration declares makes a
        // document malformed when nothing outside it may declare the entity.
        bool isRead;
    };
    const SCase cases[] = {
        // A general entity of the internal subset.
        {"<!DOCTYPE plist [ <!ENTITY leak SYSTEM \"file://" + secret.getPath() +
             "\"> ]><plist><dict><key>k</key><string>[&leak;]</string></dict></plist>",
         true},
        // An external DTD that would declare it.
        {"<!DOCTYPE plist SYSTEM \"file://" + dtd.getPath() +
             "\"><plist><dict><key>k</key><string>[&leak;]</string></dict></plist>",
         true},
        // A parameter entity that would declare it.
        {"<!DOCTYPE plist [ <!ENTITY % p SYSTEM \"file://" + dtd.getPath() +
             "\"> %p; ]><plist><dict><key>k</key><string>[&leak;]</string></dict></plist>",
         false},
    };
    for (const SCase& c : cases) {
        // Each document goes through both the converter and the tree parser, since each has to
        // refuse external content.
        CDictionaryX dictionary = CXMLNode::dictionaryFromXMLPropertyList(sXMLData(c.document));
        CXMLNode tree(sXMLData(c.document));
        std::string xml = sXMLText(tree.getXMLData());
        EXPECT_EQ(xml.find("secret-contents"), std::string::npos) << xml;
        if (c.isRead) {
            // The converter drops the unexpanded reference and keeps the brackets around it, while
            // the tree keeps the reference as a node and writes it back as it was.
            EXPECT_EQ(dictionary.getString(CString("k")), CString("[]")) << c.document;
            EXPECT_NE(xml.find("[&leak;]"), std::string::npos) << xml;
        } else {
            EXPECT_EQ(dictionary.getCount(), 0u) << c.document;
            EXPECT_EQ(tree.getNodeType(), CXMLNode::kNodeTypeNone) << c.document;
        }
    }
}

TEST(XMLUntrusted, EntityExpansionBombsAreRefused)
{
    // Each level refers ten times to the one below, so e1 stands for ten copies of e0 and e9 for
    // 10^9 copies, from a declaration of a few hundred bytes.
    std::string declarations = "<!ENTITY e0 \"lollollollollollollollollollol\">";
    for (int level = 1; level <= 9; level++) {
        std::string reference = "&e" + std::to_string(level - 1) + ";";
        std::string value;
        for (int i = 0; i < 10; i++)
            value += reference;
        declarations += "<!ENTITY e" + std::to_string(level) + " \"" + value + "\">";
    }
    // The first document refers to e9 in element content and the second in an attribute value,
    // because attribute values are expanded while the tag is being read.
    const std::string documents[] = {
        "<!DOCTYPE plist [" + declarations +
            "]><plist><dict><key>k</key><string>&e9;</string></dict></plist>",
        "<!DOCTYPE plist [" + declarations + "]><plist><dict><key>k</key><string a=\"&e9;\"/></dict></plist>",
    };
    for (const std::string& document : documents) {
        // The steady clock is not moved by changes to the system time, so the measured span is
        // reliable.
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CXMLNode(sXMLData(document)).getNodeType(), CXMLNode::kNodeTypeNone);
        EXPECT_EQ(CXMLNode::dictionaryFromXMLPropertyList(sXMLData(document)).getCount(), 0u);
        // Refused without expanding: the expansion would be three billion characters, far past this bound
        // that only a hang reaches.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::duration<double>(testwait::kDefaultTimeoutSeconds));
    }
}

// MARK: URL texts

TEST(XMLURLText, EscapingTreatsSemicolonsAndAtSignsApart)
{
    struct SCase
    {
        const char* text;
        const char* escaped;
    };
    // Slashes, colons and "#" stay, so a whole URL can be passed. A percent sign becomes %25,
    // since otherwise unescaping could not tell it from the start of an escape.
    const SCase cases[] = {
        {"a b;c@d", "a%20b%3Bc%40d"},
        {"file://localhost/Music/\xC3\xA9t\xC3\xA9 #1.m4a", "file://localhost/Music/%C3%A9t%C3%A9%20#1.m4a"},
        {"50% off", "50%25%20off"},
        {"", ""},
    };
    // Every case is checked in both directions, so escaping and unescaping are each other's
    // inverse for these texts.
    for (const SCase& c : cases) {
        EXPECT_EQ(CXMLNode::escapeURLString(CString(c.text)).getUTF8String(), c.escaped) << c.text;
        EXPECT_EQ(CXMLNode::unescapeURLString(CString(c.escaped)).getUTF8String(), c.text) << c.escaped;
    }
}

TEST(XMLURLText, UnescapingKeepsWhatMakesNoText)
{
    struct SCase
    {
        const char* text;
        const char* unescaped;
    };
    // Hexadecimal digits count in either case, and an escape that is cut off or has other
    // characters stays as it is. In the last case the semicolon is still decoded, but %20 is not,
    // because the byte FF next to it is not valid UTF-8.
    const SCase cases[] = {
        {"%3b%3B%40%2f", ";;@/"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        // A NUL would cut the text short; bytes that are no UTF-8 leave every other escape in place.
        {"a%00b", "a%00b"},
        {"%FF%3B%20", "%FF;%20"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CXMLNode::unescapeURLString(CString(c.text)).getUTF8String(), c.unescaped) << c.text;
}

} // namespace
