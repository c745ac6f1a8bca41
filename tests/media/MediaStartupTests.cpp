#include "media/MediaStartup.h"

#include "library/CMetadataRegistry.h"
#include "media/codecs/CAudioCodecRegistry.h"

#include <gtest/gtest.h>

#include <string>

TEST(MediaStartup, RunsItsStepsOnceAndInOrder)
{
    startupMediaLayer();
    EXPECT_TRUE(isMediaLayerStarted());
    std::vector<std::string> steps(getMediaStartupSteps().begin(), getMediaStartupSteps().end());
    // The codecs come first: the file types' registrations ask the codec registry for encoding settings,
    // and the library's table hands out the registries' names.
    EXPECT_EQ(steps, (std::vector<std::string>{"codecs", "tag families", "media format services"}));

    // The codec table is in the system's codec order: 'FLAC' before the uncompressed codecs.
    std::vector<UInt32> codecIDs = CAudioCodecRegistry::getCodecIDs();
    std::vector<UInt32> known;
    for (UInt32 codecID : codecIDs)
        if ((codecID == 'FLAC') || (codecID == 'NONE') || (codecID == 'fl32') || (codecID == 'fPCM'))
            known.push_back(codecID);
    EXPECT_EQ(known, (std::vector<UInt32>{'FLAC', 'NONE', 'fl32', 'fPCM'}));

    // The tag families are in the shared metadata registry.
    for (UInt32 itemID : {UInt32('BETS'), UInt32('PTUT'), UInt32('SMUI')})
        EXPECT_NE(CHYMetadataRegistry::getSharedRegistry().getItem(itemID), nullptr) << itemID;

    // A second start-up registers nothing again: the decoder-only 'fPCM' would otherwise get a second
    // record.
    std::vector<UInt32> before = CAudioCodecRegistry::getCodecIDs();
    startupMediaLayer();
    EXPECT_EQ(CAudioCodecRegistry::getCodecIDs(), before);
    EXPECT_EQ(getMediaStartupSteps().size(), 3u);
}
