#include "jobs/metadataimport/DelimitedText.h"

TArray<CString> splitDelimitedLine(const CString& line, UInt32& delimiterKind)
{
    static const CString sTab("\t");
    static const CString sComma(",");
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
    return line.getQuotedComponents(sComma);
}

ResultCode readDelimitedRow(CFileX& file, UInt32& delimiterKind, TArray<CString>& fields)
{
    fields.removeAll();
    for (;;) {
        UInt64 result = kNoError;
        CString line = file.readLine(result);
        if (result != kNoError)
            return result;
        // A file that starts with line ends gives an empty first line; runs further on are passed over
        // by the line reader itself.
        if (line.isEmpty())
            continue;
        fields = splitDelimitedLine(line, delimiterKind);
        return kNoError;
    }
}
