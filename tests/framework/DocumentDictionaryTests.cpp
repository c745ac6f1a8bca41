/*
 * Exercises CDictionaryX, which hands its calls to an exchangeable CDictionaryImplementation. The
 * tests cover typed values and their conversions, defaults, sharing of children, equality,
 * merging, property lists read from data, and raw values. CReadOnlyImplementation serves as a back
 * end that fails the test when a change reaches it, which shows that the dictionary moves its
 * entries to a platform back end before the first change. sKeys is used throughout to check which
 * keys are there and in what order they were added.
 */
#include "DocumentTestSupport.h"

#include "framework/CDictionaryCFImplementation.h"
#include "framework/CDictionaryX.h"
#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

// getKeys hands out heap strings that belong to the caller, so each is deleted once its text is
// taken. The order is that of the dictionary, which the tests rely on.
std::string sKeys(const CDictionaryX& dictionary)
{
    TPtrArray<CString*> keys = dictionary.getKeys();
    std::string text;
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        text += keys[i]->getUTF8String() + ",";
        delete keys[i];
    }
    return text;
}

// Takes the length from the string, so that binary data with zero bytes inside passes whole.
CData sDictionaryData(const std::string& text)
{
    return CData(text.data(), UInt32(text.size()));
}

// A back end that can only be read, like a dictionary of an archive being read: every change through it
// is a fault of the caller.
class CReadOnlyImplementation : public CDictionaryImplementation
{
public:
    // Copies the contents, so later entries set on the caller's dictionary don't show here. The
    // flag stays the caller's and must outlive this object and its clones.
    CReadOnlyImplementation(const CDictionaryX& contents, bool* removedAll)
        : mContents(contents), mRemovedAll(removedAll)
    {
    }

