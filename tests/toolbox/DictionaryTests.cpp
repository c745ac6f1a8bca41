/*
 * Checks the copy-on-write dictionary, its typed wrappers and the read-only form answered by
 * procedures. Values are stored as records tagged with a kind; getters convert between number
 * kinds, while equality also compares the kind. Copies share their internals until one of them is
 * written to, and stored items are copied, compared and deleted through procedures, which SCounted
 * makes visible by counting live objects. Keys hang in sixteen chains chosen by hash, which fixes
 * the iteration order, and adding or removing a key makes running iterators unusable. Misuse ends
 * the process, so those cases run as death tests.
 */
#include "toolbox/CDictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The order is that of the dictionary's own iterator, so two results compare equal only if the
// chains and the order within them match.
std::vector<std::string> sKeysInOrder(const CDictionary& dictionary)
{
    std::vector<std::string> keys;
    for (CDictionaryIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance())
        keys.push_back(iterator.getKey().getUTF8String());
    return keys;
}

// A value that counts how often it is made and deleted, for the item-reference procedures.
struct SCounted
{
    // Shared by every instance, so a test must begin and end with it at zero for its counts to
    // mean anything.
    static int sLive;
    int mValue;
    explicit SCounted(int value) : mValue(value) { sLive++; }
    // Copies have to be counted too, because the destructor lowers the count for them as well.
    SCounted(const SCounted& other) : mValue(other.mValue) { sLive++; }
    ~SCounted() { sLive--; }
    // Gives typed dictionaries a comparison by value; the live count plays no part in it.
    bool operator==(const SCounted& other) const { return mValue == other.mValue; }
};
int SCounted::sLive = 0;

// Integers convert as C++ casts do: the stored value is widened by its own sign and then cut to
// the wanted size. So SInt8 -1 read as UInt16 is 0xFFFF, and 0x1FF read as SInt8 keeps the low
// byte 0xFF, which is -1.
TEST(Dictionary, GettersConvertBetweenKinds)
{
    CDictionary d;
    d.set("s8", SInt8(-1));
    d.set("u32", UInt32(0x00012345));
    d.set("u16", UInt16(2));
    d.set("s64", SInt64(1));
    d.set("s32", SInt32(3));
    d.set("f32", 1.5f);
    d.set("f64", 2.25);
    d.set("bigS64", SInt64(0x1FF));
    d.set("maxU64", UInt64(0xFFFFFFFFFFFFFFFFull));
    d.set("true", true);

    EXPECT_EQ(d.getUInt32("s8"), 0xFFFFFFFFu); // sign extension
    EXPECT_EQ(d.getSInt16("u32"), 0x2345);     // truncation to the low bits
    EXPECT_FALSE(d.getBool("u16"));            // integers are true only when they hold 1
    EXPECT_TRUE(d.getBool("s64"));
    EXPECT_TRUE(d.getBool("true"));
    EXPECT_EQ(d.getFloat32("s32"), 3.0f);
    EXPECT_EQ(d.getFloat64("f32"), 1.5);   // widened
    EXPECT_EQ(d.getFloat32("f64"), 2.25f); // narrowed
    EXPECT_EQ(d.getUInt8("bigS64"), 0xFF);
    EXPECT_EQ(d.getSInt8("bigS64"), -1);
    EXPECT_EQ(d.getSInt64("maxU64"), -1);
    EXPECT_EQ(d.getUInt16("s8"), 0xFFFF);

    // The record forms convert the same way.
    EXPECT_EQ(CDictionary::getUInt32(d.getValue("s8")), 0xFFFFFFFFu);
    // Conversion happens in the getter; the stored record keeps the kind it was set with.
    EXPECT_EQ(d.getValue("u32").mKind, SDictionaryValue::kUInt32);

    // Missing keys give the caller's default.
    EXPECT_EQ(d.getUInt32("absent", 77), 77u);
    EXPECT_TRUE(d.getBool("absent", true));
    EXPECT_EQ(d.getString("absent", CString("fallback")).getUTF8String(), "fallback");
    // A missing dictionary reads as an empty one, and a missing item reference as an optional
    // without a value, so neither needs a test for presence first.
    EXPECT_TRUE(d.getDictionary("absent").isEmpty());
    EXPECT_FALSE(d.getItemRef("absent").hasValue());
    EXPECT_FALSE(d.contains("absent"));
    EXPECT_TRUE(d.contains("f64"));
}

