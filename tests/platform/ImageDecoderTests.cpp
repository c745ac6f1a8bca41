#include "platform/ImageDecoders.h"
#include "platform/ImageEncoders.h"
#include "platform/ImageInternals.h"
#include "platform/Images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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

// The JPEG with the size in its start-of-frame segment (baseline FF C0, progressive FF C2, or their
// arithmetic-coded FF C9 and FF CA) replaced.
Bytes sClaimingJPEG(Bytes jpeg, uint32_t width, uint32_t height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); i++)
        if ((jpeg[i] == 0xFF) && ((jpeg[i + 1] == 0xC0) || (jpeg[i + 1] == 0xC2) || (jpeg[i + 1] == 0xC9) ||
                                  (jpeg[i + 1] == 0xCA))) {
            // Marker, length (2), precision (1), height (2), width (2).
            sPutBigEndian(jpeg, i + 5, height, 2);
            sPutBigEndian(jpeg, i + 7, width, 2);
            return jpeg;
        }
    ADD_FAILURE() << "no start-of-frame segment";
    return jpeg;
}

// The JPEG with comment segments after its start-of-image marker, at least size bytes in all: bytes that
// count towards what a picture may claim, though they hold no pixels.
Bytes sPaddedJPEG(Bytes jpeg, size_t size)
{
    Bytes filler;
    while (jpeg.size() + filler.size() < size) {
        size_t count = std::min<size_t>(65000, size - jpeg.size() - filler.size());
        Bytes segment = {0xFF, 0xFE, 0, 0};
        sPutBigEndian(segment, 2, uint32_t(count + 2), 2);
        segment.resize(segment.size() + count, 'x');
        filler.insert(filler.end(), segment.begin(), segment.end());
    }
    jpeg.insert(jpeg.begin() + 2, filler.begin(), filler.end());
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

// The PNG with a private chunk of filler after its header chunk, at least size bytes in all.
Bytes sPaddedPNG(Bytes png, size_t size)
{
    size_t count = (png.size() + 12 < size) ? size - png.size() - 12 : 0;
    Bytes chunk = {0, 0, 0, 0, 'p', 'r', 'V', 't'};
    sPutBigEndian(chunk, 0, uint32_t(count), 4);
    chunk.resize(chunk.size() + count, 'x');
    chunk.resize(chunk.size() + 4);
    sPutBigEndian(chunk, chunk.size() - 4, sCRC32(chunk.data() + 4, count + 4), 4);
    // Signature (8), then the header chunk: length, type, 13 bytes, CRC.
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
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
        // Padded to what the claims need of a picture's bytes, so that only the bound on pixels decides.
        Bytes bytes = c.mJPEG ? sPaddedJPEG(sClaimingJPEG(sTinyJPEG(c.mProgressive), c.mWidth, c.mHeight),
                                            size_t(c.mWidth) * c.mHeight / 512 + 1)
                              : sPaddedPNG(sClaimingPNG(sTinyPNG(false), c.mWidth, c.mHeight),
                                           size_t(c.mWidth) * c.mHeight * 3 / 1032 + 1);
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

// A header claims any size in a few bytes, but the pixels have to come from the data: a picture that
// claims more than its bytes could code is refused before anything is prepared for it, and one whose scan
// data ends before its blocks do is refused when the library tells so, instead of being decoded on from
// nothing. Real pictures that pack their pixels tightly (a flat grey) pass.
TEST(ImageDecoders, APictureCostsWhatItsBytesCanHold)
{
    // Flat grey pictures, Huffman-coded with tables made for them (two bits a block) unless the standard
    // tables or arithmetic coding (which takes no tables) are asked for.
    auto jpeg = [](unsigned side, bool progressive, bool arithmetic, bool standardTables = false) {
        return jpegfixture::encodeJPEG({side, side, JCS_GRAYSCALE, Bytes(size_t(side) * side, 0x80), true,
                                        progressive, arithmetic, !standardTables && !arithmetic});
    };
    // A picture of 2048 × 2048 pixels whose scan is cut at its middle, the end marker put back behind what
    // is left: still more bytes than its size needs.
    Bytes cut = jpeg(2048, false, false, true);
    ASSERT_GT(cut.size(), 4 * 8192u);
    Bytes half(cut.begin(), cut.begin() + ptrdiff_t(cut.size() / 2));
    half.insert(half.end(), {0xFF, 0xD9});
    Bytes png;
    Bytes grey = sFilled(1024, 1024, {0x80, 0x80, 0x80});
    ASSERT_TRUE(encodePNG(grey.data(), 1024, 1024, 1024 * 3, false, png));

    struct SCase
    {
        const char* mName;
        Bytes mBytes;
        bool mJPEG;
        bool mPrepared;
        bool mDecoded;
    };
    const SCase cases[] = {
        {"baseline JPEG claiming 255 x 65287", sClaimingJPEG(sTinyJPEG(false), 255, 65287), true, false, false},
        {"progressive JPEG claiming 4000 x 4000", sClaimingJPEG(sTinyJPEG(true), 4000, 4000), true, false,
         false},
        {"arithmetic-coded JPEG claiming 4096 x 4096", sClaimingJPEG(jpeg(8, false, true), 4096, 4096), true,
         false, false},
        {"PNG claiming 4000 x 4000", sClaimingPNG(sTinyPNG(false), 4000, 4000), false, false, false},
        {"JPEG whose scan ends halfway", half, true, true, false},
        {"flat grey Huffman-coded JPEG", jpeg(2048, false, false), true, true, true},
        {"flat grey progressive JPEG", jpeg(2048, true, false), true, true, true},
        {"flat grey arithmetic-coded JPEG", jpeg(512, false, true), true, true, true},
        {"flat grey PNG", png, false, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Recorded through storage that takes the picture.
        class CKeepingStorage : public CDecodedImageStorage
        {
        public:
            unsigned char* prepare(const SDecodedImageLayout& layout) override
            {
                mPrepared = true;
                mPixels.resize(layout.mRowBytes * layout.mHeight);
                return mPixels.data();
            }
            bool mPrepared = false;
            Bytes mPixels;
        } storage;
        bool decoded = c.mJPEG ? decodeJPEG(c.mBytes.data(), c.mBytes.size(), storage)
                               : decodePNG(c.mBytes.data(), c.mBytes.size(), storage);
        EXPECT_EQ(decoded, c.mDecoded);
        EXPECT_EQ(storage.mPrepared, c.mPrepared);
        if (decoded) {
            EXPECT_NEAR(storage.mPixels[storage.mPixels.size() / 2], 0x80, 2);
        }
    }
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
