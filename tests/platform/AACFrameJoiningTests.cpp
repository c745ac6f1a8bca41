// Joining the elements of AAC frames that separate encoders made into one frame: the other frame's channel
// element is numbered anew and goes before the first frame's END, fill elements in front of it come along,
// silent elements in front of it are left out, and frames that don't end as frames end, or don't end in an
// element of the kind wanted, are refused rather than joined wrongly.
#include "platform/AACFrameJoining.h"

#include "../BitString.h"
#include "platform/AACChannelElements.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// A fill element of the bytes given, each 0xA5, with its count escaped from 15 up.
std::string sFill(unsigned bytes)
{
    std::string bits = "110 ";
    if (bytes < 15) {
        for (int bit = 3; bit >= 0; bit--)
            bits += ((bytes >> bit) & 1) ? '1' : '0';
    } else {
        bits += "1111 ";
        for (int bit = 7; bit >= 0; bit--)
            bits += (((bytes - 14) >> bit) & 1) ? '1' : '0';
    }
    for (unsigned byte = 0; byte < bytes; byte++)
        bits += " 10100101";
    return bits + " ";
}

} // namespace

// A silent channel of long windows: global gain, ics_info (no prediction) unless the pair shares it, one
// section of the zero codebook over all its bands, no pulses, TNS or gain control.
const std::string kSilentInfo = "0 00 0 000100 0 ";
const std::string kSilentSections = "0000 00100 000 ";
std::string sSilentChannel(bool sharedInfo)
{
    return "10010110 " + (sharedInfo ? std::string() : kSilentInfo) + kSilentSections;
}

TEST(AACFrameJoining, TheOtherFramesElementJoinsBeforeTheEndUnderItsNewNumber)
{
    // A single channel element 0 with four bits of its own, then END.
    const std::string frame = "000 0000 1010 ";
    // A silent pair of a window shape shared, and mid/side in none of its bands; one of its own windows.
    const std::string silentPair =
        "001 0000 1 " + kSilentInfo + "00 " + sSilentChannel(true) + sSilentChannel(true);
    const std::string ownWindowsPair = "001 0000 0 " + sSilentChannel(false) + sSilentChannel(false);
    struct SCase
    {
        const char* mName;
        std::string mOther;
        UInt32 mKind;
        UInt8 mTag;
        std::string mJoined;
    };
    const SCase cases[] = {
        {"a channel pair", "001 0000 110011 111", kAACChannelPairElement, 2, frame + "001 0010 110011 111"},
        {"a single channel", "000 0000 1 111", kAACSingleChannelElement, 1, frame + "000 0001 1 111"},
        {"after a fill element", sFill(1) + "000 0000 01 111", kAACSingleChannelElement, 3,
         frame + sFill(1) + "000 0011 01 111"},
        {"after a fill element of an escaped count", sFill(20) + "001 0000 0 111", kAACChannelPairElement, 1,
         frame + sFill(20) + "001 0001 0 111"},
        {"an LFE behind a silent pair", silentPair + "011 0000 1100 111", kAACLFEElement, 2,
         frame + "011 0010 1100 111"},
        {"an LFE behind a silent pair of its own windows", ownWindowsPair + "011 0000 1100 111",
         kAACLFEElement, 1, frame + "011 0001 1100 111"},
        {"a silent channel of its own", "000 0000 " + sSilentChannel(false) + "111", kAACSingleChannelElement,
         1, frame + "000 0001 " + sSilentChannel(false) + "111"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> joined = testbits::bytesOfBits(frame + "111");
        std::vector<UInt8> other = testbits::bytesOfBits(c.mOther);
        ASSERT_TRUE(appendAACFrameElement(joined, other.data(), other.size(), c.mKind, c.mTag));
        EXPECT_EQ(joined, testbits::bytesOfBits(c.mJoined));
    }
}

TEST(AACFrameJoining, FramesThatDontEndInTheElementWantedAreRefused)
{
    const std::string good = "000 0000 1010 111";
    struct SCase
    {
        const char* mName;
        std::string mFrame;
        std::string mOther;
        UInt32 mKind = kAACSingleChannelElement;
    };
    const SCase cases[] = {
        {"the other without an END", good, "000 0000 1010 110"},
        {"the other with a zero byte after its END", good, "000 0000 1010 111 00000000 00000000"},
        {"the other an LFE element where a single channel is wanted", good, "011 0000 1010 111"},
        {"the other's element behind one that isn't silent", good,
         "001 0000 1 " + kSilentInfo + "00 10010110 0001 00100 000 " + sSilentChannel(true) +
             "011 0000 1010 111",
         kAACLFEElement},
        {"the other only a fill element", good, sFill(1) + "111"},
        {"a fill element running past the frame", good, sFill(3).substr(0, 20) + " 111"},
        {"the frame without an END", "000 0000 1010 011", "000 0000 1 111"},
        {"an empty frame", "", "000 0000 1 111"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> frame = testbits::bytesOfBits(c.mFrame);
        const std::vector<UInt8> before = frame;
        std::vector<UInt8> other = testbits::bytesOfBits(c.mOther);
        EXPECT_FALSE(appendAACFrameElement(frame, other.data(), other.size(), c.mKind, 1));
        EXPECT_EQ(frame, before);
    }
}
