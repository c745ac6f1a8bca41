// The configuration blocks that travel with AAC and Apple Lossless packets.
#include "platform/AudioCodecCookies.h"

#include <gtest/gtest.h>

using namespace platform;

// An AudioSpecificConfig we make reads back as what it was made from; rates outside the table are
// written out, 7 channels have no configuration.
TEST(AudioCodecCookies, AudioSpecificConfigsReadBack)
{
    struct SCase
    {
        UInt32 mObjectType;
        Float64 mRate;
        UInt32 mChannels;
        size_t mBytes;
        UInt32 mFramesPerPacket;
    } cases[] = {
        {2, 44100, 2, 2, 1024}, {2, 48000, 1, 2, 1024}, {2, 7350, 6, 2, 1024},
        {2, 50000, 2, 5, 1024}, {2, 96000, 8, 2, 1024}, {23, 48000, 2, 3, 512},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mRate);
        std::vector<UInt8> config;
        ASSERT_TRUE(makeAudioSpecificConfig(c.mObjectType, c.mRate, c.mChannels, config));
        EXPECT_EQ(config.size(), c.mBytes);
        SAACConfiguration parsed;
        ASSERT_TRUE(parseAudioSpecificConfig(config.data(), config.size(), parsed));
        EXPECT_EQ(parsed.mObjectType, c.mObjectType);
        EXPECT_EQ(parsed.mSampleRate, c.mRate);
        EXPECT_EQ(parsed.mChannels, c.mChannels);
        EXPECT_EQ(parsed.mFramesPerPacket, c.mFramesPerPacket);
    }
    std::vector<UInt8> config;
    EXPECT_FALSE(makeAudioSpecificConfig(2, 44100, 7, config));
    EXPECT_FALSE(makeAudioSpecificConfig(2, 44100, 9, config));
    // AAC-LC 44.1 kHz stereo is the well-known 0x12 0x10.
    ASSERT_TRUE(makeAudioSpecificConfig(2, 44100, 2, config));
    EXPECT_EQ(config, (std::vector<UInt8>{0x12, 0x10}));
    // Cut short: the explicit rate runs past the end.
    UInt8 cut[] = {0x17, 0x80};
    SAACConfiguration parsed;
    EXPECT_FALSE(parseAudioSpecificConfig(cut, sizeof(cut), parsed));
}

// The ES descriptor we make has the layout MPEG-4 file readers check (decoder configuration 5 bytes in,
// object type 0x40, stream type 5, decoder-specific information 15 bytes after that, SL right after it),
// and every form a cookie comes in gives the configuration back.
TEST(AudioCodecCookies, ESDescriptorsInEveryForm)
{
    std::vector<UInt8> config = {0x12, 0x10};
    std::vector<UInt8> descriptor = makeESDescriptor(config, 1536, 128000, 128000);
    ASSERT_EQ(descriptor.size(), 27u);
    EXPECT_EQ(descriptor[0], 3);
    EXPECT_EQ(descriptor[1], descriptor.size() - 2);
    EXPECT_EQ(descriptor[5], 4);
    EXPECT_EQ(descriptor[7], 0x40);
    EXPECT_EQ(descriptor[8] & 0xFC, 0x14);
    EXPECT_EQ(descriptor[20], 5);
    EXPECT_EQ(descriptor[21], 2);
    EXPECT_EQ(descriptor[24], 6);

    std::vector<UInt8> esds = {0, 0, 0, UInt8(12 + descriptor.size()), 'e', 's', 'd', 's', 0, 0, 0, 0};
    esds.insert(esds.end(), descriptor.begin(), descriptor.end());
    std::vector<UInt8> wave = {0, 0, 0, 12, 'f', 'r', 'm', 'a', 'm', 'p', '4', 'a',
                               0, 0, 0, 12, 'm', 'p', '4', 'a', 0,   0,   0,   0};
    wave.insert(wave.end(), esds.begin(), esds.end());
    wave.insert(wave.end(), {0, 0, 0, 8, 0, 0, 0, 0});
    std::vector<UInt8> versioned = {0, 0, 0, 0};
    versioned.insert(versioned.end(), descriptor.begin(), descriptor.end());
    std::vector<UInt8> withURL = descriptor;
    withURL[4] = 0x40;
    withURL.insert(withURL.begin() + 5, {3, 'a', 'b', 'c'});
    withURL[1] += 4;
    // Every optional field: the dependence comes before the URL, the clock reference after it.
    std::vector<UInt8> withEveryField = descriptor;
    withEveryField[4] = 0xE0;
    withEveryField.insert(withEveryField.begin() + 5, {0, 7, 3, 'a', 'b', 'c', 0, 9});
    withEveryField[1] += 8;
    for (const auto& cookie : {descriptor, esds, wave, versioned, withURL, withEveryField, config}) {
        std::vector<UInt8> found;
        ASSERT_TRUE(findAudioSpecificConfig(cookie.data(), cookie.size(), found));
        EXPECT_EQ(found, config);
    }

    // An atom whose size runs past the cookie, and a URL longer than its descriptor.
    std::vector<UInt8> overrun = esds;
    overrun[3] = 200;
    std::vector<UInt8> found;
    std::vector<UInt8> longURL = withURL;
    longURL[5] = 200;
    EXPECT_FALSE(findAudioSpecificConfig(longURL.data(), longURL.size(), found));
    // Not a run of atoms: taken whole as a bare configuration, never read past its end.
    ASSERT_TRUE(findAudioSpecificConfig(overrun.data(), overrun.size(), found));
    EXPECT_EQ(found, overrun);
}
