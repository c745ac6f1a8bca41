/*
 * Decodes images held in memory through CImage and compares the type, size, pixel format and bytes
 * that come out. Most data is made on the spot: an SPNG or SJPEG description is encoded, the bytes
 * go into a CMemoryDataSource, a CByteParceller reads from that, and sDecode returns the bitmap.
 * PNG keeps values exactly and is compared byte for byte, JPEG within a small tolerance. Failed
 * decoding has one outcome, a single transparent RGBA pixel, which sExpectEmptyBitmap checks.
 */
#include "toolbox/CImage.h"

#include "toolbox/CByteParceller.h"
#include "toolbox/CString.h"

#include "BitmapBytes.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../JPEGFixture.h"
#include <png.h>

namespace {

using Bytes = std::vector<UInt8>;

// Bytes in memory as a data source. Reads past the end fail, as they do in the mapped file source.
class CMemoryDataSource : public CDataSource
{
public:
    // The bytes are copied, so a temporary may be passed. closed, when given, must outlive the
    // source, because close() writes through it. With failReads even a read of no bytes fails.
    CMemoryDataSource(const Bytes& bytes, bool* closed = nullptr, bool failReads = false)
        : mBytes(bytes), mClosed(closed), mFailReads(failReads)
    {
    }

    UInt64 getSize() override { return mBytes.size(); }
    ResultCode readData(void* buffer, UInt64 length) override
    {
        // With 10 bytes and the position at 8, a read of 3 is more than the 2 left. It fails as a
        // whole: nothing is copied and the position stays.
        if (mFailReads || (length > mBytes.size() - mPosition))
            return kDataSourceReadBeyondEndError;
        // An empty vector may have a null data pointer, which memcpy must not be given even for a
        // length of 0.
        if (length > 0)
            std::memcpy(buffer, mBytes.data() + mPosition, size_t(length));
        mPosition += size_t(length);
        return kNoError;
    }
    UInt64 getPos() override { return mPosition; }
    ResultCode setPos(UInt32 mode, SInt64 offset) override
    {
        // Mode 0 counts from the start and any other mode from the current position: at 8, an
        // offset of -3 leads to 5.
        mPosition = size_t((mode == 0) ? offset : SInt64(mPosition) + offset);
        return kNoError;
    }
    void close() override
    {
        if (mClosed != nullptr)
            *mClosed = true;
    }

private:
    Bytes mBytes;
    size_t mPosition = 0;
    bool* mClosed;
    bool mFailReads;
};

// Without imageType the decoder is chosen from the data. A given type is used even if the bytes
// are of another kind, as the wrong-type checks need.
CBitmap sDecode(const Bytes& bytes, const TOptional<OSType>& imageType = TOptional<OSType>())
{
    return CImage(CByteParceller(new CMemoryDataSource(bytes)), imageType).getBitmap();
}

// A transparent pixel means four zero bytes, alpha included. The format is compared too, since an
// RGB pixel has no alpha to be transparent with.
void sExpectEmptyBitmap(const CBitmap& bitmap, const std::string& what)
{
    EXPECT_EQ(bitmap.getSize(), (S2DSizeSInt32{1, 1})) << what;
    EXPECT_EQ(bitmap.getPixelFormat(), CBitmap::kPixelFormatRGBA8888) << what;
    EXPECT_EQ(sBitmapBytes(bitmap), Bytes(4, 0)) << what;
}

// PNG fixtures, written with libpng.

struct SPNG
{
    UInt32 width;
    UInt32 height;
    int colorType;
    int bitDepth;
    bool interlaced;
    std::vector<Bytes> rows; // packed as the file stores them
    std::vector<png_color> palette;
    Bytes transparency;       // palette alphas
    // -1 stands for none, because 0 is a grey value that can itself be the transparent one.
    int transparentGrey = -1; // grey images: the value that is transparent
};

// libpng calls this once for each piece it writes, so the bytes are appended. The pointer given to
// png_set_write_fn comes back through png_get_io_ptr.
void sAppendPNGBytes(png_structp png, png_bytep bytes, size_t count)
{
    Bytes* output = static_cast<Bytes*>(png_get_io_ptr(png));
    output->insert(output->end(), bytes, bytes + count);
}

// The fixture has to be consistent: libpng reads as many rows as height says and as many bytes
// from each as width, colour type and depth require, without knowing the vectors' sizes.
Bytes sEncodePNG(const SPNG& image)
{
    Bytes output;
    // These point into the caller's rows and copy nothing. libpng's interface takes them as
    // non-const.
    std::vector<png_bytep> rows;
    for (const Bytes& row : image.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. The test
    // is marked as failed, and an empty result is returned in place of half-written data.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "PNG fixture failed";
        return Bytes();
    }
    png_set_write_fn(png, &output, sAppendPNGBytes, nullptr);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // come ahead of the pixels.
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    // There may be fewer alphas than colours: with {0, 128} for three colours the third stays
    // opaque, as the 2-bit palette case expects.
    if (!image.transparency.empty())
        png_set_tRNS(png, info, image.transparency.data(), int(image.transparency.size()), nullptr);
    if (image.transparentGrey >= 0) {
        png_color_16 grey = {};
        grey.gray = png_uint_16(image.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // For an interlaced image this call makes all the passes itself, so fixtures give complete
    // rows either way.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return output;
}

using jpegfixture::SJPEG;

Bytes sEncodeJPEG(const SJPEG& image)
{
    return jpegfixture::encodeJPEG(image);
}

// 24 × 16 pixels: the upper 8 rows one colour, the lower 8 rows another.
SJPEG sTwoBandJPEG(J_COLOR_SPACE colorSpace, const Bytes& upper, const Bytes& lower, bool jfif = true)
{
    // upper and lower each hold one pixel in the given colour space: 3 bytes for RGB, 1 for grey,
    // 4 for CMYK. The colour changes at row 8, on the border between 8 × 8 blocks, so a block of
    // full-size samples has a single colour and loses little in coding.
    SJPEG image = {24, 16, colorSpace, {}, jfif};
    for (UInt32 y = 0; y < 16; y++)
        for (UInt32 x = 0; x < 24; x++)
            image.pixels.insert(image.pixels.end(), (y < 8) ? upper.begin() : lower.begin(),
                                (y < 8) ? upper.end() : lower.end());
    return image;
}

// Compares as many bytes as expected holds, each within 3, because JPEG doesn't keep values
// exactly. In an RGB bitmap with rows of 72 bytes, the pixel at 23, 7 starts at 7 × 72 + 23 × 3 =
// 573. The coordinates must lie within the bitmap.
void sExpectNear(const CBitmap& bitmap, SInt32 x, SInt32 y, const Bytes& expected, const std::string& what)
{
    const UInt8* pixel = static_cast<const UInt8*>(bitmap.getPixels().getBytePtr()) +
                         y * bitmap.getRowBytes() + x * bitmap.getBytesPerPixel();
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(pixel[i], expected[i], 3) << what << " at " << x << "," << y << " byte " << i;
}

TEST(ImageType, DetectsTypeFromTheBytes)
{
    // Several cases sit at the shortest length that is enough: three bytes settle a JPEG and four
    // a PNG, while 0x89 'P' 'N' settles nothing. The second case has zeros in place of the
    // markers, so the text JFIF at offset 6 is enough by itself. The fifth has a broken second
    // marker and only half of that text, so it gets no type.
    struct SCase
    {
        Bytes bytes;
        TOptional<OSType> type;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, CImage::kImageTypeJPEG},
        {{0, 0, 0, 0, 0, 0, 'J', 'F', 'I', 'F'}, CImage::kImageTypeJPEG},
        // Exif and every other JPEG start with two markers.
        {{0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f'}, CImage::kImageTypeJPEG},
        {{0xFF, 0xD8, 0xFF}, CImage::kImageTypeJPEG},
        {{0xFF, 0xD8, 0x00, 0xE0, 0, 16, 'J', 'F'}, TOptional<OSType>()},
        {{0x89, 'P', 'N', 'G'}, CImage::kImageTypePNG},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, CImage::kImageTypePNG},
        {{0x89, 'P', 'N'}, TOptional<OSType>()},
        {{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, TOptional<OSType>()},
        {{}, TOptional<OSType>()},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CImage::getImageTypeFromData(CData(c.bytes.data(), UInt32(c.bytes.size()))), c.type)
            << c.bytes.size();
}

TEST(ImageType, ExtensionsAndMIMETypes)
{
    struct SCase
    {
        const char* text;
        TOptional<OSType> type;
    };
    // The text may be a file name or a bare extension, in either case of letters. What follows the
    // last dot decides, so "image.png.bak" has no image type.
    SCase extensions[] = {
        {"Photo.JPEG", CImage::kImageTypeJPEG},
        {"jpg", CImage::kImageTypeJPEG},
        {"cover.jpe", CImage::kImageTypeJPEG},
        {"x.JIF", CImage::kImageTypeJPEG},
        {"a.jfif", CImage::kImageTypeJPEG},
        {"jfi", CImage::kImageTypeJPEG},
        {"png", CImage::kImageTypePNG},
        {"Cover.PNG", CImage::kImageTypePNG},
        {"gif", TOptional<OSType>()},
        {"image.png.bak", TOptional<OSType>()},
        {"", TOptional<OSType>()},
    };
    for (const SCase& c : extensions)
        EXPECT_EQ(CImage::getImageTypeForExtension(CString(c.text)), c.type) << c.text;

    // The "image/" prefix may be left out, but a different prefix or a trailing parameter isn't
    // ignored: "text/png" and "image/png; q=1" give no type.
    SCase mimeTypes[] = {
        {"PNG", CImage::kImageTypePNG},          {"image/png", CImage::kImageTypePNG},
        {"IMAGE/PNG", CImage::kImageTypePNG},    {"image/jpeg", CImage::kImageTypeJPEG},
        {"image/jpg", CImage::kImageTypeJPEG},   {"JPEG", CImage::kImageTypeJPEG},
        {"image/gif", TOptional<OSType>()},      {"text/png", TOptional<OSType>()},
        {"image/png; q=1", TOptional<OSType>()}, {"", TOptional<OSType>()},
    };
    for (const SCase& c : mimeTypes)
        EXPECT_EQ(CImage::getImageTypeForMIMEType(CString(c.text)), c.type) << c.text;

    // The way back isn't symmetrical: several extensions lead to JPEG, but ".jpg" is the one
    // returned, with its dot.
    EXPECT_EQ(CImage::getExtensionForImageType(CImage::kImageTypePNG), CString(".png"));
    EXPECT_EQ(CImage::getExtensionForImageType(CImage::kImageTypeJPEG), CString(".jpg"));
    EXPECT_TRUE(CImage::getExtensionForImageType('GIFf').isEmpty());
    EXPECT_TRUE(CImage::getExtensionForImageType(0).isEmpty());
    EXPECT_EQ(CImage::getMIMETypeForImageType(CImage::kImageTypePNG), CString("image/png"));
    EXPECT_EQ(CImage::getMIMETypeForImageType(CImage::kImageTypeJPEG), CString("image/jpeg"));
    EXPECT_TRUE(CImage::getMIMETypeForImageType(0).isEmpty());
}

TEST(ImageJPEG, DecodesToRGB888)
{
    // upper and lower are the expected RGB values, not the encoded ones. The CMYK results fit ink
    // × black / 255 on inverted inks: 255 × 255 / 255 = 255 for the red of the first band, and 255
    // × 127 / 255 = 127 for each channel of the second.
    struct SCase
    {
        const char* what;
        SJPEG image;
        Bytes upper;
        Bytes lower;
    } cases[] = {
        {"JFIF", sTwoBandJPEG(JCS_RGB, {200, 100, 50}, {20, 40, 250}), {200, 100, 50}, {20, 40, 250}},
        {"Exif", sTwoBandJPEG(JCS_RGB, {200, 100, 50}, {20, 40, 250}, false), {200, 100, 50}, {20, 40, 250}},
        // Grey images come out as RGB.
        {"grey", sTwoBandJPEG(JCS_GRAYSCALE, {230}, {30}), {230, 230, 230}, {30, 30, 30}},
        // So do CMYK images, inks stored inverted as Adobe's encoders do (255 is no ink).
        {"CMYK",
         sTwoBandJPEG(JCS_CMYK, {255, 0, 0, 255}, {255, 255, 255, 127}),
         {255, 0, 0},
         {127, 127, 127}},
    };
    for (const SCase& c : cases) {
        Bytes bytes = sEncodeJPEG(c.image);
        // sDecode depends on this detection, so a miss stops the test here and doesn't turn up
        // later as an unexplained empty bitmap.
        ASSERT_EQ(CImage::getImageTypeFromData(CData(bytes.data(), UInt32(bytes.size()))),
                  TOptional<OSType>(CImage::kImageTypeJPEG))
            << c.what;
        CBitmap bitmap = sDecode(bytes);
        EXPECT_EQ(bitmap.getPixelFormat(), CBitmap::kPixelFormatRGB888) << c.what;
        EXPECT_EQ(bitmap.getSize(), (S2DSizeSInt32{24, 16})) << c.what;
        // 24 pixels × 3 bytes: the rows have no padding.
        EXPECT_EQ(bitmap.getRowBytes(), 72) << c.what;
        EXPECT_EQ(bitmap.getPixels().getLength(), 72u * 16) << c.what;
        // Opposite corners of each band are checked. Rows 7 and 8 lie on the two sides of the
        // colour change, so a shift by one row would show.
        sExpectNear(bitmap, 0, 0, c.upper, c.what);
        sExpectNear(bitmap, 23, 7, c.upper, c.what);
        sExpectNear(bitmap, 0, 8, c.lower, c.what);
        sExpectNear(bitmap, 23, 15, c.lower, c.what);
    }
}

TEST(ImageJPEG, BrokenDataGivesOneTransparentPixel)
{
    Bytes whole = sEncodeJPEG(sTwoBandJPEG(JCS_RGB, {200, 100, 50}, {20, 40, 250}));
    Bytes truncated(whole.begin(), whole.begin() + whole.size() / 2);
    sExpectEmptyBitmap(sDecode(truncated), "truncated");
    Bytes header(whole.begin(), whole.begin() + 20);
    sExpectEmptyBitmap(sDecode(header), "header only");
    // The two bytes after the marker give the segment's length, themselves included. 0xFFFF claims
    // 65535 bytes where four follow, and 0x4000 in the next case claims 16384 where three follow.
    sExpectEmptyBitmap(sDecode(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 1, 2, 3, 4}), "bad segment");
    // A skip past the end of the data.
    sExpectEmptyBitmap(sDecode(Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 1, 2, 3}), "long segment");
}

// Colour without alpha stays RGB888, while grey and palette images become RGBA8888 even when every
// pixel is opaque.
TEST(ImagePNG, DecodesEveryColorTypeToItsBitmapFormat)
{
    // Narrow pixels are packed from the high bits down: 0xA0 begins 1, 0, 1 and gives white,
    // black, white, and 0x18 is 00 01 10 00, the palette entries 0, 1 and 2. Of 16-bit samples the
    // high byte is kept: 0x1234 gives 0x12, and 0xFF00 gives 0xFF, where scaling to 8 bits would
    // give 254.
    struct SCase
    {
        const char* what;
        SPNG image;
        SInt32 format;
        Bytes pixels;
    } cases[] = {
        {"RGBA",
         {3, 1, PNG_COLOR_TYPE_RGBA, 8, false, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {}, {}},
         CBitmap::kPixelFormatRGBA8888,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"RGB",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, {}, {}},
         CBitmap::kPixelFormatRGB888,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"RGB 16-bit",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}}, {}, {}},
         CBitmap::kPixelFormatRGB888,
         {0x12, 0xAB, 0xFF}},
        {"grey",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{7, 200}}, {}, {}},
         CBitmap::kPixelFormatRGBA8888,
         {7, 7, 7, 255, 200, 200, 200, 255}},
        {"grey 1-bit",
         {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {{0xA0}}, {}, {}},
         CBitmap::kPixelFormatRGBA8888,
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey with a transparent value",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{0, 9}}, {}, {}, 0},
         CBitmap::kPixelFormatRGBA8888,
         {0, 0, 0, 0, 9, 9, 9, 255}},
        {"grey and alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{50, 60, 70, 80}}, {}, {}},
         CBitmap::kPixelFormatRGBA8888,
         {50, 50, 50, 60, 70, 70, 70, 80}},
        {"palette 2-bit with transparency",
         {3,
          1,
          PNG_COLOR_TYPE_PALETTE,
          2,
          false,
          {{0x18}},
          {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
          {0, 128}},
         CBitmap::kPixelFormatRGBA8888,
         {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}},
        {"palette",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{1, 0}}, {{1, 2, 3}, {4, 5, 6}}, {}},
         CBitmap::kPixelFormatRGBA8888,
         {4, 5, 6, 255, 1, 2, 3, 255}},
    };
    for (const SCase& c : cases) {
        Bytes bytes = sEncodePNG(c.image);
        CBitmap bitmap = sDecode(bytes);
        EXPECT_EQ(bitmap.getPixelFormat(), c.format) << c.what;
        EXPECT_EQ(bitmap.getSize(), (S2DSizeSInt32{SInt32(c.image.width), SInt32(c.image.height)})) << c.what;
        EXPECT_EQ(bitmap.getRowBytes(), SInt32(c.image.width) * bitmap.getBytesPerPixel()) << c.what;
        EXPECT_EQ(sBitmapBytes(bitmap), c.pixels) << c.what;
    }
}

