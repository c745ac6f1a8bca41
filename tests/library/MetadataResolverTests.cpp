/*
 * Checks how a resolver answers a query for a metadata item from three borrowed sources: the
 * settings, the registry and the asset. The fixture registers items, equivalents and converters;
 * the tests then put values or source mappings into the settings or the asset and compare what the
 * getters return. A typed value comes before the asset's value, and after those come the item's
 * equivalents, passed through a converter where one fits the getter. Test items, converters and
 * the asset mark their output, so an expected text also shows which path produced it.
 */
#include "library/CMetadataResolver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A data item whose text form is its bytes, like a comment frame.
class CTestTextDataMetadataItem : public CDataMetadataItem
{
public:
    using CDataMetadataItem::CDataMetadataItem;
    using CMetadataItem::setValueFromString;
    UInt32 getDataTypeID() const override { return 'TDat'; }
    CMetadataItem* clone() const override { return new CTestTextDataMetadataItem(*this); }
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override
    {
        // The prefix shows that a value went through this method: "take.wav" is stored as
        // "text:take.wav", while bytes read straight from the asset or the settings come out
        // without it.
        std::string bytes = "text:" + text.getUTF8String();
        storage.setData(getItemID(), CData(bytes.data(), UInt32(bytes.size())));
    }
};

// A picture item whose value a file reader keeps as a reference under another ID ('APIs').
class CTestPictureMetadataItem : public CTestTextDataMetadataItem
{
public:
    using CTestTextDataMetadataItem::CTestTextDataMetadataItem;
    // The inherited clone would build the base type, and the copy would lose the hasValue override
    // below.
    CMetadataItem* clone() const override { return new CTestPictureMetadataItem(*this); }
    bool hasValue(const CMetadataValueProvider& provider) const override
    {
        // Either ID is enough, so the picture counts as present although a read of its own ID may
        // give no bytes.
        return provider.hasValue(getItemID()) || provider.hasValue('APIs');
    }
};

// An asset stand-in whose file bytes tell the range that was asked for.
class CTestAsset : public CMetadataObject
{
public:
    CData getFileData(UInt64 offset, UInt32 length) const override
    {
        std::string text = std::to_string(offset) + "+" + std::to_string(length);
        return CData(text.data(), UInt32(text.size()));
    }
};

