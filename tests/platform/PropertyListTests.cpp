/*
 * Exercises the property list values and their XML reader and writer through GoogleTest. The store
 * tests build containers by hand and check ownership counts, key order, lookup, number conversion
 * and date text. The XML tests parse literal documents or write a sample dictionary, then compare
 * the result with a second copy of the sample or with what Python's plistlib reads. Created
 * objects go straight into a counting reference, so the exact reference counts asserted here
 * depend on how many such holders are in scope.
 */
#include "platform/PropertyList.h"
#include "platform/PropertyListData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Takes over the reference that a create call hands out without adding one of its own. A fresh
// object held only this way therefore has a count of 1, and storing it in a retaining container
// makes 2.
template <typename T> TPLRef<T> sAdoptValue(T* value)
{
    return TPLRef<T>::adopt(value);
}

// Returns an empty reference when the text is refused, so callers test the result before they
// dereference it. The error code is copied out on success as well as on failure.
TPLRef<CPLValue> sParse(const std::string& text, SInt64* errorCode = nullptr)
{
    // Starts at a value that is not the success code, so a test that sees 0 knows the parser wrote
    // it.
    SInt64 code = -1;
    TPLRef<CPLValue> value = sAdoptValue(createPropertyListFromData(text.data(), text.size(), code));
    if (errorCode != nullptr)
        *errorCode = code;
    return value;
}

// Puts the body inside the XML declaration, document type and plist element. The body is not
// escaped: it must already be markup, which also lets the tests pass in broken markup on purpose.
std::string sPlist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// Gives the stored pointer a value type. This fits only dictionaries whose items are property list
// values, and the further casts at the call sites rely on the test knowing the kind stored under
// the key.
const CPLValue* sValue(const CPLDictionary& dictionary, const char16_t* key)
{
    return static_cast<const CPLValue*>(dictionary.getValue(key));
}

TEST(PropertyListStore, NestedContainersAreShared)
{
    TPLRef<CPLDictionary> parent = sAdoptValue(CPLDictionary::create(true));
    TPLRef<CPLDictionary> child = sAdoptValue(CPLDictionary::create(true));
    parent->setValue(u"child", child.get());
    // One reference belongs to the local variable and one to the parent.
    EXPECT_EQ(child->getReferenceCount(), 2u);

    // A change to the child after it was stored shows in the parent.
    TPLRef<CPLString> text = sAdoptValue(CPLString::create(u"later"));
    child->setValue(u"k", text.get());
    const CPLDictionary* stored = static_cast<const CPLDictionary*>(sValue(*parent, u"child"));
    ASSERT_EQ(stored, child.get());
    EXPECT_EQ(stored->getCount(), 1u);

    // A mutable copy has its own structure but shares the values.
    TPLRef<CPLDictionary> copy = sAdoptValue(parent->createMutableCopy());
    // The copy holds its own reference to the child, so the count goes from 3 to 2 here and the
    // copy still finds the child.
    parent->removeValue(u"child");
    EXPECT_EQ(copy->getCount(), 1u);
    EXPECT_EQ(sValue(*copy, u"child"), child.get());
    EXPECT_EQ(child->getReferenceCount(), 2u);

    TPLRef<CPLArray> array = sAdoptValue(CPLArray::create(true));
    array->append(child.get());
    array->append(array->getValueAtIndex(0));
    array->setAtIndex(1, array->getValueAtIndex(1)); // replacing an item by itself keeps it alive
    // The four holders are the local variable, the copy and two array slots. Replacing slot 1 by
    // itself has to take one reference and give one back.
    EXPECT_EQ(child->getReferenceCount(), 4u);
    // Emptying the array drops two references and letting go of the copy drops one more, which
    // leaves the local variable's.
    array->removeAll();
    copy = TPLRef<CPLDictionary>();
    EXPECT_EQ(child->getReferenceCount(), 1u);
}

