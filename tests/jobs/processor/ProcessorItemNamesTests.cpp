/*
 * Checks where a specified portion falls within its asset and how output file names are put
 * together, with plain values in and no conversion run. The naming tests follow a name through its
 * parts: getOutputSuffixes gives one suffix for each extension, and buildBuiltInOutputName joins
 * such a suffix to a stem taken from the base or source name. The later tests press that join at
 * its edges: a short length limit, a byte limit and characters that a name may not hold. Most
 * tests walk a table of cases and trace each case's name, so a failure says which row broke.
 */
#include "../JobTestSupport.h"

#include "jobs/processor/ProcessorItemNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using jobtest::sUTF8;

TArray<CString> sExtensions(std::initializer_list<const char*> names)
{
    TNArray<CString> extensions;
    for (const char* name : names)
        extensions.add(CString(name));
    return extensions;
}

// Puts the separator only between names, so one string compares both the content and the order of
// a list. An empty list and a list of one empty name both give an empty string.
std::string sJoinedNames(const TArray<CString>& texts)
{
    std::string joined;
    for (UInt32 i = 0; i < texts.getCount(); i++)
        joined += (i > 0 ? "|" : "") + sUTF8(texts[i]);
    return joined;
}

} // namespace

TEST(ProcessorItemNames, SpecifiedPortionPlacement)
{
    struct SCase
    {
        const char* mName;
        UInt32 mOptions;
        // Seconds. mStart counts only for placement 2: the rows for 1 and 3 pass a start that must
        // leave no mark on the result.
        Float32 mStart, mDuration, mAsset;
        Float32 mExpectedStart, mExpectedDuration;
    } cases[] = {
        {"from the beginning", 1, 50, 30, 60, 0, 30},
        {"from the beginning, longer than the asset", 1, 0, 30, 10, 0, 10},
        {"from the start", 2, 10, 30, 60, 10, 30},
        {"from the start, moved back to end with the asset", 2, 50, 30, 60, 30, 30},
        {"from the start, longer than the asset", 2, 50, 30, 10, 0, 10},
        {"at the end", 3, 5, 30, 60, 30, 30},
        {"at the end, longer than the asset", 3, 5, 30, 10, 0, 10},
        {"only bits 0-3 choose", 0x12, 10, 30, 60, 10, 30},
        {"unknown placement", 4, 10, 30, 60, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The duration is cut to the asset first, then the start is fitted. With placement 2,
        // start 50, duration 30 and asset 60, the end would be 80, so the start moves back to 60 -
        // 30 = 30; with an asset of 10, the whole asset from 0 is left.
        SProcessorItemRange range = getSpecifiedPortionRange(c.mOptions, CTimeInfo(c.mStart),
                                                             CTimeInfo(c.mDuration), CTimeInfo(c.mAsset));
        EXPECT_FLOAT_EQ(range.mStart.getSecondCount(), c.mExpectedStart);
        EXPECT_FLOAT_EQ(range.mDuration.getSecondCount(), c.mExpectedDuration);
    }
}

TEST(ProcessorItemNames, SuffixesBySplitAndScheme)
{
    struct SCase
    {
        const char* mName;
        // When false, neither the channel name nor the scheme shows in the suffix.
        bool mSplit;
        // 2 joins the channel with an underscore; 0 and 1 both join it with a dot.
        UInt32 mScheme;
        const char* mExpected;
    } cases[] = {
        {"interleaved: every extension", false, 2, ".wav|.wave"},
        {"split scheme 0", true, 0, ".L.wav|.L.wave"},
        {"split scheme 1", true, 1, ".L.wav|.L.wave"},
        {"split scheme 2", true, 2, "_L.wav|_L.wave"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(
            sJoinedNames(getOutputSuffixes(c.mSplit, c.mScheme, CString("L"), sExtensions({"wav", "wave"}))),
            c.mExpected);
    }
}

// A custom extension left empty means a name without one: no trailing dot after the name or the channel.
TEST(ProcessorItemNames, AnEmptyExtensionAddsNoDot)
{
    EXPECT_EQ(sJoinedNames(getOutputSuffixes(false, 1, CString("L"), sExtensions({""}))), "");
    EXPECT_EQ(sJoinedNames(getOutputSuffixes(true, 1, CString("L"), sExtensions({""}))), ".L");
    EXPECT_EQ(sJoinedNames(getOutputSuffixes(true, 2, CString("L"), sExtensions({""}))), "_L");
}

TEST(ProcessorItemNames, BuiltInOptionsNameEntireContent)
{
    struct SCase
    {
        const char* mName;
        SInt32 mOption;
        const char* mSource;
        const char* mSuffix;
        // Above 1, the source name carries a channel of its own, so option 2 builds on the base
        // name instead: "Rain.L.aif" gives "Rain.wav".
        UInt32 mAssetFiles;
        // With more outputs than source files, option 3 can't keep the source name, as two outputs
        // would then share "Rain.aif"; the suffix with its channel tells them apart.
        UInt32 mOutputFiles;
        const char* mExpected;
    } cases[] = {
        {"option 1 changes the extension", 1, "Rain.aif", ".wav", 1, 1, "Rain.wav"},
        {"option 2 adds the extension", 2, "Rain.aif", ".wav", 1, 1, "Rain.aif.wav"},
        {"option 2 of a split set names by the base", 2, "Rain.L.aif", ".wav", 2, 1, "Rain.wav"},
        {"option 3 keeps the source name", 3, "Rain.aif", ".wav", 1, 1, "Rain.aif"},
        {"option 3 with more outputs than sources names as 1", 3, "Rain.aif", ".L.wav", 1, 2, "Rain.L.wav"},
        {"split scheme 1", 1, "Rain.aif", ".L.wav", 1, 2, "Rain.L.wav"},
        {"split scheme 2", 1, "Rain.aif", "_L.wav", 1, 2, "Rain_L.wav"},
        {"an unknown option names as 1", 9, "Rain.aif", ".wav", 1, 1, "Rain.wav"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SProcessorNameInputs inputs;
        inputs.mNamingOption = c.mOption;
        // The same for each case, while the source name varies, so the expected name shows which
        // of the two was used.
        inputs.mBaseName = CString("Rain");
        inputs.mSourceName = CString(c.mSource);
        inputs.mSuffix = CString(c.mSuffix);
        inputs.mAssetFileCount = c.mAssetFiles;
        inputs.mOutputFileCount = c.mOutputFiles;
        EXPECT_EQ(sUTF8(buildBuiltInOutputName(inputs)), c.mExpected);
    }
}

TEST(ProcessorItemNames, TheLimitKeepsTheSuffixWhole)
{
    std::string base(40, 'b');
    struct SCase
    {
        const char* mName;
        const char* mSuffix;
        // The smaller of 25 and 31 less the suffix length: ".aiff" would leave 26 but gets 25,
        // while ".Left.aiff" takes 10 and leaves 21.
        size_t mExpectedStem;
    } cases[] = {
        // 31 − 6: the usual extension's room.
        {"a short suffix", ".wav", 25},
        {"a five-character suffix", ".aiff", 25},
        // Longer suffixes cut the stem further, so the whole name is still at most 31.
        {"a split suffix with an extension", ".Left.aiff", 21},
        {"an underscore suffix", "_L.flac", 24},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SProcessorNameInputs inputs;
        inputs.mBaseName = CString(base);
        inputs.mSuffix = CString(c.mSuffix);
        inputs.mLimit = kProcessorShortNameLimit;
        std::string name = sUTF8(buildBuiltInOutputName(inputs));
        EXPECT_EQ(name, std::string(c.mExpectedStem, 'b') + c.mSuffix);
        EXPECT_LE(name.size(), 31u);
    }
    // Without the limit a 40-character base stays whole.
    SProcessorNameInputs unlimited;
    unlimited.mBaseName = CString(base);
    unlimited.mSuffix = CString(".wav");
    EXPECT_EQ(sUTF8(buildBuiltInOutputName(unlimited)), base + ".wav");
}

TEST(ProcessorItemNames, LongNamesFitTheFileSystemInBytes)
{
    // 249 characters of three bytes each: within the 255-character limit, far beyond 255 bytes.
    std::string stem;
    for (int i = 0; i < 249; i++)
        stem += "\xE2\x82\xAC"; // €
    SProcessorNameInputs inputs;
    inputs.mBaseName = CString(stem);
    inputs.mSuffix = CString(".wav");
    std::string name = sUTF8(buildBuiltInOutputName(inputs));
    // The suffix takes 4 of the 255 bytes, which leaves 251 for the stem: 83 characters of three
    // bytes make 249, and an 84th would need 252.
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".wav");
    EXPECT_EQ(name.size(), 83u * 3 + 4) << "as many whole characters as fit";

    // A character outside the basic plane is never cut in half.
    std::string clefs;
    for (int i = 0; i < 30; i++)
        clefs += "\xF0\x9D\x84\x9E"; // 𝄞, two UTF-16 units
    // Lengths here count UTF-16 units. A cut at 25 would fall inside the 13th pair, so it drops
    // back to 24 units, which are 12 characters or 48 bytes of UTF-8.
    CString cut = cutToLength(CString(clefs), 25);
    EXPECT_EQ(cut.getLength(), 24u);
    EXPECT_EQ(sUTF8(cut), clefs.substr(0, 12 * 4));
}

TEST(ProcessorItemNames, NamesAreMadeLegal)
{
    SProcessorNameInputs inputs;
    inputs.mBaseName = CString("Big Rain: take/2");
    inputs.mSuffix = CString(".wav");
    EXPECT_EQ(sUTF8(buildBuiltInOutputName(inputs)), "Big Rain_ take_2.wav");
    inputs.mReplaceSpaces = true;
    // Each replaced character gives its own underscore and runs aren't merged, so the colon and
    // the space after it become two.
    EXPECT_EQ(sUTF8(buildBuiltInOutputName(inputs)), "Big_Rain__take_2.wav");
}
