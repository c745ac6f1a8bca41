/*
 * Checks the functions that turn a four-character item ID into a short or full name and a default
 * column width, and those that give the family titles. A table row carries the functions to call
 * along with the expected results, so one loop can run through the families by function pointer.
 * Separate tests cover IDs from another family, the program-wide default width and the titles.
 * That default is shared state: one test changes it and must put it back, because the others count
 * on 100.
 */
#include "library/MediaInfoItemNames.h"

#include "library/CMediaFileMetadata.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NameProc = CString (*)(UInt32 itemID, bool fullName);
using WidthProc = UInt16 (*)(UInt32 itemID);

// The functions differ only in the family they know, so a row can hold plain pointers to them. The
// static members of CMediaFileMetadata fit the same pointer type as the free functions.
struct SNameCase
{
    const char* mFamily;
    NameProc mName;
    WidthProc mWidth; // null where the family has no columns
    // IDs are written as multi-character constants such as 'Dura', which pack four characters into
    // one integer.
    UInt32 mItemID;
    const char* mShortName;
    const char* mFullName;
    UInt16 mExpectedWidth; // 0: the default column width
};

// The two names differ where the short one needs its family for context: 'ACdc' and 'VCdc' both
// give "Codec", but "Audio Codec" and "Video Codec" in full. A width of 0 says that the item has
// none of its own, as with 'FlNX'. In the broadcast rows the width is not looked at, since their
// width function is null.
const SNameCase kNameCases[] = {
    {"General", sGetGeneralInfoItemName, sGetGeneralInfoItemDefaultWidth, 'BtRt', "Bitrate", "Bitrate", 103},
    {"General", sGetGeneralInfoItemName, sGetGeneralInfoItemDefaultWidth, 'Dura', "Duration", "Duration", 91},
    {"Audio", sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth, 'ABts', "Bits", "Bits", 72},
    {"Audio", sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth, 'ACdc', "Codec", "Audio Codec", 167},
    {"Audio", sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth, 'AChm', "Channel Map", "Channel Map", 72},
    {"Audio", sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth, 'AChn', "Channels", "Channels", 72},
    {"Audio", sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth, 'APek', "Peak Value", "Peak Value", 80},
    {"Audio", sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth, 'ARMS', "RMS Value", "RMS Value", 80},
    {"Audio", sGetAudioInfoItemName, sGetAudioInfoItemDefaultWidth, 'ARte', "Sample Rate", "Sample Rate", 97},
    {"Video", sGetVideoInfoItemName, sGetVideoInfoItemDefaultWidth, 'VCdc', "Codec", "Video Codec", 134},
    {"Video", sGetVideoInfoItemName, sGetVideoInfoItemDefaultWidth, 'VHei', "Frame Height", "Frame Height",
     95},
    {"Video", sGetVideoInfoItemName, sGetVideoInfoItemDefaultWidth, 'VRte', "Framerate", "Framerate", 80},
    {"Video", sGetVideoInfoItemName, sGetVideoInfoItemDefaultWidth, 'VSze', "Frame Size", "Frame Size", 83},
    {"Video", sGetVideoInfoItemName, sGetVideoInfoItemDefaultWidth, 'VWid', "Frame Width", "Frame Width", 90},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FIda', "Data Fork Size", "Data Fork Size",
     100},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FIrs', "Resource Fork Size",
     "Resource Fork Size", 123},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FlCD', "Creation Date", "Creation Date",
     158},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FlFC', "File Comments", "File Comments",
     140},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FlFS', "Total File Size", "Total File Size",
     88},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FlMD', "Modification Date",
     "Modification Date", 158},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FlNX', "Filename (no extension)",
     "Filename (no extension)", 0},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FlNm', "Filename", "Filename", 225},
    {"File", sGetFileInfoItemName, sGetFileInfoItemDefaultWidth, 'FlTy', "Type", "File Type", 132},
    {"Asset", sGetAssetInfoItemName, sGetAssetInfoItemDefaultWidth, 'DBdi', "CD Name", "CD Name", 100},
    {"Asset", sGetAssetInfoItemName, sGetAssetInfoItemDefaultWidth, 'DBdt', "CD Name/Track/Index",
     "CD Name/Track/Index", 120},
    {"Asset", sGetAssetInfoItemName, sGetAssetInfoItemDefaultWidth, 'DBin', "CD Index", "CD Index", 55},
    {"Asset", sGetAssetInfoItemName, sGetAssetInfoItemDefaultWidth, 'DBtr', "CD Track", "CD Track", 55},
    {"Asset", sGetAssetInfoItemName, sGetAssetInfoItemDefaultWidth, 'MAAd', "Asset Added Date",
     "Asset Added Date", 200},
    {"Library", sGetLibraryInfoItemName, sGetLibraryInfoItemDefaultWidth, 'LFNm', "Library Folder Name",
     "Library Folder Name", 225},
    {"Library", sGetLibraryInfoItemName, sGetLibraryInfoItemDefaultWidth, 'LPth', "Library Path",
     "Library Path", 225},
    {"Library", sGetLibraryInfoItemName, sGetLibraryInfoItemDefaultWidth, 'LNam', "Library Name",
     "Library Name", 200},
    {"ProTools", sGetProToolsInfoItemName, sGetProToolsInfoItemDefaultWidth, 'PTUT', "User Time Stamp",
     "User Time Stamp (ProTools)", 0},
    {"ProTools", sGetProToolsInfoItemName, sGetProToolsInfoItemDefaultWidth, 'PTOT', "Original Time Stamp",
     "Original Time Stamp (ProTools)", 0},
    {"ProTools", sGetProToolsInfoItemName, sGetProToolsInfoItemDefaultWidth, 'FlPT', "File Comment",
     "File Comment (ProTools)", 140},
    {"Broadcast", CMediaFileMetadata::getBroadcastExtensionItemName, nullptr, 'BEDe', "Description",
     "Description (Broadcast Extension)", 0},
    {"Broadcast", CMediaFileMetadata::getBroadcastExtensionItemName, nullptr, 'BEOD', "Origination Date",
     "Origination Date (Broadcast Extension)", 0},
    {"Broadcast", CMediaFileMetadata::getBroadcastExtensionItemName, nullptr, 'BEOT', "Origination Time",
     "Origination Time (Broadcast Extension)", 0},
    {"Broadcast", CMediaFileMetadata::getBroadcastExtensionItemName, nullptr, 'BEOr', "Originator",
     "Originator (Broadcast Extension)", 0},
    {"Broadcast", CMediaFileMetadata::getBroadcastExtensionItemName, nullptr, 'BETS', "Time Reference",
     "Time Reference (Broadcast Extension)", 0},
};