TEST(PropertyListStore, DictionaryKeepsInsertionOrderAcrossChanges)
{
    TPLRef<CPLDictionary> dictionary = sAdoptValue(CPLDictionary::create(true));
    const char16_t* keys[] = {u"zeta", u"alpha", u"mid", u"beta", u"omega"};
    for (SInt32 i = 0; i < 5; i++) {
        // The local reference ends with each pass, so from then on the dictionary alone keeps the
        // number alive.
        TPLRef<CPLNumber> number = sAdoptValue(CPLNumber::create(i));
        dictionary->setValue(keys[i], number.get());
    }
    // Replacing keeps the key's place; removing closes the gap and the later keys are still found.
    TPLRef<CPLNumber> replacement = sAdoptValue(CPLNumber::create(SInt32(99)));
    dictionary->setValue(u"alpha", replacement.get());
    dictionary->removeValue(u"mid");
    dictionary->removeValue(u"absent");

    std::u16string order;
    for (const CPLDictionary::SEntry& entry : dictionary->getEntries())
        order += entry.mKey->getText() + u",";
    EXPECT_EQ(order, u"zeta,alpha,beta,omega,");
    // Removing the third key moves omega from the fifth place to the fourth. Its value 4 is its
    // original loop index, so finding it shows that the lookup followed the move.
    EXPECT_EQ(static_cast<const CPLNumber*>(sValue(*dictionary, u"omega"))->getSInt32(), 4);
    EXPECT_EQ(static_cast<const CPLNumber*>(sValue(*dictionary, u"alpha"))->getSInt32(), 99);
    EXPECT_FALSE(dictionary->containsKey(u"mid"));
    EXPECT_FALSE(dictionary->containsKey(u"Alpha")); // keys compare exactly
}

// Small dictionaries are searched in order and larger ones through an index: growing past the border and
// shrinking back under it by removals, every key must still find its own value and removed keys none.
TEST(PropertyListStore, DictionaryFindsEveryKeyAcrossItsSizes)
{
    // The counts cluster around eight and nine entries and also go far beyond. For example, {10,
    // 3} grows to 10, shrinks to 7 and ends with 8 once the extra key is added, while {40, 35}
    // shrinks from 40 to 5.
    struct SCase
    {
        SInt32 mAdded;
        SInt32 mRemoved; // the first ones added, removed in order
    };
    const SCase cases[] = {{3, 1}, {8, 0}, {9, 1}, {9, 0}, {10, 3}, {40, 35}, {40, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mAdded << " added, " << c.mRemoved << " removed");
        TPLRef<CPLDictionary> dictionary = sAdoptValue(CPLDictionary::create(true));
        // The key text is plain ASCII, so widening it character by character gives valid UTF-16.
        auto key = [](SInt32 i) {
            std::string text = "key " + std::to_string(i);
            return std::u16string(text.begin(), text.end());
        };
        for (SInt32 i = 0; i < c.mAdded; i++) {
            TPLRef<CPLNumber> number = sAdoptValue(CPLNumber::create(i));
            dictionary->setValue(key(i), number.get());
        }
        for (SInt32 i = 0; i < c.mRemoved; i++)
            dictionary->removeValue(key(i));
        // A replaced value keeps its one entry.
        TPLRef<CPLNumber> replacement = sAdoptValue(CPLNumber::create(SInt32(1000)));
        // The key added last is never among the removed ones, because each case removes fewer keys
        // than it adds. This call therefore replaces a value and does not insert.
        dictionary->setValue(key(c.mAdded - 1), replacement.get());
        TPLRef<CPLNumber> added = sAdoptValue(CPLNumber::create(SInt32(2000)));
        // Inserting after the removals checks that a dictionary which has shrunk still accepts a
        // new key and puts it at the end.
        dictionary->setValue(u"last", added.get());

        // The replacement adds nothing and the extra key adds one: {9, 1} gives 9 - 1 + 1 = 9.
        ASSERT_EQ(dictionary->getCount(), UInt32(c.mAdded - c.mRemoved + 1));
        for (SInt32 i = 0; i < c.mAdded; i++) {
            const auto* number = static_cast<const CPLNumber*>(dictionary->getValue(key(i)));
            if (i < c.mRemoved) {
                EXPECT_EQ(number, nullptr) << "removed key " << i;
                continue;
            }
            ASSERT_NE(number, nullptr) << "key " << i;
            // Only the replaced key differs from its loop index; its neighbours must not have
            // picked up its value or each other's.
            EXPECT_EQ(number->getSInt32(), (i == c.mAdded - 1) ? 1000 : i);
        }
        const auto* last = static_cast<const CPLNumber*>(dictionary->getValue(u"last"));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->getSInt32(), 2000);
        EXPECT_EQ(dictionary->getEntries().back().mKey->getText(), u"last");
    }
}