    // The reads from here on go straight to the copied contents, so defaults and conversions are
    // those of an ordinary dictionary.
    UInt32 getCount() const override { return mContents.getCount(); }
    bool containsKey(const CString& key) const override { return mContents.containsKey(key); }
    TPtrArray<CString*> getKeys() const override { return mContents.getKeys(); }
    // Sets the flag instead of failing, because this is the one change that is meant to arrive
    // here. The contents stay as they are, which a test below uses to read from the same object
    // afterwards.
    void removeAllKeys() override { *mRemovedAll = true; }
    // Gives nothing, so whoever copies the entries out has to go through the keys and the typed
    // getters.
    TPtrArray<void*> getValues() const override { return TPtrArray<void*>(); }
    SInt32 getValueType(const CString& key) const override { return mContents.getValueType(key); }
    bool getBool(const CString& key, bool value) const override { return mContents.getBool(key, value); }
    CArrayX getArray(const CString& key) const override { return mContents.getArray(key); }
    CData getData(const CString& key) const override { return mContents.getData(key); }
    CDictionaryX getDictionary(const CString& key) const override { return mContents.getDictionary(key); }
    CNumber getNumber(const CString& key, const CNumber& value) const override
    {
        return mContents.getNumber(key, value);
    }
    CString getString(const CString& key, const CString& value) const override
    {
        return mContents.getString(key, value);
    }
    Float32 getFloat32(const CString& key, Float32 value) const override
    {
        return mContents.getFloat32(key, value);
    }
    Float64 getDate(const CString& key, Float64 value) const override
    {
        return mContents.getDate(key, value);
    }
    Float64 getFloat64(const CString& key, Float64 value) const override
    {
        return mContents.getFloat64(key, value);
    }
    SInt8 getSInt8(const CString& key, SInt8 value) const override { return mContents.getSInt8(key, value); }
    SInt16 getSInt16(const CString& key, SInt16 value) const override
    {
        return mContents.getSInt16(key, value);
    }
    SInt32 getSInt32(const CString& key, SInt32 value) const override
    {
        return mContents.getSInt32(key, value);
    }
    SInt64 getSInt64(const CString& key, SInt64 value) const override
    {
        return mContents.getSInt64(key, value);
    }
    UInt8 getUInt8(const CString& key, UInt8 value) const override { return mContents.getUInt8(key, value); }
    UInt16 getUInt16(const CString& key, UInt16 value) const override
    {
        return mContents.getUInt16(key, value);
    }
    UInt32 getUInt32(const CString& key, UInt32 value) const override
    {
        return mContents.getUInt32(key, value);
    }
    UInt64 getUInt64(const CString& key, UInt64 value) const override
    {
        return mContents.getUInt64(key, value);
    }
    void* getRawValue(const CString&) const override { return nullptr; }
    // ADD_FAILURE doesn't end the test, so it goes on and the report names the setter that was
    // wrongly reached.
    void removeKey(const CString&) override { ADD_FAILURE() << "removeKey"; }
    void setBool(const CString&, bool) override { ADD_FAILURE() << "setBool"; }
    void setArray(const CString&, const CArrayX&) override { ADD_FAILURE() << "setArray"; }
    void setData(const CString&, const CData&) override { ADD_FAILURE() << "setData"; }
    void setDictionary(const CString&, const CDictionaryX&) override { ADD_FAILURE() << "setDictionary"; }
    void setNumber(const CString&, const CNumber&) override { ADD_FAILURE() << "setNumber"; }
    void setString(const CString&, const CString&) override { ADD_FAILURE() << "setString"; }
    void setFloat32(const CString&, Float32) override { ADD_FAILURE() << "setFloat32"; }
    void setFloat64(const CString&, Float64) override { ADD_FAILURE() << "setFloat64"; }
    void setDate(const CString&, Float64) override { ADD_FAILURE() << "setDate"; }
    void setSInt8(const CString&, SInt8) override { ADD_FAILURE() << "setSInt8"; }
    void setSInt16(const CString&, SInt16) override { ADD_FAILURE() << "setSInt16"; }
    void setSInt32(const CString&, SInt32) override { ADD_FAILURE() << "setSInt32"; }
    void setSInt64(const CString&, SInt64) override { ADD_FAILURE() << "setSInt64"; }
    void setUInt8(const CString&, UInt8) override { ADD_FAILURE() << "setUInt8"; }
    void setUInt16(const CString&, UInt16) override { ADD_FAILURE() << "setUInt16"; }
    void setUInt32(const CString&, UInt32) override { ADD_FAILURE() << "setUInt32"; }
    void setUInt64(const CString&, UInt64) override { ADD_FAILURE() << "setUInt64"; }
    void setRawValue(const CString&, void*) override { ADD_FAILURE() << "setRawValue"; }
    void addEntries(CDictionaryImplementation*) override { ADD_FAILURE() << "addEntries"; }
    // Differs from kDictionaryCFImplementationTag, so a test can tell which back end a dictionary
    // has at the moment.
    OSType getTypeTag() const override { return 'Test'; }
    // The new object belongs to the caller and reports to the same flag.
    CDictionaryImplementation* clone() const override
    {
        return new CReadOnlyImplementation(mContents, mRemovedAll);
    }
    // Tells the dictionary to replace this back end before it makes a change.
    bool isMutable() const override { return false; }

private:
    CDictionaryX mContents;
    bool* mRemovedAll;
};

