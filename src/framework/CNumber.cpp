/*
 * Wraps a reference-counted platform number. The value constructors create one and hand it to
 * adopt; copies retain the same one, so copying costs no new number, and the destructor gives the
 * reference back. Creation can fail and leave a null number, so the getters assert on null and
 * answer 0, while comparing and testing the kind accept null quietly.
 */
#include "framework/CNumber.h"

#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

const CNumber CNumber::mZero(SInt32(0));

// Takes over the reference that create returned, so it doesn't retain. It doesn't release a number
// held before, which makes it fit for constructors only.
void CNumber::adopt(platform::CPLNumber* number)
{
    mNumber = number;
    if (mNumber == nullptr)
        logErrorCode(kMemoryFailedError, "creating CFNumberRef", __FILE__, "CNumber", __LINE__);
}

CNumber::CNumber(Float32 value)
{
    adopt(platform::CPLNumber::create(value));
}
CNumber::CNumber(Float64 value)
{
    adopt(platform::CPLNumber::create(value));
}
CNumber::CNumber(SInt8 value)
{
    adopt(platform::CPLNumber::create(value));
}
CNumber::CNumber(SInt16 value)
{
    adopt(platform::CPLNumber::create(value));
}
CNumber::CNumber(SInt32 value)
{
    adopt(platform::CPLNumber::create(value));
}
CNumber::CNumber(SInt64 value)
{
    adopt(platform::CPLNumber::create(value));
}
CNumber::CNumber(UInt8 value)
{
    adopt(platform::CPLNumber::create(SInt64(value)));
}
CNumber::CNumber(UInt16 value)
{
    adopt(platform::CPLNumber::create(SInt64(value)));
}
CNumber::CNumber(UInt32 value)
{
    adopt(platform::CPLNumber::create(SInt64(value)));
}
// The largest UInt64, 18446744073709551615, is held as −1; getUInt64 casts it back to the same
// bits.
CNumber::CNumber(UInt64 value)
{
    adopt(platform::CPLNumber::create(SInt64(value)));
}
CNumber::CNumber(const platform::CPLNumber& number)
{
    adopt(platform::CPLNumber::createCopy(number));
}

CNumber::CNumber(const CNumber& other) : mNumber(other.mNumber)
{
    if (mNumber != nullptr)
        mNumber->retain();
}

CNumber& CNumber::operator=(const CNumber& other)
{
    // Retaining before releasing keeps self-assignment right: with a single reference, releasing
    // first would destroy the number about to be kept.
    if (other.mNumber != nullptr)
        other.mNumber->retain();
    if (mNumber != nullptr)
        mNumber->release();
    mNumber = other.mNumber;
    return *this;
}

CNumber::~CNumber()
{
    if (mNumber != nullptr)
        mNumber->release();
}

Float32 CNumber::getFloat32() const
{
    if (AssertFailIfNil(mNumber))
        return 0;
    return mNumber->getFloat32();
}

Float64 CNumber::getFloat64() const
{
    if (AssertFailIfNil(mNumber))
        return 0;
    return mNumber->getFloat64();
}

SInt8 CNumber::getSInt8() const
{
    if (AssertFailIfNil(mNumber))
        return 0;
    return mNumber->getSInt8();
}

SInt16 CNumber::getSInt16() const
{
    if (AssertFailIfNil(mNumber))
        return 0;
    return mNumber->getSInt16();
}

SInt32 CNumber::getSInt32() const
{
    if (AssertFailIfNil(mNumber))
        return 0;
    return mNumber->getSInt32();
}

SInt64 CNumber::getSInt64() const
{
    if (AssertFailIfNil(mNumber))
        return 0;
    return mNumber->getSInt64();
}

bool CNumber::isFloatType(UInt8* byteSize) const
{
    // Without a number the caller's byteSize is left unwritten.
    if (mNumber == nullptr)
        return false;
    if (byteSize != nullptr)
        *byteSize = UInt8(mNumber->getByteSize());
    return mNumber->isFloatType();
}

// Two null numbers compare as 0; null against 5 gives −1, and 5 against null gives 1.
SInt32 CNumber::compare(const CNumber& other) const
{
    // A number that could not be made orders before every other.
    if ((mNumber == nullptr) || (other.mNumber == nullptr))
        return (mNumber == other.mNumber) ? 0 : ((mNumber == nullptr) ? -1 : 1);
    return mNumber->compare(*other.mNumber);
}

bool CNumber::operator==(const CNumber& other) const
{
    return platform::isEqual(mNumber, other.mNumber);
}
