// Shared, reference-counted internals behind every toolbox value. A handle holds a pointer to its
// internals; copying a handle adds a reference, and a handle about to change internals that others share
// first makes a private copy (copy on write). Counts are atomic: values are read from several threads.
#pragma once

#include "toolbox/Types.h"

#include <atomic>

template <typename T> class TReferenceCountable
{
public:
    constexpr TReferenceCountable() : mReferenceCount(1) {}
    TReferenceCountable(const TReferenceCountable<T>&) : mReferenceCount(1) {}
    TReferenceCountable<T>& operator=(const TReferenceCountable<T>&) = delete;
    virtual ~TReferenceCountable() = default;

    T* addReference()
    {
        mReferenceCount.fetch_add(1, std::memory_order_relaxed);
        return static_cast<T*>(this);
    }
    void removeReference()
    {
        if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    UInt32 getReferenceCount() const { return mReferenceCount.load(std::memory_order_acquire); }

protected:
    std::atomic<UInt32> mReferenceCount;
};

template <typename T> class TCopyOnWriteReferenceCountable : public TReferenceCountable<T>
{
public:
    // Returns the internals to write to: these when not shared, else a private copy (count 1) made with
    // T's copy constructor. The caller stores the result in its handle before changing anything.
    T* prepareForWrite()
    {
        if (this->getReferenceCount() > 1) {
            T* copy = new T(*static_cast<T*>(this));
            this->removeReference();
            return copy;
        }
        return static_cast<T*>(this);
    }
};
