/*
 * Exercises CArrayX in its two forms: raw arrays of bare pointers, and typed arrays whose first
 * append fixes the item type. Raw arrays are written as strings of letters, which sRawArray turns
 * into pointers into sItems and sRawOrder turns back, so an expected order reads as text. Misuse
 * runs inside sRunSurvivingAssertions, whose report must name the assertion code and the method,
 * and the array is then checked for its fallback or its unchanged contents. Later tests cover
 * sorting, sharing between arrays and conversion to platform arrays.
 */
#include "DocumentTestSupport.h"

#include "framework/CArrayX.h"
#include "framework/CDictionaryCFImplementation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Just the addresses matter: index 0 is written 'A', index 7 'H'. The values are all zero.
int sItems[8];
void* const A = &sItems[0];
void* const B = &sItems[1];
void* const C = &sItems[2];

// Finds each letter by pointer difference: &sItems[2] is 2 past the start and gives 'C'. The array
// may hold nothing but pointers into sItems, or the subtraction is undefined.
std::string sRawOrder(const CArrayX& array)
{
    std::string order;
    for (UInt32 i = 0; i < array.getCount(); i++)
        order += char('A' + (static_cast<int*>(array.getItemAt(i)) - sItems));
    return order;
}

// The inverse of sRawOrder. Letters must lie between 'A' and 'H' to stay inside sItems; an empty
// string gives an empty array. Repeated letters are added again, as add does not look for
// duplicates unless asked.
CArrayX sRawArray(const char* items)
{
    CArrayX array;
    for (const char* item = items; *item != 0; item++)
        array.add(&sItems[*item - 'A']);
    return array;
}

// The comma after each item tells an empty array ("") from one that holds an empty string (",").
std::string sStrings(const CArrayX& array)
{
    std::string text;
    for (UInt32 i = 0; i < array.getCount(); i++)
        text += array.getStringAtIndex(i).getUTF8String() + ",";
    return text;
}

TEST(DocumentArray, FirstTypedAppendFixesTheItemType)
{
    CArrayX array;
    EXPECT_EQ(array.getCount(), 0u);
    // An empty array counts as sorted; the append below clears that, even though a single item is
    // trivially in order.
    EXPECT_TRUE(array.isSorted());
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeRaw);

    array += CString("one");
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeString);
    EXPECT_FALSE(array.isSorted());

    // Another kind is refused and changes nothing.
    std::string report = sRunSurvivingAssertions([&] { array += CNumber(SInt32(2)); });
    EXPECT_TRUE(sReportsAssertion(report, "ASRT", "operator+="));
    EXPECT_EQ(array.getCount(), 1u);
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeString);

    // Emptied, it takes any kind again.
    array.removeAll();
    // The same append that was refused above, so it was the item type that stood in its way and
    // removeAll has reset it.
    array += CNumber(SInt32(2));
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeNumber);

    // A non-empty raw array takes no typed item.
    CArrayX raw = sRawArray("A");
    report = sRunSurvivingAssertions([&] { raw += CString("x"); });
    EXPECT_TRUE(sReportsAssertion(report, "ASRT", "operator+="));
    EXPECT_EQ(sRawOrder(raw), "A");
}

TEST(DocumentArray, TypedGettersCheckIndexAndKind)
{
    // Two numbers, so index 0 with another kind's getter tests the kind check and index 2 tests
    // the range check.
    CArrayX numbers;
    numbers += CNumber(SInt32(7));
    numbers += CNumber(Float64(2.5));
    EXPECT_EQ(numbers.getNumberAtIndex(1).getFloat64(), 2.5);

    struct SCase
    {
        const char* function;
        std::function<bool()> fallbackHolds;
    } cases[] = {
        {"getStringAtIndex", [&] { return numbers.getStringAtIndex(0).isEmpty(); }},
        {"getNumberAtIndex",
         [&] { return numbers.getNumberAtIndex(2).getNumberRef() == CNumber::mZero.getNumberRef(); }},
        {"getDataAtIndex", [&] { return numbers.getDataAtIndex(0).isEmpty(); }},
        {"getDictionaryAtIndex", [&] { return numbers.getDictionaryAtIndex(0).getCount() == 0; }},
        {"getArrayAtIndex", [&] { return numbers.getArrayAtIndex(0).getCount() == 0; }},
        {"getItemAt", [&] { return numbers.getItemAt(2) == nullptr; }},
    };
    for (const SCase& c : cases) {
        // Starts false, so a case whose getter never returns fails instead of passing unnoticed.
        bool holds = false;
        std::string report = sRunSurvivingAssertions([&] { holds = c.fallbackHolds(); });
        EXPECT_TRUE(sReportsAssertion(report, "ASRT", c.function));
        EXPECT_TRUE(holds) << c.function;
    }
}

