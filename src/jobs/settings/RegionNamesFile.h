// The names file from which automatic regions may take their names: a text file of TAB-separated fields,
// one row per line. Lines end at CR or LF; a run of line ends ends one line, so blank lines give no row.
// Fields are kept as they stand, empty ones included. Reading costs time in proportion to the file.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CString.h"

#include <cstddef>

class CFileX;

using CRegionNameRows = TNArray<TNArray<CString>>;

// The rows of the bytes.
CRegionNameRows parseRegionNameRows(const char* bytes, size_t size);

// The rows of the file, read from its start; false, with no rows, when it cannot be opened. A read error
// stops reading: the whole lines read before it are kept.
bool readRegionNameRows(CFileX& file, CRegionNameRows& rows);

// The names in field position (from 0) of every row that has a non-empty field there, in row order,
// duplicates kept. A negative position gives none.
TNArray<CString> regionNamesAtPosition(const CRegionNameRows& rows, int position);