TEST(DocumentDictionary, TypedValuesKeepTheirKinds)
{
    CDictionaryX dictionary;
    // One key for each numeric setter, at values that would show a lost sign or a cut: 200 doesn't
    // fit a signed byte, and 60000 doesn't fit a signed 16-bit number.
    dictionary.setFloat32("f32", 0.1f);
    dictionary.setFloat64("f64", 0.1);
    dictionary.setSInt8("s8", -1);
    dictionary.setSInt16("s16", -300);
    dictionary.setSInt32("s32", 300);
    dictionary.setSInt64("s64", std::numeric_limits<SInt64>::min());
    dictionary.setUInt8("u8", 200);
    dictionary.setUInt16("u16", 60000);
    dictionary.setUInt32("u32", 0xFFFFFFFF);
    dictionary.setUInt64("u64", std::numeric_limits<UInt64>::max());

    struct SCase
    {
        const char* key;
        bool isFloat;
        // The size in which the number is stored. Signed kinds keep their own; unsigned ones are
        // all held in 8 bytes, so the original width of an unsigned value can't be read back.
        UInt8 byteSize;
        // The value read as a signed 64-bit number: 0.1 is cut to 0, and the largest UInt64 has
        // the same bits as -1.
        SInt64 asSInt64;
    } cases[] = {
        {"f32", true, 4, 0},           {"f64", true, 8, 0},
        {"s8", false, 1, -1},          {"s16", false, 2, -300},
        {"s32", false, 4, 300},        {"s64", false, 8, std::numeric_limits<SInt64>::min()},
        {"u8", false, 8, 200},         {"u16", false, 8, 60000},
        {"u32", false, 8, 4294967295}, {"u64", false, 8, -1},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(dictionary.getValueType(c.key), kDictionaryValueTypeNumber) << c.key;
        UInt8 byteSize = 0;
        EXPECT_EQ(dictionary.getNumber(c.key).isFloatType(&byteSize), c.isFloat) << c.key;
        EXPECT_EQ(byteSize, c.byteSize) << c.key;
        // No case expects 99, so a getter that fell back to its default would show.
        EXPECT_EQ(dictionary.getSInt64(c.key, 99), c.asSInt64) << c.key;
    }
    EXPECT_EQ(dictionary.getFloat32("f32"), 0.1f);
    EXPECT_EQ(dictionary.getFloat64("f64"), 0.1);
    // Narrower getters keep the low bits: 300 is 256 + 44, which leaves 44.
    EXPECT_EQ(dictionary.getUInt8("s32"), 44);
    EXPECT_EQ(dictionary.getSInt8("s32"), 44);
    // A negative number wraps into the unsigned range: 65536 - 300 is 65236. In the next line -1
    // becomes all ones in the same way.
    EXPECT_EQ(dictionary.getUInt16("s16"), 65236);
    EXPECT_EQ(dictionary.getUInt32("s8"), 0xFFFFFFFFu);
    EXPECT_EQ(dictionary.getUInt64("u64"), std::numeric_limits<UInt64>::max());
    UInt16 u16 = 0;
    // Takes the type from its arguments; the default of 1 would show if the key were not found.
    dictionary.getValue("u16", &u16, UInt16(1));
    EXPECT_EQ(u16, 60000);

    dictionary.setBool("bool", true);
    dictionary.setString("string", "text");
    dictionary.setData("data", sDictionaryData("bytes"));
    EXPECT_EQ(dictionary.getValueType("bool"), kDictionaryValueTypeBool);
    EXPECT_EQ(dictionary.getValueType("string"), kDictionaryValueTypeString);
    EXPECT_EQ(dictionary.getValueType("data"), kDictionaryValueTypeData);
    EXPECT_EQ(dictionary.getValueType("absent"), kDictionaryValueTypeAbsent);
    EXPECT_TRUE(dictionary.getBool("bool"));
    EXPECT_EQ(dictionary.getString("string"), CString("text"));
    EXPECT_EQ(dictionary.getData("data"), sDictionaryData("bytes"));

    // Setting a key again replaces its value, whatever the kind, in its place.
    dictionary.setString("s8", "now text");
    EXPECT_EQ(dictionary.getValueType("s8"), kDictionaryValueTypeString);
    // Ten numbers and three other values. Setting "s8" again added no entry, and it is still third
    // in the keys below.
    EXPECT_EQ(dictionary.getCount(), 13u);
    EXPECT_EQ(sKeys(dictionary), "f32,f64,s8,s16,s32,s64,u8,u16,u32,u64,bool,string,data,");
    dictionary.removeKey("s16");
    // The removal closes the gap without moving the other keys, and a copy keeps that order.
    EXPECT_EQ(sKeys(CDictionaryX(dictionary)), "f32,f64,s8,s32,s64,u8,u16,u32,u64,bool,string,data,");
}

