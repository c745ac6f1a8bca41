/*
 * Checks the registration of the built-in media metadata: its families, items, equivalent pairs,
 * converters, computed values and column settings. The tag families go into a registry first and
 * the built-in metadata after them, because the equivalent pairs join the two. The registration,
 * converter and value tests use a registry of their own; the last two groups also replace the
 * process-wide media format services with functions whose answers name their input, so that a
 * resolved value shows which item it came from. The set-up that fills the shared registry and the
 * two shared column lists runs in a child process, since what it leaves behind would reach the
 * other tests.
 */
#include "../LogCapture.h"
#include "../PreferencesTestSupport.h"
#include "LibraryTestSupport.h"
#include "MediaAssetTestSupport.h"

#include "library/ApplicationMetadataItems.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CDatabase.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CMetadataResolver.h"
#include "library/CSmartItemSet.h"
#include "library/MediaFormatServices.h"
#include "library/MediaInfoItemNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace {

std::string sApplicationItemUTF8(const CString& text)
{
    return text.getUTF8String();
}

// IDs are compared as their four characters rather than as numbers, so that a failed expectation
// prints 'FLYe' and not a large integer.
std::string sID(UInt32 itemID)
{
    return sApplicationItemUTF8(CString::forOSType(itemID, false));
}

//----------------------------------------------------------------------------------------------------------------------
// Stand-ins for the tag families, which the tag formats register in the product before the set-up runs.

constexpr UInt32 kStandInTagItemIDs[] = {
    'APIC', 'BEDe', 'BETS', 'COMM', 'FLAl', 'FLAr', 'FLCN', 'FLCO', 'FLCn', 'FLCo', 'FLCp', 'FLDa', 'FLDe',
    'FLEn', 'FLGe', 'FLIS', 'FLLi', 'FLLo', 'FLOr', 'FLPe', 'FLTi', 'FLTr', 'FLVe', 'FLYe', 'IART', 'ICMT',
    'ICOP', 'ICRD', 'IGNR', 'IKEY', 'INAM', 'IPRD', 'ISFT', 'M4AA', 'M4Al', 'M4Ar', 'M4Ca', 'M4Co', 'M4Cs',
    'M4Cv', 'M4Cy', 'M4De', 'M4En', 'M4Ga', 'M4Ge', 'M4Ky', 'M4T5', 'M4Ti', 'M4Tr', 'M4Wr', 'M4Yr', 'SMAl',
    'SMAu', 'SMBP', 'SMCa', 'SMCo', 'SMDe', 'SMGe', 'SMIn', 'SMKe', 'SMPr', 'SMPu', 'SMSo', 'SMTT', 'TALB',
    'TBPM', 'TCOM', 'TCON', 'TCOP', 'TENC', 'TEXT', 'TIT1', 'TIT2', 'TIT3', 'TOAL', 'TOWN', 'TPE1', 'TPE3',
    'TPUB', 'TRCK', 'TSRC', 'TSSE', 'TYER', 'VoAl', 'VoAr', 'VoCn', 'VoCo', 'VoCp', 'VoDa', 'VoDe', 'VoEn',
    'VoGe', 'VoIS', 'VoLi', 'VoLo', 'VoOr', 'VoPe', 'VoTi', 'VoTr', 'VoVe', 'iTAA', 'iTAl', 'iTAr', 'iTBP',
    'iTCo', 'iTCp', 'iTDA', 'iTGA', 'iTGe', 'iTNa', 'iTSh', 'iTYr', 'FlPT',
};

// Finds the family from the spelling of the ID, so the ID table needs no family column. The
// prefixes are case-sensitive: 'FLTi' goes to 'FLAC', while 'FlPT' would match no prefix. A new ID
// in the table must fit one of these prefixes or be named here, or it lands in 'ID3 '.
UInt32 sStandInFamilyOf(UInt32 itemID)
{
    // The first character of the code is in the highest byte, and the cast drops what lies above
    // the wanted one. For 'TIT2' (0x54495432) the shifts give 0x54, 'T', and 0x5449, cut down to
    // 0x49, 'I'.
    char first = char(itemID >> 24);
    char second = char(itemID >> 16);
    if ((itemID == 'FlPT') || (itemID == 'SSDO'))
        return (itemID == 'FlPT') ? 'ProT' : 'bext';
    // 'FlPT' and 'SSDO' are dealt with before the prefixes because neither matches one; both would
    // otherwise fall through to 'ID3 '.
    if ((first == 'F') && (second == 'L'))
        return 'FLAC';
    if ((first == 'V') && (second == 'o'))
        return 'Vorb';
    if ((first == 'M') && (second == '4'))
        return 'MP4 ';
    if ((first == 'i') && (second == 'T'))
        return 'iTun';
    if ((first == 'S') && (second == 'M'))
        return 'SNDM';
    if ((first == 'B') && (second == 'E'))
        return 'bext';
    // One letter is enough here, as 'IART', 'ICRD' and 'IPRD' share no second letter. The iTunes
    // IDs begin with a small 'i' and have been taken above.
    if (first == 'I')
        return 'INFO';
    // What remains are 'APIC', 'COMM' and the codes beginning with 'T'.
    return 'ID3 ';
}

// Gives the registry the families, then one item for each ID of the table. The category bits are 1
// and 128, which the built-in families do not use, so a query for the built-in categories leaves
// these items out of its count.
void sRegisterStandInTagFamilies(CMetadataRegistry& registry, bool withSSDO)
{
    for (UInt32 familyID : {'Vorb', 'FLAC', 'ID3 ', 'MP4 ', 'INFO', 'bext'})
        registry.registerMetadataFamily(familyID, CString::forOSType(familyID, false), 1);
    registry.registerMetadataFamily('ProT', CString("Pro Tools"), 1);
    // iTunes and Soundminer get category 128 instead of 1. The set-up test relies on the
    // difference: 'iTAl' must be absent from the convert columns but present in the search
    // columns.
    registry.registerMetadataFamily('iTun', CString("iTunes"), 128);
    registry.registerMetadataFamily('SNDM', CString("Soundminer"), 128);

    constexpr UInt32 kFlags = CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable;
    // The class of the item follows the kind of value the converters deal in: data for the two
    // pictures and the ID3 comment, a UInt32 for the ID3 year, text for the rest. With another
    // class the conversions tested below would have nothing to convert between.
    auto registerItem = [&registry](UInt32 itemID) {
        CString name = CString::forOSType(itemID, false);
        if ((itemID == 'APIC') || (itemID == 'M4Cv') || (itemID == 'COMM'))
            registry.registerMetadataItem(sStandInFamilyOf(itemID),
                                          CTestDataMetadataItem(itemID, name, name, kFlags));
        else if (itemID == 'TYER')
            registry.registerMetadataItem(sStandInFamilyOf(itemID),
                                          TIntegerMetadataItem<UInt32>(itemID, name, name, kFlags));
        else
            registry.registerMetadataItem(sStandInFamilyOf(itemID),
                                          CStringMetadataItem(itemID, name, name, kFlags));
    };
    for (UInt32 itemID : kStandInTagItemIDs)
        registerItem(itemID);
    // 'SSDO' is kept out of the table so that a test can build one registry with it and one
    // without, and compare the equivalents of 'BETS'.
    if (withSSDO)
        registerItem('SSDO');
}

//----------------------------------------------------------------------------------------------------------------------
// A media layer of names and a picture conversion that shows what it was given.

CData sDataOf(const std::string& text)
{
    return CData(text.data(), UInt32(text.size()));
}

