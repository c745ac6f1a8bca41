#include "platform/ImageDecoders.h"
#include "platform/ImageEncoders.h"
#include "platform/ImageInternals.h"
#include "platform/Images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../JPEGFixture.h"
#include <sys/resource.h>

using namespace platform;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes sEncodeJPEG(unsigned width, unsigned height, J_COLOR_SPACE colorSpace, bool progressive,
                  const Bytes& pixels)
{
    // libjpeg's own default: a JFIF header for all but CMYK pictures.
    return jpegfixture::encodeJPEG({width, height, colorSpace, pixels, colorSpace != JCS_CMYK, progressive});
}

Bytes sFilled(unsigned width, unsigned height, const Bytes& pixel)
{
    Bytes pixels;
    for (unsigned i = 0; i < width * height; i++)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    return pixels;
}

void sPutBigEndian(Bytes& bytes, size_t offset, uint32_t value, unsigned byteCount)
{
    for (unsigned i = 0; i < byteCount; i++)
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * (byteCount - 1 - i)));
}

// The JPEG with the size in its start-of-frame segment (baseline FF C0 or progressive FF C2) replaced.
Bytes sClaimingJPEG(Bytes jpeg, uint32_t width, uint32_t height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); i++)
        if ((jpeg[i] == 0xFF) && ((jpeg[i + 1] == 0xC0) || (jpeg[i + 1] == 0xC2))) {
            // Marker, length (2), precision (1), height (2), width (2).
            sPutBigEndian(jpeg, i + 5, height, 2);
            sPutBigEndian(jpeg, i + 7, width, 2);
            return jpeg;
        }
    ADD_FAILURE() << "no start-of-frame segment";
    return jpeg;
}

uint32_t sCRC32(const unsigned char* bytes, size_t count)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < count; i++) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return ~crc;
}

// The PNG with the size in its header chunk replaced and the chunk's CRC made to match again, so that
// the header is read as sound.
Bytes sClaimingPNG(Bytes png, uint32_t width, uint32_t height)
{
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), 5 more bytes, CRC (4).
    sPutBigEndian(png, 16, width, 4);
    sPutBigEndian(png, 20, height, 4);
    sPutBigEndian(png, 29, sCRC32(png.data() + 12, 17), 4);
    return png;
}

Bytes sTinyPNG(bool alpha)
{
    Bytes pixels = sFilled(4, 4, alpha ? Bytes{0x20, 0x40, 0x60, 0xFF} : Bytes{0x20, 0x40, 0x60});
    Bytes png;
    EXPECT_TRUE(encodePNG(pixels.data(), 4, 4, 4 * (alpha ? 4 : 3), alpha, png));
    return png;
}

Bytes sTinyJPEG(bool progressive)
{
    Bytes pixels = sFilled(8, 8, {0x20, 0x40, 0x60});
    if (!progressive) {
        // Baseline images come from our own writer.
        Bytes jpeg;
        EXPECT_TRUE(encodeJPEG(pixels.data(), 8, 8, 8 * 3, 90, jpeg));
        return jpeg;
    }
    return sEncodeJPEG(8, 8, JCS_RGB, true, pixels);
}

// Records what it is asked for and refuses it, so that no pixels are ever allocated.
class CRecordingStorage : public CDecodedImageStorage
{
public:
    unsigned char* prepare(const SDecodedImageLayout& layout) override
    {
        mPrepared = true;
        mWidth = layout.mWidth;
        mHeight = layout.mHeight;
        return nullptr;
    }

    bool mPrepared = false;
    unsigned mWidth = 0;
    unsigned mHeight = 0;
};