// Short keys are shared between the dictionaries one thread makes: dictionaries made on threads that have
// ended keep their keys, and a key text that lands on a slot of another keeps its own text.
TEST(PropertyListStore, DictionaryKeysOutliveTheThreadsThatMadeThem)
{
    // The vector gets its full size before the threads start and is not resized afterwards. Each
    // thread writes only the element of its own index, so no lock is needed.
    std::vector<TPLRef<CPLDictionary>> made(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < made.size(); t++)
        threads.emplace_back([&made, t] {
            TPLRef<CPLDictionary> dictionary = sAdoptValue(CPLDictionary::create(true));
            for (SInt32 i = 0; i < 600; i++) {
                std::string text = "k" + std::to_string(i);
                TPLRef<CPLNumber> number = sAdoptValue(CPLNumber::create(i));
                dictionary->setValue(std::u16string(text.begin(), text.end()), number.get());
            }
            // Stores a second reference. The local one goes away when the thread function returns,
            // and the dictionary lives on in the vector.
            made[t] = dictionary;
        });
    // The joins must come before the checks: they make the threads' writes visible here, and they
    // ensure that the threads which made the keys have ended. Destroying a thread that is still
    // joinable would also terminate the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const TPLRef<CPLDictionary>& dictionary : made) {
        ASSERT_EQ(dictionary->getCount(), 600u);
        for (SInt32 i = 0; i < 600; i++) {
            std::string text = "k" + std::to_string(i);
            std::u16string key(text.begin(), text.end());
            // Compares the text held by the entry itself, in insertion order. A key that had been
            // given another key's shared string would show up here even if the lookup succeeded.
            EXPECT_EQ(dictionary->getEntries()[size_t(i)].mKey->getText(), key);
            const auto* number = static_cast<const CPLNumber*>(dictionary->getValue(key));
            ASSERT_NE(number, nullptr) << text;
            EXPECT_EQ(number->getSInt32(), i);
        }
    }
}

TEST(PropertyListStore, NumbersKeepTheirKindAndConvert)
{
    struct SCase
    {
        // Holds the creation reference as a bare pointer until the loop below adopts it, so each
        // row must be visited exactly once.
        CPLNumber* number;
        CPLNumber::EKind kind;
        UInt32 byteSize;
        SInt64 asSInt64;
        // The expected value is the low byte of the 64-bit result, read as signed: 300 - 256 = 44,
        // and -300 + 256 = -44. The saturated maximum ends in a byte of all ones and gives -1; the
        // minimum ends in a zero byte and gives 0.
        SInt8 asSInt8;
        Float64 asFloat64;
    } cases[] = {
        {CPLNumber::create(SInt64(300)), CPLNumber::EKind::kSInt64, 8, 300, 44, 300.0},
        {CPLNumber::create(SInt8(-1)), CPLNumber::EKind::kSInt8, 1, -1, -1, -1.0},
        {CPLNumber::create(SInt16(-2)), CPLNumber::EKind::kSInt16, 2, -2, -2, -2.0},
        {CPLNumber::create(Float32(2.75f)), CPLNumber::EKind::kFloat32, 4, 2, 2, 2.75},
        {CPLNumber::create(-300.9), CPLNumber::EKind::kFloat64, 8, -300, -44, -300.9},
        // Floating values beyond the integer range saturate; NaN reads as 0.
        {CPLNumber::create(1e300), CPLNumber::EKind::kFloat64, 8, std::numeric_limits<SInt64>::max(), -1,
         1e300},
        {CPLNumber::create(-1e300), CPLNumber::EKind::kFloat64, 8, std::numeric_limits<SInt64>::min(), 0,
         -1e300},
    };
    for (const SCase& c : cases) {
        TPLRef<CPLNumber> number = sAdoptValue(c.number);
        EXPECT_EQ(number->getKind(), c.kind);
        EXPECT_EQ(number->getByteSize(), c.byteSize);
        EXPECT_EQ(number->getSInt64(), c.asSInt64);
        EXPECT_EQ(number->getSInt8(), c.asSInt8);
        EXPECT_EQ(number->getFloat64(), c.asFloat64);
    }
    TPLRef<CPLNumber> nan = sAdoptValue(CPLNumber::create(std::nan("")));
    EXPECT_EQ(nan->getSInt32(), 0);
    TPLRef<CPLNumber> huge = sAdoptValue(CPLNumber::create(1e300));
    // 1e300 is far beyond the largest finite Float32, about 3.4e38. Unlike the integer
    // conversions, this one does not stop at the largest finite value.
    EXPECT_TRUE(std::isinf(huge->getFloat32()));
}