TEST(DocumentDictionary, AbsentKeysGiveDefaultsAndEmptyValues)
{
    CDictionaryX dictionary;
    // A 16-bit number, so the size of 2 checked below shows that the fallback comes back with its
    // own kind and isn't converted on the way.
    CNumber fallback(SInt16(12));
    CNumber number = dictionary.getNumber("absent", fallback);
    EXPECT_EQ(number.getSInt64(), 12);
    UInt8 byteSize = 0;
    number.isFloatType(&byteSize);
    EXPECT_EQ(byteSize, 2);
    EXPECT_TRUE(dictionary.getBool("absent", true));
    EXPECT_FALSE(dictionary.getBool("absent"));
    EXPECT_EQ(dictionary.getString("absent", "fallback"), CString("fallback"));
    EXPECT_EQ(dictionary.getUInt32("absent", 7), 7u);
    EXPECT_EQ(dictionary.getFloat64("absent", 1.5), 1.5);
    EXPECT_EQ(dictionary.getArray("absent").getCount(), 0u);
    EXPECT_EQ(dictionary.getDictionary("absent").getCount(), 0u);
    EXPECT_TRUE(dictionary.getData("absent").isEmpty());
    EXPECT_EQ(dictionary.getRawValue("absent"), nullptr);
    EXPECT_EQ(CDictionaryX::mEmpty.getCount(), 0u);

    // Values of another kind give the defaults too.
    dictionary.setString("text", "x");
    EXPECT_EQ(dictionary.getSInt32("text", 5), 5);
    // getBool differs from the number getters here: a present value that is no boolean reads as
    // false, even with true as the default. The default applies when the key is missing, as
    // checked above.
    EXPECT_FALSE(dictionary.getBool("text", true));
    EXPECT_EQ(dictionary.getArray("text").getCount(), 0u);
    EXPECT_TRUE(dictionary.getPropertyListData(1).isEmpty());
}

TEST(DocumentDictionary, ChildrenAreSharedAndGettersCopy)
{
    CDictionaryX parent;
    CDictionaryX child;
    child.setString("name", "first");
    parent.setDictionary("child", child);

    // The parent refers to the same child and holds no snapshot, so a change made after
    // setDictionary shows through it.
    child.setString("name", "changed");
    CDictionaryX stored = parent.getDictionary("child");
    EXPECT_EQ(stored.getString("name"), CString("changed"));

    // The copy does not follow later changes, nor does the parent follow changes to the copy.
    child.setSInt32("added", 1);
    stored.setString("name", "copy only");
    // stored was taken before "added" was set and has its own entries, while a new getter call
    // below does see the key.
    EXPECT_FALSE(stored.containsKey("added"));
    EXPECT_EQ(parent.getDictionary("child").getString("name"), CString("changed"));
    EXPECT_TRUE(parent.getDictionary("child").containsKey("added"));

    // The same holds for arrays, even one set while it is new and untyped.
    CArrayX list;
    parent.setArray("list", list);
    // The list becomes a string array after it was set. The parent must hold the very same array,
    // even an empty one without a type, for the item and the type to arrive.
    list += CString("item");
    EXPECT_EQ(parent.getArray("list").getCount(), 1u);
    EXPECT_EQ(parent.getArray("list").getItemType(), CArrayX::kItemTypeString);

    // A copy of the whole dictionary has its own entries but shares the children.
    CDictionaryX copy(parent);
    copy.setBool("copy", true);
    EXPECT_FALSE(parent.containsKey("copy"));
    // Written through the original child, yet visible in the copy, so both parents still refer to
    // one child.
    child.setSInt32("shared", 2);
    EXPECT_TRUE(copy.getDictionary("child").containsKey("shared"));
    // Assignment replaces the entries and merges nothing: "copy", which the parent lacks, is gone.
    copy = parent;
    EXPECT_FALSE(copy.containsKey("copy"));
}

