// A number of a document that remembers its kind: Float32, Float64 or a signed integer of 8 to 64 bits.
// Unsigned values are held as SInt64 (zero-extended, so a UInt64 above the SInt64 range reads back
// negative); a writer learns only whether the number is floating and its byte size. Copies share the
// platform number.
#pragma once

#include "platform/PropertyList.h"
#include "toolbox/Types.h"

class CNumber
{
public:
    explicit CNumber(Float32 value);
    explicit CNumber(Float64 value);
    explicit CNumber(SInt8 value);
    explicit CNumber(SInt16 value);
    explicit CNumber(SInt32 value);
    explicit CNumber(SInt64 value);
    explicit CNumber(UInt8 value);
    explicit CNumber(UInt16 value);
    explicit CNumber(UInt32 value);
    explicit CNumber(UInt64 value);
    // A converted copy of a platform number, of the same kind.
    explicit CNumber(const platform::CPLNumber& number);
    CNumber(const CNumber& other);
    CNumber& operator=(const CNumber& other);
    virtual ~CNumber();

    Float32 getFloat32() const;
    Float64 getFloat64() const;
    SInt8 getSInt8() const;
    SInt16 getSInt16() const;
    SInt32 getSInt32() const;
    SInt64 getSInt64() const;
    // The low 8 and 16 bits of getSInt64, and getSInt64 reinterpreted.
    UInt8 getUInt8() const { return UInt8(getSInt64()); }
    UInt16 getUInt16() const { return UInt16(getSInt64()); }
    UInt32 getUInt32() const { return UInt32(getSInt64()); }
    UInt64 getUInt64() const { return UInt64(getSInt64()); }

    // True for Float32 and Float64; stores the byte size of the held kind when byteSize is not null.
    bool isFloatType(UInt8* byteSize = nullptr) const;

    // −1, 0 or 1 by value.
    SInt32 compare(const CNumber& other) const;
    bool operator==(const CNumber& other) const;
    bool operator!=(const CNumber& other) const { return !(*this == other); }
    bool operator<(const CNumber& other) const { return compare(other) < 0; }
    bool operator<=(const CNumber& other) const { return compare(other) <= 0; }
    bool operator>(const CNumber& other) const { return compare(other) > 0; }
    bool operator>=(const CNumber& other) const { return compare(other) >= 0; }

    // The platform number; null only when it could not be made.
    platform::CPLNumber* getNumberRef() const { return mNumber; }

    // The integer 0: the default of number reads.
    static const CNumber mZero;

private:
    void adopt(platform::CPLNumber* number);

    platform::CPLNumber* mNumber;
};