TEST(DocumentArray, RawItemOperations)
{
    CArrayX array = sRawArray("AB");
    // With true, add skips an item that is present: "AB" stays "AB" here and becomes "ABC" with
    // the next line.
    array.add(A, true); // already there
    array.add(C, true);
    EXPECT_EQ(sRawOrder(array), "ABC");
    array.insertAtIndex(A, 3); // the count appends
    // "ABC" became "ABCA" with the append; inserting at 0 moves everything up by one to give
    // "CABCA".
    array.insertAtIndex(C, 0);
    EXPECT_EQ(sRawOrder(array), "CABCA");
    EXPECT_EQ(array.getIndexOf(B), 2u);
    EXPECT_EQ(array.getIndexOf(&sItems[5]), CArrayX::kNotFound);
    EXPECT_EQ(array.getLastItem(), A);

    array.setAtIndex(B, 0);
    // Removes the first match and no more: setAtIndex made the array "BABCA", and without its
    // first A it is "BBCA".
    array.remove(A);
    EXPECT_EQ(sRawOrder(array), "BBCA");
    // Each listed item takes away one occurrence: B leaves "BCA", C leaves "BA", and the second C
    // finds nothing and is passed over without an assertion.
    array.removeItemsOf(sRawArray("BCC"));
    EXPECT_EQ(sRawOrder(array), "BA");
    // The list and the array are the same object here, so the removal must not lose its place as
    // the list shrinks under it.
    array.removeItemsOf(array);
    EXPECT_EQ(array.getCount(), 0u);
    EXPECT_EQ(array.getLastItem(), nullptr);

    struct SCase
    {
        const char* code;
        const char* function;
        // The indices are chosen for a fixture of two items. Inserting at 2 would append, so 3 is
        // the first bad index there; for setAtIndex and removeAtIndex it is already 2.
        std::function<void(CArrayX&)> operation;
    } cases[] = {
        {"nil!", "add", [](CArrayX& a) { a.add(nullptr); }},
        {"nil!", "contains", [](CArrayX& a) { EXPECT_FALSE(a.contains(nullptr)); }},
        {"nil!", "getIndexOf", [](CArrayX& a) { EXPECT_EQ(a.getIndexOf(nullptr), CArrayX::kNotFound); }},
        {"nil!", "insertAtIndex", [](CArrayX& a) { a.insertAtIndex(nullptr, 0); }},
        {"ASRT", "insertAtIndex", [](CArrayX& a) { a.insertAtIndex(C, 3); }},
        {"ASRT", "setAtIndex", [](CArrayX& a) { a.setAtIndex(C, 2); }},
        {"ASRT", "removeAtIndex", [](CArrayX& a) { a.removeAtIndex(2); }},
        {"nil!", "remove", [](CArrayX& a) { a.remove(nullptr); }},
        {"nil!", "apply", [](CArrayX& a) { a.apply(nullptr, nullptr); }},
        {"nil!", "sort", [](CArrayX& a) { a.sort(nullptr); }},
        {"ASRT", "sortCDictionaryArray", [](CArrayX& a) { a.sortCDictionaryArray("key"); }},
    };
    for (const SCase& c : cases) {
        // Built anew for every case, so that a change made by one refused call can't hide in the
        // next.
        CArrayX fixture = sRawArray("AB");
        std::string report = sRunSurvivingAssertions([&] { c.operation(fixture); });
        EXPECT_TRUE(sReportsAssertion(report, c.code, c.function));
        EXPECT_EQ(sRawOrder(fixture), "AB") << c.function;
    }

    // A typed array takes no raw item in place of a typed one.
    CArrayX strings;
    strings += CString("s");
    std::string report = sRunSurvivingAssertions([&] { strings.setAtIndex(A, 0); });
    EXPECT_TRUE(sReportsAssertion(report, "ASRT", "setAtIndex"));
    EXPECT_EQ(sStrings(strings), "s,");
}

