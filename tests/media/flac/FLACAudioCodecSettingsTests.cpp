// The encoder's settings record and presets, what the registry offers for 'FLAC', the comment family and
// the error texts.
#include "media/flac/FLACAudioCodecSettings.h"

#include "../../LogCapture.h"
#include "library/CMetadataRegistry.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/flac/FLACCommentFamily.h"
#include "media/flac/FLACErrors.h"
#include "toolbox/ResultCodes.h"

#include <gtest/gtest.h>

namespace {

// Builds a CData from a literal byte list, so an expected record can be written out byte by byte
// in its stored order.
CData sFLACSettingsData(std::initializer_list<UInt8> bytes)
{
    std::vector<UInt8> vector(bytes);
    return CData(vector.data(), UInt32(vector.size()));
}

} // namespace

// Writes a record, compares its bytes, reads it back, then breaks it in several ways. The values
// set differ from the defaults checked below, such as level 7 against 5, so a record that was only
// partly read would show.
TEST(FLACAudioCodecSettings, ReadsOnlyAWholeVersion1Record)
{
    SFLACAudioCodecSettings custom;
    custom.mLooseMidSideStereo = true;
    custom.mExhaustiveModelSearch = true;
    custom.mMidSideStereo = false;
    custom.mCompressionLevel = 7;
    custom.mBlockSize = 0x01020304;
    custom.mMaxLPCOrder = 12;
    custom.mMaxResidualPartitionOrder = 6;
    custom.mMinResidualPartitionOrder = 1;
    CData record = custom.getData();
    // The 24 bytes are the version, three flag bytes, the level followed by three zero bytes, then
    // four 32-bit numbers with the high byte first: block size, highest LPC order, and highest and
    // lowest partition order. The block size 0x01020304 is chosen to make the byte order visible,
    // as 1, 2, 3, 4.
    EXPECT_TRUE(record ==
                sFLACSettingsData({1, 1, 1, 0, 7, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 12, 0, 0, 0, 6, 0, 0, 0, 1}));
    EXPECT_EQ(SFLACAudioCodecSettings(record), custom);

    const SFLACAudioCodecSettings defaults;
    EXPECT_EQ(defaults.mCompressionLevel, 5u);
    EXPECT_EQ(defaults.mBlockSize, 4608u);
    // One byte short of a whole record.
    CData shortRecord(record.getBytePtr(), 23);
    std::vector<UInt8> version2(static_cast<const UInt8*>(record.getBytePtr()),
                                static_cast<const UInt8*>(record.getBytePtr()) + 24);
    version2[0] = 2;
    // An empty, a short and a version 2 record each give the defaults as a whole; no field is
    // taken over from them.
    for (const CData& other : {CData(), shortRecord, CData(version2.data(), 24)})
        EXPECT_EQ(SFLACAudioCodecSettings(other), defaults);

    // A flag is on only for the byte 1.
    std::vector<UInt8> flags = version2;
    // The version must go back to 1 here, or the record would be refused and the flags checked
    // below would just be the defaults.
    flags[0] = 1;
    flags[1] = 2;
    flags[2] = 0xFF;
    flags[3] = 1;
    SFLACAudioCodecSettings read(CData(flags.data(), 24));
    EXPECT_FALSE(read.mLooseMidSideStereo);
    EXPECT_FALSE(read.mExhaustiveModelSearch);
    EXPECT_TRUE(read.mMidSideStereo);
}

TEST(FLACAudioCodecSettings, PresetsSetEveryFieldButTheLevel)
{
    SFLACAudioCodecSettings settings;
    // Level 3 is neither the default 5 nor a level applied below, so finding it unchanged shows
    // that a preset leaves this field to the caller.
    settings.mCompressionLevel = 3;
    settings.applyCompressionLevel(0);
    EXPECT_EQ(settings.mBlockSize, 1152u);
    EXPECT_EQ(settings.mMaxLPCOrder, 0u);
    EXPECT_EQ(settings.mMinResidualPartitionOrder, 2u);
    EXPECT_FALSE(settings.mMidSideStereo);
    EXPECT_EQ(settings.mCompressionLevel, 3u);

    settings.applyCompressionLevel(8);
    EXPECT_TRUE(settings.mExhaustiveModelSearch);
    EXPECT_EQ(settings.mMaxLPCOrder, 12u);
    EXPECT_EQ(settings.mMaxResidualPartitionOrder, 6u);

    // There is no preset 9: the call must leave the fields as level 8 set them.
    SFLACAudioCodecSettings before = settings;
    settings.applyCompressionLevel(9);
    EXPECT_EQ(settings, before);

    // Level 5 is the defaults.
    SFLACAudioCodecSettings level5;
    // Applying level 0 first moves the fields away from their initial values, so the match below
    // proves that preset 5 writes them itself. The level field still holds its default 5, which
    // lets whole records be compared.
    level5.applyCompressionLevel(0);
    level5.applyCompressionLevel(5);
    EXPECT_EQ(level5, SFLACAudioCodecSettings());
}

