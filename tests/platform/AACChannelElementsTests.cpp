// The speakers a decoder gives for an AAC program configuration, each channel named by the kind and place of
// its element: ours (each layout we write reads back as its speakers, in the order of its elements),
// ffmpeg's, and configurations with an element no speaker fits, which name nothing.
#include "platform/AACChannelElements.h"

#include "../BitString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace platform;

namespace {

constexpr UInt32 FL = 0x1, FR = 0x2, FC = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, FLC = 0x40, FRC = 0x80,
                 BC = 0x100, SL = 0x200, SR = 0x400;

std::vector<UInt8> sHex(const std::string& hex)
{
    std::vector<UInt8> bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(UInt8(std::stoul(hex.substr(at, 2), nullptr, 16)));
    return bytes;
}

// An AudioSpecificConfig of Low Complexity at 48 kHz with a program configuration of the elements: 'S' a
// single channel, 'P' a pair, at the front, side and back, the LFEs' count, and the comment.
std::vector<UInt8> sProgramConfig(const std::string& front, const std::string& side, const std::string& back,
                                  UInt32 lfes, const std::string& comment = "")
{
    std::string bits = "00010 0011 0000 000 0000 01 0011";
    auto count = [&](size_t value, unsigned width) {
        bits += ' ';
        for (unsigned bit = width; bit-- > 0;)
            bits += ((value >> bit) & 1) ? '1' : '0';
    };
    count(front.size(), 4);
    count(side.size(), 4);
    count(back.size(), 4);
    count(lfes, 2);
    bits += " 000 0000 0 0 0";
    UInt32 tag = 0;
    for (const std::string& place : {front, side, back})
        for (char element : place) {
            bits += (element == 'P') ? " 1" : " 0";
            count(tag++, 4);
        }
    for (UInt32 lfe = 0; lfe < lfes; lfe++)
        count(tag++, 4);
    std::vector<UInt8> bytes = testbits::bytesOfBits(bits);
    bytes.push_back(UInt8(comment.size()));
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    return bytes;
}

} // namespace

TEST(AACChannelElements, OurProgramConfigurationsReadBackAsTheirSpeakersInTheirElementsOrder)
{
    for (UInt32 mask : {BL | BR | FL | FR, FL | FR | FC | LFE | SL | SR, FL | FR | FC | BL | BR | BC,
                        FL | FR | FC | LFE | BL | BR | BC, FL | FR | FC | BL | BR | SL | SR,
                        FL | FR | FC | LFE | BL | BR | FLC | FRC, FL | FR | FC | BL | BR | BC | SL | SR}) {
        SCOPED_TRACE(mask);
        const SAACProgramLayout* layout = findAACProgramLayout(mask);
        ASSERT_NE(layout, nullptr);
        std::vector<UInt8> config;
        ASSERT_TRUE(makeAACProgramConfig(*layout, 48000, config));
        std::vector<UInt32> expected;
        for (const SAACProgramElement& element : layout->mElements)
            expected.insert(expected.end(), element.mSpeakers.begin(), element.mSpeakers.end());
        std::vector<UInt32> speakers;
        ASSERT_TRUE(getAACProgramConfigSpeakers(config.data(), config.size(), speakers));
        EXPECT_EQ(speakers, expected);
    }
}