TEST(DocumentDictionary, EqualityIsDeepButArraysCompareByIdentity)
{
    // Makes every value anew on each call, the nested dictionary too, so two results are equal by
    // value and share no stored child.
    auto build = [](CDictionaryX& dictionary) {
        dictionary.setString("s", "text");
        dictionary.setSInt32("n", 5);
        dictionary.setData("d", CData("ab", 2));
        dictionary.setBool("b", true);
        CDictionaryX nested;
        nested.setFloat64("x", 1.5);
        dictionary.setDictionary("nested", nested);
    };
    CDictionaryX first, second;
    build(first);
    build(second);
    EXPECT_TRUE(first == second);

    // Numbers compare by value; the kind must match at the level of the value type only.
    second.setFloat32("n", 5.0f);
    EXPECT_TRUE(first == second);

    struct SCase
    {
        const char* name;
        // Each change breaks equality in one way. "kind" swaps the number 5 for the text "5", and
        // "key" trades "b" for "B", which keeps the count at five so that the key itself has to be
        // noticed.
        std::function<void(CDictionaryX&)> change;
    } cases[] = {
        {"string", [](CDictionaryX& d) { d.setString("s", "other"); }},
        {"number", [](CDictionaryX& d) { d.setSInt32("n", 6); }},
        {"data", [](CDictionaryX& d) { d.setData("d", CData("ac", 2)); }},
        {"bool", [](CDictionaryX& d) { d.setBool("b", false); }},
        {"kind", [](CDictionaryX& d) { d.setString("n", "5"); }},
        {"nested",
         [](CDictionaryX& d) {
             CDictionaryX nested;
             nested.setFloat64("x", 2.5);
             d.setDictionary("nested", nested);
         }},
        {"count", [](CDictionaryX& d) { d.setBool("extra", true); }},
        {"key",
         [](CDictionaryX& d) {
             d.removeKey("b");
             d.setBool("B", true);
         }},
    };
    for (const SCase& c : cases) {
        // Built again for every case, so that one change doesn't cover for the next.
        CDictionaryX changed;
        build(changed);
        c.change(changed);
        EXPECT_FALSE(first == changed) << c.name;
        // Compared from both sides, because a comparison that just looks up its own keys would
        // miss an extra one in the other dictionary.
        EXPECT_FALSE(changed == first) << c.name;
    }

    // Arrays of equal items built apart are unequal; a copy holds the same items and is equal.
    CArrayX items, sameItems;
    items += CString("a");
    // The same text as in the other list but a separate stored item, which is enough to make the
    // arrays, and so the dictionaries, unequal.
    sameItems += CString("a");
    first.setArray("list", items);
    second.setArray("list", sameItems);
    EXPECT_FALSE(first == second);
    // The copy refers to the same list, so identity holds here.
    EXPECT_TRUE(first == CDictionaryX(first));
}

TEST(DocumentDictionary, ReadOnlyBackEndsTurnPlatformBackedOnTheirFirstChange)
{
    CDictionaryX contents;
    contents.setString("name", "value");
    contents.setSInt16("width", 3);
    CArrayX list;
    list += CNumber(SInt32(1));
    contents.setArray("list", list);
    bool removedAll = false;

    CDictionaryX dictionary(new CReadOnlyImplementation(contents, &removedAll));
    EXPECT_EQ(dictionary.getString("name"), CString("value"));
    // Reading has not exchanged the back end.
    EXPECT_EQ(dictionary.getImplementation()->getTypeTag(), OSType('Test'));

    // The entries must be copied to a new platform back end before this is set. If the setter
    // reached the read-only one, it would add a test failure.
    dictionary.setString("added", "new");
    EXPECT_EQ(dictionary.getImplementation()->getTypeTag(), kDictionaryCFImplementationTag);
    // The old entries come first and in their old order, then the new one.
    EXPECT_EQ(sKeys(dictionary), "name,width,list,added,");
    EXPECT_EQ(dictionary.getSInt16("width"), 3);
    EXPECT_EQ(dictionary.getArray("list").getNumberAtIndex(0).getSInt32(), 1);

    // removeAllKeys goes to the back end as it is; so does reading everything out of it.
    CDictionaryX readOnly(new CReadOnlyImplementation(contents, &removedAll));
    // Not a change in the sense above: it is passed on without an exchange. The back end just sets
    // the flag, so its three entries can still be read below.
    readOnly.removeAllKeys();
    EXPECT_TRUE(removedAll);
    CDictionaryX target;
    target.setString("name", "replaced");
    // The back end has no values to give through getValues, so the entries must come over by key.
    // "name" takes the new value and keeps its place in front.
    target.addEntriesFrom(readOnly);
    EXPECT_EQ(sKeys(target), "name,width,list,");
    EXPECT_EQ(target.getString("name"), CString("value"));

    CDictionaryX single;
    single.copyValueFrom("width", readOnly);
    // A key missing from the source adds nothing, not even an empty entry.
    single.copyValueFrom("absent", readOnly);
    EXPECT_EQ(sKeys(single), "width,");
}