TEST(ImagePNG, DecodesInterlacedImagesAndOtherEncoders)
{
    // Interlacing works in 8 × 8 tiles, so a 9 × 9 image has incomplete tiles at its right and
    // bottom edges. Each pixel contains its own x and y, so one put in the wrong place changes the
    // bytes.
    SPNG image = {9, 9, PNG_COLOR_TYPE_RGBA, 8, true, {}, {}, {}};
    Bytes expected;
    for (UInt8 y = 0; y < 9; y++) {
        Bytes row;
        for (UInt8 x = 0; x < 9; x++)
            row.insert(row.end(), {x, y, UInt8(x * y), UInt8(255 - x)});
        image.rows.push_back(row);
        expected.insert(expected.end(), row.begin(), row.end());
    }
    EXPECT_EQ(sBitmapBytes(sDecode(sEncodePNG(image))), expected);

    // 2 × 2 RGBA from another encoder, its second row stored with the "up" filter.
    Bytes other = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00,
        0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B,
        0x98, 0x18, 0x19, 0xFE, 0x33, 0x72, 0x89, 0xCA, 0xAD, 0x00, 0x00, 0x37, 0x4B, 0x05, 0x66, 0xFF, 0x64,
        0x76, 0xD7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
    };
    CBitmap bitmap = sDecode(other);
    EXPECT_EQ(bitmap.getPixelFormat(), CBitmap::kPixelFormatRGBA8888);
    // The "up" filter stores the difference from the byte above, modulo 256: the second row's
    // first byte, 0 under 255, is stored as 1. Without undoing the filter the lower two pixels
    // would be wrong.
    EXPECT_EQ(sBitmapBytes(bitmap), (Bytes{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40}));
}

