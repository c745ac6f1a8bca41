// Older settings records keep a custom extension as UTF-16 units; records are written back as UTF-8. What
// was read must survive the round trip, and a record of no units must copy nothing.
#include "media/amr/CAMR_NBMediaFile.h"
#include "media/flac/FLACMediaFileSettings.h"
#include "media/mp3/SMP3MediaFileSettings.h"
#include "media/mp4/SMP4MediaFileSettings.h"
#include "media/sd2/ExtensionChoiceSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A record of the older layout: size bytes, version at 0, the count of units (little-endian) at
// countOffset, the units (little-endian) after the count.
CData sUTF16Record(UInt8 version, UInt32 size, UInt32 countOffset, const std::u16string& units)
{
    std::vector<UInt8> bytes(size, 0);
    bytes[0] = version;
    bytes[1] = 1;
    bytes[countOffset] = UInt8(units.size());
    bytes[countOffset + 1] = UInt8(units.size() >> 8);
    for (size_t i = 0; i < units.size(); i++) {
        bytes[countOffset + 2 + 2 * i] = UInt8(units[i]);
        bytes[countOffset + 3 + 2 * i] = UInt8(units[i] >> 8);
    }
    return CData(bytes.data(), UInt32(bytes.size()));
}

struct SRecordKind
{
    const char* mName;
    UInt8 mVersion;
    UInt32 mSize;
    UInt32 mCountOffset;
    // The custom extension of the record read, and of the record read again after it was written back.
    std::function<std::string(const CData&)> mRead;
    std::function<std::string(const CData&)> mReadWritten;
};

template <typename Settings> SRecordKind sKind(const char* name, UInt8 version, UInt32 size, UInt32 offset)
{
    return {name,
            version,
            size,
            offset,
            [](const CData& record) { return Settings(record).mCustomExtension.getUTF8String(); },
            [](const CData& record) {
                return Settings(Settings(record).getData()).mCustomExtension.getUTF8String();
            }};
}

TEST(SettingsRecordText, UTF16ExtensionsSurviveTheRoundTrip)
{
    const SRecordKind kinds[] = {
        sKind<SExtensionChoiceSettings>("extension choice", 1, 514, 2),
        sKind<SQuicktimeMediaFileSettings>("movie", 2, 515, 3),
        sKind<SFLACMediaFileSettings>("FLAC", 1, 514, 2),
        sKind<SMP4MediaFileSettings>("MPEG-4", 1, 514, 2),
        sKind<SMP3MediaFileSettings>("MP3", 2, 517, 5),
        sKind<SMP3MediaFileSettings>("MP3 of the first version", 1, 514, 2),
    };
    struct SCase
    {
        const char* mName;
        std::u16string mUnits;
        const char* mText;
    };
    const SCase cases[] = {
        {"no units", u"", ""},
        {"plain", u"wav", "wav"},
        {"a pair", u"a\xD83D\xDE00", "a\xF0\x9F\x98\x80"},
        {"a lone high surrogate", u"a\xD800z", "a\xEF\xBF\xBDz"},
        {"a lone low surrogate at the start", u"\xDC00z", "\xEF\xBF\xBDz"},
        {"a high surrogate at the end", u"ab\xDBFF", "ab\xEF\xBF\xBD"},
        {"two high surrogates, then a low one", u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        // The record is written back in UTF-8, whose reader ends the text at a NUL: the UTF-16 one does too.
        {"a NUL at the end", std::u16string(u"m\x7000\0", 3), "m\xE7\x80\x80"},
        {"a NUL in the middle", std::u16string(u"ab\0cd", 5), "ab"},
        {"only a NUL", std::u16string(1, u'\0'), ""},
    };
    for (const SRecordKind& kind : kinds) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(kind.mName) + ": " + c.mName);
            CData record = sUTF16Record(kind.mVersion, kind.mSize, kind.mCountOffset, c.mUnits);
            EXPECT_EQ(kind.mRead(record), c.mText);
            EXPECT_EQ(kind.mReadWritten(record), c.mText);
        }
    }
}

} // namespace
