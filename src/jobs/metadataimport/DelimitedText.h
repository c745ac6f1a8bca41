// Rows of a spreadsheet saved as delimited text. Lines end at a CR or an LF, a run of both ends one line
// and blank lines are skipped. A tab line splits at every tab, empty fields kept. A comma line splits at
// every comma outside double quotes: a quote toggles quoting and is dropped, empty fields between commas
// are kept and an empty last field is dropped. Quotes doubled inside a cell are not undone: the template
// files the importer writes never double them either.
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

// The fields of one line. A detecting kind is settled on this line and stays settled.
TArray<CString> splitDelimitedLine(const CString& line, UInt32& delimiterKind);

// The next line of the file that is not blank, split as above. 0 with the fields, or the read's result
// ('OSSt' −39 at the end of the file) with none.
[[nodiscard]] ResultCode readDelimitedRow(CFileX& file, UInt32& delimiterKind, TArray<CString>& fields);