std::string sDataText(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

CData sData(const std::string& text)
{
    return CData(text.data(), UInt32(text.size()));
}

UInt32 sResolverTextToNumber(UInt32 itemID, const CMetadataValueProvider& provider)
{
    // The ID is that of the item found, not of the one asked for. Parsing is decimal: "2001" gives
    // 2001, and text without a leading number gives 0.
    return UInt32(std::strtoul(provider.getString(itemID).getUTF8String().c_str(), nullptr, 10));
}

CString sResolverNumberToText(UInt32 itemID, const CMetadataValueProvider& provider)
{
    return CString(UInt64(provider.getUInt32(itemID)));
}

// Stands in for the picture converter of the tag families: names the item it read and its bytes.
CData sPictureConverter(UInt32 foundItemID, const CMetadataValueProvider& provider)
{
    return sData("converted " + getMetadataItemKey(foundItemID).getUTF8String() + " " +
                 sDataText(provider.getData(foundItemID)));
}

UInt32 sMarkedNumber(UInt32, const CMetadataValueProvider&)
{
    // Ignores the stored value, so a 77 in a test whose source holds "42" proves that this
    // converter ran.
    return 77;
}
CString sMarkedText(UInt32, const CMetadataValueProvider&)
{
    return CString("marked");
}

class MetadataResolver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRegistry.registerMetadataFamily('ID3 ', CString("ID3"), 1);
        mRegistry.registerMetadataFamily('FLAC', CString("FLAC"), 1);
        mRegistry.registerMetadataFamily('MP4 ', CString("MP4"), 1);
        mRegistry.registerMetadataFamily('CFMI', CString("File Info"), 32);
        for (UInt32 itemID : {'TIT2', 'TALB', 'TYER', 'TPE1'})
            registerText('ID3 ', itemID, 6);
        for (UInt32 itemID : {'FLYe', 'FLTi'})
            registerText('FLAC', itemID, 6);
        for (UInt32 itemID : {'M4Al', 'M4Ti'})
            registerText('MP4 ', itemID, 6);
        registerText('CFMI', 'FlNm', 2);
        mRegistry.registerMetadataItem(
            'ID3 ', CTestTextDataMetadataItem('COMM', CString("Comment"), CString("Comment"), 4 | 8));
        mRegistry.registerMetadataItem(
            'ID3 ', CTestPictureMetadataItem('APIC', CString("Picture"), CString("Picture"), 8));
        mRegistry.registerMetadataItem(
            'MP4 ', CTestTextDataMetadataItem('M4Cv', CString("Cover"), CString("Cover"), 8));
        mRegistry.registerMetadataItem(
            'MP4 ', CTestTextDataMetadataItem('M4Cm', CString("Comment"), CString("Comment"), 8));

        // The order of these calls is the order in which equivalents are searched, so this pair
        // has to precede 'TIT2' with 'M4Ti'. A pair registered this way can be found from either
        // side.
        mRegistry.registerEquivalentItems('FLTi', 'TIT2');
        mRegistry.registerEquivalentItems('TALB', 'M4Al');
        // In the one-way form the first item is the one read and the second the one asked for. The
        // year needs two calls because a number must become text for 'FLYe' and text a number for
        // 'TYER'.
        mRegistry.registerOneWayEquivalentItem('TYER', 'FLYe', sResolverNumberToText);
        mRegistry.registerOneWayEquivalentItem('FLYe', 'TYER', sResolverTextToNumber);
        mRegistry.registerEquivalentItems('TIT2', 'M4Ti');
        mRegistry.registerEquivalentItems('APIC', 'M4Cv', sPictureConverter);
        mRegistry.registerEquivalentItems('COMM', 'M4Cm');
    }

    void registerText(UInt32 familyID, UInt32 itemID, UInt32 flags)
    {
        mRegistry.registerMetadataItem(familyID,
                                       CStringMetadataItem(itemID, CString("Text"), CString("Text"), flags));
    }

    // The resolver is returned by value but refers to the fixture's members, so a test can change
    // the settings or the asset afterwards and the same resolver reads the new state.
    CMetadataResolver resolver() const { return CMetadataResolver(&mSettings, &mRegistry, &mAsset); }

    CMetadataRegistry mRegistry;
    CMetadataSource mSettings;
    CTestAsset mAsset;
};

} // namespace

TEST_F(MetadataResolver, ExcludedItemReadsAsAbsent)
{
    mAsset.setString('TIT2', CString("Asset title"));
    mAsset.setData('APIC', sData("png"));
    // Source 1 is the mark for an excluded item, not the ID of an item to read.
    mSettings.setSourceMetadataItemID('TIT2', 1);
    mSettings.setSourceMetadataItemID('APIC', 1);
    // The local variable hides the method of the same name even in its own initializer, hence
    // this->.
    CMetadataResolver resolver = this->resolver();

    // Exclusion outranks the asset, which does hold a title here; the getters answer with empty
    // values.
    EXPECT_FALSE(resolver.hasValue('TIT2'));
    EXPECT_TRUE(resolver.getString('TIT2').isEmpty());
    EXPECT_EQ(resolver.getUInt32('TIT2'), 0u);
    EXPECT_FALSE(resolver.isItemEnabled('TIT2'));
    EXPECT_EQ(resolver.getData('APIC').getLength(), 0u);
    // Its equivalents still read the asset's value under their own names.
    EXPECT_EQ(resolver.getString('M4Ti').getUTF8String(), "Asset title");
    EXPECT_TRUE(resolver.isItemEnabled('M4Ti'));
    EXPECT_EQ(resolver.getTypeID(), UInt32('MVPr'));
}