// One key is set for each of six kinds, and reading them back shows that nesting and arrays keep
// their content.
TEST(Dictionary, SettersStoreEveryKindAndTextLiteralsAsStrings)
{
    int item = 0;
    CDictionary nested;
    nested.set("inner", SInt16(4));
    CDictionary d;
    // C++ ranks the built-in conversion from pointer to bool above a user-defined one to CString,
    // so without a closer match for character pointers this would store a bool.
    d.set("string", "text"); // a literal is text, never the bool true
    d.set("data", CData("\x01\x02", 2));
    d.set("dictionary", nested);
    d.set("strings", TNArray<CString>{CString("a"), CString("b")});
    d.set("dictionaries", TNArray<CDictionary>{nested});
    d.set("itemRef", static_cast<void*>(&item));

    EXPECT_EQ(d.getValue("string").mKind, SDictionaryValue::kString);
    EXPECT_EQ(d.getString("string").getUTF8String(), "text");
    EXPECT_EQ(d.getData("data").getLength(), 2u);
    EXPECT_EQ(d.getDictionary("dictionary").getSInt16("inner"), 4);
    EXPECT_EQ(d.getArrayOfStrings("strings").getCount(), 2u);
    EXPECT_EQ(d.getArrayOfDictionaries("dictionaries")[0].getSInt16("inner"), 4);
    // The getter returns an optional around the pointer, so the star unwraps the optional and does
    // not follow the pointer.
    EXPECT_EQ(*d.getItemRef("itemRef"), &item);

    // Setting a key again with another kind replaces it and keeps the count.
    d.set("string", UInt8(9));
    EXPECT_EQ(d.getCount(), 6u);
    EXPECT_EQ(d.getUInt8("string"), 9);
}

// Number conversion has limits: an integer may be read as a float, but a float may not be read as
// an integer or a bool, and text is never read as a number. Each call dies in a child process, so
// the shared dictionary d stays usable for the next row.
TEST(DictionaryDeathTest, WrongKindsAndMissingValuesAreFatal)
{
    CDictionary d;
    d.set("s32", SInt32(5));
    d.set("f32", 1.0f);
    d.set("string", "x");
    d.set("bool", true);

    struct SCase
    {
        // This text becomes part of a regular expression matched against the death message, which
        // is why the star in operator* is escaped.
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"getString", [&] { (void)d.getString("s32"); }},
        {"getBool", [&] { (void)d.getBool("f32"); }},
        {"getSInt32", [&] { (void)d.getSInt32("f32"); }},
        {"getFloat64", [&] { (void)d.getFloat64("string"); }},
        {"getData", [&] { (void)d.getData("string"); }},
        {"getDictionary", [&] { (void)d.getDictionary("s32"); }},
        {"getArrayOfStrings", [&] { (void)d.getArrayOfStrings("s32"); }},
        {"getItemRef", [&] { (void)d.getItemRef("bool"); }},
        {"operator\\*", [&] { (void)d.getValue("absent"); }},
    };
    for (const SCase& c : cases)
        EXPECT_DEATH(c.call(), std::string("'ASRT'.*") + c.name) << c.name;
}

