/*
 * Checks the description of one audio track: its starting values, its dictionary form, copying and
 * equality, the table of channel layouts, the conversions between values and text, the comparison
 * of data formats and the waveform overview. Most tests run a table of cases through one function
 * and name the failing case in the message. A channel map carries the channel count in its low
 * byte and the layout in its high byte, and many of the expected values follow from that split.
 * Equality and sameness of data format are separate questions: the first compares stored values,
 * the second allows wildcards and ignores what has no effect on the samples.
 */
#include "library/CAudioTrackMediaInfo.h"

#include "LibraryTestSupport.h"
#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Track = CAudioTrackMediaInfo;

// The returned std::string owns its text, so a temporary CString can be passed in.
std::string sTrackText(const CString& text)
{
    return text.getUTF8String();
}

// Any buffer with getBytes, getFrameCount and getUsedByteCount can feed an overview.
struct STrackBuffer
{
    std::vector<UInt8> mBytes;
    // Nothing ties this count to the size of mBytes; each test has to make the two agree.
    UInt32 mFrameCount;

    const void* getBytes() const { return mBytes.data(); }
    UInt32 getFrameCount() const { return mFrameCount; }
    UInt32 getUsedByteCount() const { return UInt32(mBytes.size()); }
};

// Makes a pointer that can be compared but points at no object, so a track that has it may only be
// used in ways that do not follow its owner.
CFileMediaInfo* sTrackOwner(uintptr_t value)
{
    return reinterpret_cast<CFileMediaInfo*>(value);
}

} // namespace

// A new track describes 32-bit float stereo at 44100, while a track read from an empty dictionary
// has zeros there, which the texts show as "unchanged". In both, -1 marks a level that has not
// been measured.
TEST(AudioTrackMediaInfo, NewTracksAndReadTracksStartDifferently)
{
    Track track(nullptr);
    EXPECT_EQ(track.getTypeID(), UInt32('CAMI'));
    EXPECT_EQ(track.getCodecTypeID(), UInt32('fPCM'));
    EXPECT_EQ(track.getSampleRate(), 44100.0f);
    EXPECT_EQ(track.getBits(), 32u);
    EXPECT_EQ(track.getChannelMap(), 2u);
    EXPECT_EQ(track.getPeakValue(), -1.0f);
    EXPECT_EQ(track.getRMSValue(), -1.0f);
    EXPECT_TRUE(track.isDataInterleaved());
    EXPECT_FALSE(track.isDataBigEndian());
    EXPECT_TRUE(track.getCodecSettings().isEmpty());
    // The overview is made on demand; a new track that nobody asked for one writes no entry.
    EXPECT_FALSE(writeToNewDictionary(track).containsKey(CString("audioWaveformOverview")));
    // The first two arguments add the units "bits" and "kHz"; the other four permit further notes.
    EXPECT_EQ(sTrackText(track.getFormatDescription(true, true, false, false, false, false)),
              "'fPCM', 32 bits, 44.100 kHz, Stereo");
    EXPECT_EQ(sTrackText(track.getPeakValueAsDecibelString()), "Unknown");
    EXPECT_EQ(sTrackText(track.getRMSValueAsPercentString()), "Unknown");

    Track read(sTrackOwner(0x10), CDictionaryX(), 0);
    EXPECT_EQ(read.getOwner(), sTrackOwner(0x10));
    EXPECT_EQ(read.getCodecTypeID(), 0u);
    EXPECT_EQ(read.getSampleRate(), 0.0f);
    // With true the getter puts 44100 in place of a missing rate; the plain call above shows that
    // 0 is what is stored.
    EXPECT_EQ(read.getSampleRate(true), 44100.0f);
    EXPECT_EQ(read.getBits(), 0u);
    EXPECT_EQ(read.getChannelMap(), 0u);
    EXPECT_EQ(read.getPeakValue(), -1.0f);
    EXPECT_TRUE(read.isDataInterleaved());

    // Reading always makes the overview, so it is written back.
    CDictionaryX overview = writeToNewDictionary(read).getDictionary(CString("audioWaveformOverview"));
    // The fallback of 99 tells a stored 0 from a missing entry.
    EXPECT_EQ(overview.getUInt32(CString("numBlocks"), 99), 0u);
    EXPECT_EQ(overview.getUInt32(CString("samplesPerBlock")), 256u);
    EXPECT_TRUE(overview.getData(CString("data")).isEmpty());
}