TEST_F(MetadataResolver, SettingsThenAssetThenEquivalentsInOrder)
{
    mAsset.setString('TALB', CString("Asset album"));
    mSettings.setString('TALB', CString("Typed album"));
    mAsset.setString('M4Ti', CString("MP4 title"));
    mAsset.setString('FLTi', CString("FLAC title"));
    // 'TPE1' has no registered equivalent, so "take.wav" can reach it just through this mapping.
    mSettings.setSourceMetadataItemID('TPE1', 'FlNm');
    mAsset.setString('FlNm', CString("take.wav"));
    CMetadataResolver resolver = this->resolver();

    EXPECT_EQ(resolver.getString('TALB').getUTF8String(), "Typed album");
    // 'FLTi' was registered as an equivalent of 'TIT2' before 'M4Ti'.
    EXPECT_EQ(resolver.getString('TIT2').getUTF8String(), "FLAC title");
    EXPECT_TRUE(resolver.hasValue('TIT2'));
    EXPECT_EQ(resolver.getString('TPE1').getUTF8String(), "take.wav");
    EXPECT_FALSE(resolver.hasValue('TYER'));

    // An equivalent's typed value comes before the asset's value of a later equivalent.
    mSettings.setString('M4Ti', CString("Typed MP4 title"));
    // Without the FLAC title, 'M4Ti' is the one equivalent of 'TIT2' that still has a value. It
    // has one in the settings and one in the asset, and the typed one wins.
    mAsset.removeValue('FLTi');
    EXPECT_EQ(resolver.getString('TIT2').getUTF8String(), "Typed MP4 title");
}

TEST_F(MetadataResolver, EquivalentItemOfAnotherFamily)
{
    mAsset.setString('M4Al', CString("MP4 album"));
    CMetadataResolver resolver = this->resolver();
    EXPECT_TRUE(resolver.hasValue('TALB'));
    EXPECT_EQ(resolver.getString('TALB').getUTF8String(), "MP4 album");
}

TEST_F(MetadataResolver, YearConvertersBetweenNumberAndText)
{
    mAsset.setUInt32('TYER', 2001);
    CMetadataResolver resolver = this->resolver();
    EXPECT_EQ(resolver.getString('FLYe').getUTF8String(), "2001");

    // A separate asset is needed: mAsset holds 'TYER' itself, which would be read before 'FLYe'
    // and its converter.
    CTestAsset textAsset;
    textAsset.setString('FLYe', CString("2001"));
    CMetadataResolver textResolver(&mSettings, &mRegistry, &textAsset);
    EXPECT_EQ(textResolver.getUInt32('TYER'), 2001u);
    // The converter from 'FLYe' to 'TYER' yields a number, so for a string the text is read as it
    // stands.
    EXPECT_EQ(textResolver.getString('TYER').getUTF8String(), "2001");
}

TEST_F(MetadataResolver, ConvertersServeOnlyTheirOwnGetters)
{
    mRegistry.registerMetadataFamily('zTst', CString("Test"), 1);
    registerText('zTst', 'zSrc', 6);
    registerText('zTst', 'zNum', 6);
    registerText('zTst', 'zTxt', 6);
    mRegistry.registerOneWayEquivalentItem('zSrc', 'zNum', sMarkedNumber);
    mRegistry.registerOneWayEquivalentItem('zSrc', 'zTxt', sMarkedText);
    mAsset.setString('zSrc', CString("42"));
    CMetadataResolver resolver = this->resolver();

    // A converter that returns UInt32 serves getUInt32 alone; the other widths and the string
    // below come from the stored "42".
    EXPECT_EQ(resolver.getUInt32('zNum'), 77u);
    EXPECT_EQ(resolver.getUInt16('zNum'), 42u);
    EXPECT_EQ(resolver.getUInt64('zNum'), 42u);
    EXPECT_EQ(resolver.getString('zNum').getUTF8String(), "42");
    EXPECT_EQ(resolver.getString('zTxt').getUTF8String(), "marked");
    EXPECT_EQ(resolver.getUInt32('zTxt'), 42u);
    EXPECT_EQ(resolver.getSInt32('zTxt'), 42);
    EXPECT_FLOAT_EQ(resolver.getFloat32('zTxt'), 42.0f);
}