TEST(PropertyListStore, NumbersCompareByValueAcrossKinds)
{
    TPLRef<CPLNumber> one = sAdoptValue(CPLNumber::create(SInt8(1)));
    TPLRef<CPLNumber> oneReal = sAdoptValue(CPLNumber::create(1.0f));
    TPLRef<CPLNumber> half = sAdoptValue(CPLNumber::create(1.5));
    TPLRef<CPLNumber> big = sAdoptValue(CPLNumber::create(SInt64(9007199254740993))); // 2^53 + 1
    // Converting 2^53 + 1 to a double would round it to this very number, so a comparison made in
    // floating point would call the two equal.
    TPLRef<CPLNumber> bigReal = sAdoptValue(CPLNumber::create(9007199254740992.0));
    TPLRef<CPLNumber> nan1 = sAdoptValue(CPLNumber::create(std::nan("")));
    TPLRef<CPLNumber> nan2 = sAdoptValue(CPLNumber::create(std::nan("")));

    EXPECT_EQ(one->compare(*oneReal), 0);
    EXPECT_TRUE(isEqual(one.get(), oneReal.get()));
    EXPECT_EQ(one->compare(*half), -1);
    EXPECT_EQ(half->compare(*one), 1);
    // Integers beyond a double's precision are not rounded away.
    EXPECT_EQ(big->compare(*bigReal), 1);
    // NaN counts as equal to NaN and as less than a number, unlike the built-in floating
    // comparison, where it is unordered. This gives a consistent order even when NaN is present.
    EXPECT_EQ(nan1->compare(*nan2), 0);
    EXPECT_EQ(nan1->compare(*one), -1);
}

TEST(PropertyListStore, ArraysSearchByValueOrByAddress)
{
    TPLRef<CPLString> a1 = sAdoptValue(CPLString::create(u"a"));
    TPLRef<CPLString> a2 = sAdoptValue(CPLString::create(u"a"));
    TPLRef<CPLArray> values = sAdoptValue(CPLArray::create(true));
    values->append(a1.get());
    // The second string is a separate object with the same text, so a match at index 0 can only
    // come from comparing values.
    EXPECT_EQ(values->getFirstIndexOf(a2.get()), 0u);

    // A non-retaining array stores bare addresses and takes no references, so its items have to
    // outlive it. It also cannot look inside them, which leaves the address as the only thing to
    // compare.
    TPLRef<CPLArray> raw = sAdoptValue(CPLArray::create(false));
    raw->append(a1.get());
    EXPECT_EQ(a1->getReferenceCount(), 2u); // only the retaining array holds a reference
    EXPECT_FALSE(raw->contains(a2.get()));
    EXPECT_TRUE(raw->contains(a1.get()));

    // The sort is stable: equal items keep their order.
    int items[6] = {3, 1, 3, 2, 1, 3};
    // The items are plain integers on the stack, not counted objects, so the array must be a
    // non-retaining one.
    TPLRef<CPLArray> sorted = sAdoptValue(CPLArray::create(false));
    for (int& item : items)
        sorted->append(&item);
    // The comparator returns a negative, zero or positive difference; subtraction cannot overflow
    // with numbers this small. The third argument is the context pointer passed after it, unused
    // here.
    sorted->sort(
        [](void* item1, void* item2, void*) { return *static_cast<int*>(item1) - *static_cast<int*>(item2); },
        nullptr);
    // The ones come from positions 1 and 4, the two from 3, and the threes from 0, 2 and 5.
    // Comparing addresses instead of numbers is what makes the order of equal items visible.
    int* expected[6] = {&items[1], &items[4], &items[3], &items[0], &items[2], &items[5]};
    for (UInt32 i = 0; i < 6; i++)
        EXPECT_EQ(sorted->getValueAtIndex(i), expected[i]) << i;
}