TEST(AACChannelElements, ProgramConfigurationsAreNamedByTheirElements)
{
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mConfig;
        // Empty: none named.
        std::vector<UInt32> mSpeakers;
    };
    const SCase cases[] = {
        // ffmpeg's: its front's pair listed before its centre, still the front pair and the centre, and its
        // channels in the order of their speakers' bits, as its encoder fills its elements.
        {"ffmpeg's 3.1", sHex("118004c8010020000d4c61766335392e33372e31303056e500"), {FL, FR, FC, LFE}},
        {"ffmpeg's 5.0(side)",
         sHex("118004c840002008800d4c61766335392e33372e31303056e500"),
         {FL, FR, FC, SL, SR}},
        {"ffmpeg's 6.0",
         sHex("118004c844002008840d4c61766335392e33372e31303056e500"),
         {FL, FR, FC, BC, SL, SR}},
        {"ffmpeg's hexagon",
         sHex("118004c808002008840d4c61766335392e33372e31303056e500"),
         {FL, FR, FC, BL, BR, BC}},
        {"ffmpeg's 7.0",
         sHex("118004c844002008c80d4c61766335392e33372e31303056e500"),
         {FL, FR, FC, BL, BR, SL, SR}},
        {"ffmpeg's octagon",
         sHex("118004c848002008c8200d4c61766335392e33372e31303056e500"),
         {FL, FR, FC, BL, BR, BC, SL, SR}},
        // ffmpeg's fronts of a pair first with side and back elements are its own whatever their comment
        // says, changed or dropped: ffmpeg decodes their channels in the same order without it.
        {"ffmpeg's 6.0 without its comment", sHex("118004c844002008840056e500"), {FL, FR, FC, BC, SL, SR}},
        {"ffmpeg's 6.0 with its comment changed",
         sHex("118004c844002008840d5861766335392e33372e31303056e500"),
         {FL, FR, FC, BC, SL, SR}},
        {"ffmpeg's 7.0 without its comment",
         sHex("118004c844002008c80056e500"),
         {FL, FR, FC, BL, BR, SL, SR}},
        {"ffmpeg's octagon without its comment",
         sHex("118004c848002008c8200056e500"),
         {FL, FR, FC, BL, BR, BC, SL, SR}},
        {"ffmpeg's 6.1, a lone channel at the side",
         sHex("118004c848002000c4400d4c61766335392e33372e31303056e500"),
         {}},
        {"ffmpeg's 5.1(side), a lone channel at the side",
         sHex("118004c844002000c40d4c61766335392e33372e31303056e500"),
         {}},
        {"ffmpeg's 7.1(wide), a lone channel at the side",
         sHex("118004c848002000c6400d4c61766335392e33372e31303056e500"),
         {}},
        {"libavcodec's centre after two pairs",
         sProgramConfig("PPS", "", "", 0, "Lavc61.19.101"),
         {FL, FR, FC, FLC, FRC}},
        {"libavcodec's centre between two pairs, bit-exact",
         sProgramConfig("PSP", "", "", 0, "Lavc"),
         {FL, FR, FC, FLC, FRC}},
        // Another writer's front that lists a pair before its centre is named by its elements as any
        // other: the order of the bits would put the LFE's channel at the back and the back pair's on
        // the LFE and a back speaker.
        {"a pair-first 5.1 without a comment", sProgramConfig("PS", "", "P", 1), {FL, FR, FC, BL, BR, LFE}},
        {"a pair-first 5.1 of another writer's comment",
         sProgramConfig("PS", "", "P", 1, "Lavf61.7.100"),
         {FL, FR, FC, BL, BR, LFE}},
        {"libavcodec's pair-first 5.1",
         sProgramConfig("PS", "", "P", 1, "Lavc60"),
         {FL, FR, FC, LFE, BL, BR}},
        {"a centre after two pairs without a comment",
         sProgramConfig("PPS", "", "", 0),
         {FLC, FRC, FL, FR, FC}},
        {"two front centres", sProgramConfig("SPS", "", "", 0), {}},
        {"two back centres", sProgramConfig("SP", "", "SS", 0), {}},
        {"a back centre alone", sProgramConfig("SP", "", "S", 0), {FC, FL, FR, BC}},
        {"two front pairs without a centre", sProgramConfig("PP", "", "", 1), {FLC, FRC, FL, FR, LFE}},
        {"three front pairs", sProgramConfig("PPP", "", "", 0), {}},
        {"two side pairs", sProgramConfig("SP", "PP", "", 0), {}},
        {"two back pairs", sProgramConfig("SP", "", "PP", 0), {}},
        {"two LFEs", sProgramConfig("SP", "", "P", 2), {}},
        {"no elements", sProgramConfig("", "", "", 0), {}},
        {"a channel configuration of its own", sHex("1190"), {}},
        {"cut short in its elements", sHex("118004c808002008"), {}},
        {"Main profile's object type with a program configuration",
         sHex("098004c808002008840d"),
         {FL, FR, FC, BL, BR, BC}},
        {"Low Delay's", sHex("b98004c808002008840d"), {FL, FR, FC, BL, BR, BC}},
        {"an object type without a program configuration (CELP)", sHex("418004c808002008840d"), {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt32> speakers = {0x12345};
        EXPECT_EQ(getAACProgramConfigSpeakers(c.mConfig.data(), c.mConfig.size(), speakers),
                  !c.mSpeakers.empty());
        EXPECT_EQ(speakers, c.mSpeakers);
    }
}
