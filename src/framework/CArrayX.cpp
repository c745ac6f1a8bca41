/*
 * Keeps a list of items under one item type code and forwards the storage work to a back end
 * object that it owns and deletes. Calls check nil items, indexes or the item type before they
 * reach the back end; a refused call asserts and returns early, with an empty value where one is
 * due. Typed appends set the item type, which the typed getters and setters then require. The
 * sorted flag is set by the two sorts, dropped by additions and replacements, taken over when an
 * empty array is filled from another, and left alone by removals, since these keep the order.
 */
#include "framework/CArrayX.h"

#include "framework/CDictionaryCFImplementation.h"
#include "toolbox/Assertion.h"

#include <cstdint>
#include <vector>

// An array without items counts as sorted. The raw type stays until a typed append, addFrom or an
// assignment replaces it.
CArrayX::CArrayX(UInt32 capacity)
    : mInternals(new CArrayInternalsX{true, new CArrayCFImplementation(capacity), kItemTypeRaw})
{
}

// Ownership passes to the new array, whose destructor deletes the implementation, so the caller
// must not. The flag starts false because nothing is known here about the order of items already
// in it.
CArrayX::CArrayX(CArrayImplementation* implementation, SInt32 itemType)
    : mInternals(new CArrayInternalsX{false, implementation, itemType})
{
}

// The clone gives each array a back end of its own, so both destructors can delete theirs.
CArrayX::CArrayX(const CArrayX& other)
    : mInternals(new CArrayInternalsX{other.mInternals->mSorted, other.mInternals->mImplementation->clone(),
                                      other.mInternals->mItemType})
{
}

CArrayX& CArrayX::operator=(const CArrayX& other)
{
    if (this != &other) {
        // Cloned before the old back end is deleted: should the clone throw, this array still
        // holds its items.
        CArrayImplementation* implementation = other.mInternals->mImplementation->clone();
        delete mInternals->mImplementation;
        mInternals->mImplementation = implementation;
        mInternals->mSorted = other.mInternals->mSorted;
        mInternals->mItemType = other.mInternals->mItemType;
    }
    return *this;
}

CArrayX::~CArrayX()
{
    delete mInternals->mImplementation;
    delete mInternals;
}

UInt32 CArrayX::getCount() const
{
    return mInternals->mImplementation->getCount();
}

SInt32 CArrayX::getItemType() const
{
    return mInternals->mItemType;
}

bool CArrayX::isSorted() const
{
    return mInternals->mSorted;
}

// The array keeps ownership. The pointer dies with the array and also when another array is
// assigned to it.
CArrayImplementation* CArrayX::getImplementation() const
{
    return mInternals->mImplementation;
}

// The count decides before the type does: a string array emptied by removeAll accepts a number,
// while one that still holds a string accepts only strings.
bool CArrayX::canAppend(SInt32 itemType) const
{
    return (getCount() == 0) || (mInternals->mItemType == itemType);
}

// Starts from an empty array made by this back end and adds the other array's items one at a time
// through the typed getters, calling itself for arrays within arrays. The result keeps the order
// of the items.
CArrayImplementation* CArrayX::copyForNesting(const CArrayX& array) const
{
    CArrayImplementation* copy = mInternals->mImplementation->newArray();
    for (UInt32 i = 0; i < array.getCount(); i++) {
        switch (array.getItemType()) {
        case kItemTypeArray: {
            CArrayImplementation* nested = copyForNesting(array.getArrayAtIndex(i));
            copy->addArray(nested);
            // The nested array was only the source for addArray and still belongs to this method,
            // as every result of copyForNesting belongs to its caller.
            delete nested;
            break;
        }
        case kItemTypeData:
            copy->addData(array.getDataAtIndex(i));
            break;
        case kItemTypeDictionary:
            copy->addDictionary(array.getDictionaryAtIndex(i));
            break;
        case kItemTypeNumber:
            copy->addNumber(array.getNumberAtIndex(i));
            break;
        case kItemTypeString:
            copy->addString(array.getStringAtIndex(i));
            break;
        // Raw items have no typed add, so a raw array comes out empty.
        default:
            break;
        }
    }
    return copy;
}

void CArrayX::add(void* item, bool unique)
{
    if (AssertFailIfNil(item))
        return;
    mInternals->mSorted = false;
    // Only a unique add pays for this search; a plain add accepts repeated items.
    if (unique && mInternals->mImplementation->contains(item))
        return;
    mInternals->mImplementation->add(item);
}

