/*
 * Exercises CArray and the typed arrays built on it: growth, copy on write, the sorted flag,
 * equality, lookups, iteration, ownership and fatal misuse. Copies share their internals until one
 * of them changes, so many tests change one holder and then check that the others still show the
 * old items. Pointer arrays are filled with addresses from sItems, while arrays of strings are
 * compared through sJoin, which shows count and order in one text.
 */
#include "toolbox/CArray.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Only the addresses are used. They lie in one C++ array, so the sort procedures may subtract
// them, and the difference fits an int.
int sItems[32];

std::string sJoin(const TArray<std::string>& array)
{
    std::string text;
    for (UInt32 i = 0; i < array.getCount(); i++)
        text += array[i];
    return text;
}

TEST(Array, CapacityAndGrowth)
{
    struct SCase
    {
        // A request for 0 gives the default capacity of 10; other sizes are taken as they are.
        UInt32 requested, capacity;
    } cases[] = {{0, 10}, {10, 10}, {25, 25}};
    for (const SCase& c : cases)
        EXPECT_EQ(CArray(c.requested).getCapacity(), c.capacity);

    TPtrArray<int*> array;
    for (int i = 0; i < 10; i++)
        array.add(&sItems[i]);
    EXPECT_EQ(array.getCapacity(), 10u);
    // The store is full with 10 items, so the eleventh add doubles the capacity to 20.
    array.add(&sItems[10]);
    EXPECT_EQ(array.getCapacity(), 20u);
    EXPECT_EQ(array.getCount(), 11u);
    EXPECT_EQ(array[10], &sItems[10]);
}

// Arrays that never held an item share one empty store; each gets its own on its first add, with the
// capacity it was made with, and whatever one does never shows in another.
TEST(Array, EmptyArraysShareNothingThatChanges)
{
    TNArray<std::string> untouched;
    TNArray<std::string> sized(25);
    TNArray<std::string> first;
    // A copy of an array that is still empty must also part from its source on the first add, or
    // "b" would show up in first.
    TNArray<std::string> copy(first);
    TNArray<std::string> cleared{"x"};
    cleared.removeAll();

    first.add("a");
    copy.add("b");
    copy.add("c");
    sized.add("d");
    cleared.add("e");
    EXPECT_EQ(sJoin(first), "a");
    EXPECT_EQ(sJoin(copy), "bc");
    EXPECT_EQ(sJoin(sized), "d");
    EXPECT_EQ(sJoin(cleared), "e");
    EXPECT_EQ(sized.getCapacity(), 25u);

    EXPECT_EQ(untouched.getCount(), 0u);
    EXPECT_EQ(untouched.getCapacity(), 10u);
    TNArray<std::string> other;
    EXPECT_TRUE(untouched == other);
    // Sorting and clearing an array without items must leave the store it shares with other as it
    // was.
    untouched.sort([](const std::string& a, const std::string& b, void*) { return a.compare(b); });
    untouched.removeAll();
    EXPECT_EQ(untouched.getCount(), 0u);
    // Twelve inserts also outgrow the capacity of 10. Each goes in front of the one before, and i
    // % 10 runs 0 to 9, then 0 and 1, so the text starts with "10" and then counts down from 9 to
    // 0.
    for (int i = 0; i < 12; i++)
        untouched.insertAtIndex(std::to_string(i % 10), 0);
    EXPECT_EQ(sJoin(untouched), "109876543210");
    EXPECT_EQ(other.getCount(), 0u);
}

TEST(Array, SortedFlagAndChangeCounter)
{
    TPtrArray<int*> array;
    EXPECT_TRUE(array.isSorted());
    array.add(&sItems[0]);
    array.sort([](int* a, int* b, void*) { return int(a - b); });
    EXPECT_TRUE(array.isSorted());
    // Read after the sort, so that the checks below measure only what follows.
    UInt32 changes = array.getChangeCount();

    // A unique add of a pointer already present adds nothing but still clears the flag.
    array.add(&sItems[0], true);
    EXPECT_EQ(array.getCount(), 1u);
    EXPECT_FALSE(array.isSorted());

    array.sort([](int* a, int* b, void*) { return int(a - b); });
    // Neither the add that added nothing nor the sort of a single item has moved the counter.
    EXPECT_EQ(array.getChangeCount(), changes);
    array.detach(&sItems[0]);
    EXPECT_TRUE(array.isSorted()); // removals keep it
    EXPECT_GT(array.getChangeCount(), changes);
}