TEST(ImagePNG, RowsWiderThanSixteenBitsDecodeWhole)
{
    // 16385 RGBA pixels make rows of 65540 bytes.
    SPNG image = {16385, 2, PNG_COLOR_TYPE_RGBA, 8, false, {Bytes(16385 * 4, 0), Bytes(16385 * 4, 0)},
                  {},    {}};
    // The marks sit at both ends of the second row. A row length cut to 16 bits would be 65540 -
    // 65536 = 4, and they would not end up where they are looked for.
    image.rows[1].back() = 77;
    image.rows[1][0] = 66;
    CBitmap bitmap = sDecode(sEncodePNG(image));
    ASSERT_EQ(bitmap.getSize(), (S2DSizeSInt32{16385, 2}));
    EXPECT_EQ(bitmap.getRowBytes(), 65540);
    Bytes bytes = sBitmapBytes(bitmap);
    ASSERT_EQ(bytes.size(), 131080u);
    // The second row starts right after the first one's 65540 bytes.
    EXPECT_EQ(bytes[65540], 66);
    EXPECT_EQ(bytes.back(), 77);
}

TEST(ImagePNG, TruncatedDataGivesOneTransparentPixel)
{
    // Random pixels hardly compress, so the data is long and the cut at half its length falls
    // among the pixels.
    SPNG image = {64, 64, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {}};
    for (int y = 0; y < 64; y++) {
        Bytes row;
        for (int i = 0; i < 64 * 3; i++)
            row.push_back(UInt8(std::rand()));
        image.rows.push_back(row);
    }
    Bytes whole = sEncodePNG(image);
    // Four bytes are still recognised as PNG, so the decoder has to start and then fail. 8 bytes
    // are the signature alone, 20 end within the header chunk, and 33 end right after it (8 + 25).
    // The last cut takes the 12-byte end chunk, the 4-byte checksum before it and 4 bytes of image
    // data.
    for (size_t length :
         {size_t(4), size_t(8), size_t(20), size_t(33), size_t(50), whole.size() / 2, whole.size() - 20}) {
        Bytes truncated(whole.begin(), whole.begin() + length);
        sExpectEmptyBitmap(sDecode(truncated), "cut at " + std::to_string(length));
    }

    // A chunk claiming more bytes than there are.
    Bytes crafted(whole.begin(), whole.begin() + 33);
    // Chunk lengths are big-endian: 00 10 00 00 claims 1048576 bytes, and two follow.
    crafted.insert(crafted.end(), {0x00, 0x10, 0x00, 0x00, 'I', 'D', 'A', 'T', 0x78, 0x9C});
    sExpectEmptyBitmap(sDecode(crafted), "long chunk");
}