long sPeakResidentKilobytes()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ImageDecoders, HeadersClaimingMoreThanTheBoundAreRefusedBeforeStoragePrepares)
{
    ASSERT_EQ(kMaxDecodedPixelCount, 100000000u);
    struct SCase
    {
        const char* mName;
        bool mJPEG;
        bool mProgressive;
        uint32_t mWidth, mHeight;
        bool mPrepared;
    } cases[] = {
        {"JPEG at the bound", true, false, 10000, 10000, true},
        {"JPEG one column above it", true, false, 10001, 10000, false},
        {"JPEG of 60000 x 60000", true, false, 60000, 60000, false},
        // Progressive claims make the library allocate a whole image of coefficients before anything is
        // prepared: kept modest here (720 MB), so that a decoder without the bound fails this test rather
        // than the machine.
        {"progressive JPEG above the bound", true, true, 12000, 10000, false},
        {"PNG at the bound", false, false, 20000, 5000, true},
        {"PNG one row above it", false, false, 10000, 10001, false},
        {"PNG of 60000 x 60000", false, false, 60000, 60000, false},
    };
    for (const SCase& c : cases) {
        Bytes bytes = c.mJPEG ? sClaimingJPEG(sTinyJPEG(c.mProgressive), c.mWidth, c.mHeight)
                              : sClaimingPNG(sTinyPNG(false), c.mWidth, c.mHeight);
        CRecordingStorage storage;
        bool decoded = c.mJPEG ? decodeJPEG(bytes.data(), bytes.size(), storage)
                               : decodePNG(bytes.data(), bytes.size(), storage);
        EXPECT_FALSE(decoded) << c.mName;
        EXPECT_EQ(storage.mPrepared, c.mPrepared) << c.mName;
        if (c.mPrepared) {
            // The size read is the claimed one: the bound was passed, not the patch missed.
            EXPECT_EQ(storage.mWidth, c.mWidth) << c.mName;
            EXPECT_EQ(storage.mHeight, c.mHeight) << c.mName;
        }
    }
}

TEST(ImageDecoders, AHugeClaimFailsWithoutTheMemoryItClaims)
{
    // A progressive JPEG of 120 megapixels would make the library allocate and fill 720 MB of coefficients
    // at the start of decompression (one of 60000 × 60000, 21 GB); a PNG of 60000 × 60000, a 14 GB
    // picture.
    Bytes jpeg = sClaimingJPEG(sTinyJPEG(true), 12000, 10000);
    Bytes png = sClaimingPNG(sTinyPNG(true), 60000, 60000);
    ASSERT_LT(jpeg.size(), 1000u);
    long before = sPeakResidentKilobytes();
    EXPECT_EQ(createImageFromEncodedData(jpeg.data(), jpeg.size(), kImageEncodingJPEG), nullptr);
    EXPECT_EQ(createImageFromEncodedData(png.data(), png.size(), kImageEncodingPNG), nullptr);
    EXPECT_LT(sPeakResidentKilobytes() - before, 64 * 1024);
}

// Decoded images

struct SDecodeCase
{
    const char* mName;
    Bytes mBytes;
    EImageEncoding mEncoding;
    unsigned char mPixel[4]; // premultiplied, as the image holds it
    bool mHasAlpha;
};

TEST(Images, EveryImageIsDecodedIntoPremultipliedRGBA)
{
    Bytes translucent;
    Bytes pixels = sFilled(4, 4, {0xFF, 0x80, 0x00, 0x80});
    ASSERT_TRUE(encodePNG(pixels.data(), 4, 4, 16, true, translucent));
    const SDecodeCase cases[] = {
        {"baseline JPEG", sTinyJPEG(false), kImageEncodingJPEG, {0x20, 0x40, 0x60, 0xFF}, false},
        {"progressive JPEG", sTinyJPEG(true), kImageEncodingJPEG, {0x20, 0x40, 0x60, 0xFF}, false},
        // Inks stored inverted, as with the Adobe marker the library writes: no colour, half the black.
        {"CMYK JPEG",
         sEncodeJPEG(8, 8, JCS_CMYK, false, sFilled(8, 8, {0xFF, 0xFF, 0xFF, 0x80})),
         kImageEncodingJPEG,
         {0x80, 0x80, 0x80, 0xFF},
         false},
        {"RGB PNG", sTinyPNG(false), kImageEncodingPNG, {0x20, 0x40, 0x60, 0xFF}, false},
        {"opaque RGBA PNG", sTinyPNG(true), kImageEncodingPNG, {0x20, 0x40, 0x60, 0xFF}, true},
        {"translucent PNG", translucent, kImageEncodingPNG, {0x80, 0x40, 0x00, 0x80}, true},
    };
    for (const SDecodeCase& c : cases) {
        ImageRef image = createImageFromEncodedData(c.mBytes.data(), c.mBytes.size(), c.mEncoding);
        ASSERT_NE(image, nullptr) << c.mName;
        EXPECT_EQ(image->mPixels.format(), QImage::Format_RGBA8888_Premultiplied) << c.mName;
        EXPECT_EQ(image->mHasAlpha, c.mHasAlpha) << c.mName;
        int width = getImageWidth(*image), height = getImageHeight(*image);
        EXPECT_GT(width, 0) << c.mName;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                for (int i = 0; i < 4; i++)
                    ASSERT_NEAR(image->mPixels.constScanLine(y)[4 * x + i], c.mPixel[i], 2)
                        << c.mName << " at " << x << "," << y << " byte " << i;
    }
}

} // namespace