TEST(DocumentDictionary, AddEntriesReplacesEqualKeys)
{
    CDictionaryX target, source;
    target.setString("a", "old");
    target.setString("b", "kept");
    source.setString("a", "new");
    source.setBool("c", true);
    target.addEntriesFrom(source);
    EXPECT_EQ(sKeys(target), "a,b,c,");
    EXPECT_EQ(target.getString("a"), CString("new"));
    // Source and target are the same object, so entries are set while they are being read. The
    // result must be the same three entries.
    target.addEntriesFrom(target);
    EXPECT_EQ(target.getCount(), 3u);
}

TEST(DocumentDictionary, ReadsPropertyListData)
{
    // One entry for each kind of value a property list can hold, apart from a nested dictionary,
    // which sits inside the array.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
    <key>name</key><string>Brindle</string>
    <key>count</key><integer>300</integer>
    <key>ratio</key><real>0.25</real>
    <key>flag</key><true/>
    <key>bytes</key><data>AAE=</data>
    <key>when</key><date>2001-01-01T00:00:00Z</date>
    <key>list</key><array><dict><key>k</key><string>v</string></dict></array>
</dict></plist>)";
    CDictionaryX dictionary(sDictionaryData(xml));
    EXPECT_EQ(sKeys(dictionary), "name,count,ratio,flag,bytes,when,list,");
    EXPECT_EQ(dictionary.getString("name"), CString("Brindle"));
    // 300 doesn't fit a byte, and numbers read from a list are cut like those set in code: 300 -
    // 256 is 44.
    EXPECT_EQ(dictionary.getUInt8("count"), 44);
    EXPECT_EQ(dictionary.getFloat32("ratio"), 0.25f);
    EXPECT_TRUE(dictionary.getBool("flag"));
    // The length is needed because the first byte is zero.
    EXPECT_EQ(dictionary.getData("bytes"), CData("\x00\x01", 2));
    // A date is a kind of its own (so that it is written back as a date); asked for as text it reads as
    // its ISO 8601 text.
    EXPECT_EQ(dictionary.getValueType("when"), kDictionaryValueTypeDate);
    // Dates count seconds from the start of 2001 in UTC, so this one is 0. The default of -1 tells
    // it apart from a missing value.
    EXPECT_EQ(dictionary.getDate("when", -1), 0.0);
    EXPECT_EQ(dictionary.getString("when"), CString("2001-01-01T00:00:00Z"));
    CArrayX list = dictionary.getArray("list");
    // The item type comes from what the list holds, with no append to fix it.
    EXPECT_EQ(list.getItemType(), CArrayX::kItemTypeDictionary);
    EXPECT_EQ(list.getDictionaryAtIndex(0).getString("k"), CString("v"));

    // What is not a readable dictionary gives an empty one and an error line.
    struct SCase
    {
        const char* name;
        // A std::string and not a plain pointer, because the binary case contains zero bytes and
        // needs its length of 18.
        std::string data;
        // The error domain expected in the report. An array at the top parses well and is refused
        // just because it is no dictionary, so its domain differs from that of the unreadable
        // inputs.
        const char* domain;
    } cases[] = {
        {"not a property list", "this is no property list", "CoFo"},
        {"binary cut short", std::string("bplist00\xD0\x08\x00\x00\x00\x00\x00\x00\x01\x01", 18), "CoFo"},
        {"empty", "", "CoFo"},
        {"array at the top", "<plist><array/></plist>", "Core"},
    };
    for (const SCase& c : cases) {
        // Must exist before the dictionary, as the error line is written while that is being
        // constructed.
        COutputCapture capture;
        CDictionaryX failed(sDictionaryData(c.data));
        std::string report = capture.finish();
        EXPECT_EQ(failed.getCount(), 0u) << c.name;
        EXPECT_NE(report.find(std::string("'") + c.domain + "'"), std::string::npos)
            << c.name << ": " << report;
        EXPECT_NE(report.find("creating CFDictionaryRef from XML data"), std::string::npos) << c.name;
        EXPECT_NE(report.find("CDictionaryCFImplementation()"), std::string::npos) << c.name;
        // A failed read still leaves a working back end, so callers may go on to fill the
        // dictionary.
        failed.setString("usable", "yes");
        EXPECT_EQ(failed.getCount(), 1u);
    }
}

