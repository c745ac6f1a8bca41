// A URL value: the URL's text, shared between copies and never changed.
#pragma once

#include "toolbox/CString.h"

class CURLInternals;

class CURL
{
public:
    explicit CURL(const CString& string);
    CURL(const CURL& other);
    CURL& operator=(const CURL& other);
    ~CURL();

    CString getString() const;

private:
    CURLInternals* mInternals;
};