TEST(Dictionary, EqualityIsKindSensitiveAndDeep)
{
    CDictionary signedFive, unsignedFive;
    signedFive.set("n", SInt32(5));
    unsignedFive.set("n", UInt32(5));
    // The getters would read 5 from both, but equality compares the kinds before any conversion
    // could help.
    EXPECT_FALSE(signedFive == unsignedFive);

    CDictionary otherSignedFive;
    otherSignedFive.set("n", SInt32(5));
    EXPECT_TRUE(signedFive == otherSignedFive);

    // Nested dictionaries compare by content, data by bytes, strings by text.
    CDictionary left, right;
    for (CDictionary* d : {&left, &right}) {
        // Made anew in each round, so left and right hold separate inner dictionaries and the test
        // can't succeed through shared internals.
        CDictionary inner;
        inner.set("x", 1.5);
        d->set("inner", inner);
        d->set("data", CData("abc", 3));
        d->set("text", "words");
    }
    EXPECT_TRUE(left == right);
    CDictionary changedInner;
    changedInner.set("x", 2.5);
    // Replaces the whole nested value; the inner dictionary stored in left is separate and stays
    // at 1.5.
    right.set("inner", changedInner);
    EXPECT_FALSE(left == right);

    // Same count, different keys.
    CDictionary a, b;
    a.set("k1", true);
    b.set("k2", true);
    // Equal counts are not enough: k1 has to be looked up in the other dictionary and is missing
    // there.
    EXPECT_FALSE(a == b);
    b.set("k1", true);
    EXPECT_FALSE(a == b); // counts differ
}

// Each set stores its own SCounted, so the two stored pointers differ and equality can come only
// from SCounted's operator.
TEST(Dictionary, ItemReferencesCompareThroughTheEqualsProcedure)
{
    TKeyConvertibleDictionary<UInt32, SCounted> left, right;
    left.set(1, SCounted(10));
    right.set(1, SCounted(10));
    EXPECT_TRUE(left == right); // by value
    right.set(1, SCounted(11));
    EXPECT_FALSE(left == right);

    // Without an equals procedure item references compare by pointer.
    int x = 0, y = 0;
    TDictionaryX<int*> first, second;
    first.set("p", &x);
    second.set("p", &x);
    EXPECT_TRUE(first == second);
    // x and y both hold 0, so a comparison of the pointed-to values would still succeed here; the
    // expected inequality shows that the addresses count.
    second.set("p", &y);
    EXPECT_FALSE(first == second);
}

// The expected lists depend on the hash function and on the number of chains. Changing either one
// moves keys between chains and breaks these literals, even if the dictionary still works.
TEST(Dictionary, IteratesChainsInOrderAndKeysInInsertionOrderWithinAChain)
{
    // "alpha", "beta" and "theta" share chain 3; the others fall into chains 0-15 as listed.
    const char* keys[] = {"theta", "alpha", "beta", "gamma", "delta",  "epsilon",
                          "zeta",  "eta",   "iota", "kappa", "lambda", "mu"};
    CDictionary d;
    for (const char* key : keys)
        d.set(key, true);
    std::vector<std::string> expected = {"kappa", "epsilon", "lambda", "theta", "alpha", "beta",
                                         "iota",  "delta",   "zeta",   "gamma", "eta",   "mu"};
    EXPECT_EQ(sKeysInOrder(d), expected);

    // Removing the head and the tail of a chain and adding them again puts them at its end.
    d.remove("theta");
    d.remove("beta");
    d.set("beta", false);
    d.set("theta", false);
    expected = {"kappa", "epsilon", "lambda", "alpha", "beta", "theta",
                "iota",  "delta",   "zeta",   "gamma", "eta",  "mu"};
    EXPECT_EQ(sKeysInOrder(d), expected);

    EXPECT_FALSE(CDictionary().getIterator().hasValue());
}

// A replaced value keeps its key's place in the chain, so the iterator, already standing on a key
// when the values change, still visits each key once.
TEST(Dictionary, ReplacingAValueKeepsIteratorsValid)
{
    CDictionary d;
    d.set("alpha", SInt32(1));
    d.set("beta", SInt32(2));
    UInt32 changes = d.getChangeCount();

    CDictionaryIterator iterator = d.getIterator();
    d.set("alpha", "now text"); // replacing does not count as a change
    // Going from an integer to a Float64 changes the kind as well as the value, and still counts
    // as a replacement.
    d.set("beta", 2.0);
    EXPECT_EQ(d.getChangeCount(), changes);
    std::vector<std::string> seen;
    for (; iterator.hasValue(); iterator.advance())
        seen.push_back(iterator.getKey().getUTF8String());
    EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(d.getCount(), 2u);
}

