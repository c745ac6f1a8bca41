/*
 * Checks how a smart item set, an inclusion method plus an array of rule dictionaries, is read
 * from a dictionary, written back, archived, copied and defaulted. Helpers build the rules and a
 * disposable dictionary storage that the writing tests pass to the set. Older dictionaries use
 * other key names, so the tests feed both spellings in and expect the current one out. Rule counts
 * and method values are chosen to differ between sources, which lets a plain number show where a
 * value came from.
 */
#include "library/CSmartItemSet.h"

#include "framework/CArchive.h"
#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives a rule in the stored form, with the keys "itemID", "operation" and "value"; nothing is
// checked here.
CDictionaryX sRule(UInt32 itemID, UInt8 operation, const char* value)
{
    CDictionaryX rule;
    rule.setUInt32(CString("itemID"), itemID);
    rule.setUInt8(CString("operation"), operation);
    rule.setString(CString("value"), CString(value));
    return rule;
}

CArrayX sRules(std::initializer_list<CDictionaryX> rules)
{
    CArrayX array;
    for (const CDictionaryX& rule : rules)
        array += rule;
    return array;
}

using SmartSetStorage = std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)>;
// The storage is released through dispose() and not delete, hence the custom deleter. The lambda
// captures nothing, so it converts to the plain function pointer in the type.
SmartSetStorage sNewSmartSetStorage()
{
    return SmartSetStorage(SDictionaryStorage::create(), [](SDictionaryStorage* s) { s->dispose(); });
}

} // namespace

TEST(SmartItemSet, ReadsLegacyKeysOnlyWhereTheCurrentKeyIsAbsent)
{
    // One legacy rule against two current ones: the count alone tells which array was read.
    CArrayX legacyRules = sRules({sRule('TIT2', 2, "drum")});
    CArrayX currentRules = sRules({sRule('TALB', 0, "x"), sRule('TPE1', 1, "y")});

    struct SCase
    {
        const char* mName;
        bool mCurrentMethod, mCurrentRules;
        UInt8 mExpectedMethod;
        UInt32 mExpectedRuleCount;
    } cases[] = {
        {"legacy only", false, false, 1, 1},
        {"current method, legacy rules", true, false, 0, 1},
        {"legacy method, current rules", false, true, 1, 2},
        {"current only", true, true, 0, 2},
    };
    // The legacy keys are present in every case, and the flags add current keys on top. Each key
    // is decided by itself: with the current method and legacy rules the result is method 0 and 1
    // rule.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CDictionaryX dictionary;
        dictionary.setUInt8(CString("selectionMethod"), 1);
        dictionary.setArray(CString("itemArray"), legacyRules);
        // A present current key wins even with an empty or zero value.
        if (c.mCurrentMethod)
            dictionary.setUInt8(CString("metadataItemInclusionMethod"), 0);
        if (c.mCurrentRules)
            dictionary.setArray(CString("metadataItemInfos"), currentRules);
        CSmartItemSet set(dictionary);
        EXPECT_EQ(set.getInclusionMethod(), c.mExpectedMethod);
        EXPECT_EQ(set.getRules().getCount(), c.mExpectedRuleCount);
    }

    // An empty current rule array is still the current key.
    CDictionaryX emptyCurrent;
    emptyCurrent.setArray(CString("itemArray"), legacyRules);
    emptyCurrent.setArray(CString("metadataItemInfos"), CArrayX());
    EXPECT_EQ(CSmartItemSet(emptyCurrent).getRules().getCount(), 0u);
}

TEST(SmartItemSet, WritesBackOnlyTheCurrentKeys)
{
    CDictionaryX legacy;
    legacy.setUInt8(CString("selectionMethod"), 1);
    legacy.setArray(CString("itemArray"), sRules({sRule('TIT2', 4, "Big")}));
    CSmartItemSet set(legacy);

    SmartSetStorage storage = sNewSmartSetStorage();
    CDictionaryX written = set.writeToDictionary(*storage);
    // Exactly the two current keys; if the legacy ones were carried along, the count would be
    // higher.
    EXPECT_EQ(written.getCount(), 2u);
    EXPECT_EQ(written.getUInt8(CString("metadataItemInclusionMethod")), 1);
    ASSERT_EQ(written.getArray(CString("metadataItemInfos")).getCount(), 1u);
    CDictionaryX rule = written.getArray(CString("metadataItemInfos")).getDictionaryAtIndex(0);
    // The cast makes both sides unsigned, since a multi-character literal has type int.
    EXPECT_EQ(rule.getUInt32(CString("itemID")), UInt32('TIT2'));
    EXPECT_EQ(rule.getUInt8(CString("operation")), 4);
    EXPECT_EQ(rule.getString(CString("value")).getUTF8String(), "Big");

    CSmartItemSet reread(written);
    EXPECT_EQ(reread.getInclusionMethod(), 1);
    EXPECT_EQ(reread.getRules().getCount(), 1u);
}