TEST(PropertyListStore, DatesPrintAsISO8601)
{
    struct SCase
    {
        // Seconds relative to the start of 2001 in UTC, negative before it. 5097600 is 59 days of
        // 86400 seconds, which passes January and February and reaches 1 March; 3723 is 1 hour, 2
        // minutes and 3 seconds.
        Float64 time;
        const char* text;
    } cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {-1, "2000-12-31T23:59:59Z"},
        {-0.5, "2000-12-31T23:59:59Z"}, // whole seconds, rounded down
        {5097600 + 3723, "2001-03-01T01:02:03Z"},
        {-978307200, "1970-01-01T00:00:00Z"},
    };
    for (const SCase& c : cases) {
        TPLRef<CPLDate> date = sAdoptValue(CPLDate::create(c.time));
        EXPECT_EQ(date->getISO8601Text(), c.text);
        Float64 parsed;
        ASSERT_TRUE(CPLDate::getAbsoluteTimeFromISO8601Text(c.text, parsed));
        // The text holds whole seconds only, so -0.5 comes back as -1, not as 0.
        EXPECT_EQ(parsed, std::floor(c.time));
    }
    Float64 parsed;
    // The refused texts lack a time, have a month 13, lack the closing Z, or have a character
    // before the year. The parser has to match the whole form and check ranges.
    for (const char* bad :
         {"2001-01-01", "2001-13-01T00:00:00Z", "2001-01-01T00:00:00", "x2001-01-01T00:00:00Z"})
        EXPECT_FALSE(CPLDate::getAbsoluteTimeFromISO8601Text(bad, parsed)) << bad;
}

TEST(PropertyListXML, ReadsEveryKind)
{
    SInt64 errorCode;
    TPLRef<CPLValue> value = sParse(sPlist(R"(
<dict>
    <key>string</key><string>a &amp; b &lt; c<![CDATA[ <raw> ]]>&#233;</string>
    <key>empty</key><string/>
    <key>negative</key><integer> -42 </integer>
    <key>unsigned</key><integer>18446744073709551615</integer>
    <key>hex</key><integer>0x1F</integer>
    <key>real</key><real>2.5e-3</real>
    <key>infinity</key><real>-infinity</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>data</key><data>
        AAEC
        /w==
    </data>
    <key>date</key><date>2001-01-02T00:00:01Z</date>
    <!-- comments are skipped -->
    <key>array</key><array><integer>1</integer><dict/><array/></array>
</dict>)"),
                                    &errorCode);
    // Stops the test when parsing failed, since the lines below dereference the value.
    ASSERT_TRUE(value) << errorCode;
    EXPECT_EQ(errorCode, 0);
    ASSERT_EQ(value->getType(), EPLType::kDictionary);
    const CPLDictionary& dictionary = *static_cast<const CPLDictionary*>(value.get());
    EXPECT_TRUE(dictionary.isRetaining());
    EXPECT_EQ(dictionary.getCount(), 12u);

    // Entities, a CDATA section and a numeric character reference have to join into one string,
    // with the spaces inside the CDATA section kept.
    EXPECT_EQ(static_cast<const CPLString*>(sValue(dictionary, u"string"))->getText(),
              u"a & b < c <raw> \u00E9");
    EXPECT_EQ(static_cast<const CPLString*>(sValue(dictionary, u"empty"))->getText(), u"");
    const CPLNumber* negative = static_cast<const CPLNumber*>(sValue(dictionary, u"negative"));
    EXPECT_EQ(negative->getKind(), CPLNumber::EKind::kSInt64);
    EXPECT_EQ(negative->getSInt64(), -42);
    // The largest unsigned 64-bit number is accepted and keeps its bits, so reading it as signed
    // gives -1.
    EXPECT_EQ(static_cast<const CPLNumber*>(sValue(dictionary, u"unsigned"))->getSInt64(), -1);
    EXPECT_EQ(static_cast<const CPLNumber*>(sValue(dictionary, u"hex"))->getSInt64(), 31);
    const CPLNumber* real = static_cast<const CPLNumber*>(sValue(dictionary, u"real"));
    EXPECT_EQ(real->getKind(), CPLNumber::EKind::kFloat64);
    EXPECT_EQ(real->getFloat64(), 2.5e-3);
    EXPECT_EQ(static_cast<const CPLNumber*>(sValue(dictionary, u"infinity"))->getFloat64(),
              -std::numeric_limits<Float64>::infinity());
    // Compares addresses: a parsed true or false must be the shared boolean object and not a new
    // one.
    EXPECT_EQ(sValue(dictionary, u"yes"), CPLBoolean::getTrue());
    EXPECT_EQ(sValue(dictionary, u"no"), CPLBoolean::getFalse());
    const CPLData* data = static_cast<const CPLData*>(sValue(dictionary, u"data"));
    // The base64 text is split over two indented lines, so the reader has to skip the white space.
    // AAEC decodes to the bytes 0, 1, 2 and /w== to the single byte 255.
    ASSERT_EQ(data->getLength(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBytes()), 4),
              std::string("\x00\x01\x02\xFF", 4));
    // One day of 86400 seconds plus one second.
    EXPECT_EQ(static_cast<const CPLDate*>(sValue(dictionary, u"date"))->getAbsoluteTime(), 86401.0);
    const CPLArray* array = static_cast<const CPLArray*>(sValue(dictionary, u"array"));
    ASSERT_EQ(array->getCount(), 3u);
    EXPECT_EQ(static_cast<const CPLValue*>(array->getValueAtIndex(1))->getType(), EPLType::kDictionary);
    EXPECT_EQ(static_cast<const CPLValue*>(array->getValueAtIndex(2))->getType(), EPLType::kArray);
}