// Uses the stored length, since the bytes made by sDataOf carry no terminating zero.
std::string sTextOf(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

// Builds services whose conversions return a sentence holding the ID they were called with and the
// value they read from the provider. With 'APIC' holding "id3 body" the picture conversion returns
// "converted APIC: id3 body", so one comparison checks the function chosen, the item passed and
// the value read.
SMediaFormatServices sServicesDouble()
{
    SMediaFormatServices services;
    services.mGetAudioDecoderNameForID = [](UInt32 codecID) {
        return CString((codecID == 'NONE') ? "Integer PCM" : "Unknown Audio Codec");
    };
    services.mGetFileTypeNameForID = [](UInt32 fileTypeID) {
        return (fileTypeID == 'WAVE') ? CString("WAVE") : CString();
    };
    // Both arguments have to match, so the text "H.264" in a value test also proves that the codec
    // item passed the selector 'FAny'.
    services.mGetVideoCodecNameForID = [](UInt32 selector, UInt32 codecID) {
        return ((selector == 'FAny') && (codecID == 'avc1')) ? CString("H.264") : CString("Other Codec");
    };
    // The conversions read the value through the provider under the found ID, not under the ID
    // that was asked for. A caller that passed the output's ID would show up in the resulting
    // text.
    services.mConvertPicture = [](UInt32 foundItemID, const CMetadataValueProvider& provider) {
        return sDataOf("converted " + sID(foundItemID) + ": " + sTextOf(provider.getData(foundItemID)));
    };
    services.mConvertTextToComment = [](UInt32 foundItemID, const CMetadataValueProvider& provider) {
        return sDataOf("record of " + sID(foundItemID) + ": " +
                       sApplicationItemUTF8(provider.getString(foundItemID)));
    };
    services.mConvertCommentToText = [](UInt32 foundItemID, const CMetadataValueProvider& provider) {
        return CString(
            ("text of " + sID(foundItemID) + ": " + sTextOf(provider.getData(foundItemID))).c_str());
    };
    return services;
}

// Keeps the order of the registry's list. The tests compare whole lists, because the order decides
// which source is tried first.
std::vector<std::string> sEquivalentIDs(const TPtrArray<const SEquivalentMetadataItemInfo*>& equivalents)
{
    std::vector<std::string> ids;
    for (UInt32 i = 0; i < equivalents.getCount(); i++)
        ids.push_back(sID(equivalents[i]->mItem->getItemID()));
    return ids;
}

// Looks up one direction of a pair: the entry on the list of itemID whose source is otherID. For
// 'FLYe' and 'TYER' it describes how the FLAC year is obtained from the ID3 year; swapping the
// arguments asks about the opposite direction, which may have another converter. Null when the
// list has no such entry.
const SEquivalentMetadataItemInfo* sEquivalent(const CMetadataRegistry& registry, UInt32 itemID,
                                               UInt32 otherID)
{
    TPtrArray<const SEquivalentMetadataItemInfo*> equivalents = registry.getEquivalents(itemID);
    for (UInt32 i = 0; i < equivalents.getCount(); i++)
        if (equivalents[i]->mItem->getItemID() == otherID)
            return equivalents[i];
    return nullptr;
}

std::vector<std::string> sFamilyIDs(const TPtrArray<const SMetadataFamily*>& families)
{
    std::vector<std::string> ids;
    for (UInt32 i = 0; i < families.getCount(); i++)
        ids.push_back(sID(families[i]->mFamilyID));
    return ids;
}

// The number the item compares and sorts by.
Float64 sNumberOf(const CMetadataItem& item, const CMetadataValueProvider& provider)
{
    // Each instance of the template is a class of its own, with no common numeric base used here,
    // so the value types are tried one after another. An item with a further value type needs
    // another branch, or it ends in the failure below.
    if (auto* numeric = dynamic_cast<const TNumericMetadataItem<UInt8>*>(&item))
        return numeric->getNumericValue(provider);
    if (auto* numeric = dynamic_cast<const TNumericMetadataItem<UInt16>*>(&item))
        return numeric->getNumericValue(provider);
    if (auto* numeric = dynamic_cast<const TNumericMetadataItem<UInt32>*>(&item))
        return numeric->getNumericValue(provider);
    if (auto* numeric = dynamic_cast<const TNumericMetadataItem<UInt64>*>(&item))
        return Float64(numeric->getNumericValue(provider));
    if (auto* numeric = dynamic_cast<const TNumericMetadataItem<Float32>*>(&item))
        return numeric->getNumericValue(provider);
    // ADD_FAILURE records the failure without leaving the test. The NAN returned then equals no
    // expected number, so the caller's comparison fails as well.
    ADD_FAILURE() << sID(item.getItemID()) << " has no number";
    return NAN;
}

// A fresh registry holding the stand-in tag families and the built-in metadata.
class ApplicationMetadataRegistration : public testing::Test
{
protected:
    // The tag items have to be there before the built-in metadata, whose equivalent pairs refer to
    // them. The test with 'SSDO' shows the dependence: its pair appears when the item was
    // registered beforehand.
    void registerAll(bool withSSDO)
    {
        sRegisterStandInTagFamilies(mRegistry, withSSDO);
        sRegisterBuiltInMetadata(mRegistry);
    }

    // GoogleTest makes a new fixture object for each test, so no test sees the registrations of
    // another.
    CMetadataRegistry mRegistry;
};

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Registration

TEST_F(ApplicationMetadataRegistration, FamiliesAndTheirCategories)
{
    registerAll(false);
    struct SFamilyRow
    {
        UInt32 mFamilyID;
        const char* mName;
        UInt32 mCategoryBits;
    };
    // Each built-in family has one category bit to itself: 2, 4, 8, 32 and 64. Asking for one bit
    // must therefore return exactly one family.
    for (const SFamilyRow& row : {SFamilyRow{'MeIn', "General Info", 2}, SFamilyRow{'CAMI', "Audio Info", 4},
                                  SFamilyRow{'CVMI', "Video Info", 8}, SFamilyRow{'CFMI', "File Info", 32},
                                  SFamilyRow{'MeAs', "Asset Info", 64}}) {
        TPtrArray<const SMetadataFamily*> families = mRegistry.getFamilies(row.mCategoryBits, 0);
        // An ASSERT, because the next check reads families[0], which needs the list to hold an
        // entry.
        ASSERT_EQ(sFamilyIDs(families), std::vector<std::string>{sID(row.mFamilyID)}) << row.mName;
        EXPECT_EQ(sApplicationItemUTF8(families[0]->mName), row.mName);
    }
    // File Info was registered a second time: only its final category selects it.
    EXPECT_TRUE(mRegistry.getFamilies(16, 0).isEmpty());

    // 'FlFC' was registered only the first time and stays in the family; the others were replaced.
    std::vector<std::string> fileItems;
    TPtrArray<const CMetadataItem*> items = mRegistry.getItemsOfFamily('CFMI', 0, 0);
    for (UInt32 i = 0; i < items.getCount(); i++)
        fileItems.push_back(sID(items[i]->getItemID()));
    // Sorted because the test is about which items are present, not their order. The comparison is
    // by character code, capitals first: "FlNX" comes before "FlNm", and "FIda" before "FlCD".
    std::sort(fileItems.begin(), fileItems.end());
    EXPECT_EQ(fileItems, (std::vector<std::string>{"FIda", "FIrs", "FlCD", "FlFC", "FlFS", "FlMD", "FlNX",
                                                   "FlNm", "FlTy"}));
}

// Compares each built-in item with a row of expected properties, then checks by the count that no
// item lacks a row. A new item in one of the built-in categories therefore needs a row here.
TEST_F(ApplicationMetadataRegistration, ItemsWithTheirClassesNamesAndFlags)
{
    registerAll(false);
    struct SItemRow
    {
        UInt32 mItemID;
        UInt32 mFamilyID;
        // The exact class of the object. An item registered as a mere base class would keep its
        // name and flags but not compute its value, and only this column would tell.
        std::type_index mClass;
        const char* mShortName;
        const char* mFullName;
        UInt32 mFlags;
    };
    const SItemRow rows[] = {
        {'Dura', 'MeIn', typeid(CMediaInfoDurationMetadataItem), "Duration", "Duration", 1},
        {'BtRt', 'MeIn', typeid(CMediaInfoBitrateMetadataItem), "Bitrate", "Bitrate", 3},
        {'ACdc', 'CAMI', typeid(CAudioTrackMediaInfoCodecMetadataItem), "Codec", "Audio Codec", 3},
        {'ABts', 'CAMI', typeid(CAudioTrackMediaInfoBitsMetadataItem), "Bits", "Bits", 3},
        {'ARte', 'CAMI', typeid(CAudioTrackMediaInfoSampleRateMetadataItem), "Sample Rate", "Sample Rate", 3},
        {'AChn', 'CAMI', typeid(CAudioTrackMediaInfoChannelsMetadataItem), "Channels", "Channels", 3},
        {'APek', 'CAMI', typeid(CAudioTrackMediaInfoPeakValueMetadataItem), "Peak Value", "Peak Value", 3},
        {'ARMS', 'CAMI', typeid(CAudioTrackMediaInfoRMSValueMetadataItem), "RMS Value", "RMS Value", 3},
        {'VCdc', 'CVMI', typeid(CVideoTrackMediaInfoCodecMetadataItem), "Codec", "Video Codec", 3},
        {'VWid', 'CVMI', typeid(CVideoTrackMediaInfoFrameWidthMetadataItem), "Frame Width", "Frame Width", 3},
        {'VHei', 'CVMI', typeid(CVideoTrackMediaInfoFrameHeightMetadataItem), "Frame Height", "Frame Height",
         3},
        {'VSze', 'CVMI', typeid(CVideoTrackMediaInfoFrameSizeMetadataItem), "Frame Size", "Frame Size", 3},
        {'VRte', 'CVMI', typeid(CVideoTrackMediaInfoFramerateMetadataItem), "Framerate", "Framerate", 3},
        {'FlNm', 'CFMI', typeid(CFileMediaInfoFilenameMetadataItem), "Filename", "Filename", 3},
        {'FlNX', 'CFMI', typeid(CFileMediaInfoFilenameNoExtensionMetadataItem), "Filename (no extension)",
         "Filename (no extension)", 3},
        {'FIda', 'CFMI', typeid(CStringSpecialFormattingMetadataItem), "Data Fork Size", "Data Fork Size", 3},
        {'FIrs', 'CFMI', typeid(CStringSpecialFormattingMetadataItem), "Resource Fork Size",
         "Resource Fork Size", 3},
        {'FlCD', 'CFMI', typeid(CUniversalTimeMetadataItem), "Creation Date", "Creation Date", 3},
        {'FlMD', 'CFMI', typeid(CUniversalTimeMetadataItem), "Modification Date", "Modification Date", 3},
        {'FlFC', 'CFMI', typeid(CStringMetadataItem), "File Comments", "File Comments", 6},
        {'FlTy', 'CFMI', typeid(CFileMediaInfoTypeMetadataItem), "Type", "File Type", 3},
        {'FlFS', 'CFMI', typeid(CFileMediaInfoTotalFileSizeMetadataItem), "Total File Size",
         "Total File Size", 3},
        {'LNam', 'MeAs', typeid(CMediaAssetLibraryNameMetadataItem), "Library Name", "Library Name", 3},
        {'LFNm', 'MeAs', typeid(CMediaAssetLibraryFolderNameMetadataItem), "Library Folder Name",
         "Library Folder Name", 3},
        {'LPth', 'MeAs', typeid(CMediaAssetLibraryFolderPathMetadataItem), "Library Path", "Library Path", 3},
    };
    for (const SItemRow& row : rows) {
        SCOPED_TRACE(sID(row.mItemID));
        const CMetadataItem* item = mRegistry.getItem(row.mItemID);
        // Leaves the test at a missing item, since the following lines dereference the pointer.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::type_index(typeid(*item)), row.mClass);
        EXPECT_EQ(mRegistry.getFamilyOfItem(row.mItemID)->mFamilyID, row.mFamilyID);
        // Name 0 is the short one and name 1 the full one. They differ for three items: the two
        // codecs, both "Codec" for short, and the file type, "Type" against "File Type".
        EXPECT_EQ(sApplicationItemUTF8(item->getName(0)), row.mShortName);
        EXPECT_EQ(sApplicationItemUTF8(item->getName(1)), row.mFullName);
        EXPECT_EQ(item->getFlags(), row.mFlags);
        // Clones keep their class, so that the registry's copies compute their values.
        std::unique_ptr<CMetadataItem> clone(item->clone());
        // typeid on the reference gives the class of the object itself, so a clone reduced to a
        // base class would be caught.
        const CMetadataItem& cloned = *clone;
        EXPECT_EQ(std::type_index(typeid(cloned)), row.mClass);
    }
    // The cast is unchecked; the class of 'FIda' is compared in the loop above. The word 0x60 is
    // also what the value test passes to forByteCount for the total size.
    EXPECT_EQ(
        static_cast<const CStringSpecialFormattingMetadataItem*>(mRegistry.getItem('FIda'))->getFormatWord(),
        0x60u);
    // The mask takes in the five built-in categories and leaves out 1 and 128, those of the tag
    // items. The count must match the 25 rows.
    EXPECT_EQ(mRegistry.getItems(2 | 4 | 8 | 32 | 64, 0, 0).getCount(), std::size(rows));
}

// Compares whole lists of equivalents, because their order is the order of preference when several
// sources hold a value. The lists are not closed over each other: 'ICRD' is on the list of 'TYER'
// but not on that of 'FLYe', although 'FLYe' and 'TYER' are paired.
TEST_F(ApplicationMetadataRegistration, EquivalentsAreTriedInRegistrationOrder)
{
    registerAll(false);
    // The pairs added after the table's own come last: the dates of FLAC and Vorbis comments.
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('TYER')),
              (std::vector<std::string>{"FLYe", "M4Yr", "ICRD", "iTYr", "FLDa", "VoDa"}));
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('FLYe')),
              (std::vector<std::string>{"TYER", "M4Yr", "iTYr"}));
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('FLAl')),
              (std::vector<std::string>{"TALB", "M4Al", "VoAl", "iTAl", "SMAl", "IPRD"}));
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('TPE1')),
              (std::vector<std::string>{"FLAr", "FLPe", "M4Ar", "VoAr", "VoPe", "IART", "iTAr", "SMAu"}));
    // The INFO product is the album, never the encoder.
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('IPRD')),
              (std::vector<std::string>{"SMPr", "TALB", "FLAl", "M4Al", "VoAl"}));
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('INAM')),
              (std::vector<std::string>{"FLTi", "M4Ti", "VoTi", "iTNa", "SMTT", "TIT2"}));

    // One-way entries: the text items get the year as text, the year gets their text as a number; neither
    // direction adds the other way round.
    for (UInt32 textItemID : {'FLYe', 'M4Yr', 'ICRD', 'FLDa', 'VoDa'}) {
        SCOPED_TRACE(sID(textItemID));
        // The wanted item comes first and the source second: this is the entry by which a text
        // item gets its value from the numeric year, and the next one is its opposite.
        const SEquivalentMetadataItemInfo* numberToText = sEquivalent(mRegistry, textItemID, 'TYER');
        const SEquivalentMetadataItemInfo* textToNumber = sEquivalent(mRegistry, 'TYER', textItemID);
        ASSERT_NE(numberToText, nullptr);
        ASSERT_NE(textToNumber, nullptr);
        // An entry has one converter slot for each type of result. The text item's entry fills the
        // string slot and the year's entry the UInt32 slot; the other slots checked here must be
        // null, or a value of the wrong type could be asked of the pair.
        EXPECT_EQ(numberToText->mStringConverterProc, &sConvertNumberToText);
        EXPECT_EQ(numberToText->mUInt32ConverterProc, nullptr);
        EXPECT_EQ(numberToText->mDataConverterProc, nullptr);
        EXPECT_EQ(textToNumber->mUInt32ConverterProc, &sConvertTextToNumber);
        EXPECT_EQ(textToNumber->mStringConverterProc, nullptr);
    }
    // An ID3 genre reaches the other families as the name it shows; their names reach it as they stand.
    for (UInt32 nameItemID : {'FLGe', 'M4Ge', 'VoGe', 'IGNR', 'iTGe', 'SMGe'}) {
        SCOPED_TRACE(sID(nameItemID));
        ASSERT_NE(sEquivalent(mRegistry, nameItemID, 'TCON'), nullptr);
        ASSERT_NE(sEquivalent(mRegistry, 'TCON', nameItemID), nullptr);
        // The converter sits on the entry of the item that receives the genre, so only the way out
        // of 'TCON' is converted. On the way in the name is taken over unchanged.
        EXPECT_EQ(sEquivalent(mRegistry, nameItemID, 'TCON')->mStringConverterProc, &sConvertToShownText);
        EXPECT_EQ(sEquivalent(mRegistry, 'TCON', nameItemID)->mStringConverterProc, nullptr);
    }
    // The picture converter serves both directions; plain pairs have none.
    EXPECT_EQ(sEquivalent(mRegistry, 'APIC', 'M4Cv')->mDataConverterProc, &sConvertPicture);
    EXPECT_EQ(sEquivalent(mRegistry, 'M4Cv', 'APIC')->mDataConverterProc, &sConvertPicture);
    EXPECT_EQ(sEquivalent(mRegistry, 'TALB', 'M4Al')->mDataConverterProc, nullptr);
    // The media-info items have no equivalents.
    EXPECT_TRUE(mRegistry.getEquivalents('FlNm').isEmpty());
}

