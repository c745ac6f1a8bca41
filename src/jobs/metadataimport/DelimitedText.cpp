#include "jobs/metadataimport/DelimitedText.h"

#include <string>

namespace {

constexpr UInt64 kChunkSize = 1024;

bool sIsLineEnd(char byte)
{
    return (byte == '\r') || (byte == '\n');
}

// A comma row read byte by byte, as spreadsheets write it: a quote at the start of a field opens quoting;
// inside quotes two quotes stand for one and a single one closes the quoting; any other quote is text.
// Quotes and commas are single bytes in UTF-8 and never part of another character, so the row's UTF-8
// bytes are read one by one. One state per row.
class CCommaRowState
{
public:
    enum EMeaning { kText, kDropped, kFieldEnd, kLineEnd };

    EMeaning take(char byte)
    {
        if (mQuoteSeen) {
            mQuoteSeen = false;
            // A doubled quote inside quotes: the quote character itself, and the quoting goes on.
            if (byte == '"')
                return kText;
            // The quote before closed the quoting; this byte is read as outside quotes.
            mQuoted = false;
        }
        if (mQuoted) {
            if (byte != '"')
                return kText;
            // Whether it closes the quoting or stands for itself, the next byte tells.
            mQuoteSeen = true;
            return kDropped;
        }
        if (byte == ',') {
            mFieldStart = true;
            return kFieldEnd;
        }
        if (sIsLineEnd(byte))
            return kLineEnd;
        if ((byte == '"') && mFieldStart) {
            mQuoted = true;
            mFieldStart = false;
            return kDropped;
        }
        mFieldStart = false;
        return kText;
    }

private:
    bool mQuoted = false;
    bool mQuoteSeen = false;
    bool mFieldStart = true;
};

TArray<CString> sSplitCommaRow(const CString& row)
{
    const std::string text = row.getUTF8String();
    TNArray<CString> fields;
    std::string field;
    CCommaRowState state;
    for (char byte : text) {
        switch (state.take(byte)) {
        case CCommaRowState::kDropped:
            break;
        case CCommaRowState::kFieldEnd:
            fields.add(CString(field));
            field.clear();
            break;
        default:
            // A line end outside quotes does not end a row handed over whole: it stays text.
            field.push_back(byte);
            break;
        }
    }
    if (!field.empty())
        fields.add(CString(field));
    return fields;
}

// The bytes of the next row from the current position, without the line end that ends it; the file is
// left after that line end (the whole run of CR and LF, as far as the chunk read holds it: the next read
// passes over the rest as blank lines). A comma row goes on over a line end between quotes. NUL bytes are
// dropped. The end of data when nothing but line ends remained.
ResultCode sReadRowBytes(CFileX& file, bool commaRow, std::string& row)
{
    row.clear();
    bool started = false;
    CCommaRowState state;
    char buffer[kChunkSize];
    for (;;) {
        UInt64 count = 0;
        ResultCode result = file.readAvailableData(buffer, kChunkSize, count);
        if (result != kNoError)
            return started ? kNoError : result;
        for (UInt64 i = 0; i < count; i++) {
            const char byte = buffer[i];
            const bool rowEnds = commaRow ? (state.take(byte) == CCommaRowState::kLineEnd) : sIsLineEnd(byte);
            if (rowEnds) {
                // Line ends before the row are blank lines; a fresh state reads them all as line ends.
                if (!started)
                    continue;
                UInt64 runEnd = i + 1;
                while ((runEnd < count) && sIsLineEnd(buffer[runEnd]))
                    runEnd++;
                if (runEnd < count)
                    result = file.setPos(kFilePositionModeFromCurrent, SInt64(runEnd) - SInt64(count));
                return result;
            }
            started = true;
            if (byte != 0)
                row.push_back(byte);
        }
    }
}

} // namespace

TArray<CString> splitDelimitedLine(const CString& line, UInt32& delimiterKind)
{
    static const CString sTab("\t");
    if (delimiterKind == kDelimiterKindDetect) {
        TArray<CString> fields = line.components(sTab, true);
        if (fields.getCount() >= 2) {
            delimiterKind = kDelimiterKindTab;
            return fields;
        }
        delimiterKind = kDelimiterKindComma;
    }
    if (delimiterKind == kDelimiterKindTab)
        return line.components(sTab, true);
    return sSplitCommaRow(line);
}

ResultCode readDelimitedRow(CFileX& file, UInt32& delimiterKind, TArray<CString>& fields)
{
    fields.removeAll();
    for (;;) {
        const UInt64 start = file.getPos();
        std::string bytes;
        ResultCode result = sReadRowBytes(file, delimiterKind == kDelimiterKindComma, bytes);
        if (result != kNoError)
            return result;
        // A row of nothing but NUL bytes is as blank as an empty line.
        if (bytes.empty())
            continue;
        if (delimiterKind == kDelimiterKindDetect) {
            // The first line settles the kind; a comma row is then read again from its start, since
            // quotes may carry it on over line ends.
            (void)splitDelimitedLine(CString(bytes), delimiterKind);
            if (delimiterKind == kDelimiterKindComma) {
                if ((result = file.setPos(kFilePositionModeFromStart, SInt64(start))) != kNoError)
                    return result;
                continue;
            }
        }
        fields = splitDelimitedLine(CString(bytes), delimiterKind);
        return kNoError;
    }
}