TEST(PropertyListXML, RefusesWhatIsNotAPropertyList)
{
    // Each row is malformed in one way, so a failure names the rule that was lost. The overflow
    // rows sit just outside the accepted range: 2^64 is one above the largest unsigned value and
    // -9223372036854775809 is one below the smallest signed one. The binary row gives its length
    // explicitly because its zero bytes would otherwise end the string early.
    struct SCase
    {
        const char* name;
        std::string text;
        SInt64 errorCode;
    } cases[] = {
        {"not XML", "hello", kPropertyListReadCorruptError},
        {"empty", "", kPropertyListReadCorruptError},
        {"binary", std::string("bplist00\xD0\x08\x00\x00\x00\x00\x00\x00\x01\x01", 18),
         kPropertyListReadUnknownVersionError},
        {"unknown element", sPlist("<dict><key>a</key><float>1</float></dict>"),
         kPropertyListReadCorruptError},
        {"key without value", sPlist("<dict><key>a</key></dict>"), kPropertyListReadCorruptError},
        {"value without key", sPlist("<dict><string>a</string><string>b</string></dict>"),
         kPropertyListReadCorruptError},
        {"two top values", sPlist("<dict/><dict/>"), kPropertyListReadCorruptError},
        {"text between items", sPlist("<array>x<true/></array>"), kPropertyListReadCorruptError},
        {"element in a string", sPlist("<string>a<b/></string>"), kPropertyListReadCorruptError},
        {"integer overflow", sPlist("<integer>18446744073709551616</integer>"),
         kPropertyListReadCorruptError},
        {"negative overflow", sPlist("<integer>-9223372036854775809</integer>"),
         kPropertyListReadCorruptError},
        {"integer with text", sPlist("<integer>12ab</integer>"), kPropertyListReadCorruptError},
        {"bad real", sPlist("<real>1.5.2</real>"), kPropertyListReadCorruptError},
        {"bad base64", sPlist("<data>AA*A</data>"), kPropertyListReadCorruptError},
        {"bad date", sPlist("<date>yesterday</date>"), kPropertyListReadCorruptError},
        {"content in true", sPlist("<true>no</true>"), kPropertyListReadCorruptError},
    };
    for (const SCase& c : cases) {
        SInt64 errorCode = 0;
        EXPECT_FALSE(sParse(c.text, &errorCode)) << c.name;
        EXPECT_EQ(errorCode, c.errorCode) << c.name;
    }
}