TEST(DocumentArray, RemoveDuplicatesKeepsTheLastOccurrence)
{
    struct SCase
    {
        const char* items;
        const char* expected;
    } cases[] = {{"ABA", "BA"}, {"AAAB", "AB"}, {"ABCBA", "CBA"}, {"ABC", "ABC"}, {"", ""}};
    // Of equal items the last one stays where it is and the earlier ones go. In "ABCBA" the first
    // A and the first B have later twins, which leaves "CBA".
    for (const SCase& c : cases) {
        CArrayX array = sRawArray(c.items);
        array.removeDuplicates();
        EXPECT_EQ(sRawOrder(array), c.expected) << c.items;
    }

    CArrayX array = sRawArray("AB");
    // With true, duplicates go by the same rule: "AB" and "CA" together are "ABCA", and dropping
    // the first A gives "BCA". The items already in the array don't win over the new ones.
    array.addFrom(sRawArray("CA"), true);
    EXPECT_EQ(sRawOrder(array), "BCA");

    // Equal strings made apart are distinct items; only the very same stored string is a duplicate.
    CArrayX strings;
    strings += CString("x");
    strings += CString("x");
    void* first = strings.getItemAt(0);
    void* second = strings.getItemAt(1);
    // Adds the stored pointer itself, so the array is now first, second, first. Removing
    // duplicates drops the leading one and leaves second, first.
    strings.add(first);
    strings.removeDuplicates();
    ASSERT_EQ(strings.getCount(), 2u);
    EXPECT_EQ(strings.getItemAt(0), second);
    EXPECT_EQ(strings.getItemAt(1), first);
}

TEST(DocumentArray, AddFromTakesOrChecksTheItemType)
{
    CArrayX strings;
    strings += CString("a");
    // The comparison calls everything equal; the sort is there to set the sorted flag, which the
    // append cleared.
    strings.sort([](void*, void*, void*) { return 0; });
    EXPECT_TRUE(strings.isSorted());

    CArrayX empty;
    empty.addFrom(CArrayX());
    // Adding nothing leaves the flag of an empty array alone.
    EXPECT_TRUE(empty.isSorted());
    empty.addFrom(strings);
    EXPECT_EQ(empty.getItemType(), CArrayX::kItemTypeString);
    // An empty array takes over the sorted flag of its source along with the item type.
    EXPECT_TRUE(empty.isSorted());
    EXPECT_EQ(sStrings(empty), "a,");
    strings = CArrayX(); // the items stay alive in the array that took them
    EXPECT_EQ(sStrings(empty), "a,");

    CArrayX numbers;
    numbers += CNumber(SInt32(1));
    std::string report = sRunSurvivingAssertions([&] { empty.addFrom(numbers); });
    EXPECT_TRUE(sReportsAssertion(report, "ASRT", "addFrom"));
    EXPECT_EQ(empty.getCount(), 1u);
}

TEST(DocumentArray, ContainsComparesValuesOfTypedItemsOnly)
{
    CArrayX strings;
    strings += CString("same");
    CArrayX other;
    other += CString("same");
    // The two strings are separate stored items with equal text, so a match shows that typed items
    // are compared by value.
    EXPECT_TRUE(strings.contains(other.getItemAt(0)));
    EXPECT_EQ(strings.getIndexOf(other.getItemAt(0)), 0u);

    // Holds the same value as sItems[0] at another address. Raw items are compared as pointers, so
    // it must not be found.
    int twin = sItems[0];
    CArrayX raw = sRawArray("A");
    EXPECT_TRUE(raw.contains(A));
    EXPECT_FALSE(raw.contains(&twin));
}

TEST(DocumentArray, EqualityIsIdentityOfStoredItems)
{
    CArrayX strings;
    strings += CString("a");
    strings += CString("b");
    CArrayX copy(strings);
    EXPECT_TRUE(copy == strings);

    CArrayX apart;
    // The same texts in the same order, but stored as new items. Unlike contains, operator== does
    // not look at the values.
    apart += CString("a");
    apart += CString("b");
    EXPECT_FALSE(apart == strings);

    copy.removeAtIndex(1);
    EXPECT_TRUE(copy != strings);
    EXPECT_EQ(strings.getCount(), 2u); // copies don't share their structure
}