TEST(FLACAudioCodecSettings, TheRegistryOffersFLACWithItsChoicesAndCorrections)
{
    startupMediaLayer();
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('FLAC'), CString("FLAC"));
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('FLAC'), CString("FLAC"));
    EXPECT_NE(CAudioCodecRegistry::createDecoder('FLAC'), nullptr);
    std::unique_ptr<CAudioCodecEncodingSettings> settings =
        CAudioCodecRegistry::createEncodingSettings('FLAC');
    // The lines below dereference the settings, so the test has to stop here if there are none.
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(settings->mShowSettingsProc, nullptr);
    EXPECT_TRUE(settings->mAllowUnchangedSampleRate && settings->mAllowHighSampleRates &&
                settings->mAllowUnchangedBits && settings->mAllowUnchangedChannels);
    EXPECT_FALSE(settings->mAllowOtherSampleRate || settings->mAllowPullUpPullDownSampleRates);
    std::vector<Float32> rates;
    for (UInt32 i = 0; i < settings->getSampleRateCount(); i++)
        rates.push_back(settings->getSampleRateAtIndex(i));
    EXPECT_EQ(rates, (std::vector<Float32>{8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000}));
    std::vector<UInt32> bits;
    for (UInt32 i = 0; i < settings->getBitsCount(); i++)
        bits.push_back(settings->getBitsAtIndex(i));
    EXPECT_EQ(bits, (std::vector<UInt32>{8, 16, 24}));
    ASSERT_EQ(settings->getChannelMapCount(), 2u);
    EXPECT_EQ(settings->getChannelMapAtIndex(0), 1);
    EXPECT_EQ(settings->getChannelMapAtIndex(1), 2);

    struct SCase
    {
        UInt8 mBits;
        Float32 mRate;
        UInt16 mChannelMap;
        UInt8 mExpectedBits;
        Float32 mExpectedRate;
        UInt16 mExpectedChannelMap;
    };
    // Bits of 1 and 3 rise to 4 and 33 falls to 32, while 0 stays 0. A rate of 2000000 falls to
    // 1048575, but 192000 stays although it isn't among the offered choices, and so do 0 and -1.
    // Channel map 9 becomes 8, yet 0x0406 and 0x0208 are kept, so the limit of 8 is not a plain
    // numeric maximum for every map.
    const SCase cases[] = {
        {3, 44100, 2, 4, 44100, 2},
        {1, 44100, 2, 4, 44100, 2},
        {0, 0, 0, 0, 0, 0},
        {33, 2000000, 9, 32, 1048575, 8},
        {20, 1048575, 8, 20, 1048575, 8},
        {12, 192000, 0x0406, 12, 192000, 0x0406},
        {24, -1, 0x0208, 24, -1, 0x0208},
    };
    for (const SCase& c : cases) {
        CAudioTrackMediaInfo track(nullptr);
        track.setBits(c.mBits);
        track.setSampleRate(c.mRate);
        track.setChannelMap(c.mChannelMap);
        settings->makeLegal(track);
        // The cast makes a failure print the bits as a number; a UInt8 would be streamed as a
        // character.
        EXPECT_EQ(track.getBits(), c.mExpectedBits) << int(c.mBits);
        EXPECT_EQ(track.getSampleRate(), c.mExpectedRate) << c.mRate;
        EXPECT_EQ(track.getChannelMap(), c.mExpectedChannelMap) << c.mChannelMap;
    }
}

TEST(FLACCommentFamily, RegistersTwentyNamedItems)
{
    startupMediaLayer();
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    TPtrArray<const CMetadataItem*> items = registry.getItemsOfFamily(kFLACCommentFamilyID, 0, 0);
    EXPECT_EQ(items.getCount(), 20u);
    const CMetadataItem* album = registry.getItem('FLAl');
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->getName(0), CString("Album"));
    EXPECT_EQ(album->getName(1), CString("Album (FLAC Comment)"));
    EXPECT_EQ(album->getFlags(), 6u);
    EXPECT_EQ(getFLACCommentMetadataItemName('FLTr', true), CString("Track Number (FLAC Comment)"));
    // An ID from outside this family gives an empty name.
    EXPECT_EQ(getFLACCommentMetadataItemName('TIT2', false), CString());
    EXPECT_EQ(getFLACCommentMetadataFamilyName(), CString("FLAC Comment"));
}