TEST(SmartItemSet, StreamsIntoAnArchiveAndReadsBack)
{
    CSmartItemSet set(CSmartItemSet::kInclusionMethodAll,
                      sRules({sRule('TIT2', 2, "drum"), sRule('TALB', 3, "live")}));
    CData bytes;
    {
        // The block ends the writing archive before another one opens the same bytes for reading.
        CArchive archive(&bytes, 0, 3);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        // The set writes into the storage created for this archive, the same one whose root
        // dictionary takes the result. The storage is disposed of before the archive is closed.
        SDictionaryStorage* storage = SDictionaryStorage::createForWriteArchive(&archive);
        storage->getDictionary().setDictionary(CString("smartItemSet"), set.writeToDictionary(*storage));
        storage->dispose();
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }
    CArchive archive(&bytes);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    CSmartItemSet read(archive.getRootDictionary().getDictionary(CString("smartItemSet")));
    // The set was made with kInclusionMethodAll, so this also pins that constant's stored value to
    // 1, which existing files depend on.
    EXPECT_EQ(read.getInclusionMethod(), 1);
    ASSERT_EQ(read.getRules().getCount(), 2u);
    EXPECT_EQ(read.getRules().getDictionaryAtIndex(1).getString(CString("value")).getUTF8String(), "live");
}

TEST(SmartItemSet, CopiesAreIndependent)
{
    CSmartItemSet original(0, sRules({sRule('TIT2', 0, "a")}));
    CSmartItemSet copy(original);
    copy.setInclusionMethod(1);
    // The array is fetched, extended and set again on the copy; the original must still have 1
    // rule, so the two sets may not share one array.
    CArrayX rules = copy.getRules();
    rules += sRule('TALB', 0, "b");
    copy.setRules(rules);
    EXPECT_EQ(original.getInclusionMethod(), 0);
    EXPECT_EQ(original.getRules().getCount(), 1u);

    // Starts with another method and no rules, so that both values must change for the assignment
    // to pass.
    CSmartItemSet assigned(1, CArrayX());
    assigned.assign(original);
    EXPECT_EQ(assigned.getInclusionMethod(), 0);
    EXPECT_EQ(assigned.getRules().getCount(), 1u);
}

TEST(SmartItemSet, TheDefaultIsAnyRuleOnAnEmptyFileName)
{
    const CSmartItemSet& defaults = CSmartItemSet::getDefault();
    // Each call returns the same object, so a reference to it can be kept.
    EXPECT_EQ(&defaults, &CSmartItemSet::getDefault());
    EXPECT_EQ(defaults.getInclusionMethod(), 0);
    ASSERT_EQ(defaults.getRules().getCount(), 1u);
    CDictionaryX rule = defaults.getRules().getDictionaryAtIndex(0);
    EXPECT_EQ(rule.getUInt32(CString("itemID")), UInt32('FlNm'));
    EXPECT_EQ(rule.getUInt8(CString("operation")), 0);
    // The type is checked apart from the text, because an empty result alone would not show that a
    // string is really stored.
    EXPECT_EQ(rule.getValueType(CString("value")), kDictionaryValueTypeString);
    EXPECT_TRUE(rule.getString(CString("value")).isEmpty());
}

TEST(SmartItemSet, RulesOfTheWrongKindReadAsNone)
{
    CArrayX texts;
    texts += CString("not a rule");
    CDictionaryX dictionary;
    dictionary.setArray(CString("metadataItemInfos"), texts);
    CSmartItemSet set(dictionary);
    // The lone text item is dropped on reading, so the set has no rules and writes none back.
    EXPECT_EQ(set.getRules().getCount(), 0u);
    SmartSetStorage storage = sNewSmartSetStorage();
    EXPECT_EQ(set.writeToDictionary(*storage).getArray(CString("metadataItemInfos")).getCount(), 0u);
}