TEST(MediaInfoItemNames, EveryItemHasItsShortAndFullNameAndWidth)
{
    for (const SNameCase& testCase : kNameCases) {
        // The label joins family and ID, for example "Audio ACdc". The rows share the same EXPECT
        // lines, so a failure would not otherwise say which item it belongs to.
        std::string label =
            std::string(testCase.mFamily) + " " + CString::forOSType(testCase.mItemID).getUTF8String();
        // The trace is attached to failures until the end of this pass through the loop.
        SCOPED_TRACE(label);
        EXPECT_EQ(testCase.mName(testCase.mItemID, false).getUTF8String(), testCase.mShortName);
        EXPECT_EQ(testCase.mName(testCase.mItemID, true).getUTF8String(), testCase.mFullName);
        if (testCase.mWidth != nullptr) {
            // A 0 in the row becomes 100, the default the program starts with. This loop therefore
            // cannot tell an item with its own width of 100, such as 'FIda', from one that falls
            // back; the test that changes the default can.
            EXPECT_EQ(testCase.mWidth(testCase.mItemID),
                      (testCase.mExpectedWidth != 0) ? testCase.mExpectedWidth : UInt16(100));
        }
    }
}

// An unknown ID is not an error: the name comes back empty and the width is the default. Callers
// can ask a family about an ID without first checking that it belongs there.
TEST(MediaInfoItemNames, AnItemOfAnotherFamilyHasNoNameAndTheDefaultWidth)
{
    // Each function knows its own family only: the audio codec is not a video item and the reverse.
    EXPECT_TRUE(sGetVideoInfoItemName('ACdc', true).isEmpty());
    EXPECT_TRUE(sGetAudioInfoItemName('VCdc', false).isEmpty());
    EXPECT_TRUE(sGetFileInfoItemName('LNam', false).isEmpty());
    // The first letters of an ID do not settle its family: 'FlPT' stands apart from the File rows
    // although it begins like many of them.
    EXPECT_TRUE(CMediaFileMetadata::getBroadcastExtensionItemName('FlPT', true).isEmpty());
    EXPECT_TRUE(sGetProToolsInfoItemName('XXXX', true).isEmpty());
    EXPECT_EQ(sGetAudioInfoItemDefaultWidth('VCdc'), 100);
    // An ID of 0 gets no special treatment and falls back like other unknown ones.
    EXPECT_EQ(sGetLibraryInfoItemDefaultWidth(0), 100);
}

TEST(MediaInfoItemNames, ItemsWithoutAWidthFollowTheProgramDefault)
{
    // Asserted before anything is changed, because the test ends by setting 100 and would
    // otherwise hide a default that was already different.
    ASSERT_EQ(sGetDefaultColumnWidth(), 100);
    // 64 appears nowhere in the table above, so a result of 64 can only come from this call and
    // not from a width that happens to match.
    sSetDefaultColumnWidth(64);
    EXPECT_EQ(sGetFileInfoItemDefaultWidth('FlNX'), 64);
    EXPECT_EQ(sGetProToolsInfoItemDefaultWidth('PTUT'), 64);
    // 'ABts' has a width of 72 in its own family. Asked of the general family it is unknown, so it
    // follows the default.
    EXPECT_EQ(sGetGeneralInfoItemDefaultWidth('ABts'), 64);
    // Items with a width of their own keep it.
    EXPECT_EQ(sGetFileInfoItemDefaultWidth('FlNm'), 225);
    // A failed EXPECT does not leave the test, so this line still runs. An ASSERT placed between
    // the two calls could skip it and leave 64 behind for later tests in the same process.
    sSetDefaultColumnWidth(100);
}

// The titles follow no single pattern, five ending in "Info" and two not, so they are compared as
// whole literals and cannot be built from the family labels in the table.
TEST(MediaInfoItemNames, FamilyTitles)
{
    EXPECT_EQ(sGetGeneralInfoFamilyName().getUTF8String(), "General Info");
    EXPECT_EQ(sGetAudioInfoFamilyName().getUTF8String(), "Audio Info");
    EXPECT_EQ(sGetVideoInfoFamilyName().getUTF8String(), "Video Info");
    EXPECT_EQ(sGetFileInfoFamilyName().getUTF8String(), "File Info");
    EXPECT_EQ(sGetAssetInfoFamilyName().getUTF8String(), "Asset Info");
    EXPECT_EQ(sGetProToolsInfoFamilyName().getUTF8String(), "Pro Tools");
    EXPECT_EQ(CMediaFileMetadata::getBroadcastExtensionGroupName().getUTF8String(), "Broadcast Extension");
}

} // namespace