// Appends in the other array's order. Into an empty array it also brings the item type and sorted
// flag, which stay true of the same items in the same order.
void CArrayX::addFrom(const CArrayX& other, bool removeDuplicates)
{
    // This return comes before the removal of duplicates too, so adding an empty array leaves
    // existing duplicates in place.
    if (other.getCount() == 0)
        return;
    if (getCount() > 0) {
        if (AssertFailIf(mInternals->mItemType != other.mInternals->mItemType))
            return;
        mInternals->mSorted = false;
    } else {
        mInternals->mSorted = other.mInternals->mSorted;
        mInternals->mItemType = other.mInternals->mItemType;
    }

    CArrayImplementation* otherImplementation = other.mInternals->mImplementation;
    // Back ends with the same tag can take over each other's items in one call. Adding an array to
    // itself takes this path as well, so the loop below never runs over a count that it is
    // increasing.
    if (otherImplementation->getTypeTag() == mInternals->mImplementation->getTypeTag())
        mInternals->mImplementation->appendAll(otherImplementation);
    else
        for (UInt32 i = 0; i < other.getCount(); i++)
            mInternals->mImplementation->add(otherImplementation->getItemAt(i));

    if (removeDuplicates)
        this->removeDuplicates();
}

// Sorts a clone to find the repeats, then removes from the real array the first occurrence once
// for each surplus copy. For A, B, A, A the clone reads A, A, A, B if A has the lower address; two
// equal neighbours remove index 0 and then index 1, leaving B, A.
void CArrayX::removeDuplicates()
{
    CArrayImplementation* implementation = mInternals->mImplementation;
    CArrayImplementation* sorted = implementation->clone();
    // The address order has no meaning beyond bringing identical pointers together. Sorting the
    // clone directly leaves this array's order and sorted flag untouched.
    sorted->sort(
        [](void* item1, void* item2, void*) {
            std::uintptr_t address1 = reinterpret_cast<std::uintptr_t>(item1);
            std::uintptr_t address2 = reinterpret_cast<std::uintptr_t>(item2);
            return (address1 < address2) ? -1 : ((address1 > address2) ? 1 : 0);
        },
        nullptr);
    // An item present n times gives n − 1 equal neighbours, so one copy remains. Starting at 1
    // keeps i − 1 valid, and an empty clone skips the loop.
    for (UInt32 i = 1; i < sorted->getCount(); i++) {
        void* item = sorted->getItemAt(i);
        if (item != sorted->getItemAt(i - 1))
            continue;
        // The first occurrence of this very item, not merely an equal one.
        for (UInt32 j = 0; j < implementation->getCount(); j++)
            if (implementation->getItemAt(j) == item) {
                implementation->removeAtIndex(j);
                break;
            }
    }
    delete sorted;
}

void* CArrayX::getItemAt(UInt32 index) const
{
    if (AssertFailIf(index >= getCount()))
        return nullptr;
    return mInternals->mImplementation->getItemAt(index);
}

void* CArrayX::getLastItem() const
{
    UInt32 count = getCount();
    // Without the count test, count − 1 would wrap round to 0xFFFFFFFF for an empty array.
    return (count > 0) ? mInternals->mImplementation->getItemAt(count - 1) : nullptr;
}

bool CArrayX::contains(void* item) const
{
    if (AssertFailIfNil(item))
        return false;
    return mInternals->mImplementation->contains(item);
}

UInt32 CArrayX::getIndexOf(void* item) const
{
    if (AssertFailIfNil(item))
        return kNotFound;
    return mInternals->mImplementation->getIndexOf(item);
}

// The typed getters share one pattern: the index must be below the count and the array's item type
// must match, otherwise they assert and return an empty or zero value. The type tested is the
// array's, not that of the single item.
CArrayX CArrayX::getArrayAtIndex(UInt32 index) const
{
    if (AssertFailIf((index >= getCount()) || (mInternals->mItemType != kItemTypeArray)))
        return CArrayX();
    return mInternals->mImplementation->getArrayAtIndex(index);
}

CData CArrayX::getDataAtIndex(UInt32 index) const
{
    if (AssertFailIf((index >= getCount()) || (mInternals->mItemType != kItemTypeData)))
        return CData();
    return mInternals->mImplementation->getDataAtIndex(index);
}

