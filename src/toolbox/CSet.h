// An unordered copy-on-write collection of distinct hashable items, held as pointers. An owning set
// deletes its items when they leave it (and a duplicate it is given); a plain set only refers to them.
// Iteration visits the sixteen hash chains in order (hash & 15 from 0 to 15), oldest first within a chain.
#pragma once

#include "toolbox/Equatable.h"
#include "toolbox/Iterator.h"

class CSetInternals;

class CSet
{
public:
    using ForEachProc = void (*)(CHashable& item, void* userData);

    explicit CSet(bool ownsItems = false);
    CSet(const CSet& other);
    CSet& operator=(const CSet& other);
    virtual ~CSet();

    // Adds the item unless an equal one (same hash, then the new item's operator==) is present; an owning
    // set takes the item over and deletes it when it is a duplicate. Writing to an owning set that holds
    // items while it is shared is fatal: its items can't be copied.
    void add(CHashable* item);
    bool contains(const CHashable& item) const;
    // Removes the equal item, deleting it when the set owns it.
    void remove(const CHashable& item);
    void removeAll();

    UInt32 getCount() const;
    bool isEmpty() const { return getCount() == 0; }

    // The current value is the item's CHashable*. Changing the set and then advancing is fatal.
    CIterator getIterator() const;
    void forEach(ForEachProc proc, void* userData) const;

    // Internals sharing, for tests and diagnostics.
    UInt32 getChangeCount() const;
    UInt32 getReferenceCount() const;
    bool sharesInternalsWith(const CSet& other) const { return mInternals == other.mInternals; }

protected:
    CSetInternals* mInternals;
};

// A set iterator that yields the items as T.
template <typename T> class TSetIterator : public CIterator
{
public:
    TSetIterator(const CIterator& iterator) : CIterator(iterator) {}

    T& operator*() const { return *getItem(); }
    T* operator->() const { return getItem(); }
    T* getItem() const { return static_cast<T*>(static_cast<CHashable*>(getCurrentValue())); }
};

template <typename T> class TSet : public CSet
{
public:
    explicit TSet(bool ownsItems) : CSet(ownsItems) {}
    TSet(const TSet<T>& other) : CSet(other) {}
    TSet<T>& operator=(const TSet<T>& other)
    {
        CSet::operator=(other);
        return *this;
    }
    ~TSet() override = default;

    void add(T* item) { CSet::add(item); }
    bool contains(const T& item) const { return CSet::contains(item); }
    void remove(const T& item) { CSet::remove(item); }

    TSetIterator<T> getIterator() const { return CSet::getIterator(); }
    void forEach(void (*proc)(T& item, void* userData), void* userData) const
    {
        for (TSetIterator<T> iterator = getIterator(); iterator.hasValue(); iterator.advance())
            proc(*iterator, userData);
    }
};
