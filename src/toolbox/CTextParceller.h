// Hands out the contents of a data source as lines of UTF-8 text. A shared handle: copies read through
// the one data source, which the last copy deletes.
#pragma once

#include "toolbox/CDataSource.h"
#include "toolbox/CString.h"

class CTextParcellerInternals;

class CTextParceller
{
public:
    // Takes over the heap data source.
    CTextParceller(CDataSource* dataSource);
    CTextParceller(const CTextParceller& other);
    CTextParceller& operator=(const CTextParceller& other);
    ~CTextParceller();

    UInt64 getSize() const;
    void close() const;

    // The next line without its line end. A line ends at a carriage return or line feed; the run of line
    // ends after it is skipped with it, so empty lines between line ends read together are passed over.
    // The last line needs no line end. At the end of the source the result is kDataSourceReadBeyondEndError
    // and the line is empty. A failing read passes its code out with the empty text.
    CString readLine(ResultCode& result) const;

private:
    CTextParcellerInternals* mInternals;
};
