// The iteration protocol shared by arrays, dictionaries and sets: an advance procedure, the container's
// iterator state (owned, cloned with the record) and the current item (null at the end).
#pragma once

#include "toolbox/Types.h"

class CIteratorInfo
{
public:
    virtual ~CIteratorInfo() = default;
    virtual CIteratorInfo* clone() const = 0;
};

class CIterator
{
public:
    using AdvanceProc = void* (*)(CIteratorInfo& info);

    CIterator(AdvanceProc advanceProc, CIteratorInfo* info, void* firstValue)
        : mAdvanceProc(advanceProc), mInfo(info), mCurrentValue(firstValue)
    {
    }
    CIterator(const CIterator& other)
        : mAdvanceProc(other.mAdvanceProc), mInfo(other.mInfo != nullptr ? other.mInfo->clone() : nullptr),
          mCurrentValue(other.mCurrentValue)
    {
    }
    CIterator& operator=(const CIterator& other)
    {
        if (this != &other) {
            CIteratorInfo* info = (other.mInfo != nullptr) ? other.mInfo->clone() : nullptr;
            delete mInfo;
            mAdvanceProc = other.mAdvanceProc;
            mInfo = info;
            mCurrentValue = other.mCurrentValue;
        }
        return *this;
    }
    virtual ~CIterator() { delete mInfo; }

    bool hasValue() const { return mCurrentValue != nullptr; }
    void* getCurrentValue() const { return mCurrentValue; }
    void advance() { mCurrentValue = (mAdvanceProc != nullptr) ? mAdvanceProc(*mInfo) : nullptr; }

private:
    AdvanceProc mAdvanceProc;
    CIteratorInfo* mInfo;
    void* mCurrentValue;
};

// An iterator whose current value is the address of a slot holding a T* (arrays): yields T&.
template <typename T> class TIteratorD : public CIterator
{
public:
    TIteratorD(const CIterator& iterator) : CIterator(iterator) {}

    T& operator*() const { return **static_cast<T**>(getCurrentValue()); }
    T* operator->() const { return *static_cast<T**>(getCurrentValue()); }
};