// The change itself succeeds; the process dies at the next advance, as the expected message shows.
// That holds whether the change adds a key, removes the key the iterator stands on or empties the
// dictionary.
TEST(DictionaryDeathTest, ChangingWhileIteratingIsFatal)
{
    struct SCase
    {
        const char* what;
        std::function<void(CDictionary&)> change;
    } cases[] = {
        {"add", [](CDictionary& d) { d.set("new key", true); }},
        {"remove", [](CDictionary& d) { d.remove("alpha"); }},
        {"removeAll", [](CDictionary& d) { d.removeAll(); }},
    };
    for (const SCase& c : cases) {
        EXPECT_DEATH(
            {
                CDictionary d;
                d.set("alpha", true);
                d.set("beta", true);
                CDictionaryIterator iterator = d.getIterator();
                c.change(d);
                iterator.advance();
            },
            "'ASRT'.*iteratorAdvance")
            << c.what;
    }
}

// Sharing is observed through sharesInternalsWith and the reference count. A writer must first get
// its own copy, or the change would show up in the other holders.
TEST(Dictionary, CopyOnWriteLeavesOtherHoldersUntouched)
{
    CDictionary first;
    first.set("a", SInt32(1));
    CDictionary second(first);
    EXPECT_TRUE(second.sharesInternalsWith(first));
    EXPECT_EQ(first.getReferenceCount(), 2u);

    // Removing an absent key still makes the private copy.
    second.remove("absent");
    EXPECT_FALSE(second.sharesInternalsWith(first));
    EXPECT_EQ(first.getReferenceCount(), 1u);
    second.remove("a");
    EXPECT_TRUE(first.contains("a"));
    EXPECT_FALSE(second.contains("a"));

    // removeAll of an empty dictionary changes nothing, not even the sharing.
    CDictionary empty;
    CDictionary emptyCopy(empty);
    emptyCopy.removeAll();
    EXPECT_TRUE(emptyCopy.sharesInternalsWith(empty));

    // A dictionary stored as a value, changed through the copy a getter returns, stays as it was.
    CDictionary outer;
    CDictionary inner;
    inner.set("x", SInt32(1));
    outer.set("inner", inner);
    EXPECT_TRUE(outer.getDictionary("inner").sharesInternalsWith(inner)); // set shares, it doesn't copy
    // The getter returns a handle on the same internals as inner and the stored value. The set
    // below gives fetched its own copy, so the other two still read 1.
    CDictionary fetched = outer.getDictionary("inner");
    fetched.set("x", SInt32(2));
    EXPECT_EQ(outer.getDictionary("inner").getSInt32("x"), 1);
    EXPECT_EQ(inner.getSInt32("x"), 1);

    // Assignment shares, and the previous internals are released.
    CDictionary assigned;
    // Gives the target internals of its own, so the assignment has something to let go of.
    assigned.set("y", true);
    assigned = first;
    EXPECT_TRUE(assigned.sharesInternalsWith(first));
}

