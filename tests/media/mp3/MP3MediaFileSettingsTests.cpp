// The MP3 file settings record: every version read, what falls back to the defaults, the newest written.
#include "media/mp3/SMP3MediaFileSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds a version 1 or 2 record of fixed length. The count and the text are stored low byte
// first, and the zero fill supplies each high byte. It therefore suits ASCII text of under 256
// characters that fits in the length.
std::vector<UInt8> sMP3UTF16Record(UInt8 version, UInt32 length, UInt32 countAt, const char* text)
{
    std::vector<UInt8> bytes(length, 0);
    bytes[0] = version;
    UInt32 count = UInt32(std::strlen(text));
    bytes[countAt] = UInt8(count);
    for (UInt32 index = 0; index < count; index++)
        bytes[countAt + 2 + index * 2] = UInt8(text[index]);
    return bytes;
}

} // namespace

TEST(MP3MediaFileSettings, ReadsEveryVersionAndFallsBackToTheDefaults)
{
    // Bytes 1 to 4 are the ID3v1 flag, the ID3v2 flag, the extension choice and the ID3v2 version.
    std::vector<UInt8> v2 = sMP3UTF16Record(2, 517, 5, "mpa");
    v2[1] = 0;
    v2[2] = 1;
    v2[3] = 1;
    v2[4] = 0;
    // Version 1 stores only the choice and the extension, so both flags and the ID3v2 version keep
    // their defaults.
    std::vector<UInt8> v1 = sMP3UTF16Record(1, 514, 2, "mp3x");
    v1[1] = 2;
    // Version 3 has nine fixed bytes, the last four a text length with the low byte first. A text
    // that runs past the end costs only the extension: the other fields are kept.
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
        bool mID3v1, mID3v2;
        UInt32 mChoice, mVersion;
        const char* mExtension;
    } cases[] = {
        {"empty", {}, true, true, 0, 1, ""},
        {"version 3 of 8 bytes", {3, 0, 0, 1, 0, 0, 0, 0}, true, true, 0, 1, ""},
        {"version 3 with \"MP3\"", {3, 1, 0, 1, 0, 3, 0, 0, 0, 'M', 'P', '3'}, true, false, 1, 0, "MP3"},
        {"version 3, flag bytes other than 1", {3, 2, 255, 0, 7, 0, 0, 0, 0}, false, false, 0, 7, ""},
        {"version 3 whose text runs past the end",
         {3, 1, 1, 1, 1, 200, 0, 0, 0, 'a', 'b'},
         true,
         true,
         1,
         1,
         ""},
        {"version 3 with a count past 4 GB",
         {3, 1, 1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},
         true,
         true,
         1,
         1,
         ""},
        {"version 2", v2, false, true, 1, 0, "mpa"},
        {"version 2 of 516 bytes", std::vector<UInt8>(v2.begin(), v2.end() - 1), true, true, 0, 1, ""},
        {"version 1", v1, true, true, 2, 1, "mp3x"},
        {"version 1 of 513 bytes", std::vector<UInt8>(v1.begin(), v1.end() - 1), true, true, 0, 1, ""},
        {"version 4", {4, 0, 0, 1, 0, 0, 0, 0, 0}, true, true, 0, 1, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SMP3MediaFileSettings settings(CData(c.mBytes.data(), UInt32(c.mBytes.size())));
        EXPECT_EQ(settings.mWriteID3v1, c.mID3v1);
        EXPECT_EQ(settings.mWriteID3v2, c.mID3v2);
        EXPECT_EQ(settings.mExtensionChoice, c.mChoice);
        EXPECT_EQ(settings.mID3v2Version, c.mVersion);
        // With a count of 0xFFFFFFFF, 9 + count wraps to 8 in 32 bits and would seem to fit the
        // ten bytes. The extension must still come out empty.
        EXPECT_EQ(settings.mCustomExtension, CString(c.mExtension));
    }
}

TEST(MP3MediaFileSettings, WritesVersion3WithTheExtensionInUTF8)
{
    SMP3MediaFileSettings settings;
    settings.mWriteID3v1 = false;
    settings.mExtensionChoice = 1;
    settings.mID3v2Version = 0;
    // Three characters but four bytes in UTF-8. The stored length counts bytes, hence the 4.
    settings.mCustomExtension = CString("mp\xC3\xA9");
    CData data = settings.getData();
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    EXPECT_EQ(std::vector<UInt8>(bytes, bytes + data.getLength()),
              (std::vector<UInt8>{3, 0, 1, 1, 0, 4, 0, 0, 0, 'm', 'p', 0xC3, 0xA9}));
    SMP3MediaFileSettings back(data);
    EXPECT_FALSE(back.mWriteID3v1);
    EXPECT_TRUE(back.mWriteID3v2);
    EXPECT_EQ(back.mExtensionChoice, 1u);
    EXPECT_EQ(back.mID3v2Version, 0u);
    EXPECT_EQ(back.mCustomExtension, settings.mCustomExtension);

    // Without an extension just the fixed part is written: 5 single bytes and the 4-byte length.
    EXPECT_EQ(SMP3MediaFileSettings().getData().getLength(), 9u);
}