TEST(Array, CopyOnWriteKeepsOtherHoldersIntact)
{
    TNArray<std::string> first{"a", "b", "c"};
    TArray<std::string> second(first);
    EXPECT_TRUE(second.sharesInternalsWith(first));
    EXPECT_EQ(first.getReferenceCount(), 2u);

    // The first insert makes second take internals of its own; the next one works on those.
    second.insertAtIndex("x", 3); // index equal to the count appends
    second.insertAtIndex("y", 0);
    EXPECT_EQ(sJoin(first), "abc");
    EXPECT_EQ(sJoin(second), "yabcx");

    TArray<std::string> third(first);
    // The swapped operands sort in descending order. A sort reorders items in place, so it too
    // needs its own copy first.
    third.sort([](const std::string& a, const std::string& b, void*) { return b.compare(a); });
    EXPECT_EQ(sJoin(third), "cba");
    EXPECT_EQ(sJoin(first), "abc");

    TArray<std::string> fourth(first);
    fourth.removeAtIndex(1);
    EXPECT_EQ(sJoin(fourth), "ac");
    EXPECT_EQ(sJoin(first), "abc");
}

// New empty arrays of one kind share their internals until their first change; each kind keeps its own
// item procedures, so the items an array owns are disposed of by its own kind, on any thread.
TEST(Array, NewEmptyArraysShareInternalsOfTheirOwnKind)
{
    TNArray<std::string> strings;
    TNArray<std::string> moreStrings;
    TPtrArray<int*> pointers;
    EXPECT_TRUE(strings.sharesInternalsWith(moreStrings));
    strings.add("owned");
    EXPECT_FALSE(strings.sharesInternalsWith(moreStrings));
    EXPECT_EQ(moreStrings.getCount(), 0u);
    EXPECT_EQ(moreStrings.getCapacity(), 10u);
    pointers.add(&sItems[3]);
    EXPECT_EQ(pointers[0], &sItems[3]);
    EXPECT_EQ(sJoin(strings), "owned");

    std::vector<std::thread> threads;
    // Four threads make, copy and drop empty arrays at once, so the internals these share are
    // taken and released concurrently. Every third round also adds an item, and the copy made
    // before it must stay empty. The number t is captured by value because the loop goes on while
    // the threads run.
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; i++) {
                TNArray<std::string> array;
                TNArray<std::string> copy(array);
                if ((i % 3) == 0)
                    array.add(std::to_string(t * i));
                EXPECT_EQ(copy.getCount(), 0u);
            }
        });
    // Each thread has to be joined before the vector goes away: destroying a joinable std::thread
    // ends the process.
    for (std::thread& thread : threads)
        thread.join();
}

TEST(Array, RemoveAllOnEmptyMakesNoCopy)
{
    TNArray<std::string> empty;
    TArray<std::string> copy(empty);
    copy.removeAll();
    // Clearing an empty array changes nothing, so it keeps sharing. With an item present, as
    // below, it must part from the other holder first.
    EXPECT_TRUE(copy.sharesInternalsWith(empty));

    TNArray<std::string> full{"a"};
    TArray<std::string> fullCopy(full);
    fullCopy.removeAll();
    EXPECT_EQ(fullCopy.getCount(), 0u);
    EXPECT_EQ(full.getCount(), 1u);
}

TEST(Array, EqualityIsByItemIdentity)
{
    TNArray<std::string> first{"a", "b"};
    TNArray<std::string> separate{"a", "b"};
    // Equality compares the stored pointers, not what they point at. Each list made its own
    // strings, so equal text doesn't make them equal, while a copy holds the very same items.
    EXPECT_FALSE(first == separate);
    TArray<std::string> copy(first);
    EXPECT_TRUE(first == copy);

    TPtrArray<int*> pointers{&sItems[1], &sItems[2]};
    TPtrArray<int*> samePointers{&sItems[1], &sItems[2]};
    EXPECT_TRUE(pointers == samePointers);
}