CDictionaryX CArrayX::getDictionaryAtIndex(UInt32 index) const
{
    if (AssertFailIf((index >= getCount()) || (mInternals->mItemType != kItemTypeDictionary)))
        return CDictionaryX();
    return mInternals->mImplementation->getDictionaryAtIndex(index);
}

CNumber CArrayX::getNumberAtIndex(UInt32 index) const
{
    if (AssertFailIf((index >= getCount()) || (mInternals->mItemType != kItemTypeNumber)))
        return CNumber::mZero;
    return mInternals->mImplementation->getNumberAtIndex(index);
}

CString CArrayX::getStringAtIndex(UInt32 index) const
{
    if (AssertFailIf((index >= getCount()) || (mInternals->mItemType != kItemTypeString)))
        return CString::mEmpty;
    return mInternals->mImplementation->getStringAtIndex(index);
}

// An index beyond the count is an ordinary answer here, not a failed assertion, so callers may
// probe with it.
SInt32 CArrayX::getValueTypeAtIndex(UInt32 index) const
{
    if (index >= getCount())
        return kDictionaryValueTypeAbsent;
    return mInternals->mImplementation->getValueTypeAtIndex(index);
}

CDictionaryX CArrayX::getStoredDictionaryAtIndex(UInt32 index) const
{
    // This test covers the index as well, because the value type is absent beyond the count.
    if (getValueTypeAtIndex(index) != kDictionaryValueTypeDictionary)
        return CDictionaryX();
    return mInternals->mImplementation->getDictionaryAtIndex(index);
}

// An index equal to the count is allowed and appends; in an array of 3 items the valid indexes are
// 0 to 3.
void CArrayX::insertAtIndex(void* item, UInt32 index)
{
    if (AssertFailIfNil(item) || AssertFailIf(index > getCount()))
        return;
    mInternals->mImplementation->insertAtIndex(item, index);
    mInternals->mSorted = false;
}

// Replaces an existing item, so unlike insertAtIndex it refuses an index equal to the count. The
// new item may not fit the order, hence the cleared flag, as in the other overloads.
void CArrayX::setAtIndex(void* item, UInt32 index)
{
    if (AssertFailIf((mInternals->mItemType != kItemTypeRaw) || (index >= getCount())))
        return;
    mInternals->mImplementation->setAtIndex(item, index);
    mInternals->mSorted = false;
}

// The typed overloads never change the item type; they need an array that already has it.
void CArrayX::setAtIndex(const CArrayX& array, UInt32 index)
{
    if (AssertFailIf((mInternals->mItemType != kItemTypeArray) || (index >= getCount())))
        return;
    CArrayImplementation* implementation = array.mInternals->mImplementation;
    if (implementation->getTypeTag() == mInternals->mImplementation->getTypeTag())
        mInternals->mImplementation->setArrayAtIndex(implementation, index);
    else {
        // A back end can nest only arrays of its own tag, so a foreign one is rebuilt first. The
        // copy is deleted here because setArrayAtIndex does not take ownership.
        CArrayImplementation* copy = copyForNesting(array);
        mInternals->mImplementation->setArrayAtIndex(copy, index);
        delete copy;
    }
    mInternals->mSorted = false;
}

void CArrayX::setAtIndex(const CData& data, UInt32 index)
{
    if (AssertFailIf((mInternals->mItemType != kItemTypeData) || (index >= getCount())))
        return;
    mInternals->mImplementation->setAtIndex(data, index);
    mInternals->mSorted = false;
}

void CArrayX::setAtIndex(const CDictionaryX& dictionary, UInt32 index)
{
    if (AssertFailIf((mInternals->mItemType != kItemTypeDictionary) || (index >= getCount())))
        return;
    mInternals->mImplementation->setAtIndex(dictionary, index);
    mInternals->mSorted = false;
}

void CArrayX::setAtIndex(const CNumber& number, UInt32 index)
{
    if (AssertFailIf((mInternals->mItemType != kItemTypeNumber) || (index >= getCount())))
        return;
    mInternals->mImplementation->setAtIndex(number, index);
    mInternals->mSorted = false;
}

void CArrayX::setAtIndex(const CString& string, UInt32 index)
{
    if (AssertFailIf((mInternals->mItemType != kItemTypeString) || (index >= getCount())))
        return;
    mInternals->mImplementation->setAtIndex(string, index);
    mInternals->mSorted = false;
}