TEST(AudioTrackMediaInfo, ArchiveRoundTripsEveryValue)
{
    // The values set here differ from those of a new track, so one that is lost on the way cannot
    // pass as a default.
    Track track(nullptr);
    track.setCodecTypeID('NONE');
    track.setSampleRate(96000);
    track.setBits(24);
    track.setChannelMap(0x0106);
    track.setPeakValue(0.75f);
    track.setRMSValue(0.25f);
    track.setDataIsBigEndian(true);
    track.setDataIsInterleaved(false);
    track.setBitRate(4608000);
    track.getDuration().setSecondCount(12.5f);
    const UInt8 settings[] = {1, 2, 3};
    track.setCodecSettings(CData(settings, 3));
    // 300 samples fill one block of 256 and leave 44 for a second, so the count of 2 expected
    // below includes the unfinished block.
    std::vector<Float32> samples(300, 0.5f);
    track.getAudioWaveformOverview().addFloatSamples(samples.data(), 300, 1);

    CDictionaryX written = writeToNewDictionary(track);
    EXPECT_EQ(written.getUInt32(CString("codecTypeID")), UInt32('NONE'));
    EXPECT_EQ(written.getUInt16(CString("channels")), 0x0106u);
    EXPECT_EQ(written.getUInt8(CString("bitDepth")), 24u);
    EXPECT_FALSE(written.getBool(CString("dataIsInterleaved"), true));
    EXPECT_TRUE(written.getBool(CString("dataIsBigEndian")));
    // The settings travel inside the metadata map, never under their older key.
    EXPECT_FALSE(written.containsKey(CString("codecSettings")));
    EXPECT_TRUE(written.getDictionary(CString("metadataMapInfo")).containsKey(CString("Cdec")));
    EXPECT_EQ(written.getDictionary(CString("audioWaveformOverview")).getUInt32(CString("numBlocks")), 2u);

    Track read(nullptr, written, 0);
    // Equality leaves the overview aside, so its blocks need the separate check that follows.
    EXPECT_TRUE(read.isEqual(track));
    EXPECT_EQ(read.getAudioWaveformOverview().getNumBlocks(), 2u);
    EXPECT_EQ(read.getCodecSettings(), CData(settings, 3));
    EXPECT_EQ(read.getDuration().getSecondCount(), 12.5f);

    // The speakers of a map that names none are stored with it; no other track has the entry.
    EXPECT_FALSE(written.containsKey(CString("channelMask")));
    // The low byte still gives six channels, and the mask set next has six bits, one for each of
    // them.
    track.setChannelMap(0xF006);
    track.setChannelMask(0x500F);
    Track unnamed(nullptr, writeToNewDictionary(track), 0);
    EXPECT_EQ(unnamed.getChannelMask(), 0x500Fu);
    EXPECT_TRUE(unnamed.isEqual(track));
}

// Settings under the older key end up in the same 'Cdec' entry as newer ones, so callers need not
// know which form was stored.
TEST(AudioTrackMediaInfo, OlderCodecSettingsAreReadUnlessSkipped)
{
    const UInt8 settings[] = {9, 8};
    CDictionaryX dictionary;
    dictionary.setData(CString("codecSettings"), CData(settings, 2));

    Track read(nullptr, dictionary, 0);
    EXPECT_EQ(read.getCodecSettings(), CData(settings, 2));
    EXPECT_TRUE(read.hasValue('Cdec'));

    // The flag leaves the settings out altogether: not even an empty metadata map is made.
    Track skipped(nullptr, dictionary, Track::kLoadFlagSkipCodecSettings);
    EXPECT_TRUE(skipped.getCodecSettings().isEmpty());
    EXPECT_FALSE(skipped.hasMap());

    // Empty settings and no settings are the same thing: reading empty data makes no entry, and
    // setting empty data removes the one that is there.
    dictionary.setData(CString("codecSettings"), CData());
    Track empty(nullptr, dictionary, 0);
    EXPECT_FALSE(empty.hasValue('Cdec'));

    read.setCodecSettings(CData());
    EXPECT_FALSE(read.hasValue('Cdec'));
}

