/*
 * Checks the stores that hold metadata values under four-character IDs. CMetadataMap keeps them in
 * a dictionary under text keys and converts text to numbers on reading; CMetadataObject holds a
 * map just while it has values, so an object that was emptied equals a new one. The tests also
 * cover copies, the current and older dictionary forms, the ownership of stores in a pointer
 * array, and string units, which must match what getString returns.
 */
#include "library/CMetadataValueStorage.h"

#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

TEST(MetadataValueStorage, KeysAreTheFourCharactersInOrder)
{
    EXPECT_EQ(getMetadataItemKey('TIT2').getUTF8String(), "TIT2");
    // The trailing blank belongs to the key and must not be trimmed.
    EXPECT_EQ(getMetadataItemKey('ID3 ').getUTF8String(), "ID3 ");

    CMetadataMap map;
    map.setUInt32('FlTy', 7);
    EXPECT_EQ(map.getDictionary().getUInt32(CString("FlTy")), 7u);
}

TEST(MetadataValueStorage, MapNumbersReadTextAndOtherKinds)
{
    CMetadataMap map;
    map.setString('Nmbr', CString("42"));
    map.setString('Text', CString("abc"));
    map.setString('Neg ', CString("-3"));
    map.setString('Flt ', CString("2.5"));
    CDictionaryX dictionary;
    dictionary.setBool(CString("Bool"), true);
    CMetadataMap withBool(dictionary);

    EXPECT_EQ(map.getSInt8('Nmbr'), 42);
    EXPECT_EQ(map.getUInt64('Nmbr'), 42u);
    EXPECT_EQ(map.getFloat64('Nmbr'), 42.0);
    EXPECT_EQ(map.getSInt32('Text'), 0);
    EXPECT_EQ(map.getUInt16('Text'), 0u);
    EXPECT_EQ(map.getSInt64('Neg '), -3);
    EXPECT_EQ(map.getFloat32('Flt '), 2.5f);
    // A flag is present yet reads as 0 in these number getters, so a 0 does not tell a missing
    // value from an unsuitable one; hasValue does.
    EXPECT_TRUE(withBool.hasValue('Bool'));
    EXPECT_EQ(withBool.getUInt32('Bool'), 0u);
    EXPECT_EQ(withBool.getSInt8('Bool'), 0);
    EXPECT_EQ(withBool.getFloat64('Bool'), 0.0);
    EXPECT_EQ(map.getUInt32('None'), 0u);
    EXPECT_TRUE(map.getString('None').isEmpty());
}

TEST(MetadataValueStorage, MapKeepsNumberWidthsAndCopiesItsDictionary)
{
    CDictionaryX source;
    source.setSInt16(CString("SInt"), -2);
    CMetadataMap map(source);
    // Added after the map was built, so it must not reach the map's own copy.
    source.setSInt16(CString("Late"), 1);
    EXPECT_FALSE(map.hasValue('Late'));

    // This number takes 40 bits, and 0.1 differs between float and double, so storing either in a
    // narrower type would make the comparisons below fail.
    map.setUInt64('Big ', 0xFFFFFFFFFFULL);
    map.setFloat64('F64 ', 0.1);
    EXPECT_EQ(map.getUInt64('Big '), 0xFFFFFFFFFFULL);
    EXPECT_EQ(map.getFloat64('F64 '), 0.1);
    EXPECT_EQ(map.getSInt16('SInt'), -2);
    EXPECT_EQ(map.getCount(), 3u);

    std::unique_ptr<CMetadataValueProvider> clone(map.clone());
    map.removeValue('Big ');
    EXPECT_EQ(clone->getTypeID(), UInt32('MMap'));
    EXPECT_EQ(clone->getUInt64('Big '), 0xFFFFFFFFFFULL);
    EXPECT_TRUE(clone->isItemEnabled('Big '));
    EXPECT_TRUE(clone->getFileData(0, 10).isEmpty());
    map.removeAllValues();
    EXPECT_EQ(map.getCount(), 0u);
}

TEST(MetadataValueStorage, ObjectHoldsAMapOnlyWhileItHasValues)
{
    CMetadataObject object;
    EXPECT_FALSE(object.hasMap());
    EXPECT_FALSE(object.hasValue('FlTy'));
    EXPECT_EQ(object.getUInt32('FlTy'), 0u);

    object.setUInt32('FlTy', 5);
    object.setString('TIT2', CString("Title"));
    EXPECT_TRUE(object.hasMap());
    object.removeValue('FlTy');
    // 'TIT2' is still stored, so the map stays; removing that last value drops it.
    EXPECT_TRUE(object.hasMap());
    object.removeValue('TIT2');
    EXPECT_FALSE(object.hasMap());
    EXPECT_TRUE(object.isEqual(CMetadataObject()));

    object.setUInt8('Tiny', 1);
    object.removeAllValues();
    EXPECT_FALSE(object.hasMap());
    EXPECT_TRUE(object.isItemEnabled('Tiny'));
    EXPECT_TRUE(object.getFileData(0, 4).isEmpty());
    EXPECT_EQ(object.getTypeID(), UInt32('MVSt'));
}

