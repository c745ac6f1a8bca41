/*
 * Checks the short and the qualified names of the two Sonic Solutions offset items, and that
 * neither item has an entry in the shared metadata registry.
 */
#include "tags/sonic/SonicSolutionsNames.h"

#include "library/CMetadataRegistry.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/itunes/ITunesMetadata.h"

#include <gtest/gtest.h>

TEST(SonicSolutionsNames, TwoOffsetsNamedNothingRegistered)
{
    EXPECT_EQ(getSonicSolutionsMetadataFamilyName(), CString("Sonic Solutions"));
    EXPECT_EQ(getSonicSolutionsMetadataItemName('SSRO', false), CString("Roll-on Offset"));
    EXPECT_EQ(getSonicSolutionsMetadataItemName('SSRO', true), CString("Roll-on Offset (Sonic Solutions)"));
    EXPECT_EQ(getSonicSolutionsMetadataItemName('SSDO', false), CString("Default Offset"));
    EXPECT_EQ(getSonicSolutionsMetadataItemName('SSDO', true), CString("Default Offset (Sonic Solutions)"));
    // An ID that isn't one of the two gives an empty string in both forms, so the qualified form
    // never shows the family suffix alone.
    EXPECT_EQ(getSonicSolutionsMetadataItemName('SSXX', false), CString());
    EXPECT_EQ(getSonicSolutionsMetadataItemName('SSXX', true), CString());

    // Registering the other families leaves the offsets unregistered.
    registerID3TagFamily();
    registerITunesFamily();
    EXPECT_EQ(CHYMetadataRegistry::getSharedRegistry().getItem('SSRO'), nullptr);
    EXPECT_EQ(CHYMetadataRegistry::getSharedRegistry().getItem('SSDO'), nullptr);
}