// Builds one registry with the optional item and one without, and checks the list of 'BETS' and
// the total number of entries in each. The total guards against a pair added twice or in one
// direction only.
TEST_F(ApplicationMetadataRegistration, TimeReferenceMatchesTheOptionalItemOnlyWhenItIsRegistered)
{
    for (bool withSSDO : {false, true}) {
        SCOPED_TRACE(withSSDO ? "registered" : "not registered");
        // A new registry for each pass, in place of the fixture's, so that 'SSDO' from one pass
        // cannot be found in the other.
        CMetadataRegistry registry;
        sRegisterStandInTagFamilies(registry, withSSDO);
        sRegisterBuiltInMetadata(registry);
        if (withSSDO) {
            EXPECT_TRUE(registry.isEquivalent(*registry.getItem('SSDO'), *registry.getItem('BETS')));
        }
        EXPECT_EQ(sEquivalentIDs(registry.getEquivalents('BETS')),
                  withSSDO ? std::vector<std::string>{"SSDO"} : std::vector<std::string>{});

        // Every pair: the table's 170 plain and the picture pair both ways, the year's three pairs of one-way
        // entries, the four comment pairs of one-way entries, the optional pair both ways, and after them
        // eight plain pairs both ways and two more year pairs of one-way entries.
        UInt32 entries = 0;
        // The mask with all bits set selects the items of each category, the tag items included,
        // since entries are counted on both sides of a pair.
        TPtrArray<const CMetadataItem*> items = registry.getItems(0xFFFFFFFF, 0, 0);
        for (UInt32 i = 0; i < items.getCount(); i++)
            entries += registry.getEquivalents(items[i]->getItemID()).getCount();
        // A pair in both directions counts two, one entry on each item's list, and so does a pair
        // of one-way entries. The sum is 342 + 6 + 8 + 16 + 4 = 376, or 378 when 'SSDO' is
        // registered. Adding a pair to the table changes this number.
        EXPECT_EQ(entries, 2 * 171 + 6 + 8 + (withSSDO ? 2 : 0) + 2 * 8 + 4);
    }
}

