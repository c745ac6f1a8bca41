// Rows of a spreadsheet saved as delimited text. Rows end at a CR or an LF, a run of both ends one row and
// blank lines are skipped. A tab row splits at every tab, empty fields kept. A comma row is read as
// spreadsheets and this program's own list export write it: it splits at every comma outside double
// quotes; a quote at the start of a field opens quoting, inside quotes two quotes in a row stand for one
// quote while a single one closes the quoting, and any other quote is text; quotes that open or close are
// dropped. A line end inside quotes belongs to the field, so one row may span several lines of the file.
// Empty fields between commas are kept and an empty last field is dropped.
#pragma once

#include "framework/CFileX.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

enum EDelimiterKind : UInt32 {
    kDelimiterKindTab = 0,
    kDelimiterKindComma = 1,
    // Settled by the first row read: split at tabs, fewer than two fields make it comma for good.
    kDelimiterKindDetect = 2,
};

// The fields of one row's text. A detecting kind is settled on this row and stays settled.
TArray<CString> splitDelimitedLine(const CString& line, UInt32& delimiterKind);

// The next row of the file that is not blank, split as above. 0 with the fields, or the read's result
// ('OSSt' −39 at the end of the file) with none.
[[nodiscard]] ResultCode readDelimitedRow(CFileX& file, UInt32& delimiterKind, TArray<CString>& fields);