// The keys are the decimal texts of 0 to count - 1. With sixteen chains, seventeen keys force at
// least one collision, while 5000 put hundreds in some chain and make the lookup structure grow.
TEST(Dictionary, ManyKeysShareChainsAndAreAllFound)
{
    // Seventeen keys must share a chain; thousands go through the growing index.
    for (UInt32 count : {17u, 5000u}) {
        CDictionary d;
        for (UInt32 i = 0; i < count; i++)
            d.set(CString(std::to_string(i)), i);
        ASSERT_EQ(d.getCount(), count);
        // The default 0xFFFFFFFF is no valid i, so a missing key can't pass for a stored value.
        for (UInt32 i = 0; i < count; i++)
            ASSERT_EQ(d.getUInt32(CString(std::to_string(i)), 0xFFFFFFFF), i) << i;

        // Remove every other key: the rest stay reachable and iteration visits each once, chain by chain.
        for (UInt32 i = 0; i < count; i += 2)
            d.remove(CString(std::to_string(i)));
        // The integer division fits odd counts as well: of 17 keys the nine even ones go and 8
        // stay.
        EXPECT_EQ(d.getCount(), count / 2);
        for (UInt32 i = 0; i < count; i++)
            ASSERT_EQ(d.contains(CString(std::to_string(i))), (i % 2) == 1) << i;

        // Adding them again after the removals reaches every one of them.
        for (UInt32 i = 0; i < count; i += 4)
            d.set(CString(std::to_string(i)), i);
        // Expected are the odd keys, never removed, and the multiples of 4, just added again. Keys
        // such as 2 and 6 must stay missing.
        for (UInt32 i = 0; i < count; i++)
            ASSERT_EQ(d.contains(CString(std::to_string(i))), ((i % 2) == 1) || ((i % 4) == 0)) << i;
        // Takes the multiples of 4 out again, so the checks below start from the odd keys alone.
        for (UInt32 i = 0; i < count; i += 4)
            d.remove(CString(std::to_string(i)));

        // The chain number is the low four bits of the key's hash, and it may never fall during
        // the walk. Starting lastChain at 0 lets the first key lie in any chain.
        UInt32 visited = 0, lastChain = 0;
        for (CDictionaryIterator iterator = d.getIterator(); iterator.hasValue(); iterator.advance()) {
            UInt32 chain = iterator.getKey().getHashValue() & 15;
            ASSERT_GE(chain, lastChain);
            lastChain = chain;
            visited++;
        }
        EXPECT_EQ(visited, count / 2);

        // A private copy of a large table keeps every key and the same order.
        CDictionary copy(d);
        // This write is what makes the copy private; until then it shares the table with d.
        // Removing the key again makes the two comparable, and the equality below has to compare
        // content.
        copy.set("extra", true);
        EXPECT_EQ(copy.getCount(), count / 2 + 1);
        copy.remove("extra");
        EXPECT_EQ(sKeysInOrder(copy), sKeysInOrder(d));
        EXPECT_TRUE(copy == d);
    }
}

TEST(Dictionary, GetKeysAndAdd)
{
    CDictionary d;
    const char* names[] = {"one", "two", "three", "four"};
    for (const char* name : names)
        d.set(name, true);
    // The set holds its own keys and has no defined link to the chain order, so the test asks for
    // membership and not for a sequence.
    TSet<CString> keys = d.getKeys();
    EXPECT_EQ(keys.getCount(), 4u);
    for (const char* name : names)
        EXPECT_TRUE(keys.contains(CString(name)));

    // add sets copies of every pair, replacing what is there.
    CDictionary other;
    other.set("two", "replaced");
    other.set("five", SInt32(5));
    // Two keys arrive but "two" was already there, so the count goes from 4 to 5.
    d.add(other);
    EXPECT_EQ(d.getCount(), 5u);
    EXPECT_EQ(d.getString("two").getUTF8String(), "replaced");
    EXPECT_EQ(d.getSInt32("five"), 5);
    // Changing the source after the add must not reach the value that d received.
    other.set("five", SInt32(6));
    EXPECT_EQ(d.getSInt32("five"), 5);
}

// The live count proves ownership: temporaries passed to set are gone by the end of their
// statement, so what remains is exactly what the dictionaries hold.
TEST(Dictionary, TypedDictionariesOwnTheirCopies)
{
    ASSERT_EQ(SCounted::sLive, 0);
    {
        TDictionary<SCounted> owned;
        owned.set("a", SCounted(1));
        owned.set("b", SCounted(2));
        EXPECT_EQ(SCounted::sLive, 2);
        owned.set("a", SCounted(3)); // the replaced copy is deleted
        EXPECT_EQ(SCounted::sLive, 2);
        EXPECT_EQ((*owned.get("a"))->mValue, 3);
        EXPECT_FALSE(owned.get("z").hasValue());

        // A shared dictionary written to copies its items through the copy procedure.
        TDictionary<SCounted> copy(owned);
        // The write first copies both items for the private table, taking the count from 2 to 4,
        // and then deletes the copy of b, which leaves 3.
        copy.remove("b");
        EXPECT_EQ(SCounted::sLive, 3);
        EXPECT_NE(*owned.get("a"), *copy.get("a"));

        // add copies the other's items too.
        TDictionary<SCounted> added;
        // Two more copies are made for the new dictionary, so the count goes from 3 to 5.
        added.add(owned);
        EXPECT_EQ(SCounted::sLive, 5);
        EXPECT_NE(*added.get("a"), *owned.get("a"));

        std::vector<int> values;
        for (TDictionaryIterator<SCounted> iterator = owned.getIterator(); iterator.hasValue();
             iterator.advance())
            values.push_back(iterator.getItem().mValue);
        EXPECT_EQ(values.size(), 2u);
    }
    EXPECT_EQ(SCounted::sLive, 0);
}