TEST(DocumentArray, SortsDictionariesByCodePoint)
{
    const char* names[] = {
        "b", "B", nullptr, "a", "\xF0\x9F\x98\x80" /* U+1F600 */, "\xEF\xBF\xBD" /* U+FFFD */, ""};
    CArrayX array;
    for (const char* name : names) {
        CDictionaryX dictionary;
        // The count before the append is the dictionary's original position, by which the result
        // is read back.
        dictionary.setSInt32("order", SInt32(array.getCount()));
        if (name != nullptr)
            dictionary.setString("name", name);
        array += dictionary;
    }
    array.sortCDictionaryArray("name");
    EXPECT_TRUE(array.isSorted());

    // A missing key sorts as the empty string, before which nothing comes; equal texts keep their order.
    // Upper case comes before lower case, and a character beyond U+FFFF after U+FFFD.
    std::string order;
    // Positions 2 (no name) and 6 (empty name) lead in their original order, then "B", "a", "b".
    // U+FFFD at position 5 comes before U+1F600 at position 4; comparing UTF-16 units would swap
    // them, as the surrogate 0xD83D is below 0xFFFD.
    for (UInt32 i = 0; i < array.getCount(); i++)
        order += std::to_string(array.getDictionaryAtIndex(i).getSInt32("order")) + ",";
    EXPECT_EQ(order, "2,6,1,3,0,5,4,");
}

TEST(DocumentArray, NestedArraysAreSharedAndGettersCopy)
{
    CArrayX child;
    CArrayX parent;
    parent += child; // a new child is empty and untyped; it still stays shared
    // Appended after the child went into the parent, and still seen through it. The child's item
    // type, unset at that time, is seen too.
    child += CString("later");
    ASSERT_EQ(parent.getCount(), 1u);
    EXPECT_EQ(parent.getItemType(), CArrayX::kItemTypeArray);
    CArrayX stored = parent.getArrayAtIndex(0);
    EXPECT_EQ(stored.getItemType(), CArrayX::kItemTypeString);
    EXPECT_EQ(sStrings(stored), "later,");

    // The copy a getter returns does not follow later changes, and changes to it stay in it.
    child += CString("more");
    stored += CString("copy only");
    EXPECT_EQ(sStrings(stored), "later,copy only,");
    EXPECT_EQ(sStrings(parent.getArrayAtIndex(0)), "later,more,");

    CArrayX replacement;
    replacement += CString("r");
    // Puts another array in the slot, from which the getter now reads; the old child is not
    // written to.
    parent.setAtIndex(replacement, 0);
    EXPECT_EQ(sStrings(parent.getArrayAtIndex(0)), "r,");

    CArrayX data;
    data += CData("xy", 2);
    data.setAtIndex(CData("z", 1), 0);
    EXPECT_EQ(data.getDataAtIndex(0), CData("z", 1));
}

TEST(DocumentArray, PlatformArraysConvertWithTheirItemType)
{
    CArrayX numbers;
    numbers += CNumber(SInt32(1));
    platform::CPLArray* platformArray = getPlatformArray(numbers);
    ASSERT_NE(platformArray, nullptr);

    struct SCase
    {
        SInt32 mode;
        SInt32 itemType;
    } cases[] = {{0, CArrayX::kItemTypeNumber}, {1, CArrayX::kItemTypeRaw}, {2, CArrayX::kItemTypeNumber}};
    for (const SCase& c : cases) {
        // Preset to a value that differs from the expected ones, so the constructor has to write
        // it.
        SInt32 itemType = -1;
        CArrayCFImplementation implementation(platformArray, c.mode, itemType);
        EXPECT_EQ(itemType, c.itemType) << c.mode;
        EXPECT_EQ(implementation.getCount(), 1u);
    }

    // Booleans give no item type; the array still holds them as platform values.
    platform::TPLRef<platform::CPLArray> booleans =
        platform::TPLRef<platform::CPLArray>::adopt(platform::CPLArray::create(true));
    booleans->append(platform::CPLBoolean::getTrue());
    SInt32 itemType = -1;
    CArrayCFImplementation implementation(booleans.get(), 2, itemType);
    EXPECT_EQ(itemType, CArrayX::kItemTypeRaw);
    EXPECT_TRUE(implementation.isRetaining());

    // An untyped new array handed to the platform becomes a retaining (empty) one.
    CArrayX raw = sRawArray("A");
    ASSERT_NE(getPlatformArray(raw), nullptr);
    // Raw items are bare pointers that a retaining array can't hold, so the conversion drops the A
    // and the count below is 0. Convert a raw array only when its items are no longer needed.
    EXPECT_TRUE(getPlatformArray(raw)->isRetaining());
    EXPECT_EQ(raw.getCount(), 0u);
}

} // namespace
