// An optional value. Reading an empty one is a fatal assertion.
#pragma once

#include "toolbox/Assertion.h"

#include <utility>

// The value member exists even in an empty optional, so T needs a default constructor; mHasValue
// alone decides whether it counts.
template <typename T> class TOptional
{
public:
    TOptional() : mHasValue(false), mValue() {}
    TOptional(const T& value) : mHasValue(true), mValue(value) {}
    TOptional(T&& value) : mHasValue(true), mValue(std::move(value)) {}

    bool hasValue() const { return mHasValue; }

    const T& operator*() const
    {
        AssertFailIf(!mHasValue);
        return mValue;
    }
    T& operator*()
    {
        AssertFailIf(!mHasValue);
        return mValue;
    }
    // Goes through operator*, so member access on an empty optional hits the same assertion.
    const T* operator->() const { return &**this; }
    T* operator->() { return &**this; }

    // The value, or the fallback when empty.
    const T& getValue(const T& fallback) const { return mHasValue ? mValue : fallback; }

    bool operator==(const TOptional<T>& other) const
    {
        // Two empty optionals are equal; mValue is compared only when both sides hold one.
        return (mHasValue == other.mHasValue) && (!mHasValue || (mValue == other.mValue));
    }

private:
    bool mHasValue;
    T mValue;
};