// The dictionary owns the item through the delete procedure. If a set deleted the old pointer
// without noticing that the new one is the same, the dictionary would keep a dangling pointer and
// the live count would drop to 0.
TEST(Dictionary, SettingTheStoredItemReferenceAgainKeepsIt)
{
    ASSERT_EQ(SCounted::sLive, 0);
    {
        CDictionary d(nullptr, [](void* item) { delete static_cast<SCounted*>(item); });
        SCounted* item = new SCounted(1);
        d.set("k", static_cast<void*>(item));
        d.set("k", static_cast<void*>(item));
        EXPECT_EQ(SCounted::sLive, 1);
        EXPECT_EQ(static_cast<SCounted*>(*d.getItemRef("k"))->mValue, 1);

        // Adding a dictionary to itself changes nothing.
        d.add(d);
        EXPECT_EQ(SCounted::sLive, 1);
        EXPECT_EQ(*d.getItemRef("k"), item);
    }
    EXPECT_EQ(SCounted::sLive, 0);
}

// Number keys are stored as their decimal text in the base dictionary and turned back into numbers
// by the iterator. The first key needs more than 32 bits, so a conversion through a narrower type
// would lose its upper half.
TEST(Dictionary, KeyConvertibleKeysAreDecimalText)
{
    TKeyConvertibleDictionary<unsigned long long, SCounted> colours;
    unsigned long long key = (0x57494E44ull << 32) | 0x4247436Full;
    colours.set(key, SCounted(7));
    // The qualified call reaches the base class lookup by text, which the typed contains hides.
    EXPECT_TRUE(colours.CDictionary::contains(CString("6289644409676317551")));
    EXPECT_TRUE(colours.contains(key));
    EXPECT_EQ(colours.getIterator().getKey(), key);
    colours.remove(key);
    EXPECT_TRUE(colours.isEmpty());

    TKeyConvertibleDictionary<unsigned int, SCounted> groups;
    groups.set(42u, SCounted(1));
    EXPECT_TRUE(groups.CDictionary::contains(CString("42")));
    EXPECT_EQ((*groups.get(42u))->mValue, 1);
}

// A read-only dictionary answered by procedures over a fixed table.
struct SProcsFixture
{
    // Lookups hand out pointers into this vector, so it must not grow once the dictionary is in
    // use.
    std::vector<std::pair<std::string, SDictionaryValue>> mPairs;
    // Points to a counter owned by the test, which has to outlive every handle on the dictionary.
    int* mDisposals;
};

// The fixture is allocated here and passed along as user data. From then on the dispose procedure
// owns it, so the caller only keeps the handle.
CDictionary sMakeProcsDictionary(int* disposals)
{
    SProcsFixture* fixture = new SProcsFixture{{}, disposals};
    SDictionaryValue number{SDictionaryValue::kSInt16, {}};
    number.mValue.mSInt16 = -2;
    fixture->mPairs.push_back({"number", number});
    // These lambdas capture nothing, as plain procedures require; their state reaches them through
    // the userData pointer.
    CDictionary::SProcsInfo info{
        [](void* userData) { return UInt32(static_cast<SProcsFixture*>(userData)->mPairs.size()); },
        [](const SDictionaryValue** result, const CString& key, void* userData) {
            // On a miss the result pointer is left as it was, so the one who asks tells a missing
            // key by the value it started with.
            for (const auto& pair : static_cast<SProcsFixture*>(userData)->mPairs)
                if (pair.first == key.getUTF8String())
                    *result = &pair.second;
        },
        [](void* userData) {
            // The counter is raised before the delete, because its address is stored in the
            // fixture.
            SProcsFixture* fixture = static_cast<SProcsFixture*>(userData);
            (*fixture->mDisposals)++;
            delete fixture;
        },
        fixture};
    return CDictionary(info);
}

