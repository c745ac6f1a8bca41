/*
 * Keeps a URL's text in one reference-counted object that copies share, so copying a URL only
 * raises a count.
 */
#include "toolbox/CURL.h"

#include "toolbox/ReferenceCountable.h"

class CURLInternals : public TReferenceCountable<CURLInternals>
{
public:
    explicit CURLInternals(const CString& string) : mString(string) {}

    CString mString;
};

CURL::CURL(const CString& string) : mInternals(new CURLInternals(string)) {}

CURL::CURL(const CURL& other) : mInternals(other.mInternals->addReference()) {}

CURL& CURL::operator=(const CURL& other)
{
    // Taken before the old reference is dropped, so self-assignment cannot free the object.
    CURLInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CURL::~CURL()
{
    mInternals->removeReference();
}

CString CURL::getString() const
{
    return mInternals->mString;
}
