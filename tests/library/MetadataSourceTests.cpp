/*
 * Checks the settings object, which keeps typed values and, beside them, a map from an item to the
 * item that supplies its value. Setting a value drops that item's mapping, while removing values
 * leaves the mappings alone. Comparing or assigning two settings covers both parts, but through
 * the base type CMetadataObject just the values take part. Writing to a dictionary and
 * constructing from it must give an equal object, and older layouts are still read.
 */
#include "library/CMetadataSource.h"

#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using StoragePtr = std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)>;

StoragePtr sNewSourceStorage()
{
    // The storage is released through its own dispose, not delete; the lambda captures nothing, so
    // it converts to the plain function pointer in StoragePtr.
    return StoragePtr(SDictionaryStorage::create(), [](SDictionaryStorage* storage) { storage->dispose(); });
}

CDictionaryX sSourceRecord(UInt32 itemID, UInt32 sourceItemID)
{
    CDictionaryX record;
    record.setUInt32(CString("item"), itemID);
    record.setUInt32(CString("source"), sourceItemID);
    return record;
}

} // namespace

TEST(MetadataSource, TypedValuesReplaceMappingsAndRemovalsKeepThem)
{
    CMetadataSource source;
    EXPECT_EQ(source.getTypeID(), UInt32('MSrc'));
    source.setSourceMetadataItemID('TIT2', CMetadataSource::kExcludedSourceMetadataItemID);
    // This pins the constant to 1, the number that other tests pass directly.
    EXPECT_EQ(source.getSourceMetadataItemID('TIT2'), 1u);
    source.setString('TIT2', CString("Typed"));
    EXPECT_EQ(source.getSourceMetadataItemID('TIT2'), 0u);
    EXPECT_EQ(source.getString('TIT2').getUTF8String(), "Typed");

    // Every setter drops the mapping of its item only.
    source.setSourceMetadataItemID('TRCK', 'M4Tr');
    source.setSourceMetadataItemID('TALB', 'FlNm');
    source.setUInt32('TRCK', 7);
    EXPECT_EQ(source.getSourceMetadataItemID('TRCK'), 0u);
    EXPECT_EQ(source.getSourceMetadataItemID('TALB'), UInt32('FlNm'));
    source.setSourceMetadataItemID('APIC', 'M4Cv');
    // Even empty data counts as a typed value and drops the mapping.
    source.setData('APIC', CData());
    EXPECT_EQ(source.getSourceMetadataItemID('APIC'), 0u);

    source.setSourceMetadataItemID('TIT2', 'FlNm');
    source.removeValue('TIT2');
    source.removeAllValues();
    EXPECT_EQ(source.getSourceMetadataItemID('TIT2'), UInt32('FlNm'));
    // hasMap speaks of the values alone; the mapping of 'TIT2' is still there.
    EXPECT_FALSE(source.hasMap());

    // Source 0 means no mapping. The two-argument call then returns its fallback, 'TALB', whereas
    // 'TIT2' is still mapped and gives 'FlNm' in spite of its fallback.
    source.setSourceMetadataItemID('TALB', 0);
    EXPECT_EQ(source.getSourceMetadataItemID('TALB'), 0u);
    EXPECT_EQ(source.getSourceMetadataItemID('TALB', 'TALB'), UInt32('TALB'));
    EXPECT_EQ(source.getSourceMetadataItemID('TIT2', 'TIT2'), UInt32('FlNm'));
    source.removeAllSourceMetadataItemIDs();
    EXPECT_EQ(source.getSourceMetadataItemIDs().getCount(), 0u);
}

