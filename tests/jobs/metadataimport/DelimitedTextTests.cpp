// Spreadsheet text read as a table: line ends, blank lines, quoting, empty fields and the detection of the
// delimiter, through the importer's reading of a file's first rows.
#include "MetadataImportTestSupport.h"

using namespace metadataimporttest;

namespace {

// One table to parse: the bytes of the file, the delimiter kind given to the importer and the rows
// expected from it. The name goes into the trace, so a failure tells which case broke.
struct SReadCase
{
    const char* mName;
    std::string mContents;
    UInt32 mDelimiterKind;
    Rows mRows;
};

class DelimitedText : public CMetadataImportFixture
{
};

TEST_F(DelimitedText, ReadsRowsAsTheirDelimiterSplitsThem)
{
    // Tabs and commas treat empty fields differently: "a\t\t\tb" gives four fields, while "a,b,"
    // gives two, since nothing follows the last comma. Detection is settled by the first row:
    // "a\tb" makes two tab fields, so the later "c,d" stays one field. In the split quote case the
    // opening quote is byte 0 and the x's are bytes 1 to 1022, which puts the doubled quote at
    // bytes 1023 and 1024, on either side of a 1024 byte boundary.
    const SReadCase kCases[] = {
        {"quoted comma cell keeps its comma, loses its quotes",
         "\"a,b\",\"c\"\n",
         kDelimiterKindComma,
         {{"a,b", "c"}}},
        {"two empty tab cells stay two fields", "a\t\t\tb\n", kDelimiterKindTab, {{"a", "", "", "b"}}},
        {"a trailing comma drops one field", "a,b,\n", kDelimiterKindComma, {{"a", "b"}}},
        {"empty fields between commas are kept", "a,,b\n", kDelimiterKindComma, {{"a", "", "b"}}},
        {"CR, LF and runs of both end lines; blank lines are skipped",
         "\r\n\na\tb\r\r\n\nc\td\re\tf",
         kDelimiterKindTab,
         {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"detection: tabs give two fields, tab for good",
         "a\tb\nc,d\n",
         kDelimiterKindDetect,
         {{"a", "b"}, {"c,d"}}},
        {"detection: fewer than two tab fields, comma for good",
         "a,b\nc\td,e\n",
         kDelimiterKindDetect,
         {{"a", "b"}, {"c\td", "e"}}},
        {"a doubled quote inside quotes is one quote",
         "\"say \"\"hi\"\"\",x\n\"Loop, the \"\"one\"\"\"\n",
         kDelimiterKindComma,
         {{"say \"hi\"", "x"}, {"Loop, the \"one\""}}},
        {"a quoted empty field is one empty field", "a,\"\",b\n", kDelimiterKindComma, {{"a", "", "b"}}},
        {"a line end inside quotes stays in the field, blank lines and CR LF included",
         "\"one\ntwo\",x\r\n\"three\r\n\r\nfour\",y\n",
         kDelimiterKindComma,
         {{"one\ntwo", "x"}, {"three\r\n\r\nfour", "y"}}},
        {"detection: a comma row that spans lines is read whole",
         "\"one\ntwo\",x\nc,d\n",
         kDelimiterKindDetect,
         {{"one\ntwo", "x"}, {"c", "d"}}},
        {"a quote inside a field is text; after a closing quote the field goes on",
         "5\" floppy,\"say\"s\",x\ny\n",
         kDelimiterKindComma,
         {{"5\" floppy", "says\"", "x"}, {"y"}}},
        {"a doubled quote split between two reads of the file is still one quote",
         "\"" + std::string(1022, 'x') + "\"\"y\",k\nz\n",
         kDelimiterKindComma,
         {{std::string(1022, 'x') + "\"y", "k"}, {"z"}}},
        {"a quote never closed runs to the end of the file",
         "a,\"b\nc,d\n",
         kDelimiterKindComma,
         {{"a", "b\nc,d\n"}}},
        {"tab rows keep their quotes and end at every line end",
         "\"a\tb\"\n\"c\nd\"\te\n",
         kDelimiterKindTab,
         {{"\"a", "b\""}, {"\"c"}, {"d\"", "e"}}},
    };
    for (const SReadCase& readCase : kCases) {
        SCOPED_TRACE(readCase.mName);
        makeFile("in.txt", readCase.mContents);
        auto importer = newImporter("in.txt", readCase.mDelimiterKind, {});
        TNArray<TArray<CString>> rows;
        // Ten rows are more than the three that the longest case holds, so the reading runs into
        // the end of the file in every case, and the rows read before that are still handed over.
        ResultCode result = importer->readColumnTitles(10, rows);
        // Fewer rows than asked for: the last read met the end of the file.
        EXPECT_EQ(result, kEndOfDataError);
        // Standard strings let the whole table be compared at once and printed by the test
        // framework when it differs.
        Rows got;
        for (UInt32 i = 0; i < rows.getCount(); i++)
            got.push_back(sTexts(rows[i]));
        EXPECT_EQ(got, readCase.mRows);
    }
}

TEST_F(DelimitedText, ReadingStopsAfterTheRowsAskedFor)
{
    // Three rows in the file and two asked for: the count is met before the end of the file, so
    // the result is kNoError and not kEndOfDataError.
    makeFile("in.txt", "a\tb\nc\td\ne\tf\n");
    auto importer = newImporter("in.txt", kDelimiterKindDetect, {});
    TNArray<TArray<CString>> rows;
    EXPECT_EQ(importer->readColumnTitles(2, rows), kNoError);
    // A fatal check, because the next line indexes the second row.
    ASSERT_EQ(rows.getCount(), 2u);
    EXPECT_EQ(sTexts(rows[1]), (std::vector<std::string>{"c", "d"}));
    // A second reading starts over and empties the output first.
    EXPECT_EQ(importer->readColumnTitles(1, rows), kNoError);
    EXPECT_EQ(rows.getCount(), 1u);
}

TEST_F(DelimitedText, AMissingFileIsTheImportersOwnError)
{
    // The file is never made, so the reading fails at the opening and must give code 1 of the
    // 'Meta' group, distinct from the end of data result of a short file.
    auto importer = newImporter("missing.txt", kDelimiterKindDetect, {});
    TNArray<TArray<CString>> rows;
    rows.add(TArray<CString>());
    EXPECT_EQ(importer->readColumnTitles(3, rows), makeResultCode('Meta', 1));
}

} // namespace