TEST(Image, UnknownOrWrongTypesAndFailedReadsGiveOneTransparentPixel)
{
    Bytes png = sEncodePNG({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3}}, {}, {}, -1});
    Bytes jpeg = sEncodeJPEG(sTwoBandJPEG(JCS_RGB, {200, 100, 50}, {20, 40, 250}));

    sExpectEmptyBitmap(sDecode(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}), "GIF");
    sExpectEmptyBitmap(sDecode(Bytes{}), "empty");
    sExpectEmptyBitmap(sDecode(png, CImage::kImageTypeJPEG), "PNG as JPEG");
    sExpectEmptyBitmap(sDecode(jpeg, CImage::kImageTypePNG), "JPEG as PNG");
    // The same bytes decode under their proper type, so the failure as JPEG came from the type
    // alone.
    EXPECT_EQ(sBitmapBytes(sDecode(png, CImage::kImageTypePNG)), (Bytes{1, 2, 3}));

    bool closed = false;
    // The data is a valid PNG, so only the failing reads can cause the empty bitmap.
    CImage failing(CByteParceller(new CMemoryDataSource(png, &closed, true)));
    sExpectEmptyBitmap(failing.getBitmap(), "failed read");
    // The image still exists here, so the source was closed by the failed decoding and not by the
    // image's end.
    EXPECT_TRUE(closed);
}

