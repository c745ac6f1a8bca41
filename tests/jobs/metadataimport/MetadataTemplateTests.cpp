// Template files: the header and rows by match method, read back by Python's csv module, and imported
// back into the assets they list.
#include "MetadataImportTestSupport.h"

#include <cstdio>

using namespace metadataimporttest;

namespace {

class MetadataTemplate : public CMetadataImportFixture
{
protected:
    // Reads the template through the importer's own parser. The limit of 100 is far above the rows
    // written, so the end of data result is expected and dropped; a file that cannot be read shows
    // up as a table that differs from the expected one.
    Rows readTemplate(const std::string& name, UInt32 delimiterKind)
    {
        auto reader = newImporter(name, delimiterKind, {});
        TNArray<TArray<CString>> rows;
        (void)reader->readColumnTitles(100, rows);
        Rows got;
        for (UInt32 i = 0; i < rows.getCount(); i++)
            got.push_back(sTexts(rows[i]));
        return got;
    }

    // The rows as Python's csv reader sees them; a failing run fails the test.
    Rows readWithPythonCSV(const std::string& name)
    {
        // Python joins the cells with the control character 0x1f instead of a comma, so that
        // commas and quotes inside cells come through unchanged. The empty newline argument leaves
        // line ends to the csv module. The path stands between single quotes in the shell command
        // and so must not contain one. Error output is joined to the normal output and ends up in
        // the failure message.
        std::string command = "python3 -c 'import csv,sys\n"
                              "for row in csv.reader(open(sys.argv[1], newline=\"\")):\n"
                              "    print(\"\\x1f\".join(row))' '" +
                              pathOf(name) + "' 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "could not run python3";
            return Rows();
        }
        char buffer[4096];
        size_t count;
        // Reads until the pipe is drained, and only then closes it for the exit status.
        while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        EXPECT_EQ(::pclose(pipe), 0) << output;
        Rows rows;
        size_t start = 0;
        // One output line is taken as one row, so this works only for cells without line ends.
        // Output that does not end in a line end still gives its last line.
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            std::string line = output.substr(start, end - start);
            std::vector<std::string> cells;
            size_t cellStart = 0;
            for (;;) {
                // Empty cells survive, also at the end: "a", separator, separator gives "a" and
                // two empty cells. An empty line gives a single empty cell.
                size_t cellEnd = line.find('\x1f', cellStart);
                cells.push_back(line.substr(cellStart, cellEnd - cellStart));
                if (cellEnd == std::string::npos)
                    break;
                cellStart = cellEnd + 1;
            }
            rows.push_back(cells);
            start = (end == std::string::npos) ? output.size() : end + 1;
        }
        return rows;
    }
};

// The titles that follow the identifying columns whatever the methods are, four in number.
const std::vector<std::string> kTail = {"Metadata Name", "Metadata Name", "Metadata Name",
                                        "Add more columns as desired"};

// The cells come in by value, so the caller's list stays as it is while the tail is added: two
// cells and a tail of four make a row of six.
std::vector<std::string> sRow(std::vector<std::string> cells, const std::vector<std::string>& tail)
{
    cells.insert(cells.end(), tail.begin(), tail.end());
    return cells;
}

TEST_F(MetadataTemplate, HeaderAndRowsFollowTheMatchMethods)
{
    // Four empty cells, the same width as the title tail, so data rows are as wide as the header.
    const std::vector<std::string> empty = {"", "", "", ""};
    struct SCase
    {
        const char* mName;
        UInt32 mLibraryMethod;
        UInt32 mAssetMethod;
        Rows mRows;
    };
    const std::string sounds = pathOf("Sounds"), rain = pathOf("Sounds/Rain"), other = pathOf("Other");
    // Library method 0 lists only the assets directly in Sounds and Other, three rows; the other
    // methods can name a child and list Rain's as well. Under method 1 the first library itself is
    // the empty path and Other goes by its name. Numbers are written plainly, 3 and not 03, and
    // assets without CD values show an empty name and zeros.
    const SCase kCases[] = {
        {"library names, file names (own assets only)",
         0,
         0,
         {sRow({"Library Name (Optional For Import)", "Filename"}, kTail), sRow({"Sounds", "a.wav"}, empty),
          sRow({"Sounds", "c.wav"}, empty), sRow({"Other", "a.wav"}, empty)}},
        {"paths relative to the first library, CD_Track_Index",
         1,
         1,
         {sRow({"Library Name or Tree Path", "CD_Track_Index"}, kTail), sRow({"", "Disc_03_07"}, empty),
          sRow({"", "Disc_03_08"}, empty), sRow({"Rain", ""}, empty), sRow({"Other", ""}, empty)}},
        {"full tree paths, CD name, track and index",
         2,
         2,
         {sRow({"Library Tree Path", "CD Name", "Track", "Index"}, kTail),
          sRow({"Sounds", "Disc", "3", "7"}, empty), sRow({"Sounds", "Disc", "3", "8"}, empty),
          sRow({"Sounds/Rain", "", "0", "0"}, empty), sRow({"Other", "", "0", "0"}, empty)}},
        {"folder paths",
         3,
         0,
         {sRow({"Library Folder Path", "Filename"}, kTail), sRow({sounds, "a.wav"}, empty),
          sRow({sounds, "c.wav"}, empty), sRow({rain, "b.wav"}, empty), sRow({other, "a.wav"}, empty)}},
    };
    for (const SCase& templateCase : kCases) {
        SCOPED_TRACE(templateCase.mName);
        // The input file in.txt does not exist and is not needed: a template is made from the
        // libraries and the two methods.
        auto importer = newImporter("in.txt", kDelimiterKindTab, {});
        importer->setLibraryMatchMethod(templateCase.mLibraryMethod);
        importer->setAssetMatchMethod(templateCase.mAssetMethod);
        ASSERT_EQ(importer->writeTemplateFile(fileAt("template.txt"), kDelimiterKindTab), kNoError);
        // Trailing empty cells are kept in tab files: each row keeps its full width.
        EXPECT_EQ(readTemplate("template.txt", kDelimiterKindTab), templateCase.mRows);
    }
}

