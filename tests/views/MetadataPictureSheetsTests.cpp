#include "../TemporaryFolder.h"
#include "../WidgetTestSupport.h"
#include "MetadataStoragesTestSupport.h"
#include "framework/CImageX.h"
#include "media/CMP4MetadataItems.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/MetadataPictureSheets.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <vector>

namespace {

CData sEncoded(const QColor& color, const char* format)
{
    // The 24x16 size differs from the 20x10 file taken in a later test, so a size check there can
    // tell a replaced picture from a kept one.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return CData(bytes.constData(), UInt32(bytes.size()));
}

std::string sBytes(const CData& data)
{
    // The length is passed explicitly because encoded images contain zero bytes, at which a plain
    // C string conversion would stop.
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

// Removal happens in the destructor, so the folder also goes away when a failed ASSERT returns
// early from a test.
struct TemporaryFolder
{
    std::string mPath = makeTemporaryFolder();
    ~TemporaryFolder() { removeTemporaryFolder(mPath); }
    const std::string& path() const { return mPath; }
};

using metadatastoragestest::Storages;

// The image type is fixed to 'PNG ', so the data passed in must be PNG for the tag and the bytes
// to agree. The temporary picture is destroyed here once it has been set on the storage.
void sSetPicture(CMetadataValueStorage* storage, const CData& png, UInt32 pictureType,
                 const char* description)
{
    SID3TagAttachedPicture* picture = nullptr;
    SID3TagAttachedPicture::create(picture, 'PNG ', png, pictureType, CString(description));
    CID3TagAttachedPictureMetadataItem::setPicture(*picture,
                                                   TPtrArray<CMetadataValueStorage*>(storage, false));
    SID3TagAttachedPicture::destroy(picture);
}

// sPicture fills this by position, so the field order must match its initializer list.
struct SPicture
{
    UInt32 mImageType;
    std::string mData;
    UInt32 mPictureType;
    std::string mDescription;
};

// Everything needed is copied out before the picture is destroyed. The provider must hold a
// picture, since the pointer is used directly.
SPicture sPicture(const CMetadataValueProvider& provider)
{
    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(provider);
    SPicture result{picture->mImageType, sBytes(picture->mImageData), picture->mPictureType,
                    picture->mDescription.getUTF8String()};
    SID3TagAttachedPicture::destroy(picture);
    return result;
}

QImage sDecoded(const CData& data)
{
    QImage image;
    image.loadFromData(static_cast<const uchar*>(data.getBytePtr()), int(data.getLength()));
    // QImage equality also compares pixel formats, so both sides of a comparison are brought to
    // ARGB32 first.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// GoogleTest builds a new fixture for each test, so sheet state doesn't leak from one test to the
// next.
class MetadataPictureSheetsTests : public uitest::WidgetTest
{
protected:
    ID3AttachedPictureWindow mSheet;
    CData mRed = sEncoded(Qt::red, "PNG");
    CData mBlue = sEncoded(Qt::blue, "PNG");
};

TEST_F(MetadataPictureSheetsTests, DifferingPicturesShowTheMultipleImagesPictureAndTheFirstType)
{
    Storages storages;
    sSetPicture(storages.add(), mRed, 3, "front");
    sSetPicture(storages.add(), mBlue, 4, "front");
    sSetPicture(storages.add(), mRed, 3, "back");
    mSheet.setupUIWithMetadataValueProviders(storages.mArray);
    ASSERT_EQ(mSheet.pictureTypePopUpButton()->count(), 21);
    EXPECT_EQ(mSheet.pictureTypePopUpButton()->itemText(0).toStdString(), "Other");
    // The storages hold types 3, 4 and 3. The popup shows the first one, and its index equals the
    // type number, so 3 selects entry 3.
    EXPECT_EQ(mSheet.pictureTypePopUpButton()->currentIndex(), 3);
    EXPECT_EQ(mSheet.imageView()->image().convertToFormat(QImage::Format_ARGB32),
              sDecoded(MetadataPictureSheet::multipleImagesPicture().getData()));
    EXPECT_EQ(mSheet.descriptionTextField()->text(), MetadataEditSheet::multipleValuesText());
    // Index 1 is the PNG entry, matching the type stored in all three pictures.
    EXPECT_EQ(mSheet.imageStorageTypePopUpButton()->currentIndex(), 1);
    mSheet.show();
    uitest::saveGrab(&mSheet, "three-storages");

    // Only the picture type is changed: each storage keeps its own image and description, and no
    // placeholder picture is embedded anywhere.
    mSheet.pictureTypePopUpButton()->setCurrentIndex(0);
    mSheet.collectUIToMetadataValueStorages(storages.mArray);
    const CData expected[] = {mRed, mBlue, mRed};
    const char* descriptions[] = {"front", "front", "back"};
    for (UInt32 i = 0; i < 3; i++) {
        SPicture picture = sPicture(*storages.mArray[i]);
        EXPECT_EQ(picture.mData, sBytes(expected[i])) << i;
        EXPECT_EQ(picture.mDescription, descriptions[i]) << i;
        // Types 3, 4 and 3 all become 0, because the popup choice applies to the whole selection.
        EXPECT_EQ(picture.mPictureType, 0u) << i;
    }
}

TEST_F(MetadataPictureSheetsTests, StoragesWithoutPicturesShowTheNoImagePictureAndWriteNone)
{
    Storages storages;
    storages.add();
    storages.add();
    mSheet.setupUIWithMetadataValueProviders(storages.mArray);
    EXPECT_EQ(mSheet.pictureTypePopUpButton()->currentIndex(), 0);
    EXPECT_TRUE(mSheet.descriptionTextField()->text().isEmpty());
    EXPECT_EQ(mSheet.imageView()->image().convertToFormat(QImage::Format_ARGB32),
              sDecoded(MetadataPictureSheet::noImagePicture().getData()));
    // A description without an image must not be enough to create an APIC frame.
    mSheet.descriptionTextField()->setText("typed");
    mSheet.collectUIToMetadataValueStorages(storages.mArray);
    for (UInt32 i = 0; i < 2; i++)
        EXPECT_FALSE(storages.mArray[i]->hasValue('APIC')) << i;
}

TEST_F(MetadataPictureSheetsTests, ATakenPictureIsEncodedAsTheStorageTypeSays)
{
    TemporaryFolder folder;
    const std::string path = folder.path() + "/green.png";
    QImage green(20, 10, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString(path)));

    struct SCase
    {
        int mIndex;
        UInt32 mImageType;
    } cases[] = {{0, 'JPEG'}, {1, 'PNG '}};
    // The same sheet serves both passes, so setup must run again to replace the image and storage
    // type left by the JPEG pass.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mIndex);
        Storages storages;
        sSetPicture(storages.add(), mRed, 3, "d");
        mSheet.setupUIWithMetadataValueProviders(storages.mArray);
        ASSERT_TRUE(mSheet.imageView()->takeImageFile(QString::fromStdString(path)));
        mSheet.imageStorageTypePopUpButton()->setCurrentIndex(c.mIndex);
        mSheet.collectUIToMetadataValueStorages(storages.mArray);
        SPicture picture = sPicture(*storages.mArray[0]);
        EXPECT_EQ(picture.mImageType, c.mImageType);
        CData data(picture.mData.data(), UInt32(picture.mData.size()));
        // The type is detected from the bytes as well as read from the field. The source file is
        // PNG in both passes, so the JPEG case passes only if the image was really re-encoded and
        // not just relabelled.
        EXPECT_EQ(CImageX::getImageTypeFromData(data), c.mImageType);
        EXPECT_EQ(sDecoded(data).size(), QSize(20, 10));
        EXPECT_EQ(picture.mDescription, "d");
    }
}

TEST_F(MetadataPictureSheetsTests, TheNoneStorageTypeRemovesThePicture)
{
    Storages storages;
    sSetPicture(storages.add(), mRed, 3, "d");
    mSheet.setupUIWithMetadataValueProviders(storages.mArray);
    // Index 2 is the entry for storing no image; collecting with it selected deletes the existing
    // picture.
    mSheet.imageStorageTypePopUpButton()->setCurrentIndex(2);
    mSheet.collectUIToMetadataValueStorages(storages.mArray);
    EXPECT_FALSE(CID3TagAttachedPictureMetadataItem().hasValue(*storages.mArray[0]));
}

TEST_F(MetadataPictureSheetsTests, CoverArtKeepsDifferingCoversAndWritesATakenOne)
{
    MPEG4CovertArtWindow sheet;
    Storages storages;
    for (const CData& data : {mRed, mBlue}) {
        SMP4CoverArt* cover = SMP4CoverArt::create('PNG ', data);
        CMP4CoverArtMetadataItem::setCoverArt(*cover,
                                              TPtrArray<CMetadataValueStorage*>(storages.add(), false));
        SMP4CoverArt::destroy(cover);
    }
    sheet.setupUIWithMetadataValueProviders(storages.mArray);
    EXPECT_EQ(sheet.imageView()->image().convertToFormat(QImage::Format_ARGB32),
              sDecoded(MetadataPictureSheet::multipleImagesPicture().getData()));
    // Nothing was edited, so red and blue must survive. Writing the displayed picture back would
    // make both covers identical.
    sheet.collectUIToMetadataValueStorages(storages.mArray);
    const CData expected[] = {mRed, mBlue};
    for (UInt32 i = 0; i < 2; i++) {
        SMP4CoverArt* cover = CMP4CoverArtMetadataItem::getCoverArt(*storages.mArray[i]);
        EXPECT_EQ(sBytes(cover->mImage), sBytes(expected[i])) << i;
        SMP4CoverArt::destroy(cover);
    }

    TemporaryFolder folder;
    const std::string path = folder.path() + "/cover.png";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    ASSERT_TRUE(sheet.imageView()->takeImageFile(QString::fromStdString(path)));
    // Index 0 selects JPEG, so the yellow PNG has to be converted, and the single taken image
    // replaces both differing covers.
    sheet.imageStorageTypePopUpButton()->setCurrentIndex(0);
    sheet.collectUIToMetadataValueStorages(storages.mArray);
    for (UInt32 i = 0; i < 2; i++) {
        SMP4CoverArt* cover = CMP4CoverArtMetadataItem::getCoverArt(*storages.mArray[i]);
        // A multi-character literal has type int, so the cast keeps both sides of the comparison
        // unsigned.
        EXPECT_EQ(cover->mImageType, UInt32('JPEG')) << i;
        EXPECT_EQ(CImageX::getImageTypeFromData(cover->mImage), UInt32('JPEG')) << i;
        SMP4CoverArt::destroy(cover);
    }
    // Removal works directly on the storages, with no collect call afterwards.
    sheet.removeForMetadataValueStorages(storages.mArray);
    for (UInt32 i = 0; i < 2; i++)
        EXPECT_FALSE(CMP4CoverArtMetadataItem().hasValue(*storages.mArray[i])) << i;
}

} // namespace
