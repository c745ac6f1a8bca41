/*
 * Checks how FLAC media file settings are read from stored bytes and written back. Two helpers
 * build raw records, a table pairs each record with the flag and extension it must give, and each
 * result is then serialized and parsed again. A last check compares the written bytes themselves.
 */
#include "media/flac/FLACMediaFileSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

CData sRecord(const std::vector<UInt8>& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

// A version 1 record: the flag, a host-order count of UTF-16 units and the units, padded to the size.
CData sVersion1(bool use, const std::u16string& extension, UInt16 count, size_t size)
{
    // The size must be at least 4, since size - 4 is unsigned and would wrap.
    std::vector<UInt8> bytes(size, 0);
    bytes[0] = 1;
    bytes[1] = use ? 1 : 0;
    // The count is stored as given, whatever the string holds, so a case can claim 60000 units
    // where only 255 fit.
    std::memcpy(bytes.data() + 2, &count, 2);
    std::memcpy(bytes.data() + 4, extension.data(), std::min(extension.size() * 2, size - 4));
    return sRecord(bytes);
}

} // namespace

TEST(FLACMediaFileSettings, ReadsBothVersionsAndWritesVersion2)
{
    struct SCase
    {
        const char* mName;
        CData mRecord;
        bool mExpectedUse;
        // Null means the string of 255 x's, which is built in the loop.
        const char* mExpectedCustom;
    };
    // Records cut in the length, one byte short of 514 or of version 3 have their flag byte set,
    // so expecting false shows that nothing was taken from them.
    const SCase cases[] = {
        {"version 2", sRecord({2, 1, 3, 0, 0, 0, 'f', 'l', 'a'}), true, "fla"},
        {"version 2, not in use", sRecord({2, 0, 3, 0, 0, 0, 'f', 'l', 'a'}), false, "fla"},
        {"version 2, length past the end", sRecord({2, 1, 200, 0, 0, 0, 'f', 'l'}), true, "fl"},
        {"version 2 header alone", sRecord({2, 1, 0, 0, 0, 0}), true, ""},
        {"version 2 cut in its length", sRecord({2, 1, 3, 0, 0}), false, ""},
        {"empty", CData(), false, ""},
        {"version 1", sVersion1(true, u"fläc", 4, 514), true, "fläc"},
        {"version 1, count past the end", sVersion1(true, std::u16string(300, u'x'), 60000, 514), true,
         nullptr},
        {"version 1, short", sVersion1(true, u"fla", 3, 513), false, ""},
        {"version 3", sRecord({3, 1, 3, 0, 0, 0, 'f', 'l', 'a'}), false, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SFLACMediaFileSettings settings(c.mRecord);
        EXPECT_EQ(settings.mUseCustomExtension, c.mExpectedUse);
        if (c.mExpectedCustom != nullptr) {
            EXPECT_EQ(settings.mCustomExtension, CString(c.mExpectedCustom));
        } else {
            // The units present: (514 - 4) / 2.
            EXPECT_EQ(settings.mCustomExtension, CString(std::string(255, 'x')));
        }

        // Written again as version 2, it reads the same.
        SFLACMediaFileSettings again(settings.getData());
        // Holds for version 1 and refused records too: writing doesn't keep the version that was
        // read.
        EXPECT_EQ(static_cast<const UInt8*>(settings.getData().getBytePtr())[0], 2);
        EXPECT_EQ(again.mUseCustomExtension, settings.mUseCustomExtension);
        EXPECT_EQ(again.mCustomExtension, settings.mCustomExtension);
    }

    SFLACMediaFileSettings written;
    written.mUseCustomExtension = true;
    written.mCustomExtension = CString("fla");
    // A round trip alone would miss a layout mistake shared by reader and writer, so the bytes are
    // spelled out: version, flag, length 3 with its low byte first, then the text.
    EXPECT_TRUE(written.getData() == sRecord({2, 1, 3, 0, 0, 0, 'f', 'l', 'a'}));
}