TEST(AudioTrackMediaInfo, CopiesAndEqualityLeaveOwnerAndOverviewAside)
{
    Track original(sTrackOwner(0x20));
    original.setCodecTypeID('NONE');
    original.setBits(16);
    original.setPeakValue(0.5f);
    const UInt8 settings[] = {7};
    original.setCodecSettings(CData(settings, 1));
    std::vector<Float32> samples(256, 0.25f);
    original.getAudioWaveformOverview().addFloatSamples(samples.data(), 256, 1);

    // clone() hands over ownership through the base class. The cast to a reference throws if the
    // object is not a track, so a wrong type cannot go unnoticed.
    std::unique_ptr<CMetadataValueProvider> provider(original.clone());
    Track& clone = dynamic_cast<Track&>(*provider);
    EXPECT_EQ(clone.getOwner(), nullptr);
    EXPECT_TRUE(clone.isEqual(original));
    EXPECT_EQ(clone.getCodecSettings(), CData(settings, 1));
    // The original has one full block at this point, so 0 shows that the overview was left behind
    // and not that there was none.
    EXPECT_EQ(clone.getAudioWaveformOverview().getNumBlocks(), 0u);

    Track assigned(sTrackOwner(0x30));
    // Assignment takes over the values but keeps the target's own owner, whereas a clone starts
    // without one.
    assigned = original;
    EXPECT_EQ(assigned.getOwner(), sTrackOwner(0x30));
    EXPECT_TRUE(assigned.isEqual(original));
    // Assigning a track to itself must not clear values, such as the codec settings, before they
    // are copied.
    Track& alias = assigned;
    assigned = alias;
    EXPECT_TRUE(assigned.isEqual(original));

    // Each row changes a single value and must break equality. The comparison is exact: half a
    // hertz or 0.01 of peak is enough. Map 0x0102 has the same count as the original's 2, so the
    // layout matters here, unlike in isSameDataFormat.
    const std::vector<std::pair<const char*, std::function<void(Track&)>>> changes = {
        {"codec", [](Track& t) { t.setCodecTypeID('fPCM'); }},
        {"rate", [](Track& t) { t.setSampleRate(44100.5f); }},
        {"bits", [](Track& t) { t.setBits(24); }},
        {"channels", [](Track& t) { t.setChannelMap(0x0102); }},
        {"peak", [](Track& t) { t.setPeakValue(0.51f); }},
        {"RMS", [](Track& t) { t.setRMSValue(0.1f); }},
        // Not visible through the accessors of a 16-bit track, yet a different flag byte.
        {"offset binary", [](Track& t) { t.setDataIsOffsetBinary(true); }},
        {"settings", [](Track& t) { t.setCodecSettings(CData(UInt8(8))); }},
        {"bit rate", [](Track& t) { t.setBitRate(1); }},
        {"duration", [](Track& t) { t.getDuration().setSecondCount(1); }},
    };
    for (const auto& [name, change] : changes) {
        // Every row starts from a fresh copy; otherwise the first change would make all later rows
        // unequal too.
        Track changed(nullptr);
        changed = original;
        change(changed);
        EXPECT_FALSE(changed.isEqual(original)) << name;
    }
}

TEST(AudioTrackMediaInfo, ChannelLayoutTableNamesEveryLayout)
{
    struct SCount
    {
        // The number of channels asked for, then how many layouts have a name without and with the
        // "Unspecified Order" entry.
        UInt16 mChannels;
        UInt32 mNamed;
        UInt32 mWithUnspecified;
    };
    // Three to eight channels gain one entry when unspecified orders are included. Nine and ten
    // have nothing else, mono and stereo have no such entry, and 0 and 11 find nothing at all.
    const SCount counts[] = {{1, 1, 1},   {2, 4, 4},   {3, 5, 6}, {4, 9, 10}, {5, 9, 10}, {6, 10, 11},
                             {7, 12, 13}, {8, 12, 13}, {9, 0, 1}, {10, 0, 1}, {11, 0, 0}, {0, 0, 0}};
    std::set<std::string> names;
    for (const SCount& count : counts) {
        EXPECT_EQ(Track::sGetChannelMapNames(count.mChannels, false).getCount(), count.mNamed)
            << count.mChannels;
        TPtrArray<const CString*> all = Track::sGetChannelMapNames(count.mChannels, true);
        ASSERT_EQ(all.getCount(), count.mWithUnspecified) << count.mChannels;
        for (UInt32 i = 0; i < all.getCount(); i++) {
            // Goes from name to code and back to the name, which works only if each name belongs
            // to a single code.
            UInt16 code = Track::sGetChannelMapForName(*all[i]);
            EXPECT_EQ(Track::sGetChannelsFromChannelMap(code), count.mChannels) << sTrackText(*all[i]);
            EXPECT_EQ(sTrackText(Track::sGetChannelMapName(code)), sTrackText(*all[i]));
            names.insert(sTrackText(*all[i]));
        }
    }
    // The last column of the counts adds up to 70, so no two layouts share a name.
    EXPECT_EQ(names.size(), 70u);

    // The arrays point at the table's own names.
    EXPECT_EQ(Track::sGetChannelMapNames(2, false)[0], Track::sGetChannelMapNames(2, true)[0]);
    // The unspecified entry comes first for three channels, so positions in the two kinds of list
    // do not match.
    EXPECT_EQ(sTrackText(*Track::sGetChannelMapNames(3, true)[0]), "3 - Unspecified Order");
    // A position in this list is not the layout number: entry 6 is the layout whose code is
    // 0x0A08, with 10 in its high byte.
    TPtrArray<const CString*> eight = Track::sGetChannelMapNames(8, false);
    EXPECT_EQ(sTrackText(*eight[6]), "7.1 - C L R Ls Rs LFE Lt Rt");
    EXPECT_EQ(sTrackText(*eight[7]), "8 - L R Ls Rs C Cs Lw Rw (Octagonal)");
    EXPECT_EQ(sTrackText(*eight[9]), "8 - L R C Ls Rs Cs Lw Rw (Octagonal)");
    EXPECT_EQ(sTrackText(*eight[10]), "7.1 - L C R Rls Rrs Ls Rs LFE");

    EXPECT_EQ(sTrackText(Track::sGetChannelMapName(0x0A08)), "7.1 - C L R Ls Rs LFE Lt Rt");
    EXPECT_EQ(sTrackText(Track::sGetChannelMapName(0x0102)), "Stereo - C LFE");
    EXPECT_EQ(sTrackText(Track::sGetChannelMapName(0x0302)), "Stereo - Lt Rt (Matrix encoded stereo stream)");
    // 0x0902 has a valid count but no layout 9 for two channels. An unknown code gives an empty
    // name and an unknown name gives code 0.
    EXPECT_TRUE(Track::sGetChannelMapName(0x0902).isEmpty());
    EXPECT_TRUE(Track::sGetChannelMapName(0).isEmpty());
    EXPECT_EQ(Track::sGetChannelMapForName(CString("5.1 - C L R Ls Rs LFE")), 0x0406u);
    // The whole name has to match; "5.1" alone would fit several layouts.
    EXPECT_EQ(Track::sGetChannelMapForName(CString("5.1")), 0u);
}