TEST_F(MetadataResolver, PictureThroughTheDataConverter)
{
    mAsset.setData('APIC', sData("frame"));
    CMetadataResolver resolver = this->resolver();
    EXPECT_EQ(sDataText(resolver.getData('M4Cv')), "converted APIC frame");
    // The asset's own value is read as it is.
    EXPECT_EQ(sDataText(resolver.getData('APIC')), "frame");
}

// A picture read from a file is held as a reference: the equivalent is found through the item, and the
// converter reads the reference (an MPEG-4 cover from an MP3's picture).
TEST_F(MetadataResolver, PictureHeldAsAReferenceIsFoundThroughItsItem)
{
    CDictionaryX reference;
    reference.setUInt64(CString("start"), 10);
    mAsset.setDictionary('APIs', reference);
    CMetadataResolver resolver = this->resolver();
    EXPECT_TRUE(resolver.hasValue('M4Cv'));
    // The reference lies under 'APIs', so getData of 'APIC' is empty and nothing follows the
    // space. The text still proves that the converter was given 'APIC' as the found item.
    EXPECT_EQ(sDataText(resolver.getData('M4Cv')), "converted APIC ");
    EXPECT_FALSE(resolver.hasValue('M4Cm'));
}

TEST_F(MetadataResolver, DataFromAnotherItemChosenAsSource)
{
    // An editable item takes the text of the displayable item chosen as its source.
    mSettings.setSourceMetadataItemID('COMM', 'FlNm');
    mAsset.setString('FlNm', CString("take.wav"));
    CMetadataResolver resolver = this->resolver();
    EXPECT_EQ(sDataText(resolver.getData('COMM')), "text:take.wav");

    // An item that is not editable reads the source's equivalents instead of the asset's source value.
    mSettings.setSourceMetadataItemID('M4Cv', 'COMM');
    mAsset.setData('COMM', sData("comment"));
    mAsset.setData('M4Cm', sData("mp4 comment"));
    EXPECT_EQ(sDataText(resolver.getData('M4Cv')), "mp4 comment");
    mAsset.removeValue('M4Cm');
    // Empty although the asset still holds "comment" and 'COMM' itself is mapped to 'FlNm': the
    // mapping of the source item is not followed in turn.
    EXPECT_EQ(resolver.getData('M4Cv').getLength(), 0u);

    // Typed for the source item, the value is read from the settings.
    mSettings.setData('COMM', sData("typed"));
    EXPECT_EQ(sDataText(resolver.getData('M4Cv')), "typed");
}

TEST_F(MetadataResolver, FileDataCloneAndMissingSources)
{
    mAsset.setString('TIT2', CString("Title"));
    CMetadataResolver resolver = this->resolver();
    EXPECT_EQ(sDataText(resolver.getFileData(1024, 16)), "1024+16");

    // The caller owns the clone. Reading 'M4Ti' from it needs the registry and the asset, so it
    // shows that both were carried over.
    std::unique_ptr<CMetadataValueProvider> clone(resolver.clone());
    EXPECT_EQ(clone->getTypeID(), UInt32('MVPr'));
    EXPECT_EQ(clone->getString('M4Ti').getUTF8String(), "Title");

    // Without settings, registry or asset every query is answered from what there is.
    CMetadataResolver assetOnly(nullptr, nullptr, &mAsset);
    // 'TIT2' is read directly, but 'M4Ti' would need the registry to find 'TIT2'. With no settings
    // nothing can be excluded, so the item is enabled.
    EXPECT_EQ(assetOnly.getString('TIT2').getUTF8String(), "Title");
    EXPECT_FALSE(assetOnly.hasValue('M4Ti'));
    EXPECT_TRUE(assetOnly.isItemEnabled('TIT2'));
    CMetadataResolver nothing(nullptr, nullptr, nullptr);
    EXPECT_FALSE(nothing.hasValue('TIT2'));
    EXPECT_EQ(nothing.getData('TIT2').getLength(), 0u);
    EXPECT_EQ(nothing.getFileData(0, 4).getLength(), 0u);
}