//----------------------------------------------------------------------------------------------------------------------
// Converters, through the resolver that applies them

namespace {

// Adds the replaced media services to the registry fixture, so that the picture and comment
// converters have something to call.
class ApplicationMetadataConverters : public ApplicationMetadataRegistration
{
protected:
    void SetUp() override
    {
        CMediaFormatServices::setServices(sServicesDouble());
        registerAll(false);
    }
    // The services belong to the process and not to the fixture; left in place they would answer
    // in later tests too.
    void TearDown() override { CMediaFormatServices::resetForTesting(); }
};

} // namespace

// Checks the year converters twice, through the resolver and by direct call. The resolver shows
// that the pair is registered for the right type, the direct call what the converter itself
// returns.
TEST_F(ApplicationMetadataConverters, YearsBetweenNumbersAndTexts)
{
    CMetadataMap values;
    values.setUInt32('TYER', 1999);
    // The map holds 'TYER' alone, so a request for 'FLYe' or 'ICRD' can be met only through the
    // equivalents and their converter.
    CMetadataResolver resolver(nullptr, &mRegistry, &values);
    EXPECT_EQ(sApplicationItemUTF8(resolver.getString('FLYe')), "1999");
    EXPECT_EQ(sApplicationItemUTF8(resolver.getString('ICRD')), "1999");

    struct STextRow
    {
        const char* mText;
        UInt32 mNumber;
    };
    // The number is read from the start of the text: "1987-05-02" stops at the dash and gives
    // 1987, and leading blanks are passed over, so "  42" gives 42. A text that begins with a word
    // gives 0, even if a year follows, as in "circa 1960".
    for (const STextRow& row : {STextRow{"2004", 2004}, STextRow{"1987-05-02", 1987}, STextRow{"  42", 42},
                                STextRow{"circa 1960", 0}, STextRow{"", 0}}) {
        CMetadataMap text;
        text.setString('M4Yr', CString(row.mText));
        CMetadataResolver fromText(nullptr, &mRegistry, &text);
        EXPECT_EQ(fromText.getUInt32('TYER'), row.mNumber) << row.mText;
        // From the resolver a 0 could also mean that no source was found. The direct call shows
        // that the converter returns it.
        EXPECT_EQ(sConvertTextToNumber('M4Yr', text), row.mNumber) << row.mText;
    }
    EXPECT_EQ(sApplicationItemUTF8(sConvertNumberToText('TYER', values)), "1999");
    // The map has no 'TRCK', and the number of an absent item is converted as 0. The converter
    // does not tell a missing number from a zero.
    EXPECT_EQ(sApplicationItemUTF8(sConvertNumberToText('TRCK', values)), "0");
}

// The ID3 comment is a record, the other families' comments are texts: each direction converts, and the
// ID3 comment comes after every comment the table pairs with the item already.
TEST_F(ApplicationMetadataConverters, CommentsGoThroughTheMediaLayerBothWays)
{
    // The list of 'COMM' is shorter than that of 'FLCo': 'iTCo' and 'SMIn' are paired with the
    // FLAC comment but not with the ID3 one.
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('COMM')),
              (std::vector<std::string>{"FLCo", "M4Co", "VoCo", "ICMT"}));
    EXPECT_EQ(sEquivalentIDs(mRegistry.getEquivalents('FLCo')),
              (std::vector<std::string>{"M4Co", "VoCo", "ICMT", "iTCo", "SMIn", "COMM"}));

    CMetadataMap comment;
    comment.setData('COMM', sDataOf("id3 body"));
    CMetadataResolver fromComment(nullptr, &mRegistry, &comment);
    for (UInt32 textItemID : {'FLCo', 'M4Co', 'VoCo', 'ICMT'})
        EXPECT_EQ(sApplicationItemUTF8(fromComment.getString(textItemID)), "text of COMM: id3 body")
            << sID(textItemID);

    // Each pass uses a new map with a single comment, so the ID in the resulting text proves which
    // item was handed to the conversion.
    for (UInt32 textItemID : {'FLCo', 'M4Co', 'VoCo', 'ICMT'}) {
        CMetadataMap text;
        text.setString(textItemID, CString("Recorded at dawn"));
        EXPECT_EQ(sTextOf(CMetadataResolver(nullptr, &mRegistry, &text).getData('COMM')),
                  "record of " + sID(textItemID) + ": Recorded at dawn");
    }

    // A comment the output's own family holds wins over the converted one.
    comment.setString('VoCo', CString("Vorbis own"));
    // The map now holds both 'COMM' and 'VoCo'. On the list of 'FLCo' the Vorbis comment is second
    // and 'COMM' last, so the text that needs no conversion is found first.
    EXPECT_EQ(sApplicationItemUTF8(CMetadataResolver(nullptr, &mRegistry, &comment).getString('FLCo')),
              "Vorbis own");

    // With the services reset both converters have to return an empty result instead of calling a
    // function that is not set, although the map still holds the 'COMM' record.
    CMediaFormatServices::resetForTesting();
    EXPECT_TRUE(sConvertTextToComment('FLCo', comment).isEmpty());
    EXPECT_TRUE(sConvertCommentToText('COMM', comment).isEmpty());
}