TEST(PropertyListXML, NeverSubstitutesEntities)
{
    // Neither an internal nor an external entity may bring text into a value: such lists are unreadable.
    char path[] = "/tmp/brindlewood-plist-entity-XXXXXX";
    // mkstemp replaces the trailing X characters in place, which is why the path is a writable
    // array. The file must really exist with content, otherwise the external entity would fail to
    // load for the wrong reason.
    int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, "secret", 6), 6);
    close(descriptor);

    // The three documents use an internal entity, one that points to the file above, and nested
    // ones. The nested one would expand to 6 * 6 * 10 = 360 characters.
    std::string documents[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x \"injected\">]>"
        "<plist><string>&x;</string></plist>",
        std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file://") + path +
            "\">]><plist><string>&x;</string></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><plist><string>&c;</string></plist>",
    };
    for (const std::string& document : documents) {
        SInt64 errorCode = 0;
        EXPECT_FALSE(sParse(document, &errorCode)) << document;
        EXPECT_EQ(errorCode, kPropertyListReadCorruptError);
    }
    unlink(path);
}

// Builds new containers on every call, so a test can alter one result and compare it with another.
// The sample covers characters that need escaping, a character outside the 16-bit range, extreme
// numbers, empty containers and 74 bytes of data, long enough to give the writer more than a short
// base64 run.
TPLRef<CPLDictionary> sSampleDictionary()
{
    TPLRef<CPLDictionary> dictionary = sAdoptValue(CPLDictionary::create(true));
    // Uses up the caller's reference: the dictionary takes its own and the one passed in is
    // released. Fresh objects can therefore be passed directly, while the shared boolean and the
    // array, which is also held by a local variable, are retained first to keep the counts
    // balanced.
    auto set = [&](const char16_t* key, CPLValue* value) {
        dictionary->setValue(key, value);
        value->release();
    };
    set(u"text", CPLString::create(u"a&b<c>\r\n\tz \U0001F600 \u00FC"));
    set(u"control", CPLString::create(u"x\u0001y"));
    set(u"int8", CPLNumber::create(SInt8(-5)));
    set(u"int64", CPLNumber::create(SInt64(-9223372036854775807 - 1)));
    set(u"float32", CPLNumber::create(0.1f));
    set(u"float64", CPLNumber::create(0.1));
    set(u"yes", CPLBoolean::getTrue()->retain());
    set(u"bytes", CPLData::create("\x00\x01\xFE\xFF"
                                  "0123456789012345678901234567890123456789012345678901234567890123456789",
                                  74));
    set(u"date", CPLDate::create(86401.0));
    TPLRef<CPLArray> array = sAdoptValue(CPLArray::create(true));
    TPLRef<CPLDictionary> inner = sAdoptValue(CPLDictionary::create(true));
    array->append(inner.get());
    array->append(CPLBoolean::getFalse());
    TPLRef<CPLArray> emptyArray = sAdoptValue(CPLArray::create(true));
    array->append(emptyArray.get());
    set(u"array", array.get()->retain());
    set(u"empty", CPLDictionary::create(true));
    return dictionary;
}

TEST(PropertyListXML, WrittenListsReadBackEqual)
{
    TPLRef<CPLDictionary> dictionary = sSampleDictionary();
    std::string xml;
    ASSERT_TRUE(writeXMLPropertyList(*dictionary, xml));
    TPLRef<CPLValue> parsed = sParse(xml);
    ASSERT_TRUE(parsed) << xml;

    // Everything survives except what an XML document cannot hold: the control character and the
    // Float32 kind (reals read back as Float64 of the same decimal value).
    const CPLDictionary& copy = *static_cast<const CPLDictionary*>(parsed.get());
    EXPECT_EQ(static_cast<const CPLString*>(sValue(copy, u"text"))->getText(),
              u"a&b<c>\r\n\tz \U0001F600 \u00FC");
    EXPECT_EQ(static_cast<const CPLString*>(sValue(copy, u"control"))->getText(), u"x\uFFFDy");
    // Narrowing the parsed Float64 gives back the exact Float32, so the written decimal text kept
    // enough digits.
    EXPECT_EQ(static_cast<const CPLNumber*>(sValue(copy, u"float32"))->getFloat32(), 0.1f);
    // Applies the known losses to a fresh sample so that one deep comparison can cover the rest.
    // The float32 entry is removed from both sides because 0.1f widened to a double is not the
    // double 0.1 that was read back.
    TPLRef<CPLDictionary> expected = sSampleDictionary();
    TPLRef<CPLString> replaced = sAdoptValue(CPLString::create(u"x\uFFFDy"));
    expected->setValue(u"control", replaced.get());
    expected->removeValue(u"float32");
    TPLRef<CPLDictionary> compared = sAdoptValue(copy.createMutableCopy());
    compared->removeValue(u"float32");
    EXPECT_TRUE(isEqual(expected.get(), compared.get()));

    std::string order;
    for (const CPLDictionary::SEntry& entry : copy.getEntries())
        order += std::string(entry.mKey->getText().begin(), entry.mKey->getText().end()) + ",";
    // The keys have to come back in the order in which the sample inserted them. Equality alone is
    // not relied on for that.
    EXPECT_EQ(order, "text,control,int8,int64,float32,float64,yes,bytes,date,array,empty,");
}

