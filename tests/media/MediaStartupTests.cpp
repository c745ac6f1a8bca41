#include "media/MediaStartup.h"

#include "library/CMetadataRegistry.h"
#include "library/MediaFormatServices.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFile.h"
#include "toolbox/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(MediaStartup, RunsItsStepsOnceAndInOrder)
{
    startupMediaLayer();
    EXPECT_TRUE(isMediaLayerStarted());
    std::vector<std::string> steps(getMediaStartupSteps().begin(), getMediaStartupSteps().end());
    // The codecs come first: the file types' registrations ask the codec registry for encoding settings.
    // The file types are registered before the media file registry starts them; its start-up installs the
    // library's table, which the metadata set-up needs.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"codecs", "tag families", "file types", "media file registry"}));

    // The codec table is in the system's codec order: 'FLAC' before the uncompressed codecs.
    std::vector<UInt32> codecIDs = CAudioCodecRegistry::getCodecIDs();
    std::vector<UInt32> expected = {0x6D730011, 'mp4a', 'aacl', 'alaw', 'ima4', 'alac', 0x6D730055, '.mp3',
                                    'QDM2',     'Qclp', 'ulaw', 'FLAC', 'NONE', 'fl32', 'fPCM'};
    std::vector<UInt32> known;
    for (UInt32 codecID : codecIDs) {
        if (std::find(expected.begin(), expected.end(), codecID) != expected.end())
            known.push_back(codecID);
    }
    EXPECT_EQ(known, expected);

    // The tag families are in the shared metadata registry.
    for (UInt32 itemID : {UInt32('BETS'), UInt32('PTUT'), UInt32('SMUI'), UInt32('TIT2'), UInt32('iTGA')})
        EXPECT_NE(CHYMetadataRegistry::getSharedRegistry().getItem(itemID), nullptr) << itemID;

    // The media file registry started: the 'MFil' texts and the library's table, whose file type names
    // answer "Unknown" for a type no format registered.
    EXPECT_EQ(getErrorDescription(kMediaFileUnknownAudioCodecError),
              CString("Media File Unknown Audio Codec"));
    EXPECT_TRUE(CMediaFormatServices::isInstalled());
    EXPECT_EQ(CMediaFormatServices::getFileTypeNameForID('tsXX'), CString("Unknown"));

    // A second start-up registers nothing again: the decoder-only 'fPCM' would otherwise get a second
    // record.
    std::vector<UInt32> before = CAudioCodecRegistry::getCodecIDs();
    startupMediaLayer();
    EXPECT_EQ(CAudioCodecRegistry::getCodecIDs(), before);
    EXPECT_EQ(getMediaStartupSteps().size(), 4u);
}