// One converter serves both directions, so it must pass on the ID of the picture that was found.
// The two maps hold one picture each, and the ID in the result shows which one was read.
TEST_F(ApplicationMetadataConverters, PicturesGoThroughTheMediaLayerBothWays)
{
    CMetadataMap picture;
    picture.setData('APIC', sDataOf("id3 body"));
    EXPECT_EQ(sTextOf(CMetadataResolver(nullptr, &mRegistry, &picture).getData('M4Cv')),
              "converted APIC: id3 body");

    CMetadataMap coverArt;
    coverArt.setData('M4Cv', sDataOf("mp4 item"));
    EXPECT_EQ(sTextOf(CMetadataResolver(nullptr, &mRegistry, &coverArt).getData('APIC')),
              "converted M4Cv: mp4 item");

    // Without a media layer there is nothing to convert with.
    CMediaFormatServices::resetForTesting();
    EXPECT_TRUE(sConvertPicture('APIC', picture).isEmpty());
}

//----------------------------------------------------------------------------------------------------------------------
// Values

namespace {

// One asset of a library, with one file holding an audio and a video track, and the providers of every
// type the items know.
class ApplicationMetadataValues : public CPreferencesTest
{
protected:
    // Builds the objects the value table refers to. The expected texts and numbers there follow
    // from the settings made here, so the two have to be changed together.
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        CMediaFormatServices::setServices(sServicesDouble());
        sRegisterStandInTagFamilies(mRegistry, false);
        sRegisterBuiltInMetadata(mRegistry);

        // The name and the folder differ on purpose: 'LNam' must give "Field Recordings" and
        // 'LFNm' the last part of the path, "Field". Equal texts would hide a mix-up of the two
        // items.
        mLibrary = std::make_unique<CMediaAssetLibrary>(
            nullptr, assettest::libraryDictionary("Field Recordings", mFolder + "/Sounds/Field"), 0);
        mAsset = new CMediaAsset(*mLibrary);
        mFile = new CFileMediaInfo(nullptr);
        mFile->setFilename(CString("Take 1.wav"));
        mFile->setFileTypeID('WAVE');
        // The total size item adds these two values: 1024 + 1024 = 2048.
        mFile->setUInt64('FIda', 1024);
        mFile->setUInt64('FIrs', 1024);
        mAudio = mFile->addAudioTrackMediaInfo();
        mAudio->setCodecTypeID('NONE');
        mAudio->setBits(24);
        mAudio->setSampleRate(48000);
        mAudio->setChannelMap(CAudioTrackMediaInfo::kChannelMapStereo);
        // Shown in decibels: 20 * log10(0.5) is about -6.02, hence "-6.0dB" in the table. No RMS
        // value is set on the track, which is why 'ARMS' expects "Unknown" and -1.
        mAudio->setPeakValue(0.5f);
        // Equal to 48000 samples * 24 bits * 2 channels. The text divides by 1048576, which gives
        // 2.197 and is shown as "2.20 Mibps".
        mAudio->setBitRate(2304000);
        mVideo = mFile->addVideoTrackMediaInfo();
        mVideo->setCodecTypeID('avc1');
        mVideo->setFrameSize(640, 480);
        mVideo->setFramerate(29.97f);
        mAsset->addFileMediaInfo(mFile);

        // Stores values under the very IDs that the items have. The table expects 253 for 'ABts'
        // all the same, which shows that the items go by the type of the provider and do not fall
        // back on a stored value.
        mOther.setUInt8('ABts', 24);
        mOther.setString('FlNm', CString("stored name"));
    }
    void TearDown() override
    {
        CMediaFormatServices::resetForTesting();
        CPreferencesTest::TearDown();
    }

    // The ID must be a registered one: getItem returns null for others, and the result is
    // dereferenced unchecked.
    const CMetadataItem& item(UInt32 itemID) const { return *mRegistry.getItem(itemID); }

    CMetadataRegistry mRegistry;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    // Owned by the library, the asset and the file.
    CMediaAsset* mAsset = nullptr;
    CFileMediaInfo* mFile = nullptr;
    CAudioTrackMediaInfo* mAudio = nullptr;
    CVideoTrackMediaInfo* mVideo = nullptr;
    // A provider of no type the items know.
    CMetadataMap mOther;
    // An asset without files and without a library.
    CMediaAsset mEmptyAsset{CMultiFileMediaInfo()};
};

} // namespace