TEST_F(MetadataTemplate, ACommaTemplateReadsInPythonAndImportsBack)
{
    // A comma and quotes in a name: the cell keeps both, in Python's reading and in the import's.
    mOtherA->getFileMediaInfoAtIndex(0)->setFilename(CString("rain, \"heavy\".wav"));
    auto importer = newImporter("in.txt", kDelimiterKindComma, {});
    importer->setLibraryMatchMethod(CMetadataImporter::kLibraryMatchTreePath);
    ASSERT_EQ(importer->writeTemplateFile(fileAt("template.csv"), kDelimiterKindComma), kNoError);
    // The first 22 characters cover the first cell with its quotes (19), the comma, and the start
    // of the second cell, which shows that cells are quoted even when their text does not call for
    // it.
    EXPECT_EQ(contentsOf("template.csv").substr(0, 22), "\"Library Tree Path\",\"F");

    const std::vector<std::string> empty = {"", "", "", ""};
    Rows expected = {sRow({"Library Tree Path", "Filename"}, kTail), sRow({"Sounds", "a.wav"}, empty),
                     sRow({"Sounds", "c.wav"}, empty), sRow({"Sounds/Rain", "b.wav"}, empty),
                     sRow({"Other", "rain, \"heavy\".wav"}, empty)};
    EXPECT_EQ(readWithPythonCSV("template.csv"), expected);

    // Filled in and read back: every listed asset is found again.
    std::string contents = contentsOf("template.csv");
    std::string filled;
    size_t start = 0;
    // Row 0 is the header, so the notes count from 1 for the assets. The loop relies on the last
    // line ending in a line end too: without one, end + 1 would wrap to 0 and start the file over.
    for (int row = 0; start < contents.size(); row++) {
        size_t end = contents.find('\n', start);
        // The line end is left off here and put back after the note. A data line then ends in a
        // comma and two quotes, and cutting two characters leaves the comma for the note to
        // follow.
        std::string line = contents.substr(start, end - start);
        // The last empty cell becomes this row's comment.
        line = line.substr(0, line.size() - 2) + "\"note " + std::to_string(row) + "\"";
        filled += line + "\n";
        start = end + 1;
    }
    makeFile("filled.csv", filled);
    // Six kinds for the six columns of the template: library, file name, three left out, and the
    // last one holding the notes. With no tab in the first line, detection must arrive at the
    // comma.
    auto back =
        newImporter("filled.csv", kDelimiterKindDetect, {'LNam', 'FlNm', 'IGNR', 'IGNR', 'IGNR', 'iTCo'});
    back->setLibraryMatchMethod(CMetadataImporter::kLibraryMatchTreePath);
    ASSERT_TRUE(back->areColumnKindsValid());
    run(*back);
    // Five rows are read and four match, as the header names no asset.
    EXPECT_EQ(mListener.mCounts.back(), 4u);
    // The note numbers follow the template's order: a.wav is row 1, c.wav 2, Rain's b.wav 3, and
    // the asset of Other with the comma and quotes in its name 4.
    EXPECT_EQ(mSoundsA->getString('iTCo').getUTF8String(), "note 1");
    EXPECT_EQ(mRainB->getString('iTCo').getUTF8String(), "note 3");
    EXPECT_EQ(mOtherA->getString('iTCo').getUTF8String(), "note 4");
}

TEST_F(MetadataTemplate, AnExistingFileIsReplaced)
{
    // Longer than the template, so a write that did not cut the old file would leave x's behind.
    makeFile("template.txt", std::string(5000, 'x'));
    auto importer = newImporter("in.txt", kDelimiterKindTab, {});
    ASSERT_EQ(importer->writeTemplateFile(fileAt("template.txt"), kDelimiterKindTab), kNoError);
    // This works because file name matching, in force here, writes no x. The titles
    // "CD_Track_Index" and "Index" do contain one, so another asset match method would break the
    // check.
    EXPECT_EQ(contentsOf("template.txt").find('x'), std::string::npos);
}

} // namespace
