// The sessions' check of stored process settings: an output this build cannot write becomes WAVE integer
// PCM, one it can write is left exactly as it was.
#include "jobs/session/SessionProcessSettings.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/wave/WAVEMediaFileSettings.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of file type and codec pairs through checkSessionOutputFormat. Each case builds
// fresh process settings filled with marker values, calls the check once, then compares both its
// return value and the output it left behind. The return value has to agree with the change: true
// goes with replaced settings, false with the markers still in place.
TEST(SessionOutputFormatCheck, UnwritableOutputsBecomeWAVEIntegerPCM)
{
    startupMediaLayer();
    struct SCase {
        const char* what;
        UInt32 fileType;
        UInt32 codec;
        bool withTrack;
        bool reset;
    } cases[] = {
        {"no writer for the type", 'Zzzz', 'NONE', true, true},
        {"a codec the type can't encode", 'WAVE', 'Zzzz', true, true},
        {"no track, unknown type", 'Zzzz', 0, false, true},
        {"a writable output", 'AIFF', 'NONE', true, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        CMediaAssetProcessSettings settings;
        CFileMediaInfo& output = settings.mFileMediaInfo;
        // Leaves the trackless case with no track and the others with exactly the one added below.
        output.removeAllAudioTrackMediaInfos();
        output.setFileTypeID(test.fileType);
        output.setFileSettings(CData("kept", 4));
        if (test.withTrack) {
            CAudioTrackMediaInfo* track = output.addAudioTrackMediaInfo();
            track->setCodecTypeID(test.codec);
            track->setCodecSettings(CData("codec", 5));
            // These values all differ from what a reset must leave (24 against 0 bits, false
            // against true for big endian), so a field the reset skips shows up.
            track->setBits(24);
            track->setSampleRate(48000.0f);
            track->setChannelMap(2);
            track->setDataIsBigEndian(false);
        }

        EXPECT_EQ(checkSessionOutputFormat(settings), test.reset);
        // Holds for the trackless case too, where the check itself must add the track. An
        // assertion, because index 0 is read next.
        ASSERT_EQ(output.getNumAudioTrackMediaInfos(), 1u);
        const CAudioTrackMediaInfo* track = output.getAudioTrackMediaInfoAtIndex(0);
        if (test.reset) {
            EXPECT_EQ(output.getFileTypeID(), UInt32('WAVE'));
            EXPECT_EQ(output.getFileSettings(), SWAVEMediaFileSettings().getData());
            EXPECT_EQ(track->getCodecTypeID(), UInt32('NONE'));
            EXPECT_EQ(track->getCodecSettings().getLength(), 0u);
            EXPECT_EQ(track->getBits(), 0);
            EXPECT_EQ(track->getSampleRate(), 0.0f);
            EXPECT_EQ(track->getChannelMap(), 0);
            EXPECT_TRUE(track->isDataBigEndian());
        } else {
            EXPECT_EQ(output.getFileTypeID(), test.fileType);
            EXPECT_EQ(output.getFileSettings(), CData("kept", 4));
            EXPECT_EQ(track->getCodecSettings(), CData("codec", 5));
            EXPECT_EQ(track->getBits(), 24);
            EXPECT_EQ(track->getSampleRate(), 48000.0f);
            EXPECT_EQ(track->getChannelMap(), 2);
            EXPECT_FALSE(track->isDataBigEndian());
        }
    }
}

} // namespace