TEST(Array, LookupRemovalAndMoves)
{
    TPtrArray<int*> array{&sItems[0], &sItems[1], &sItems[2], &sItems[1]};
    EXPECT_TRUE(array.contains(&sItems[2]));
    EXPECT_EQ(*array.getIndexOf(&sItems[1]), 1u);
    // An absent item gives a result without a value. Reading that with * is fatal, so callers must
    // ask hasValue() first.
    EXPECT_FALSE(array.getIndexOf(&sItems[5]).hasValue());
    EXPECT_EQ(array.getLastItem(), &sItems[1]);

    TPtrArray<int*> other;
    array.moveItemTo(&sItems[1], other); // the first occurrence
    EXPECT_EQ(array.getCount(), 3u);
    // Taking out the first of the two equal pointers turns 0, 1, 2, 1 into 0, 2, 1, so the second
    // one is now at index 2.
    EXPECT_EQ(array[2], &sItems[1]);
    EXPECT_EQ(other.getCount(), 1u);
    array.moveItemTo(&sItems[9], other); // absent: nothing moves
    EXPECT_EQ(other.getCount(), 1u);

    TPtrArray<int*> some{&sItems[0], &sItems[1]};
    array.remove(some);
    EXPECT_EQ(array.getCount(), 1u);
    EXPECT_EQ(array[0], &sItems[2]);

    TPtrArray<int*> unique{&sItems[3]};
    // Uniqueness also holds among the items being added: 3 is already there and 4 goes in once,
    // which makes two.
    unique.add(TPtrArray<int*>{&sItems[3], &sItems[4], &sItems[4]}, true);
    EXPECT_EQ(unique.getCount(), 2u);
}

TEST(Array, IteratesFiltersAndForEach)
{
    TNumericArray<UInt32> numbers{5, 1, 4};
    std::string seen;
    CIterator iterator = numbers.getIterator();
    // The iterator gives the address of the slot, not the item, hence two steps: from the slot to
    // the item pointer, and from there to the number.
    for (; iterator.hasValue(); iterator.advance())
        seen += std::to_string(**static_cast<UInt32**>(iterator.getCurrentValue()));
    EXPECT_EQ(seen, "514");
    EXPECT_FALSE(TNumericArray<UInt32>().getIterator().hasValue());

    CArray odd(
        numbers, [](CArray::ItemRef item, void*) { return (*static_cast<UInt32*>(item) & 1) != 0; }, nullptr);
    EXPECT_EQ(odd.getCount(), 2u);
    EXPECT_EQ(odd.getItemAt(1), numbers.getItemAt(1)); // the same pointers, not copies

    UInt32 sum = 0;
    // The procedure captures nothing and gets the sum through the user data pointer.
    numbers.forEach([](CArray::ItemRef item,
                       void* userData) { *static_cast<UInt32*>(userData) += *static_cast<UInt32*>(item); },
                    &sum);
    EXPECT_EQ(sum, 10u);
}

TEST(Array, OwningArraysDisposeOnce)
{
    struct SCounted
    {
        int* deletions;
        ~SCounted() { (*deletions)++; }
    };
    int deletions = 0;
    {
        TIArray<SCounted> owned;
        // add returns the array, so calls can be chained. The array owns both objects from here
        // on: removeAtIndex deletes the first, the end of the block the second, and a total of
        // exactly 2 rules out a double delete.
        owned.add(new SCounted{&deletions}).add(new SCounted{&deletions});
        owned.removeAtIndex(0);
        EXPECT_EQ(deletions, 1);
    }
    EXPECT_EQ(deletions, 2);
}

// Each statement runs in a child process, so the array here keeps its single item throughout.
// Indexes 1 for getItemAt and 2 for insertAtIndex are the first bad ones, since inserting at 1
// would append. The patterns expect the error code and then the name of the failing method.
TEST(ArrayDeathTest, BadArgumentsAreFatal)
{
    TPtrArray<int*> array{&sItems[0]};
    EXPECT_DEATH(array.getItemAt(1), "'ASRT'.*getItemAt");
    EXPECT_DEATH(array.CArray::add(nullptr), "'nil!'.*add");
    EXPECT_DEATH(array.insertAtIndex(&sItems[1], 2), "'ASRT'.*insertAtIndex");
    EXPECT_DEATH(TPtrArray<int*>().getLast(), "'ASRT'.*getLast");
    EXPECT_DEATH(array.removeAtIndex(3), "'ASRT'.*removeAtIndex");
    EXPECT_DEATH((void)*array.getIndexOf(&sItems[4]), "'ASRT'.*operator\\*");
}

} // namespace