TEST(DocumentDictionary, RawValuesReplaceTypedOnes)
{
    // Only its address is used. The dictionary doesn't keep it alive, so it has to outlive the
    // entry.
    int item = 0;
    CDictionaryX parent;
    CDictionaryX child;
    child.setString("typed", "x");
    parent.setDictionary("child", child);

    // A copy taken out of another dictionary holds platform values like any other: a raw value first
    // drops them, and is then kept unretained.
    CDictionaryX copy = parent.getDictionary("child");
    copy.setRawValue("raw", &item);
    // The same pointer comes back, not a copy of what it points to.
    EXPECT_EQ(copy.getRawValue("raw"), &item);
    EXPECT_EQ(sKeys(copy), "raw,");
    // The key is there, but a raw value has no kind, so typed getters treat it like a missing one
    // and give their defaults. Use containsKey or getKeys to find it.
    EXPECT_EQ(copy.getValueType("raw"), kDictionaryValueTypeAbsent);
    EXPECT_EQ(copy.getString("raw", "default"), CString("default"));
    EXPECT_EQ(copy.getValues().getCount(), 1u);
    EXPECT_TRUE(copy == CDictionaryX(copy));
    // The typed entry was dropped from the copy alone.
    EXPECT_EQ(parent.getDictionary("child").getString("typed"), CString("x"));

    // A typed value brings the dictionary back to platform values.
    copy.setSInt32("typed", 1);
    // Raw and typed values can't be held together: setting the number drops "raw", just as setting
    // the raw value dropped "typed".
    EXPECT_EQ(sKeys(copy), "typed,");
}

TEST(DocumentDictionary, StorageOwnsItsDictionary)
{
    // Made by create and ended by dispose, which the test calls once for each storage.
    SDictionaryStorage* storage = SDictionaryStorage::create();
    storage->getDictionary().setString("k", "v");
    CArrayX array = storage->newArray();
    array += CString("item");
    // The item was added first, so the list goes in as a string array.
    storage->getDictionary().setArray("list", array);
    CDictionaryX dictionary = storage->newDictionary();
    EXPECT_EQ(dictionary.getImplementation()->getTypeTag(), kDictionaryCFImplementationTag);
    // newArray and newDictionary hand out separate objects; the keys show just what was set
    // explicitly.
    EXPECT_EQ(sKeys(storage->getDictionary()), "k,list,");

    SDictionaryStorage* copy = SDictionaryStorage::createWithCopy(storage->getDictionary());
    // The original goes first, so the read below shows that the copy doesn't lean on its entries.
    storage->dispose();
    EXPECT_EQ(copy->getDictionary().getString("k"), CString("v"));
    // A storage made from a dictionary has no archive attached, neither for reading nor for
    // writing.
    EXPECT_EQ(copy->mReadArchive, nullptr);
    EXPECT_EQ(copy->mWriteArchive, nullptr);
    copy->dispose();

    // The dictionary was handed out by the disposed storage and still converts, so its life
    // doesn't depend on the storage.
    EXPECT_NE(getPlatformDictionary(dictionary), nullptr);
}

} // namespace