// Reads each item from providers of several types and compares the text and, for numeric items,
// the number. Asset, file and tracks describe the same recording, so the rows show which of them
// an item accepts: 'ACdc' reads the asset and the audio track, but not the file.
TEST_F(ApplicationMetadataValues, TextsAndNumbersByProviderType)
{
    // Pointers to the common base, so that rows with different kinds of providers fit one table.
    const CMetadataValueProvider* asset = mAsset;
    const CMetadataValueProvider* file = mFile;
    const CMetadataValueProvider* audio = mAudio;
    const CMetadataValueProvider* video = mVideo;
    const CMetadataValueProvider* other = &mOther;
    const CMetadataValueProvider* empty = &mEmptyAsset;
    std::string libraryPath = mFolder + "/Sounds/Field";

    struct SValueRow
    {
        UInt32 mItemID;
        const CMetadataValueProvider* mProvider;
        std::string mText;
        // NAN for the text items.
        Float64 mNumber;
    };
    // A provider that lacks a value still yields a number, and the number depends on the item: 253
    // for the bits, -40 for the sample rate, 0xFFFD for the channels, 0 for the bit rate and the
    // size, -1 for the peak, RMS, frame and framerate items. Sorting and rules work with these
    // numbers, so a change to one of them changes results there.
    const SValueRow rows[] = {
        // Bit rate: any media info.
        {'BtRt', audio, "2.20 Mibps", 2304000},
        {'BtRt', file, "2.20 Mibps", 2304000},
        {'BtRt', other, "", 0},
        // Audio codec and format: the asset's first audio track, or the track itself.
        {'ACdc', asset, "Integer PCM", NAN},
        {'ACdc', audio, "Integer PCM", NAN},
        {'ACdc', file, "", NAN},
        {'ACdc', empty, "", NAN},
        {'ABts', asset, "24", 24},
        {'ABts', audio, "24", 24},
        {'ABts', other, "", 253},
        {'ABts', video, "", 253},
        {'ABts', empty, "", 253},
        {'ARte', asset, "48.000 kHz", 48000},
        {'ARte', audio, "48.000 kHz", 48000},
        {'ARte', other, "", -40},
        {'ARte', empty, "", -40},
        {'AChn', asset, "Stereo", 2},
        {'AChn', audio, "Stereo", 2},
        {'AChn', other, "", 0xFFFD},
        {'AChn', empty, "", 0xFFFD},
        {'APek', asset, "-6.0dB", 0.5},
        {'APek', audio, "-6.0dB", 0.5},
        {'APek', other, "", -1},
        {'ARMS', audio, "Unknown", -1},
        {'ARMS', other, "", -1},
        // Video: the asset's first video track, or the track itself.
        {'VCdc', asset, "H.264", NAN},
        {'VCdc', video, "H.264", NAN},
        {'VCdc', audio, "", NAN},
        {'VWid', asset, "640 pixels", 640},
        {'VWid', video, "640 pixels", 640},
        {'VWid', other, "", -1},
        {'VHei', video, "480 pixels", 480},
        {'VHei', empty, "", -1},
        {'VSze', asset, "640 x 480", NAN},
        {'VSze', video, "640 x 480", NAN},
        {'VSze', other, "", NAN},
        {'VRte', asset, "29.97", 29.97f},
        {'VRte', video, "29.97", 29.97f},
        {'VRte', other, "", -1},
        // File names and types.
        {'FlNm', asset, "Take 1.wav", NAN},
        {'FlNm', file, "Take 1.wav", NAN},
        {'FlNm', audio, "     Take 1.wav - Audio Track", NAN},
        {'FlNm', video, "     Take 1.wav - Video Track", NAN},
        {'FlNm', empty, "**needs to be ripped from CD**", NAN},
        {'FlNm', other, "", NAN},
        {'FlNX', asset, "Take 1", NAN},
        {'FlNX', file, "Take 1", NAN},
        {'FlNX', audio, "", NAN},
        {'FlNX', empty, "", NAN},
        {'FlTy', asset, "WAVE", NAN},
        {'FlTy', file, "WAVE", NAN},
        {'FlTy', audio, "", NAN},
        {'FlTy', empty, "", NAN},
        // Sizes: the stored fork sizes added.
        {'FlFS', file, sApplicationItemUTF8(CString::forByteCount(2048, 0x60)), 2048},
        {'FlFS', asset, sApplicationItemUTF8(CString::forByteCount(2048, 0x60)), 2048},
        {'FlFS', audio, "", 0},
        {'FlFS', other, "", 0},
        // The library of an asset.
        {'LNam', asset, "Field Recordings", NAN},
        {'LNam', file, "", NAN},
        {'LNam', empty, "", NAN},
        {'LFNm', asset, "Field", NAN},
        {'LFNm', empty, "", NAN},
        {'LPth', asset, libraryPath, NAN},
        {'LPth', other, "", NAN},
    };
    for (const SValueRow& row : rows) {
        // Names the item and the type of provider in a failure, since several rows share an item.
        SCOPED_TRACE(sID(row.mItemID) + " of " + sID(row.mProvider->getTypeID()));
        EXPECT_EQ(sApplicationItemUTF8(item(row.mItemID).getValueAsString(*row.mProvider, false)), row.mText);
        // Text items have no number to compare, and sNumberOf would report a failure for them. The
        // comparison is made in Float32 with a small tolerance, which suits a value such as 29.97
        // that has no exact binary form.
        if (!std::isnan(row.mNumber)) {
            EXPECT_FLOAT_EQ(sNumberOf(item(row.mItemID), *row.mProvider), row.mNumber);
        }
    }
    // The size rows take their expected text from forByteCount itself, so they would also pass if
    // it produced nothing. This check rules that out.
    EXPECT_NE(sApplicationItemUTF8(CString::forByteCount(2048, 0x60)), "");
}

// Shows that rules work on what an item computes and not on what a provider stores: the map stores
// 24 under 'ABts' but is filtered by the number the item gives for it, 253.
TEST_F(ApplicationMetadataValues, RulesCompareTheComputedNumbers)
{
    // Only the asset and the track have an audio track's bits; the others read as having none.
    const CMetadataItem& bits = item('ABts');
    CMetadataItemValueCompareInfo rule = bits.newValueCompareInfo(bits.newRuleFromText(0, CString("253")));
    TPtrArray<const CMetadataValueProvider*> providers;
    // The providers read as 24, 24, 253 and 253 in this order, and the filter keeps the order of
    // those that pass. The ASSERT on the count protects the two indexed reads below.
    providers.add(mAsset).add(mAudio).add(&mOther).add(&mEmptyAsset);
    TPtrArray<const CMetadataValueProvider*> passed = bits.filter(providers, rule);
    ASSERT_EQ(passed.getCount(), 2u);
    EXPECT_EQ(passed[0], &mOther);
    EXPECT_EQ(passed[1], &mEmptyAsset);

    // File names compare as the texts the items show.
    const CMetadataItem& name = item('FlNm');
    CMetadataItemValueCompareInfo nameRule = name.newValueCompareInfo(
        name.newRuleFromString(CMetadataItemValueCompareInfo::kTextEndsWith, CString("Audio Track")));
    // The track alone passes, because its text is the filename followed by " - Audio Track". The
    // asset shows just the filename, and neither of the other two texts ends that way.
    EXPECT_EQ(name.filter(providers, nameRule).getCount(), 1u);
}

// An asset may consist of one mono file per channel. The names are then joined with commas, the
// sizes are added, and the number of files gives the number of channels: two mono files read as 2,
// "Stereo".
TEST_F(ApplicationMetadataValues, SplitFileAssetsCountTheirFilesAsChannels)
{
    CMediaAsset* split = new CMediaAsset(*mLibrary);
    for (const char* filename : {"Take 2.L.wav", "Take 2.R.wav"}) {
        CFileMediaInfo* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString(filename));
        // No resource fork size is stored, and a missing one adds nothing: 100 + 100 gives the 200
        // expected below.
        file->setUInt64('FIda', 100);
        file->addAudioTrackMediaInfo()->setChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
        split->addFileMediaInfo(file);
    }
    EXPECT_EQ(sApplicationItemUTF8(item('FlNm').getValueAsString(*split, false)),
              "Take 2.L.wav, Take 2.R.wav");
    // Each name loses its own extension.
    EXPECT_EQ(sApplicationItemUTF8(item('FlNX').getValueAsString(*split, false)), "Take 2.L, Take 2.R");
    EXPECT_EQ(sApplicationItemUTF8(item('AChn').getValueAsString(*split, false)), "Stereo");
    EXPECT_EQ(sNumberOf(item('AChn'), *split), 2);
    EXPECT_EQ(sNumberOf(item('FlFS'), *split), 200);
}

TEST_F(ApplicationMetadataValues, FileNamesWithoutTheirExtension)
{
    struct SNameRow
    {
        const char* mFilename;
        const char* mWithoutExtension;
    };
    // The name is cut at its last dot, so "mix.final.aiff" keeps "mix.final" and "trailing." loses
    // just the dot. A dot in first place does not start an extension: ".hidden" stays whole. The
    // name with the umlaut checks that cutting by position works with characters longer than one
    // byte.
    for (const SNameRow& row : {SNameRow{"Take 1.wav", "Take 1"}, SNameRow{"Take 1", "Take 1"},
                                SNameRow{"mix.final.aiff", "mix.final"}, SNameRow{".hidden", ".hidden"},
                                SNameRow{"trailing.", "trailing"},
                                SNameRow{"Überspielung.flac", "Überspielung"}, SNameRow{"", ""}}) {
        mFile->setFilename(CString(row.mFilename));
        EXPECT_EQ(sApplicationItemUTF8(item('FlNX').getValueAsString(*mFile, false)), row.mWithoutExtension)
            << row.mFilename;
    }
}