TEST(FLACCommentFamily, StoresKnownFieldsAndLogsTheOthers)
{
    struct SCase
    {
        // A std::string rather than a C string, so that an entry can hold a zero byte and still
        // carry its full length.
        std::string mEntry;
        // 0 where the entry belongs to no known item; a null expected value with an ID set means
        // nothing may be stored under that ID.
        UInt32 mItemID;
        const char* mExpectedValue;
        const char* mExpectedLog;
    };
    // Field names match in any letter case, and the first "=" ends the name, so "TITLE=a=b" stores
    // "a=b". An empty value or one that isn't valid UTF-8 stores nothing. An entry without "=" is
    // not reported as unknown metadata, unlike a well-formed one with an unknown name.
    const SCase cases[] = {
        {"title=Song", 'FLTi', "Song", ""},
        {"TITLE=", 'FLTi', nullptr, ""},
        {"TITLE=a=b", 'FLTi', "a=b", ""},
        {"TrackNumber=3/12", 'FLTr', "3/12", ""},
        {"MOOD=calm", 0, nullptr, "FLAC Audio Codec - Unknown metadata: \"MOOD\": \"calm\""},
        {"no separator", 0, nullptr, ""},
        {"TITLE=\xFF\xFE", 'FLTi', nullptr, ""},
        // The entry ends at a zero byte inside it.
        {std::string("TITLE=Ab\0cd", 11), 'FLTi', "Ab", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mEntry);
        CMetadataObject storage;
        // The capture has to exist before the call below, and a new one for each entry keeps its
        // lines apart from those of earlier entries.
        CLogCapture log;
        std::vector<UInt32> storedItems;
        storeFLACComment(c.mEntry.data(), UInt32(c.mEntry.size()), storage, storedItems);
        std::string lines = log.take();
        if (c.mExpectedValue != nullptr) {
            EXPECT_EQ(storage.getString(c.mItemID), CString(c.mExpectedValue));
        } else if (c.mItemID != 0) {
            EXPECT_FALSE(storage.hasValue(c.mItemID));
        }
        if (*c.mExpectedLog != 0) {
            EXPECT_NE(lines.find(c.mExpectedLog), std::string::npos) << lines;
        } else {
            EXPECT_EQ(lines.find("Unknown metadata"), std::string::npos) << lines;
        }
    }
}

TEST(FLACErrors, EveryCodeIsDescribedByLibFLACsText)
{
    startupMediaLayer();
    struct SCase
    {
        OSType mDomain;
        UInt32 mFirst;
        UInt32 mLast;
        const char* mLastText;
    };
    // The ranges leave out 0 where libFLAC uses it for success or for carrying on. 'FLD7' starts
    // at 0 because there 0 is already an error, the lost sync checked at the end.
    const SCase cases[] = {
        {'FLD1', 1, 5, "FLAC__STREAM_DECODER_INIT_STATUS_ALREADY_INITIALIZED"},
        {'FLD2', 1, 2, "FLAC__STREAM_DECODER_READ_STATUS_ABORT"},
        {'FLD3', 1, 2, "FLAC__STREAM_DECODER_SEEK_STATUS_UNSUPPORTED"},
        {'FLD4', 1, 2, "FLAC__STREAM_DECODER_TELL_STATUS_UNSUPPORTED"},
        {'FLD5', 1, 2, "FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED"},
        {'FLD6', 1, 1, "FLAC__STREAM_DECODER_WRITE_STATUS_ABORT"},
        {'FLD7', 0, 4, "FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA"},
        {'FLE1', 1, 13, "FLAC__STREAM_ENCODER_INIT_STATUS_ALREADY_INITIALIZED"},
        {'FLE2', 1, 3, "FLAC__STREAM_ENCODER_READ_STATUS_UNSUPPORTED"},
        {'FLE3', 1, 1, "FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR"},
        {'FLE4', 1, 2, "FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED"},
        {'FLE5', 1, 2, "FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED"},
    };
    UInt32 described = 0;
    for (const SCase& c : cases) {
        for (UInt32 value = c.mFirst; value <= c.mLast; value++) {
            std::string text = getErrorDescription(makeResultCode(c.mDomain, value)).getUTF8String();
            // Finding the prefix at position 0 means the text starts with libFLAC's own constant
            // name rather than the general "Domain:" text.
            EXPECT_EQ(text.rfind("FLAC__STREAM_", 0), 0u) << text;
            described++;
        }
        EXPECT_EQ(getErrorDescription(makeResultCode(c.mDomain, c.mLast)), CString(c.mLastText));
        // Past the last value nothing is registered.
        EXPECT_EQ(
            getErrorDescription(makeResultCode(c.mDomain, c.mLast + 1)).getUTF8String().rfind("Domain:", 0),
            0u);
    }
    // 19 decoder codes and 21 encoder codes; the total catches a range in the table that was
    // shortened by mistake.
    EXPECT_EQ(described, 40u);
    EXPECT_EQ(getErrorDescription(makeResultCode('FLD7', 0)),
              CString("FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC"));
}