// Removes the first occurrence only; an item that is not found is ignored.
void CArrayX::remove(void* item)
{
    if (AssertFailIfNil(item))
        return;
    UInt32 index = mInternals->mImplementation->getIndexOf(item);
    if (index != kNotFound)
        mInternals->mImplementation->removeAtIndex(index);
}

void CArrayX::removeAtIndex(UInt32 index)
{
    if (AssertFailIf(index >= getCount()))
        return;
    mInternals->mImplementation->removeAtIndex(index);
}

// Each entry of the other array removes at most one item here. Taking A, A, C from A, B, A removes
// both A items, finds no C and leaves B.
void CArrayX::removeItemsOf(const CArrayX& other)
{
    // The items are gathered first: the other array may be this one.
    std::vector<void*> items;
    for (UInt32 i = 0; i < other.getCount(); i++)
        items.push_back(other.mInternals->mImplementation->getItemAt(i));
    for (void* item : items) {
        UInt32 index = mInternals->mImplementation->getIndexOf(item);
        if (index != kNotFound)
            mInternals->mImplementation->removeAtIndex(index);
    }
}

// The item type and sorted flag stay as they were; the next typed append may still choose another
// type, because the array is empty.
void CArrayX::removeAll()
{
    mInternals->mImplementation->removeAll();
}

void CArrayX::apply(ApplyProc proc, void* context) const
{
    if (AssertFailIfNil(proc))
        return;
    mInternals->mImplementation->apply(proc, context);
}

// The flag records that a sort took place, not which comparison it used.
void CArrayX::sort(CompareProc proc, void* context)
{
    if (AssertFailIfNil(proc))
        return;
    mInternals->mImplementation->sort(proc, context);
    mInternals->mSorted = true;
}

// An array that is still raw fails this check even when it is empty.
void CArrayX::sortCDictionaryArray(const CString& key)
{
    if (AssertFailIf(mInternals->mItemType != kItemTypeDictionary))
        return;
    mInternals->mImplementation->sortCDictionaryArray(key);
    mInternals->mSorted = true;
}

// The five typed appends work alike: canAppend is asked first, and the type is stored only after
// the append, so a refused item changes nothing.
CArrayX& CArrayX::operator+=(const CArrayX& array)
{
    if (AssertFailIf(!canAppend(kItemTypeArray)))
        return *this;
    CArrayImplementation* implementation = array.mInternals->mImplementation;
    if (implementation->getTypeTag() == mInternals->mImplementation->getTypeTag())
        mInternals->mImplementation->addArray(implementation);
    else {
        CArrayImplementation* copy = copyForNesting(array);
        mInternals->mImplementation->addArray(copy);
        delete copy;
    }
    mInternals->mItemType = kItemTypeArray;
    mInternals->mSorted = false;
    return *this;
}

CArrayX& CArrayX::operator+=(const CData& data)
{
    if (AssertFailIf(!canAppend(kItemTypeData)))
        return *this;
    mInternals->mImplementation->addData(data);
    mInternals->mItemType = kItemTypeData;
    mInternals->mSorted = false;
    return *this;
}

CArrayX& CArrayX::operator+=(const CDictionaryX& dictionary)
{
    if (AssertFailIf(!canAppend(kItemTypeDictionary)))
        return *this;
    mInternals->mImplementation->addDictionary(dictionary);
    mInternals->mItemType = kItemTypeDictionary;
    mInternals->mSorted = false;
    return *this;
}

CArrayX& CArrayX::operator+=(const CNumber& number)
{
    if (AssertFailIf(!canAppend(kItemTypeNumber)))
        return *this;
    mInternals->mImplementation->addNumber(number);
    mInternals->mItemType = kItemTypeNumber;
    mInternals->mSorted = false;
    return *this;
}

CArrayX& CArrayX::operator+=(const CString& string)
{
    if (AssertFailIf(!canAppend(kItemTypeString)))
        return *this;
    mInternals->mImplementation->addString(string);
    mInternals->mItemType = kItemTypeString;
    mInternals->mSorted = false;
    return *this;
}

// Compares the stored pointers position by position, not the contents behind them. Item types and
// back ends are not compared, so two empty arrays are equal whatever their types.
bool CArrayX::operator==(const CArrayX& other) const
{
    UInt32 count = getCount();
    if (count != other.getCount())
        return false;
    for (UInt32 i = 0; i < count; i++)
        if (mInternals->mImplementation->getItemAt(i) != other.mInternals->mImplementation->getItemAt(i))
            return false;
    return true;
}
