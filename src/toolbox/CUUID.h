// A 128-bit universally unique identifier. Its text form is the 16 bytes in lower-case hexadecimal in the
// groups 8-4-4-4-12 ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx").
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"
#include "toolbox/Equatable.h"

struct SUUIDBytes
{
    UInt8 mBytes[16];

    bool operator==(const SUUIDBytes& other) const = default;
};

class CUUIDInternals;

class CUUID : public CHashable
{
public:
    // A new random identifier (version 4).
    CUUID();
    explicit CUUID(const SUUIDBytes& bytes);
    // The data must hold exactly 16 bytes.
    explicit CUUID(const CData& data);
    // Text of exactly 36 code units is read as the text form (the four separators are not looked at, a
    // pair that is not hexadecimal gives the value of its leading hexadecimal digit, or 0); text of any
    // other length gives a new random identifier.
    explicit CUUID(const CString& string);
    CUUID(const CUUID& other);
    CUUID& operator=(const CUUID& other);
    ~CUUID() override;

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CUUID&>(other);
    }
    bool operator==(const CUUID& other) const;
    bool operator!=(const CUUID& other) const { return !(*this == other); }
    // Hashes the Base64 text of the 16 bytes.
    void hashInto(CStringHasher& hasher) const override;

    CString getString() const;
    CData getData() const;
    SUUIDBytes getBytes() const;

    static const CUUID mNull;

private:
    CUUIDInternals* mInternals;
};