TEST(Image, ReadsFromTheParcellersPositionAndClosesIt)
{
    Bytes bytes = {'j', 'u', 'n', 'k'};
    Bytes png = sEncodePNG({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3}}, {}, {}, -1});
    bytes.insert(bytes.end(), png.begin(), png.end());

    bool closed = false;
    CByteParceller parceller(new CMemoryDataSource(bytes, &closed));
    // Decoding has to start at the current position, behind the four junk bytes; from 0 no known
    // type would be found.
    ASSERT_EQ(parceller.setPos(0, 4), kNoError);
    CBitmap bitmap = CImage::decodeBitmap(parceller);
    EXPECT_EQ(bitmap.getPixelFormat(), CBitmap::kPixelFormatRGB888);
    EXPECT_EQ(sBitmapBytes(bitmap), (Bytes{1, 2, 3}));
    // parceller is still in scope, so the close comes from the decoding call.
    EXPECT_TRUE(closed);

    // Copies of an image share it.
    CImage image(CByteParceller(new CMemoryDataSource(png)));
    CImage copy(image);
    // Only the copy is asked, so it must deliver the bitmap without the first object having
    // decoded it.
    EXPECT_EQ(sBitmapBytes(copy.getBitmap()), (Bytes{1, 2, 3}));
}

} // namespace