TEST(MetadataValueStorage, ObjectEqualityAssignmentAndClone)
{
    CMetadataObject empty1, empty2, one, other;
    one.setUInt32('FlTy', 5);
    other.setUInt32('FlTy', 6);
    EXPECT_TRUE(empty1.isEqual(empty2));
    EXPECT_FALSE(one.isEqual(empty1));
    EXPECT_FALSE(empty1.isEqual(one));
    EXPECT_TRUE(one.isNotEqual(other));

    other = one;
    EXPECT_TRUE(other.isEqual(one));
    one.setUInt32('FlTy', 9);
    EXPECT_EQ(other.getUInt32('FlTy'), 5u);
    // Assigned itself, through another name of it.
    const auto& itself = other;
    // An assignment that dropped the target's map before copying the source's would lose the 5
    // here.
    other = itself;
    EXPECT_EQ(other.getUInt32('FlTy'), 5u);
    other = empty1;
    EXPECT_FALSE(other.hasMap());

    std::unique_ptr<CMetadataValueProvider> clone(one.clone());
    EXPECT_EQ(clone->getTypeID(), UInt32('MVSt'));
    EXPECT_TRUE(static_cast<CMetadataObject*>(clone.get())->isEqual(one));
}

TEST(MetadataValueStorage, ObjectArchivedFormsAndLegacyKeys)
{
    std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)> storage(
        SDictionaryStorage::create(), [](SDictionaryStorage* s) { s->dispose(); });

    CMetadataObject empty;
    EXPECT_FALSE(empty.writeToDictionary(*storage).containsKey(CString("metadataMapInfo")));

    CMetadataObject object;
    object.setString('TIT2', CString("Song"));
    CDictionaryX written = object.writeToDictionary(*storage);
    EXPECT_EQ(written.getDictionary(CString("metadataMapInfo")).getString(CString("TIT2")).getUTF8String(),
              "Song");
    EXPECT_TRUE(CMetadataObject(written, CString("metaData"), CString("metaData")).isEqual(object));

    // Older documents: the values under the legacy key, maybe one level deeper.
    CDictionaryX values;
    values.setUInt32(CString("FlTy"), 3);
    CDictionaryX inner;
    inner.setDictionary(CString("metaData"), values);
    CDictionaryX mediaInfo;
    mediaInfo.setDictionary(CString("metaData"), inner);
    // The first key leads to the outer dictionary and the second to the one inside it, where
    // 'FlTy' is 3. In the next case the values lie directly under the first key and no second key
    // is given.
    EXPECT_EQ(CMetadataObject(mediaInfo, CString("metaData"), CString("metaData")).getUInt32('FlTy'), 3u);
    CDictionaryX collection;
    collection.setDictionary(CString("metaData"), values);
    EXPECT_EQ(CMetadataObject(collection, CString("metaData"), CString()).getUInt32('FlTy'), 3u);

    CDictionaryX bothEmpty;
    bothEmpty.setDictionary(CString("metadataMapInfo"), CDictionaryX());
    bothEmpty.setDictionary(CString("metaData"), CDictionaryX());
    // Empty dictionaries in both places must not create a map, or hasMap would be true with no
    // values.
    EXPECT_FALSE(CMetadataObject(bothEmpty, CString("metaData"), CString("metaData")).hasMap());
}

TEST(MetadataValueStorage, OwningStorageArrayDeletesItsStorage)
{
    // The sanitizer reports a leak if the owning array keeps the storage.
    {
        // With true the array owns the pointer and has to delete it at the end of the block.
        TPtrArray<CMetadataValueStorage*> owning(new CMetadataObject(), true);
        owning[0]->setUInt8('Tiny', 1);
        EXPECT_EQ(owning.getCount(), 1u);
    }
    CMetadataMap map;
    {
        // The map is a local variable, so the array must not delete it; the value set through the
        // array is read from the map after the array is gone.
        TPtrArray<CMetadataValueStorage*> borrowing(&map, false);
        borrowing[0]->setUInt8('Tiny', 1);
    }
    EXPECT_EQ(map.getUInt8('Tiny'), 1u);
}

TEST(MetadataValueStorage, StringUnitsAreTheStringsUnitsWhateverTheValuesKind)
{
    // The units are read in place for strings; every other kind, a date above all, and a missing value read
    // as getString reads them.
    CDictionaryX dictionary;
    // The text mixes UTF-8 sequences of one to four bytes. The last one needs a surrogate pair, so
    // the 14 bytes come to 9 UTF-16 units.
    dictionary.setString(CString("Text"), CString("Caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x8E\xB8"));
    dictionary.setString(CString("Empt"), CString());
    dictionary.setSInt32(CString("Nmbr"), 42);
    dictionary.setDate(CString("Date"), 1000.0);
    dictionary.setBool(CString("Bool"), true);
    CMetadataMap map(dictionary);
    CMetadataObject object;
    object.setString('Text', CString("Kick"));
    for (UInt32 itemID : {UInt32('Text'), UInt32('Empt'), UInt32('Nmbr'), UInt32('Date'), UInt32('Bool'),
                          UInt32('None')}) {
        // The casts give both pointers one type, without which the type of the list in braces
        // could not be deduced.
        for (const CMetadataValueProvider* provider :
             {static_cast<const CMetadataValueProvider*>(&map), static_cast<const CMetadataValueProvider*>(&object)}) {
            // The view may point into holder when the value is not a string, so holder has to live
            // as long as units is used.
            CString holder;
            std::u16string_view units = provider->getStringUnits(itemID, holder);
            CString text = provider->getString(itemID);
            EXPECT_EQ(std::u16string(units),
                      std::u16string(reinterpret_cast<const char16_t*>(text.getUnicodeChars()), text.getLength()))
                << getMetadataItemKey(itemID).getUTF8String();
        }
    }
}
