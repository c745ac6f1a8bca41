/*
 * Turns a TAB-separated text file into rows of fields and picks one column out of them. The reader
 * gathers the file's bytes in one buffer, then hands the whole buffer to the parser, so a line or
 * field split between two reads needs no special handling. The parser finds the lines and passes
 * each to a helper that splits it at the TABs. Picking a column works on finished rows and does
 * not touch the file.
 */
#include "jobs/settings/RegionNamesFile.h"

#include "framework/CFileX.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kReadChunkSize = 64 * 1024;

bool sIsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// One line (no line ends in it) as a row. As with the file's line reader, a NUL ends the line's text.
TNArray<CString> sRow(const char* line, size_t length)
{
    // Cutting here, before the split, means TABs behind a NUL make no fields. A line that begins
    // with a NUL still gives a row, with one empty field.
    length = ::strnlen(line, length);
    TNArray<CString> row;
    size_t fieldStart = 0;
    // The loop runs one step past the text so that the last field is closed like the others: "a",
    // TAB, TAB, "b" gives "a", "" and "b".
    for (size_t index = 0; index <= length; ++index) {
        if (index == length || line[index] == '\t') {
            row.add(CString(std::string(line + fieldStart, index - fieldStart)));
            fieldStart = index + 1;
        }
    }
    return row;
}

} // namespace

CRegionNameRows parseRegionNameRows(const char* bytes, size_t size)
{
    CRegionNameRows rows;
    size_t lineStart = 0;
    // The step at index == size closes a last line that has no line end; the test below checks the
    // index first, so no byte past the end is read.
    for (size_t index = 0; index <= size; ++index) {
        if (index < size && !sIsLineEnd(bytes[index]))
            continue;
        // For "a" CR LF "b", the CR at 1 adds "a" and moves lineStart to 2; the LF at 2 then finds
        // nothing between and adds no row.
        if (index > lineStart)
            rows.add(sRow(bytes + lineStart, index - lineStart));
        lineStart = index + 1;
    }
    return rows;
}

bool readRegionNameRows(CFileX& file, CRegionNameRows& rows)
{
    // Cleared before the open, so that a failed open does not leave the caller with rows of an
    // earlier file.
    rows.removeAll();
    if (file.open(CFileX::kOpenModeRead) != 0)
        return false;
    std::string contents;
    char buffer[kReadChunkSize];
    for (;;) {
        UInt64 count = 0;
        ResultCode result = file.readAvailableData(buffer, sizeof(buffer), count);
        if (result != 0) {
            // Anything but the end is a read error: only the whole lines before it count.
            if (result != kEndOfDataError) {
                // Drops the unfinished line: "ab", LF, "cd" is cut back to "ab" and its LF. With
                // no line end in the contents nothing is kept. The result is still true, so the
                // caller cannot tell this from a complete read.
                size_t lastEnd = contents.size();
                while (lastEnd > 0 && !sIsLineEnd(contents[lastEnd - 1]))
                    --lastEnd;
                contents.resize(lastEnd);
            }
            break;
        }
        contents.append(buffer, size_t(count));
    }
    (void)file.close();
    rows = parseRegionNameRows(contents.data(), contents.size());
    return true;
}

TNArray<CString> regionNamesAtPosition(const CRegionNameRows& rows, int position)
{
    TNArray<CString> names;
    // Must come before the conversions to UInt32 below, which would turn -1 into 4294967295.
    if (position < 0)
        return names;
    for (UInt32 row = 0; row < rows.getCount(); ++row) {
        const TNArray<CString>& fields = rows.getAt(row);
        // The count is tested first because rows may differ in length; a row too short for the
        // position is passed over.
        if (fields.getCount() > UInt32(position) && !fields.getAt(UInt32(position)).isEmpty())
            names.add(fields.getAt(UInt32(position)));
    }
    return names;
}