TEST(AudioTrackMediaInfo, ChannelTextsAndCounts)
{
    struct SCase
    {
        UInt16 mMap;
        const char* mText;
    };
    // The text depends on the layout and not just on the count: 0x0706 reads "5.1" but 0x0806
    // reads "6", and 0x0101 reads "1" where 0x0001 reads "Mono".
    const SCase cases[] = {
        {0x0000, "unchanged channels"},
        {0x0001, "Mono"},
        {0x0002, "Stereo"},
        {0x0006, "6"},
        {0x0102, "1.1"},
        {0x0103, "2.1"},
        {0x0108, "7.1"},
        {0x0202, "Stereo"},
        {0x0302, "Stereo"},
        {0x0204, "3.1"},
        {0x0307, "6.1"},
        {0x0403, "3"},
        {0x0407, "7"},
        {0x0408, "7.1"},
        {0x0504, "4"},
        {0x0508, "7.1"},
        {0x0604, "4"},
        {0x0607, "7"},
        {0x0705, "5"},
        {0x0708, "8"},
        {0x0808, "8"},
        {0x0A08, "7.1"},
        {0x0009, "9"},
        {0x000A, "10"},
        {0x0706, "5.1"},
        {0x0806, "6"},
        {0x0603, "3"},
        {0x0A07, "7"},
        {0x0C07, "6.1"},
        {0x0101, "1"},
        {0xFFFF, "255"},
    };
    for (const SCase& testCase : cases) {
        EXPECT_EQ(sTrackText(Track::sChannelMapToString(testCase.mMap, true)), testCase.mText)
            << testCase.mMap;
        // Without the layout the text is the low byte as a number, so 0x0000 gives "0" and not
        // "unchanged channels".
        EXPECT_EQ(sTrackText(Track::sChannelMapToString(testCase.mMap, false)),
                  std::to_string(testCase.mMap & 0xFF));
    }

    // getChannels returns the low byte except for 0xFFFE and 0xFFFF, which come back whole so that
    // callers can recognise them. 0xFFFD is an ordinary map again and gives 0xFD.
    const std::pair<UInt16, UInt16> channels[] = {{0x0506, 6},      {0x0000, 0},    {0xFFFE, 0xFFFE},
                                                  {0xFFFF, 0xFFFF}, {0xFFFD, 0xFD}, {0x0A08, 8}};
    for (const auto& [map, count] : channels) {
        Track track(nullptr);
        track.setChannelMap(map);
        EXPECT_EQ(track.getChannels(), count) << map;
    }
    // The static function makes no such exception: it gives the low byte, 254.
    EXPECT_EQ(Track::sGetChannelsFromChannelMap(0xFFFE), 254u);
}