TEST(PropertyListXML, WrittenListsReadInPython)
{
    TPLRef<CPLDictionary> dictionary = sSampleDictionary();
    std::string xml;
    ASSERT_TRUE(writeXMLPropertyList(*dictionary, xml));
    char path[] = "/tmp/brindlewood-plist-XXXXXX";
    int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, xml.data(), xml.size()), ssize_t(xml.size()));
    close(descriptor);

    // A raw literal, so escapes such as \r and \xfe reach Python unchanged and are interpreted
    // there. Python's dictionary equality ignores order, hence the separate comparison of the key
    // lists, and since 0.1 equals 0.1 but not a widened 0.1f, the float32 entry must be written in
    // its short decimal form.
    const char* script = R"(
import datetime, plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
expected = {
    'text': 'a&b<c>\r\n\tz \U0001F600 \u00fc', 'control': 'x\ufffdy', 'int8': -5, 'int64': -2**63,
    'float32': 0.1, 'float64': 0.1, 'yes': True,
    'bytes': b'\x00\x01\xfe\xff' + b'0123456789' * 7, 'date': datetime.datetime(2001, 1, 2, 0, 0, 1),
    'array': [{}, False, []], 'empty': {},
}
ok = d == expected and list(d.keys()) == list(expected.keys()) and type(d['float32']) is float
print('ok' if ok else repr(d))
)";
    // Passing the script through the environment avoids quoting it for the shell: the result of
    // expanding a variable inside double quotes is not expanded again. The path follows as the
    // script's first argument.
    setenv("BRINDLEWOOD_PLIST_SCRIPT", script, 1);
    std::FILE* pipe = popen((std::string("python3 -c \"$BRINDLEWOOD_PLIST_SCRIPT\" ") + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        output += buffer;
    // Waits for the child to finish, so the file may be removed only after this. The result is a
    // wait status, which the macros below take apart.
    int status = pclose(pipe);
    unlink(path);
    // The shell exits with 127 when it cannot find a command, so a machine without Python skips
    // the test and does not fail it.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 127))
        GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, "ok\n") << xml;
}

TEST(PropertyListXML, RawContainersHaveNoXMLForm)
{
    int item = 0;
    TPLRef<CPLDictionary> dictionary = sAdoptValue(CPLDictionary::create(true));
    TPLRef<CPLArray> raw = sAdoptValue(CPLArray::create(false));
    // The dictionary stores the same array object, so the item appended further down is seen when
    // the dictionary is written again.
    dictionary->setValue(u"raw", raw.get());

    std::string xml = "kept";
    EXPECT_TRUE(writeXMLPropertyList(*dictionary, xml)); // an empty raw array is just an empty array
    // The array now holds the address of a plain integer. Nothing tells the writer what such an
    // address points to, so it has to refuse the whole list even though the array is nested.
    raw->append(&item);
    xml = "kept";
    EXPECT_FALSE(writeXMLPropertyList(*dictionary, xml));
    // A refused write must leave the caller's string as it was, with no partial document in it.
    // The string is reset before the call because the successful write above used it too.
    EXPECT_EQ(xml, "kept");
}

} // namespace