TEST(MetadataSource, EqualityAndAssignmentWithAndWithoutTheMap)
{
    CMetadataSource first, second;
    first.setString('TIT2', CString("Song"));
    second.setString('TIT2', CString("Song"));
    first.setSourceMetadataItemID('TALB', 'FlNm');

    // The values match and the mapping of 'TALB' differs, so the answer depends on the static
    // type: false as settings, true as base objects.
    EXPECT_FALSE(first.isEqual(second));
    const CMetadataObject& firstObject = first;
    const CMetadataObject& secondObject = second;
    EXPECT_TRUE(firstObject.isEqual(secondObject));
    EXPECT_FALSE(firstObject.isNotEqual(secondObject));

    // Assigned as objects, only the values travel.
    CMetadataSource valuesOnly;
    // This mapping is there before the assignment to show that the target keeps its own mappings
    // instead of having them cleared.
    valuesOnly.setSourceMetadataItemID('TCON', 1);
    static_cast<CMetadataObject&>(valuesOnly) = firstObject;
    EXPECT_EQ(valuesOnly.getString('TIT2').getUTF8String(), "Song");
    EXPECT_EQ(valuesOnly.getSourceMetadataItemID('TALB'), 0u);
    EXPECT_EQ(valuesOnly.getSourceMetadataItemID('TCON'), 1u);

    CMetadataSource assigned;
    assigned = first;
    EXPECT_TRUE(assigned.isEqual(first));
    std::unique_ptr<CMetadataValueProvider> clone(first.clone());
    // An assertion rather than an expectation: on a wrong type the test ends before the
    // static_cast below.
    ASSERT_EQ(clone->getTypeID(), UInt32('MSrc'));
    EXPECT_TRUE(static_cast<CMetadataSource&>(*clone).isEqual(first));

    // Copies are independent of the original.
    CMetadataSource copy(first);
    first.setSourceMetadataItemID('TALB', 'TPE1');
    EXPECT_EQ(copy.getSourceMetadataItemID('TALB'), UInt32('FlNm'));
    EXPECT_EQ(assigned.getSourceMetadataItemID('TALB'), UInt32('FlNm'));
}

TEST(MetadataSource, ArchivedForms)
{
    StoragePtr storage = sNewSourceStorage();
    CDictionaryX fresh = CMetadataSource().writeToDictionary(*storage);
    // A fresh object writes its source map even when empty but leaves out the key for values.
    EXPECT_FALSE(fresh.containsKey(CString("metadataMapInfo")));
    ASSERT_TRUE(fresh.containsKey(CString("sourceMetadataItemIDsMap")));
    EXPECT_EQ(fresh.getDictionary(CString("sourceMetadataItemIDsMap")).getCount(), 0u);

    CMetadataSource source;
    source.setString('TIT2', CString("Song"));
    source.setSourceMetadataItemID('TALB', 'FlNm');
    source.setSourceMetadataItemID('TCON', 1);
    CDictionaryX written = source.writeToDictionary(*storage);
    EXPECT_EQ(written.getDictionary(CString("sourceMetadataItemIDsMap")).getUInt32(CString("TALB")),
              UInt32('FlNm'));
    CMetadataSource restored(written);
    // The round trip includes 'TCON', so the exclusion mark 1 survives like an ordinary source ID.
    EXPECT_TRUE(restored.isEqual(source));

    // Older documents: values under "specified" → "metaData", the map as "sources" records.
    CDictionaryX values;
    values.setString(CString("TPE1"), CString("Artist"));
    CDictionaryX specified;
    specified.setDictionary(CString("metaData"), values);
    CArrayX records;
    records += sSourceRecord('TIT2', 'FlNm');
    records += sSourceRecord(0, 'FlNm');
    records += sSourceRecord('TALB', 0);
    CDictionaryX legacy;
    legacy.setDictionary(CString("specified"), specified);
    legacy.setArray(CString("sources"), records);
    CMetadataSource legacySource(legacy);
    EXPECT_EQ(legacySource.getString('TPE1').getUTF8String(), "Artist");
    EXPECT_EQ(legacySource.getSourceMetadataItemID('TIT2'), UInt32('FlNm'));
    // Records without an item or a source map nothing.
    EXPECT_EQ(legacySource.getSourceMetadataItemIDs().getCount(), 1u);

    // The current map wins over the older records.
    legacy.setDictionary(CString("sourceMetadataItemIDsMap"),
                         written.getDictionary(CString("sourceMetadataItemIDsMap")));
    CMetadataSource both(legacy);
    // The older record for 'TIT2' is ignored, not merged into the current map, which holds 'TALB'
    // and 'TCON'.
    EXPECT_EQ(both.getSourceMetadataItemID('TIT2'), 0u);
    EXPECT_EQ(both.getSourceMetadataItemID('TALB'), UInt32('FlNm'));

    // A "sources" array of anything but records is passed over.
    CArrayX texts;
    texts += CString("TIT2");
    CDictionaryX odd;
    odd.setArray(CString("sources"), texts);
    EXPECT_EQ(CMetadataSource(odd).getSourceMetadataItemIDs().getCount(), 0u);
}
