// A copy-on-write ordered table of item pointers with optional copy and dispose procedures, and its typed
// forms: TPtrArray (pointers neither copied nor owned), TArray/TNArray (owned copies of values),
// TNumericArray (numbers in heap cells), TIArray (owned pointers made by the caller) and TILockingArray
// (a TIArray with its own read-write lock).
#pragma once

#include "toolbox/CLock.h"
#include "toolbox/Equatable.h"
#include "toolbox/Iterator.h"
#include "toolbox/Optional.h"

#include <initializer_list>
#include <type_traits>

class CArrayInternals;

class CArray : public CEquatable
{
public:
    using ItemRef = void*;
    using CopyItemProc = ItemRef (*)(ItemRef item);
    using DisposeItemProc = void (*)(ItemRef item);
    using CompareProc = int (*)(ItemRef item1, ItemRef item2, void* userData);
    using IsIncludedProc = bool (*)(ItemRef item, void* userData);
    using ForEachProc = void (*)(ItemRef item, void* userData);

    CArray(UInt32 initialCapacity = 0, CopyItemProc copyItemProc = nullptr,
           DisposeItemProc disposeItemProc = nullptr);
    CArray(const CArray& other);
    // Shares the other's internals, then sorts (which makes them private).
    CArray(const CArray& other, CompareProc compareProc, void* userData);
    // The other's items for which the procedure holds, in order (the same pointers), with no procedures.
    CArray(const CArray& other, IsIncludedProc isIncludedProc, void* userData);
    CArray& operator=(const CArray& other);
    ~CArray() override;

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CArray&>(other);
    }
    bool operator==(const CArray& other) const;
    bool operator!=(const CArray& other) const { return !(*this == other); }

    virtual UInt32 getCount() const;
    bool isEmpty() const { return getCount() == 0; }

    ItemRef copyItem(ItemRef item) const;
    CArray& add(ItemRef item, bool unique = false);
    CArray& add(const CArray& other, bool unique = false);
    void insertAtIndex(ItemRef item, UInt32 index);
    bool contains(ItemRef item) const;
    TOptional<UInt32> getIndexOf(ItemRef item) const;
    ItemRef getItemAt(UInt32 index) const;
    ItemRef getLast() const;

    void detach(ItemRef item);
    void detachAtIndex(UInt32 index);
    void moveItemTo(ItemRef item, CArray& other);
    void remove(ItemRef item);
    void removeAtIndex(UInt32 index);
    void remove(const CArray& other);
    void removeAll();

    CIterator getIterator() const;
    void forEach(ForEachProc proc, void* userData) const;

    bool isSorted() const;
    void sort(CompareProc compareProc, void* userData = nullptr);

    // Internals sharing, for tests and diagnostics.
    UInt32 getCapacity() const;
    UInt32 getChangeCount() const;
    UInt32 getReferenceCount() const;
    bool sharesInternalsWith(const CArray& other) const { return mInternals == other.mInternals; }

protected:
    CArrayInternals* mInternals;
};

// Pointers the array neither copies nor owns. T is the pointer type.
template <typename T> class TPtrArray : public CArray
{
public:
    TPtrArray(UInt32 initialCapacity = 0) : CArray(initialCapacity) {}
    TPtrArray(std::initializer_list<T> items) : CArray(UInt32(items.size()))
    {
        for (T item : items)
            add(item);
    }
    TPtrArray(const CArray& other) : CArray(other) {}

    TPtrArray<T>& add(T item, bool unique = false)
    {
        CArray::add(const_cast<void*>(static_cast<const void*>(item)), unique);
        return *this;
    }
    TPtrArray<T>& add(const TPtrArray<T>& other, bool unique = false)
    {
        CArray::add(other, unique);
        return *this;
    }
    void insertAtIndex(T item, UInt32 index) { CArray::insertAtIndex(sRef(item), index); }
    bool contains(T item) const { return CArray::contains(sRef(item)); }
    TOptional<UInt32> getIndexOf(T item) const { return CArray::getIndexOf(sRef(item)); }
    T getAt(UInt32 index) const { return static_cast<T>(getItemAt(index)); }
    T operator[](UInt32 index) const { return getAt(index); }
    T getFirst() const { return getAt(0); }
    T getLastItem() const { return static_cast<T>(getLast()); }
    void detach(T item) { CArray::detach(sRef(item)); }
    void remove(T item) { CArray::remove(sRef(item)); }
    using CArray::remove;

    TIteratorD<std::remove_pointer_t<T>> getIterator() const { return CArray::getIterator(); }

    void sort(int (*compareProc)(T item1, T item2, void* userData), void* userData = nullptr)
    {
        // Called through a procedure of the array's own type: a call of the typed one through the untyped
        // pointer type is undefined.
        SCompareInfo info{compareProc, userData};
        CArray::sort(sCompare, &info);
    }

private:
    struct SCompareInfo
    {
        int (*mProc)(T, T, void*);
        void* mUserData;
    };
    static int sCompare(ItemRef item1, ItemRef item2, void* userData)
    {
        SCompareInfo* info = static_cast<SCompareInfo*>(userData);
        return info->mProc(static_cast<T>(item1), static_cast<T>(item2), info->mUserData);
    }
    static ItemRef sRef(T item) { return const_cast<void*>(static_cast<const void*>(item)); }
};