TEST_F(ApplicationMetadataValues, DurationInThePreferredUnitsOfAnyMediaInfo)
{
    // The units are a default for the whole process, so they are saved here and put back at the
    // end. The checks in between are EXPECTs, which do not leave the test, so the restoring line
    // is reached after a failed check too.
    UInt32 previousUnits = CAudioDisplaySettings::getDefaultHUnits();
    CAudioDisplaySettings::setDefaultHUnits(CAudioDisplaySettings::kTimeUnitsClockHundredths);
    CMediaInfo mediaInfo;
    // 90.5 seconds are 1 minute and 30.50 seconds, hence "0:01:30.50" in clock time with
    // hundredths.
    mediaInfo.getDuration() = CTimeInfo(90.5f);
    const CMetadataItem& duration = item('Dura');
    EXPECT_EQ(sApplicationItemUTF8(duration.getValueAsString(mediaInfo, false)), "0:01:30.50");
    EXPECT_EQ(sApplicationItemUTF8(duration.getValueAsString(mOther, false)), "");
    // The map is no media info, so its time is zero seconds. Duration is not among the types
    // sNumberOf handles, so it is read through its own class.
    EXPECT_EQ(static_cast<const CTimeInfoMetadataItem&>(duration).getTimeInfo(mOther).getSecondCount(), 0);

    // Sorting uses the time.
    CMediaInfo shorter;
    shorter.getDuration() = CTimeInfo(3.0f);
    TPtrArray<const CMetadataValueProvider*> providers;
    providers.add(&mediaInfo).add(&shorter);
    // With true the smaller value comes first, so the 3 second entry moves ahead of the one of
    // 90.5 seconds, which was added before it.
    duration.sortByValue(providers, true);
    EXPECT_EQ(providers.getItemAt(0), &shorter);
    CAudioDisplaySettings::setDefaultHUnits(previousUnits);
}

TEST(ApplicationMetadataItems, DefaultSmartSetRuleAndSet)
{
    const CMetadataItemValueCompareInfo& rule = getDefaultSmartSetRule();
    // Both calls must return the same object, so that callers may keep the reference.
    EXPECT_EQ(&rule, &getDefaultSmartSetRule());
    ASSERT_NE(rule.getItem(), nullptr);
    EXPECT_EQ(rule.getItem()->getItemID(), UInt32('FlNm'));
    EXPECT_NE(dynamic_cast<const CFileMediaInfoFilenameMetadataItem*>(rule.getItem()), nullptr);
    EXPECT_EQ(rule.getValueKind(), CMetadataItemValueCompareInfo::kValueKindText);
    EXPECT_EQ(rule.getOperation(), 0u);
    const CDictionaryX& dictionary = rule.getRuleDictionary();
    EXPECT_EQ(dictionary.getUInt32(CMetadataItemValueCompareInfo::mItemIDKey, 0), UInt32('FlNm'));
    // The fallback of 99 separates a stored 0 from a missing key: with 0 as fallback the check
    // would pass either way.
    EXPECT_EQ(dictionary.getUInt32(CMetadataItemValueCompareInfo::mOperationKey, 99), 0u);
    EXPECT_TRUE(dictionary.containsKey(CMetadataItemValueCompareInfo::mValueKey));
    EXPECT_EQ(sApplicationItemUTF8(dictionary.getString(CMetadataItemValueCompareInfo::mValueKey)), "");

    // The default set holds that rule, any rule passing.
    const CSmartItemSet& set = CSmartItemSet::getDefault();
    EXPECT_EQ(set.getInclusionMethod(), CSmartItemSet::kInclusionMethodAny);
    // The dictionary at index 0 is read next, so the test must stop here if the set has no rule.
    ASSERT_EQ(set.getRules().getCount(), 1u);
    CDictionaryX setRule = set.getRules().getDictionaryAtIndex(0);
    EXPECT_EQ(setRule.getUInt32(CMetadataItemValueCompareInfo::mItemIDKey, 0), UInt32('FlNm'));
    EXPECT_EQ(setRule.getUInt32(CMetadataItemValueCompareInfo::mOperationKey, 99), 0u);
    EXPECT_EQ(sApplicationItemUTF8(setRule.getString(CMetadataItemValueCompareInfo::mValueKey)), "");
}

//----------------------------------------------------------------------------------------------------------------------
// The set-up, in a process of its own: it changes the shared registry and the shared column settings.