TEST(AudioTrackMediaInfo, ChannelCountsFromTextFollowTheirOrder)
{
    // The part after the point counts as a channel, so "5.1" gives 5 + 1 = 6. Words are accepted
    // in either case, a description may follow the count, and a text with nothing known in it
    // gives 0.
    const std::pair<const char*, UInt16> cases[] = {
        {"Mono", 1},
        {"stereo", 2},
        {"1.1", 2},
        {"2.1", 3},
        {"3", 3},
        {"3.1", 4},
        {"4", 4},
        {"4.1", 5},
        {"5", 5},
        {"5.1", 6},
        {"6", 6},
        {"6.1", 7},
        {"7", 7},
        {"7.1", 8},
        {"8", 8},
        {"10", 10},
        {"12", 12},
        {"16", 6},
        {"Stereo - L R", 2},
        {"none", 0},
        {"5.1 - L R C LFE Ls Rs", 6},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(Track::sChannelsFromString(CString(text)), count) << text;
}

TEST(AudioTrackMediaInfo, BitAndSampleRateTexts)
{
    // The switch for the unit comes second for bits but first for sample rates. 0 stands for a
    // value that is to stay as it is.
    EXPECT_EQ(sTrackText(Track::sBitsToString(16, false)), "16");
    EXPECT_EQ(sTrackText(Track::sBitsToString(24, true)), "24 bits");
    EXPECT_EQ(sTrackText(Track::sBitsToString(0, false)), "unchanged");
    EXPECT_EQ(sTrackText(Track::sBitsToString(0, true)), "unchanged bits");
    EXPECT_EQ(sTrackText(Track::sSampleRateToString(true, 48000)), "48.000 kHz");
    EXPECT_EQ(sTrackText(Track::sSampleRateToString(false, 22050)), "22.050");
    EXPECT_EQ(sTrackText(Track::sSampleRateToString(true, 0)), "unchanged sample rate");
    EXPECT_EQ(sTrackText(Track::sSampleRateToString(false, 0)), "unchanged");

    EXPECT_EQ(Track::sBitsFromString(CString("24 bits")), 24u);
    // Only the low eight bits are kept: 300 - 256 = 44.
    EXPECT_EQ(Track::sBitsFromString(CString("300")), 44u);
    // A number followed by kHz, in either case, is multiplied by 1000; a bare number is taken as
    // hertz.
    EXPECT_EQ(Track::sSampleRateFromString(CString("44.1 kHz")), 44100.0f);
    EXPECT_EQ(Track::sSampleRateFromString(CString("48000")), 48000.0f);
    EXPECT_EQ(Track::sSampleRateFromString(CString("96 khz")), 96000.0f);
}

TEST(AudioTrackMediaInfo, LevelTextsAndTheirParsing)
{
    struct SCase
    {
        // An amplitude, where -1 means not measured and 0 means silence. The two must stay apart
        // in both kinds of text.
        Float32 mValue;
        const char* mDecibels;
        const char* mPercent;
    };
    // Decibels are 20 * log10(value / maximum): 0.5 gives -6.02, shown as -6.0. Values above the
    // maximum are not clipped, so 2.0 gives 6.0dB and 200.0%.
    const SCase cases[] = {
        {-1.0f, "Unknown", "Unknown"}, {0.0f, "-∞dB", "0.0%"},     {0.5f, "-6.0dB", "50.0%"},
        {1.0f, "0.0dB", "100.0%"},     {0.1f, "-20.0dB", "10.0%"}, {2.0f, "6.0dB", "200.0%"},
    };
    for (const SCase& testCase : cases) {
        EXPECT_EQ(sTrackText(Track::sGetDecibelString(testCase.mValue, 1.0f)), testCase.mDecibels);
        EXPECT_EQ(sTrackText(Track::sGetPercentString(testCase.mValue, 1.0f)), testCase.mPercent);
    }
    // The second argument is the amplitude that counts as full scale, so 0.5 of 0.5 is 0 dB and
    // 0.25 of 0.5 is 50%.
    EXPECT_EQ(sTrackText(Track::sGetDecibelString(0.5f, 0.5f)), "0.0dB");
    EXPECT_EQ(sTrackText(Track::sGetPercentString(0.25f, 0.5f)), "50.0%");

    Track track(nullptr);
    track.setPeakValue(0.5f);
    track.setRMSValue(0.0f);
    EXPECT_EQ(sTrackText(track.getPeakValueAsDecibelString()), "-6.0dB");
    EXPECT_EQ(sTrackText(track.getPeakValueAsPercentString()), "50.0%");
    EXPECT_EQ(sTrackText(track.getRMSValueAsDecibelString()), "-∞dB");
    EXPECT_EQ(sTrackText(track.getRMSValueAsPercentString()), "0.0%");

    EXPECT_EQ(Track::sGetPeakValueFromString(CString("unknown"), 1.0f), -1.0f);
    EXPECT_FLOAT_EQ(Track::sGetPeakValueFromString(CString("50.0%"), 2.0f), 1.0f);
    // The text was rounded to one decimal, so the amplitude is 10^(-6/20) = 0.501187 and not the
    // 0.5 that produced it.
    EXPECT_NEAR(Track::sGetPeakValueFromString(CString("-6.0dB"), 1.0f), 0.501187f, 1e-6);
    // A number without a unit is read as decibels: 0 dB is the maximum itself, whereas 0 percent
    // would be silence.
    EXPECT_FLOAT_EQ(Track::sGetPeakValueFromString(CString("0"), 0.5f), 0.5f);
    // Silence reads back as silence, not as full scale.
    EXPECT_EQ(Track::sGetPeakValueFromString(CString("-∞dB"), 1.0f), 0.0f);

    // 0.25 / 0.5 is one half, about -6.02 dB; on the next line -20 dB is a factor of 0.1, and 0.1
    // * 2.0 = 0.2.
    EXPECT_FLOAT_EQ(Track::sAmplitudeToDecibels(0.25f, 0.5f), -6.0206f);
    EXPECT_FLOAT_EQ(Track::sDecibelsToAmplitude(-20.0f, 2.0f), 0.2f);
    EXPECT_FLOAT_EQ(Track::sAmplitudeToPercent(0.3f, 0.6f), 50.0f);
    EXPECT_FLOAT_EQ(Track::sPercentToAmplitude(25.0f, 0.8f), 0.2f);
}

TEST(AudioTrackMediaInfo, SampleRatePullCodes)
{
    // 0 and the codes -1 to -4 derive a rate from the one given, here 48000; -2 and -4 divide and
    // multiply it by 1.001. A positive value replaces the rate, and -10, which is no pull code,
    // comes back unchanged.
    const std::pair<Float32, Float32> cases[] = {
        {0, 48000.0f},
        {-1, Float32(48000.0 * 1000.0 / 1041.666)},
        {-2, Float32(48000000.0 / 1001.0)},
        {-3, Float32(48000.0 * 1041.666 / 1000.0)},
        {-4, 48048.0f},
        {96000, 96000.0f},
        {-10, -10.0f},
    };
    for (const auto& [code, rate] : cases)
        EXPECT_EQ(Track::sApplySampleRatePull(code, 48000), rate) << code;
    // Checks against a plain number, so that the result does not rest on the expression in the
    // table alone.
    EXPECT_NEAR(Track::sApplySampleRatePull(-2, 48000), 47952.05f, 0.01f);
}

TEST(AudioTrackMediaInfo, DataFlagsApplyOnlyWhereTheyMatter)
{
    Track track(nullptr);
    track.setDataIsInterleaved(true);
    // For map 1 the getter answers false although the flag is still set. The flag shows again with
    // 0x0101, which also has one channel: the test is on the whole map, not on the count.
    track.setChannelMap(1);
    EXPECT_FALSE(track.isDataInterleaved());
    track.setChannelMap(0x0101);
    EXPECT_TRUE(track.isDataInterleaved());

    // The flag is stored at 32 bits but not reported until the depth is 8, so the order in which
    // depth and flag are set does not matter.
    track.setDataIsOffsetBinary(true);
    EXPECT_FALSE(track.isDataOffsetBinary());
    track.setBits(8);
    EXPECT_TRUE(track.isDataOffsetBinary());

    // Each setter changes its own bit only.
    track.setDataIsBigEndian(true);
    track.setDataIsInterleaved(false);
    EXPECT_TRUE(track.isDataBigEndian());
    EXPECT_TRUE(track.isDataOffsetBinary());
    track.setDataIsBigEndian(false);
    EXPECT_FALSE(track.isDataInterleaved());
    EXPECT_TRUE(track.isDataOffsetBinary());
}

TEST(AudioTrackMediaInfo, FormatDescriptionsAddOnlyNotesThatApply)
{
    Track track(nullptr);
    // All four notes are permitted, yet only the byte order appears: interleaved data, plain
    // samples and missing settings are not mentioned.
    EXPECT_EQ(sTrackText(track.getFormatDescription(false, false, true, true, true, true)),
              "'fPCM', 32, 44.100, Stereo, little-endian");

    track.setCodecTypeID('NONE');
    track.setBits(8);
    track.setChannelMap(0x0106);
    track.setDataIsInterleaved(false);
    track.setDataIsOffsetBinary(true);
    track.setDataIsBigEndian(true);
    track.setCodecSettings(CData(UInt8(1)));
    // Big-endian is set too but not mentioned, since the order of bytes means nothing for samples
    // of one byte.
    EXPECT_EQ(sTrackText(track.getFormatDescription(true, true, true, true, true, true)),
              "'NONE', 8 bits, 44.100 kHz, 5.1, non-interleaved, offset binary, settings");
    EXPECT_EQ(sTrackText(track.getFormatDescription(true, true, false, false, false, false)),
              "'NONE', 8 bits, 44.100 kHz, 5.1");

    // At 16 bits the byte order appears and offset binary drops out, and mono drops the
    // interleaving note, though the flags have not changed. The settings are still there as well;
    // the last argument keeps them out of the text.
    track.setBits(16);
    track.setChannelMap(1);
    EXPECT_EQ(sTrackText(track.getFormatDescription(true, true, true, true, true, false)),
              "'NONE', 16 bits, 44.100 kHz, Mono, big-endian");

    // A codec of 0 is shown as four blanks between the quotes, and the other zeros as "unchanged".
    Track unchanged(nullptr, CDictionaryX(), 0);
    EXPECT_EQ(sTrackText(unchanged.getFormatDescription(true, true, false, false, false, false)),
              "'    ', unchanged bits, unchanged sample rate, unchanged channels");
}

TEST(AudioTrackMediaInfo, SameDataFormatHonoursWildcardsExactly)
{
    // Serves as a common start for rows that need 16-bit samples, so that the two tracks differ
    // only in the flag under test.
    auto integer16 = [](Track& t) {
        t.setCodecTypeID('NONE');
        t.setBits(16);
        t.setSampleRate(48000);
        t.setChannelMap(2);
    };
    struct SCase
    {
        const char* mName;
        // The two setups run on new tracks, so anything they leave alone stays 32-bit float,
        // stereo, 44100, interleaved and little-endian.
        std::function<void(Track&)> mA;
        std::function<void(Track&)> mB;
        bool mSame;
    };
    auto none = [](Track&) {};
    // The wildcards are 255 bits, the rates -10 and -11 and the map 0xFFFF; values close to them,
    // such as -2 and 0xFFFE, are compared literally. Apart from wildcards only the channel count
    // has to agree, not the layout. A codec other than these two never matches, not even itself.
    const SCase cases[] = {
        {"equal float formats", none, none, true},
        {"equal integer formats", integer16, integer16, true},
        {"float against integer", none, integer16, false},
        {"other codecs never match", [](Track& t) { t.setCodecTypeID('aac '); },
         [](Track& t) { t.setCodecTypeID('aac '); }, false},
        {"different settings", none, [](Track& t) { t.setCodecSettings(CData(UInt8(1))); }, false},
        {"different bits", none, [](Track& t) { t.setBits(24); }, false},
        {"any bits on either side", [](Track& t) { t.setBits(255); }, [](Track& t) { t.setBits(24); }, true},
        {"different rates", none, [](Track& t) { t.setSampleRate(48000); }, false},
        {"any rate -10", [](Track& t) { t.setSampleRate(-10); }, [](Track& t) { t.setSampleRate(96000); },
         true},
        {"any rate -11 on the other side", none, [](Track& t) { t.setSampleRate(-11); }, true},
        {"pull codes are no wildcards", none, [](Track& t) { t.setSampleRate(-2); }, false},
        {"different counts", none, [](Track& t) { t.setChannelMap(1); }, false},
        {"same count, other layout", [](Track& t) { t.setChannelMap(0x0106); },
         [](Track& t) { t.setChannelMap(0x0406); }, true},
        {"any channels", [](Track& t) { t.setChannelMap(0xFFFF); }, [](Track& t) { t.setChannelMap(6); },
         true},
        {"0xFFFE is no wildcard", [](Track& t) { t.setChannelMap(0xFFFE); }, none, false},
        {"byte order of 16 bits", integer16,
         [&](Track& t) {
             integer16(t);
             t.setDataIsBigEndian(true);
         },
         false},
        {"byte order of floats", none, [](Track& t) { t.setDataIsBigEndian(true); }, false},
        {"byte order of 8 bits",
         [](Track& t) {
             // With one byte per sample there is no order to compare, so the flag is ignored.
             t.setCodecTypeID('NONE');
             t.setBits(8);
         },
         [](Track& t) {
             t.setCodecTypeID('NONE');
             t.setBits(8);
             t.setDataIsBigEndian(true);
         },
         true},
        {"byte order of any depth against 8 bits",
         [](Track& t) {
             // 255 matches the 8 bits of the other track, and that real depth decides that the
             // byte order does not matter. The next row has 16 bits on the other side, and there
             // the order counts again.
             t.setCodecTypeID('NONE');
             t.setBits(255);
         },
         [](Track& t) {
             t.setCodecTypeID('NONE');
             t.setBits(8);
             t.setDataIsBigEndian(true);
         },
         true},
        {"byte order of any depth against 16 bits", [](Track& t) { t.setBits(255); },
         [](Track& t) {
             t.setBits(16);
             t.setDataIsBigEndian(true);
         },
         false},
        {"interleaving of stereo", none, [](Track& t) { t.setDataIsInterleaved(false); }, false},
        {"interleaving of mono", [](Track& t) { t.setChannelMap(1); },
         [](Track& t) {
             // A single channel has nothing to interleave, so the flag is ignored.
             t.setChannelMap(1);
             t.setDataIsInterleaved(false);
         },
         true},
        {"interleaving against any channels", [](Track& t) { t.setChannelMap(0xFFFF); },
         [](Track& t) { t.setDataIsInterleaved(false); }, true},
        {"offset binary of 8 bits",
         [](Track& t) {
             // At 8 bits the flag changes what a sample value means, so the formats differ; in the
             // next row, at 16 bits, it has no effect.
             t.setCodecTypeID('NONE');
             t.setBits(8);
         },
         [](Track& t) {
             t.setCodecTypeID('NONE');
             t.setBits(8);
             t.setDataIsOffsetBinary(true);
         },
         false},
        {"offset binary flag of 16 bits", integer16,
         [&](Track& t) {
             integer16(t);
             t.setDataIsOffsetBinary(true);
         },
         true},
    };
    // Every pair is compared in both directions, because many rows put the wildcard or the flag on
    // one side only and the answer must not depend on which side that is.
    for (const SCase& testCase : cases) {
        Track a(nullptr);
        Track b(nullptr);
        testCase.mA(a);
        testCase.mB(b);
        EXPECT_EQ(a.isSameDataFormat(b), testCase.mSame) << testCase.mName;
        EXPECT_EQ(b.isSameDataFormat(a), testCase.mSame) << testCase.mName << " (reversed)";
    }
}

TEST(AudioTrackMediaInfo, AudioFoldsIntoTheOverviewByCodec)
{
    // One stereo frame: two floats of four bytes each.
    STrackBuffer floats{std::vector<UInt8>(8), 1};
    const Float32 stereo[2] = {0.5f, -1.0f};
    // Copied as bytes, since the buffer holds UInt8 and not Float32 objects.
    std::memcpy(floats.mBytes.data(), stereo, 8);
    Track floatTrack(nullptr);
    floatTrack.addAudioDataToWaveformOverview(floats);
    // One frame does not fill a block of 256; flush closes the unfinished block so that its range
    // can be asked for.
    floatTrack.getAudioWaveformOverview().flush();
    Float32 min, max;
    floatTrack.getAudioWaveformOverview().getMinMax(0, 1, min, max);
    // Both channels fold into one range: the minimum comes from the second channel and the maximum
    // from the first. Levels are kept in steps of 1/127, and 0.5 * 127 = 63.5 is cut to 63.
    EXPECT_EQ(min, -1.0f);
    EXPECT_EQ(max, Float32(63.0 / 127.0));

    // Big-endian 16-bit mono: the first byte of each sample is the significant one.
    STrackBuffer integers{{0x40, 0xFF, 0xC0, 0x00}, 2};
    // The samples are 0x40FF and 0xC000, whose high bytes are 64 and -64; the low byte 0xFF does
    // not raise the first to 65. Read in the wrong order, the high bytes would be 0xFF and 0x00,
    // that is -1 and 0.
    Track integerTrack(nullptr);
    integerTrack.setCodecTypeID('NONE');
    integerTrack.setBits(16);
    integerTrack.setChannelMap(1);
    integerTrack.setDataIsBigEndian(true);
    integerTrack.addAudioDataToWaveformOverview(integers);
    integerTrack.getAudioWaveformOverview().flush();
    integerTrack.getAudioWaveformOverview().getMinMax(0, 1, min, max);
    EXPECT_EQ(min, Float32(-64.0 / 127.0));
    EXPECT_EQ(max, Float32(64.0 / 127.0));

    // Other codecs and wildcard channel maps add nothing (but still make the overview).
    Track other(nullptr);
    // The buffer is the one that gave a block above, so the empty result is due to the codec and
    // not to the data.
    other.setCodecTypeID('aac ');
    other.addAudioDataToWaveformOverview(floats);
    EXPECT_TRUE(other.getAudioWaveformOverview().flush().isEmpty());
    Track any(nullptr);
    any.setChannelMap(0xFFFF);
    any.addAudioDataToWaveformOverview(floats);
    EXPECT_TRUE(any.getAudioWaveformOverview().flush().isEmpty());

    // Setting an overview copies it into the track's own.
    Track copy(nullptr);
    // Both tracks must have the block afterwards: the source is copied and not emptied.
    copy.setAudioWaveformOverview(floatTrack.getAudioWaveformOverview());
    EXPECT_EQ(copy.getAudioWaveformOverview().getNumBlocks(), 1u);
    EXPECT_EQ(floatTrack.getAudioWaveformOverview().getNumBlocks(), 1u);
}

// A writer's track may claim other channels than the audio it is handed holds (a library's record of 255
// channels over a stereo file): the overview reads the frames the buffer's bytes hold, never past them.
TEST(AudioTrackMediaInfo, TheOverviewReadsOnlyTheBytesABufferHolds)
{
    struct SCase
    {
        const char* mName;
        UInt32 mCodec;
        UInt8 mBits;
        // The channels the track claims, against those the buffer was really filled with in the
        // next field.
        UInt16 mTrackChannels;
        UInt32 mBufferChannels;
    };
    const SCase cases[] = {
        {"16-bit little-endian", 'NONE', 16, 255, 2},
        {"24-bit", 'NONE', 24, 8, 2},
        {"float", 'fPCM', 32, 255, 2},
    };
    // 4,096 frames of the buffer's channels: 16,384 bytes of 16-bit stereo, the writers' slice.
    constexpr UInt32 kFrames = 4096;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Dividing by 8 gives 2, 3 and 4 bytes for the three cases, the step by which samples
        // follow each other in the buffer.
        const UInt32 bytesPerSample = c.mBits / 8;
        // Full scale throughout, so that any frame read shows.
        STrackBuffer buffer{std::vector<UInt8>(size_t(kFrames) * c.mBufferChannels * bytesPerSample, 0x7F),
                            kFrames};
        Track track(nullptr);
        track.setCodecTypeID(c.mCodec);
        track.setBits(c.mBits);
        track.setChannelMap(c.mTrackChannels);
        track.addAudioDataToWaveformOverview(buffer);
        // The frames of the track's channels that the bytes hold, in blocks of 256.
        const UInt32 held = UInt32(buffer.mBytes.size()) / (bytesPerSample * c.mTrackChannels);
        // Closes the last block when the frames do not fill it, as with the 32 frames of the first
        // and third cases.
        track.getAudioWaveformOverview().flush();
        // Adding 255 rounds up to whole blocks: 32 frames make 1 block and 1024 make 4. Going by
        // the buffer's 4096 frames instead would give 16.
        EXPECT_EQ(track.getAudioWaveformOverview().getNumBlocks(), (held + 255) / 256);
    }
}
