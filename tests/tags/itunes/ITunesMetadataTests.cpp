/*
 * Registers the iTunes family in the shared registry and checks its items: their number, names,
 * flags, C++ types and data types. One number item is then read and set through a metadata map.
 * The second test asks the name functions directly, without a registration call of its own.
 */
#include "tags/itunes/ITunesMetadata.h"

#include "library/CMetadataRegistry.h"

#include <gtest/gtest.h>

#include <set>

TEST(ITunesFamily, ThirtyOneItemsOfTwoKinds)
{
    registerITunesFamily();
    const CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    const SMetadataFamily* family = registry.getFamilyOfItem('iTAl');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, UInt32('iTun'));
    EXPECT_EQ(family->mName, CString("iTunes"));
    EXPECT_EQ(family->mCategoryBits, 128u);

    TPtrArray<const CMetadataItem*> items =
        registry.getItemsOfFamily('iTun', CMetadataRegistry::kListFlagSortByName, 0);
    ASSERT_EQ(items.getCount(), 31u);
    UInt32 ratings = 0;
    // These 11 identifiers hold unsigned numbers; the other 20 of the 31 items must be strings. A
    // new number item has to be added here as well as to the count above.
    const std::set<UInt32> numbers = {'iTAR', 'iTBP', 'iTDC', 'iTDN', 'iTEN', 'iTNr',
                                      'iTRa', 'iTSN', 'iTTC', 'iTTN', 'iTYr'};
    for (UInt32 index = 0; index < items.getCount(); index++) {
        const CMetadataItem* item = items[index];
        SCOPED_TRACE(item->getName(1).getUTF8String());
        EXPECT_EQ(item->getFlags(), 6u);
        EXPECT_EQ(item->getName(1), item->getName(0) + CString(" (iTunes)"));
        if (item->getName(0) == CString("Rating"))
            ratings++;
        // The registry keeps the plain kinds.
        if (numbers.count(item->getItemID()) != 0) {
            // typeid compares the exact class, so an item of a derived class would fail here.
            EXPECT_EQ(typeid(*item), typeid(TIntegerMetadataItem<UInt32>));
            EXPECT_EQ(item->getDataTypeID(), UInt32('UI32'));
        } else {
            EXPECT_EQ(typeid(*item), typeid(CStringMetadataItem));
            EXPECT_EQ(item->getDataTypeID(), UInt32('Strn'));
        }
    }
    // Two items, 'iTAR' and 'iTRa', share the name "Rating", so a name does not identify an item;
    // use the identifier.
    EXPECT_EQ(ratings, 2u);

    // A number the importer didn't set shows as nothing, or as 0 when a zero is asked for.
    CMetadataMap asset;
    const CMetadataItem* bpm = registry.getItem('iTBP');
    EXPECT_EQ(bpm->getValueAsString(asset, false), CString());
    EXPECT_EQ(bpm->getValueAsString(asset, true), CString("0"));
    bpm->setValueFromString(CString("128"), asset);
    EXPECT_EQ(asset.getUInt32('iTBP'), 128u);
}

TEST(ITunesFamily, ItemNames)
{
    EXPECT_EQ(getITunesMetadataFamilyName(), CString("iTunes"));
    EXPECT_EQ(getITunesMetadataItemName('iTGA', true), CString("Part of Gapless Album (iTunes)"));
    EXPECT_EQ(getITunesMetadataItemName('iTGA', false), CString("Part of Gapless Album"));
    EXPECT_EQ(getITunesMetadataItemName('iTAR', true), CString("Rating (iTunes)"));
    EXPECT_EQ(getITunesMetadataItemName('iTRa', false), CString("Rating"));
    EXPECT_EQ(getITunesMetadataItemName('iTSS', false), CString("Sort Show"));
    EXPECT_EQ(getITunesMetadataItemName('iTxx', false), CString());
    // An unknown identifier gives an empty name, and the suffix is not added to it.
    EXPECT_EQ(getITunesMetadataItemName('iTxx', true), CString());
}