namespace {

using ApplicationMetadataSetUpDeathTest = CPreferencesTest;

// Gathers failed checks as text. A GoogleTest expectation that fails in the child process is not
// reported by the parent, so the child has to hand its findings over by exit code and stderr.
class CProblems
{
public:
    // Goes on after a failure, so that one run lists each problem on its own line.
    void check(bool good, const std::string& what)
    {
        if (!good)
            mText += what + "\n";
    }
    const std::string& getText() const { return mText; }

private:
    std::string mText;
};

std::vector<std::string> sViewInfoIDs(const CMetadataItemViewInfos& viewInfos)
{
    std::vector<std::string> ids;
    for (UInt32 i = 0; i < viewInfos.getViewInfos().getCount(); i++)
        ids.push_back(sID(viewInfos.getViewInfos()[i]->getMetadataItem().getItemID()));
    return ids;
}

// For messages only; the comparisons use the vectors.
std::string sJoined(const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
        text += id + " ";
    return text;
}

// The setting of the item as "searchable displayed searched width".
std::string sViewInfoText(const CMetadataItemViewInfos& viewInfos, UInt32 itemID)
{
    // An item without a setting gives "absent", which no setting text can equal, so the table
    // below can also demand that a column be missing. A setting such as "0 1 0 132" reads: not
    // searchable, displayed, not searched, 132 wide.
    TOptional<CMetadataItemViewInfo*> viewInfo = viewInfos.getMetadataItemViewInfo(itemID);
    if (!viewInfo.hasValue())
        return "absent";
    return std::to_string((*viewInfo)->isSearchable()) + " " + std::to_string((*viewInfo)->isDisplayed()) +
           " " + std::to_string((*viewInfo)->isSearched()) + " " + std::to_string((*viewInfo)->getWidth());
}

// The names of the groups holding the item in the list's configurator tree.
std::string sGroupOf(const CMetadataItemViewInfos& viewInfos, UInt32 itemID)
{
    // The tree is built from the list at each call, so the answer reflects the columns as they are
    // now.
    CMetadataItemViewInfoConfigurators tree(viewInfos);
    for (UInt32 i = 0; i < tree.getCount(); i++) {
        const CMetadataItemViewInfoConfigurator& node = *tree[i];
        // A node at the top is either an item, with a view info, or a group, where the view info
        // is null. The null test has to come first. An item found at this level belongs to no
        // group, and the search ends.
        if ((node.getViewInfo() != nullptr) && (node.getViewInfo()->getMetadataItem().getItemID() == itemID))
            return "";
        // The view infos of the children are used unchecked: a group is expected to hold items and
        // no further groups.
        for (UInt32 j = 0; j < node.getChildren().getCount(); j++)
            if (node.getChildren()[j]->getViewInfo()->getMetadataItem().getItemID() == itemID)
                return sApplicationItemUTF8(node.getName());
    }
    return "absent";
}

// Goes through the set-up in three stages: refused before the media layer has started, carried out
// after it, and without effect when called again. The stages build on the shared state left by the
// one before, so their order matters, and the function can run just once in a process.
std::string sSetUpInAFreshProcess()
{
    CProblems problems;
    // These are the process's shared objects, not copies. The checks below see through these
    // references what the set-up does to them.
    CHYMetadataRegistry& shared = CHYMetadataRegistry::getSharedRegistry();
    CMetadataItemViewInfos& convert = CMetadataItemViewInfos::getConvertColumnSettings();
    CMetadataItemViewInfos& search = CMetadataItemViewInfos::getSearchColumnSettings();

    // Before the media file registry's start-up: refused and reported, nothing registered or added.
    {
        // The capture is limited to this block, so that it takes the message of the refused call
        // and nothing from the later stages.
        CLogCapture capture;
        sSetUpMetadata();
        std::string log = capture.take();
        problems.check(log.find("ApplicationMetadataItems.cpp") != std::string::npos,
                       "file not named: " + log);
        problems.check(log.find("sSetUpMetadata") != std::string::npos, "function not named: " + log);
        problems.check(log.find("The media file registry has not started") != std::string::npos,
                       "no reason: " + log);
    }
    // The refused call must leave no trace. It must not count as the single run either, since the
    // next call to the same function has to do the whole work.
    problems.check(shared.getItem('FlNm') == nullptr, "items registered before the media layer");
    problems.check(shared.getFamilies(0xFFFFFFFF, 0).isEmpty(), "families registered before the media layer");
    problems.check(convert.getViewInfos().isEmpty() && search.getViewInfos().isEmpty(),
                   "columns added before the media layer");

    // The media file registry's start-up: the tag families and the services. A setting restored from the
    // preferences is in the list already.
    sRegisterStandInTagFamilies(shared, false);
    CMediaFormatServices::setServices(sServicesDouble());
    // Static, because the shared column list is given its address and goes on living after this
    // function returns.
    static const CStringMetadataItem sRestoredFilename('FlNm', CString("Filename"), CString("Filename"), 3);
    // The values differ from the default on purpose: all switches off and a width of 42. If the
    // set-up replaced a column that is present already, the row for 'FlNm' in the table below
    // would show it.
    convert.addMetadataItem(&sRestoredFilename, false, false, false, 42);
    // Some width other than 100, so that the check after the set-up proves that the default was
    // set and not merely left alone.
    sSetDefaultColumnWidth(77);

    sSetUpMetadata();

    problems.check(shared.getFamilies(16, 0).isEmpty(), "a family of category 16");
    problems.check(sFamilyIDs(shared.getFamilies(32, 0)) == std::vector<std::string>{"CFMI"},
                   "File Info not 32");
    problems.check(shared.getItemsOfFamily('CFMI', 0, 0).getCount() == 9, "File Info items");
    problems.check(sEquivalentIDs(shared.getEquivalents('TYER')) ==
                       std::vector<std::string>{"FLYe", "M4Yr", "ICRD", "iTYr", "FLDa", "VoDa"},
                   "year equivalents: " + sJoined(sEquivalentIDs(shared.getEquivalents('TYER'))));
    problems.check(sGetDefaultColumnWidth() == 100,
                   "default width " + std::to_string(sGetDefaultColumnWidth()));

    // The convert window: its rows in order, then the tag families' items.
    std::vector<std::string> convertIDs = sViewInfoIDs(convert);
    // Of the 25 built-in items 23 have a row here; 'FlNX' and 'LNam' get none in the convert
    // window. 'FlNm' is first, where the restored setting already stood.
    std::vector<std::string> expectedConvertRows = {
        "FlNm", "FlTy", "ACdc", "ABts", "ARte", "AChn", "FlFS", "LFNm", "LPth", "Dura", "BtRt", "APek",
        "ARMS", "VCdc", "VSze", "VRte", "FIda", "FIrs", "FlCD", "FlMD", "FlFC", "VWid", "VHei"};
    // The size is tested first because std::equal reads as many entries from the actual list as
    // there are expected ones, without a check of its end. Being strictly longer also proves that
    // tag columns follow the fixed rows.
    problems.check((convertIDs.size() > expectedConvertRows.size()) &&
                       std::equal(expectedConvertRows.begin(), expectedConvertRows.end(), convertIDs.begin()),
                   "convert rows: " + sJoined(convertIDs));
    struct SSettingRow
    {
        const CMetadataItemViewInfos* mViewInfos;
        UInt32 mItemID;
        const char* mSetting;
    };
    // Samples of both lists. The tag columns have a width of 100, so they take the new default and
    // not the 77 set earlier. 'FlPT' differs between the lists: it is an ordinary tag column for
    // converting, but has a row of its own in the search list, with a width of 140.
    const SSettingRow settings[] = {
        // The restored setting stays as it was.
        {&convert, 'FlNm', "0 0 0 42"},
        {&convert, 'FlTy', "0 1 0 132"},
        {&convert, 'LFNm', "1 1 0 225"},
        {&convert, 'Dura', "0 1 0 91"},
        {&convert, 'FlFC', "0 0 0 140"},
        {&convert, 'VHei', "0 0 0 95"},
        // Tag items: searchable, shown, not searched, the default width; derived ones not at all.
        {&convert, 'TIT2', "1 1 0 100"},
        {&convert, 'FlPT', "1 1 0 100"},
        {&convert, 'iTAl', "absent"},
        {&convert, 'DBu1', "absent"},
        {&search, 'FlNm', "1 1 1 225"},
        {&search, 'DBdt', "0 1 0 120"},
        {&search, 'DBu1', "1 1 1 200"},
        {&search, 'DBu3', "1 1 1 200"},
        {&search, 'MAAd', "0 1 0 100"},
        {&search, 'LNam', "1 0 0 200"},
        {&search, 'DBin', "0 0 0 55"},
        {&search, 'FlFC', "1 0 1 140"},
        {&search, 'FlPT', "1 0 1 140"},
        {&search, 'DBu4', "1 0 0 200"},
        {&search, 'DBuU', "1 0 0 200"},
        {&search, 'TIT2', "1 1 0 100"},
        {&search, 'iTAl', "1 1 0 100"},
        {&search, 'SMTT', "1 1 0 100"},
    };
    for (const SSettingRow& row : settings) {
        std::string setting = sViewInfoText(*row.mViewInfos, row.mItemID);
        problems.check(setting == row.mSetting,
                       std::string(row.mViewInfos == &convert ? "convert " : "search ") + sID(row.mItemID) +
                           ": " + setting);
    }
    // Spot checks of the order at the indexes 0, 5, 15, 29 and 58. The size test comes first and
    // keeps the indexes in range; it also requires further columns after 'DBuU', the tag items.
    // Inserting a row shifts the indexes behind it.
    std::vector<std::string> searchIDs = sViewInfoIDs(search);
    problems.check((searchIDs.size() > 59) && (searchIDs[0] == "FlNm") && (searchIDs[5] == "DBdt") &&
                       (searchIDs[15] == "DBu1") && (searchIDs[29] == "FlPT") && (searchIDs[58] == "DBuU"),
                   "search rows: " + sJoined(searchIDs));
    // Groups: the database's items, the Pro Tools item, the tag items under their families.
    problems.check(sGroupOf(search, 'DBdt') == "Database", "DBdt group: " + sGroupOf(search, 'DBdt'));
    // The group bears the name under which the family was registered: "Pro Tools" for 'ProT', and
    // "Soundminer" for 'SNDM' below.
    problems.check(sGroupOf(search, 'FlPT') == "Pro Tools", "FlPT group: " + sGroupOf(search, 'FlPT'));
    problems.check(sGroupOf(search, 'SMTT') == "Soundminer", "SMTT group: " + sGroupOf(search, 'SMTT'));
    problems.check(sGroupOf(search, 'FlTy') == "", "FlTy group: " + sGroupOf(search, 'FlTy'));

    // Once only: a second call changes nothing.
    size_t convertCount = convertIDs.size();
    size_t searchCount = searchIDs.size();
    // The ID lists taken before this call are copies, so they still hold the old state.
    // Equivalents and columns are both counted again, as either could be added a second time.
    sSetUpMetadata();
    problems.check(shared.getEquivalents('TYER').getCount() == 6, "year equivalents added twice");
    problems.check((sViewInfoIDs(convert).size() == convertCount) &&
                       (sViewInfoIDs(search).size() == searchCount),
                   "columns added twice");
    // No text means that each check passed; the caller turns that into the exit code.
    return problems.getText();
}

} // namespace

// Runs the set-up in a child process, so the shared registry, services and columns of the test
// process stay as they are. The child exits with 0 when no problem was noted. Otherwise it exits
// with 1 and writes the problems to stderr, which GoogleTest shows with the failure.
TEST_F(ApplicationMetadataSetUpDeathTest, RunsOnceAndOnlyAfterTheMediaFileRegistry)
{
    // The child leaves through std::exit and never reaches TearDown, so it removes the test folder
    // itself. The overload with an error code is used there, so a folder that cannot be removed
    // raises no exception and does not hide the result.
    std::string folder = mFolder;
    EXPECT_EXIT(
        {
            std::string problems = sSetUpInAFreshProcess();
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            std::fputs(problems.c_str(), stderr);
            std::exit(problems.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
