// Roots of the polymorphic values: equality, and hashing into a 32-bit string hash.
#pragma once

#include "toolbox/Types.h"

#include <cstddef>

class CEquatable
{
public:
    virtual ~CEquatable() = default;

    // Compares with another value of the same class.
    virtual bool operator==(const CEquatable& other) const = 0;
};

// Folds bytes into a 32-bit hash: the state starts at 37, and every byte c, read as a signed 8-bit number,
// gives state = (state * 54059) ^ (c * 76963), modulo 2^32.
class CStringHasher
{
public:
    CStringHasher() = default;

    void add(const char* text);
    void add(const char* bytes, size_t count);
    UInt32 getValue() const { return mState; }

private:
    UInt32 mState = 37;
};

class CHashable : public CEquatable
{
public:
    // Adds the value's identifying text to the hasher.
    virtual void hashInto(CStringHasher& hasher) const = 0;

    UInt32 getHashValue() const
    {
        CStringHasher hasher;
        hashInto(hasher);
        return hasher.getValue();
    }
};