TEST(Dictionary, ProcedureBackedDictionariesAnswerReads)
{
    int disposals = 0;
    {
        CDictionary d = sMakeProcsDictionary(&disposals);
        CDictionary copy(d);
        EXPECT_EQ(d.getCount(), 1u);
        EXPECT_TRUE(d.contains("number"));
        EXPECT_FALSE(d.contains("other"));
        EXPECT_EQ(d.getSInt32("number"), -2);
        EXPECT_EQ(d.getUInt16("number"), 0xFFFE);
        EXPECT_EQ(d.getSInt32("other", 9), 9);

        // It may stand on the right of an equality test.
        CDictionary standard;
        standard.set("number", SInt16(-2));
        // The left side is iterated and the right side is asked key by key, so the
        // procedure-backed dictionary can stand only on the right. The stored kind counts here
        // too: SInt32 -2 doesn't equal SInt16 -2.
        EXPECT_TRUE(standard == d);
        standard.set("number", SInt32(-2));
        EXPECT_FALSE(standard == d);
    }
    EXPECT_EQ(disposals, 1); // once, when the last handle went
}

// The expected names show where each call ends: getKeys and an equality test with d on the left
// both fail inside getIterator, since they walk the pairs.
TEST(DictionaryDeathTest, ProcedureBackedDictionariesCannotChangeOrIterate)
{
    int disposals = 0;
    CDictionary d = sMakeProcsDictionary(&disposals);
    CDictionary standard;
    standard.set("number", SInt16(-2)); // equal counts, so the pairs are walked
    struct SCase
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"set", [&] { d.set("number", true); }},     {"remove", [&] { d.remove("number"); }},
        {"removeAll", [&] { d.removeAll(); }},       {"getIterator", [&] { (void)d.getIterator(); }},
        {"getIterator", [&] { (void)d.getKeys(); }}, {"getIterator", [&] { (void)(d == standard); }},
    };
    for (const SCase& c : cases)
        EXPECT_DEATH(c.call(), std::string("'!imp'.*") + c.name) << c.name;
}

// A record made by hand owns the object its pointer refers to. Each record, original or copy, must
// be passed to disposeValue once, and the null argument means that no item procedure is given.
TEST(Dictionary, ValueRecordsCopyAndCompareByKind)
{
    SDictionaryValue text{SDictionaryValue::kString, {}};
    text.mValue.mString = new CString("shared");
    SDictionaryValue copy = CDictionary::copyValue(text, nullptr);
    EXPECT_NE(copy.mValue.mString, text.mValue.mString);                       // a new handle...
    EXPECT_TRUE(copy.mValue.mString->sharesStorageWith(*text.mValue.mString)); // ...over the same text
    EXPECT_TRUE(CDictionary::valuesEqual(text, copy, nullptr));

    // The raw setter stores a copy; the caller keeps its record.
    CDictionary d;
    d.set("k", text);
    EXPECT_EQ(d.getString("k").getUTF8String(), "shared");
    // After both records are gone, the dictionary must still read the text from the copy it made
    // in set.
    CDictionary::disposeValue(text, nullptr);
    CDictionary::disposeValue(copy, nullptr);
    EXPECT_EQ(d.getString("k").getUTF8String(), "shared");

    // NaN is unequal even to itself, so comparing a record with itself gives false: floats are
    // compared as numbers, not by their bits or the record's address.
    SDictionaryValue nan{SDictionaryValue::kFloat64, {}};
    nan.mValue.mFloat64 = std::nan("");
    EXPECT_FALSE(CDictionary::valuesEqual(nan, nan, nullptr));
}

} // namespace