// A value array: the array owns heap copies of what is added.
template <typename T> class TArray : public CArray
{
public:
    TArray(UInt32 initialCapacity = 0) : CArray(initialCapacity, sCopy, sDispose) {}
    TArray(const TArray<T>& other) : CArray(other) {}
    TArray<T>& operator=(const TArray<T>& other)
    {
        CArray::operator=(other);
        return *this;
    }

    TArray<T>& add(const T& item)
    {
        CArray::add(new T(item));
        return *this;
    }
    TArray<T>& addFrom(const TArray<T>& other)
    {
        for (UInt32 i = 0; i < other.getCount(); i++)
            add(other.getAt(i));
        return *this;
    }
    TArray<T>& operator+=(const T& item) { return add(item); }
    void insertAtIndex(const T& item, UInt32 index) { CArray::insertAtIndex(new T(item), index); }

    const T& getAt(UInt32 index) const { return *static_cast<const T*>(getItemAt(index)); }
    const T& operator[](UInt32 index) const { return getAt(index); }
    const T& getFirst() const { return getAt(0); }
    const T& getLastItem() const { return *static_cast<const T*>(getLast()); }

    // Whether an equal value is held (by value, unlike the pointer identity of CArray::contains).
    bool containsValue(const T& item) const { return getIndexOfValue(item).hasValue(); }
    TOptional<UInt32> getIndexOfValue(const T& item) const
    {
        for (UInt32 i = 0; i < getCount(); i++)
            if (getAt(i) == item)
                return TOptional<UInt32>(i);
        return TOptional<UInt32>();
    }

    TIteratorD<T> getIterator() const { return CArray::getIterator(); }

    void sort(int (*compareProc)(const T& item1, const T& item2, void* userData), void* userData = nullptr)
    {
        SCompareInfo info{compareProc, userData};
        CArray::sort(sCompare, &info);
    }

protected:
    TArray(UInt32 initialCapacity, CopyItemProc copyItemProc, DisposeItemProc disposeItemProc)
        : CArray(initialCapacity, copyItemProc, disposeItemProc)
    {
    }

private:
    struct SCompareInfo
    {
        int (*mProc)(const T&, const T&, void*);
        void* mUserData;
    };
    static int sCompare(ItemRef item1, ItemRef item2, void* userData)
    {
        SCompareInfo* info = static_cast<SCompareInfo*>(userData);
        return info->mProc(*static_cast<const T*>(item1), *static_cast<const T*>(item2), info->mUserData);
    }
    static ItemRef sCopy(ItemRef item) { return new T(*static_cast<const T*>(item)); }
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};

// The constructible form of TArray.
template <typename T> class TNArray : public TArray<T>
{
public:
    TNArray(UInt32 initialCapacity = 0) : TArray<T>(initialCapacity) {}
    TNArray(const T& item) : TArray<T>(1) { TArray<T>::add(item); }
    TNArray(std::initializer_list<T> items) : TArray<T>(UInt32(items.size()))
    {
        for (const T& item : items)
            TArray<T>::add(item);
    }
    TNArray(const TArray<T>& other) : TArray<T>(other) {}
};

// Numbers, each held in its own heap cell.
template <typename T> class TNumericArray : public CArray
{
public:
    TNumericArray(UInt32 initialCapacity = 0) : CArray(initialCapacity, sCopy, sDispose) {}
    TNumericArray(std::initializer_list<T> values) : TNumericArray(UInt32(values.size()))
    {
        for (T value : values)
            add(value);
    }

    TNumericArray<T>& add(T value)
    {
        CArray::add(new T(value));
        return *this;
    }
    T getAt(UInt32 index) const { return *static_cast<const T*>(getItemAt(index)); }
    T operator[](UInt32 index) const { return getAt(index); }

private:
    static ItemRef sCopy(ItemRef item) { return new T(*static_cast<const T*>(item)); }
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};

// An owning pointer array: the caller makes the items, the array deletes them. Never copied, since a
// private copy would delete the same items again.
template <typename T> class TIArray : public CArray
{
public:
    TIArray(UInt32 initialCapacity = 0) : CArray(initialCapacity, nullptr, sDispose) {}
    TIArray(const TIArray<T>&) = delete;
    TIArray<T>& operator=(const TIArray<T>&) = delete;

    TIArray<T>& add(T* item)
    {
        CArray::add(item);
        return *this;
    }
    void insertAtIndex(T* item, UInt32 index) { CArray::insertAtIndex(item, index); }
    T& getAt(UInt32 index) const { return *static_cast<T*>(getItemAt(index)); }
    T& operator[](UInt32 index) const { return getAt(index); }
    bool contains(const T* item) const { return CArray::contains(const_cast<T*>(item)); }
    TOptional<UInt32> getIndexOf(const T* item) const { return CArray::getIndexOf(const_cast<T*>(item)); }
    void remove(T* item) { CArray::remove(item); }
    void detach(T* item) { CArray::detach(item); }

    TIteratorD<T> getIterator() const { return CArray::getIterator(); }

    void sort(int (*compareProc)(const T& item1, const T& item2, void* userData), void* userData = nullptr)
    {
        SCompareInfo info{compareProc, userData};
        CArray::sort(sCompare, &info);
    }

private:
    struct SCompareInfo
    {
        int (*mProc)(const T&, const T&, void*);
        void* mUserData;
    };
    static int sCompare(ItemRef item1, ItemRef item2, void* userData)
    {
        SCompareInfo* info = static_cast<SCompareInfo*>(userData);
        return info->mProc(*static_cast<const T*>(item1), *static_cast<const T*>(item2), info->mUserData);
    }
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};

// An owning pointer array guarded by its own read-write lock. The array does not take the lock itself:
// its users hold it for reading while they look at the items and for writing while they change them.
template <typename T> class TILockingArray : public TIArray<T>
{
public:
    TILockingArray(UInt32 initialCapacity = 0) : TIArray<T>(initialCapacity) {}

    int lockForReading() const { return mLock.lockForReading(); }
    int lockForWriting() const { return mLock.lockForWriting(); }
    int unlock() const { return mLock.unlock(); }

private:
    CReadWriteLock mLock;
};
