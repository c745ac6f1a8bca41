/*
 * Exercises an image class that takes encoded bytes, a file, a URL or a decoded picture, works out
 * its type, decodes on first use, and can be trimmed or written out. Most pixel checks follow one
 * path: kPixels becomes a picture, is encoded as PNG, loaded through CImageX, drawn into a
 * CBitmapX and compared with a tolerance of one. Problems show at two moments: a missing file or
 * empty data gives the empty image at construction, while undecodable content is only noticed when
 * the picture or its size is asked for. Copies share one record, so trimming one is seen by the
 * others.
 */
#include "framework/CImageX.h"

#include "DocumentTestSupport.h"
#include "DrawingTestSupport.h"
#include "FileXTestSupport.h"

#include "framework/CBitmapX.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace drawingtest;

namespace {

// Adds raw bytes to the scratch folder helpers, for files and data whose exact content matters.
class ImageXTest : public CScratchFolderTest
{
protected:
    void writeBytes(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete before a test opens it. Binary mode keeps the bytes as they are.
        std::ofstream(pathOf(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static CData dataOf(const Bytes& bytes) { return CData(bytes.data(), UInt32(bytes.size())); }
};

// A 3 × 2 picture whose pixels all differ, premultiplied, half of them translucent.
const Bytes kPixels = {
    0xFF, 0x00, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, //
    0x10, 0x20, 0x30, 0x40, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xC0, 0xC0, 0xFF, //
};

// Premultiplied translucent colours may round by one on their way through an unpremultiplied PNG.
void expectNearly(const Bytes& actual, const Bytes& expected)
{
    // Has to be fatal: with differing sizes the loop would read past the end of the shorter array.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); i++)
        EXPECT_NEAR(actual[i], expected[i], 1) << "byte " << i;
}

// The empty image, made quietly.
CImageX sEmptyImage()
{
    // Swallows the message logged for empty data, so that it doesn't end up in the test's output.
    // Type 0 raises no assertion here because the data is empty; with real data it does, as
    // BadTypesAreFailedAssertions shows.
    CLogCapture capture;
    return CImageX(CData(), 0);
}

// The callers take the captured log before calling this, so the message they check stems from
// construction alone.
void expectEmpty(const CImageX& image)
{
    EXPECT_EQ(image.getImageType(), 0u);
    EXPECT_EQ(image.getSize(), (S2DSizeSInt32{0, 0}));
    EXPECT_FALSE(image.getCGImageRef());
    EXPECT_TRUE(image.getData().isEmpty());
}

} // namespace

// Type mappings

TEST(ImageXTypes, FromData)
{
    // The rows pin down how much of the header counts. Four bytes are enough for PNG, three are
    // not. JPEG needs the start-of-image marker and also JFIF or Exif at offsets 6 to 9, so 8
    // bytes can't qualify. A PNG signature wins even when JFIF stands at offset 6.
    struct SCase
    {
        const char* mName;
        Bytes mBytes;
        UInt32 mType;
    } cases[] = {
        {"PNG signature", {0x89, 0x50, 0x4E, 0x47}, CImageX::kImageTypePNG},
        {"3 bytes of the signature", {0x89, 0x50, 0x4E}, 0},
        {"JFIF segment",
         {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00},
         CImageX::kImageTypeJPEG},
        {"Exif segment in place of JFIF",
         {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0x00},
         CImageX::kImageTypeJPEG},
        {"Exif without the start-of-image marker",
         {0x00, 0x00, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f'},
         0},
        {"8 bytes never JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, 0},
        {"PNG before JFIF", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 'J', 'F', 'I', 'F'}, CImageX::kImageTypePNG},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, 0},
        {"nothing", {}, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CImageX::getImageTypeFromData(CData(c.mBytes.data(), UInt32(c.mBytes.size()))), c.mType)
            << c.mName;
}

TEST(ImageXTypes, FromMIMETypesAndNames)
{
    // MIME types match in any case and with or without the "image/" prefix, but only as a whole: a
    // trailing parameter such as "; q=1" makes the type unknown, which is 0.
    struct SCase
    {
        const char* mText;
        UInt32 mType;
    };
    SCase mimeTypes[] = {{"JPG", CImageX::kImageTypeJPEG},
                         {"image/jpeg", CImageX::kImageTypeJPEG},
                         {"Image/JPG", CImageX::kImageTypeJPEG},
                         {"png", CImageX::kImageTypePNG},
                         {"image/PNG", CImageX::kImageTypePNG},
                         {"image/gif", 0},
                         {"image/jpeg; q=1", 0},
                         {"", 0}};
    for (const SCase& c : mimeTypes)
        EXPECT_EQ(CImageX::getImageTypeForMIMEType(CString(c.mText)), c.mType) << c.mText;

    // The text after the last dot decides, so "png.txt" is unknown, while a name without a dot,
    // such as "png", is taken as the extension itself.
    SCase names[] = {{"cover.PNG", CImageX::kImageTypePNG},
                     {"png", CImageX::kImageTypePNG},
                     {"a.jpg", CImageX::kImageTypeJPEG},
                     {"a.JPEG", CImageX::kImageTypeJPEG},
                     {"a.jpe", CImageX::kImageTypeJPEG},
                     {"a.jif", CImageX::kImageTypeJPEG},
                     {"a.jfif", CImageX::kImageTypeJPEG},
                     {"a.jfi", CImageX::kImageTypeJPEG},
                     {"a.gif", 0},
                     {"png.txt", 0}};
    for (const SCase& c : names)
        EXPECT_EQ(CImageX::getImageTypeForExtension(CString(c.mText)), c.mType) << c.mText;

    // The way back gives one fixed spelling per type, with its dot: "a.jfif" maps to JPEG, and
    // JPEG maps to ".jpg". Unknown types give an empty string rather than an error.
    EXPECT_EQ(CImageX::getExtensionForImageType(CImageX::kImageTypeJPEG), CString(".jpg"));
    EXPECT_EQ(CImageX::getExtensionForImageType(CImageX::kImageTypePNG), CString(".png"));
    EXPECT_TRUE(CImageX::getExtensionForImageType('GIFf').isEmpty());
    EXPECT_EQ(CImageX::getMIMETypeForImageType(CImageX::kImageTypeJPEG), CString("image/jpeg"));
    EXPECT_EQ(CImageX::getMIMETypeForImageType(CImageX::kImageTypePNG), CString("image/png"));
    EXPECT_TRUE(CImageX::getMIMETypeForImageType(0).isEmpty());
}

// Construction

TEST_F(ImageXTest, TheTypeFromAReferenceComesFromTheName)
{
    writeBytes("cover.PNG", encode(makePicture(3, 2, kPixels), platform::kImageEncodingPNG));
    EXPECT_EQ(CImageX(fileOf("cover.PNG"), CImageX::kImageTypeFromReference).getImageType(),
              UInt32(CImageX::kImageTypePNG));
    // A given type is kept whatever the name says.
    EXPECT_EQ(CImageX(fileOf("cover.PNG"), CImageX::kImageTypeJPEG).getImageType(),
              UInt32(CImageX::kImageTypeJPEG));

    // No photo.jpeg is made in this test: an image from a URL takes its type from the name without
    // the item having to exist, whereas one from a file checks for the file at once.
    EXPECT_EQ(CImageX(urlOf("photo.jpeg"), CImageX::kImageTypeFromReference).getImageType(),
              UInt32(CImageX::kImageTypeJPEG));
    EXPECT_EQ(CImageX(CURLX(CString("https://example.com/art/front.png"), nullptr),
                      CImageX::kImageTypeFromReference)
                  .getImageType(),
              UInt32(CImageX::kImageTypePNG));
    // An unrecognised name quietly yields type 0. Passing 0 as the type is a different matter and
    // fails an assertion.
    EXPECT_EQ(CImageX(urlOf("picture.gif"), CImageX::kImageTypeFromReference).getImageType(), 0u);
}

TEST_F(ImageXTest, AMissingFileOrEmptyDataIsLoggedAndGivesTheEmptyImage)
{
    {
        CLogCapture capture;
        CImageX image(fileOf("deleted icon.png"), CImageX::kImageTypePNG);
        std::string log = capture.take();
        expectEmpty(image);
        // The match stops before the line number, so moving code about in CImageX.cpp doesn't
        // break the test.
        EXPECT_NE(log.find("CImageX.cpp - error \"unable to load image from file " +
                           pathOf("deleted icon.png") + "\", in CImageX(), line: "),
                  std::string::npos)
            << log;
    }
    {
        // An empty picture tag detects as no type at all.
        CLogCapture capture;
        CImageX image(CData(), CImageX::getImageTypeFromData(CData()));
        std::string log = capture.take();
        expectEmpty(image);
        EXPECT_NE(log.find("\"unable to load image from empty data\", in CImageX()"), std::string::npos)
            << log;
    }
}

TEST_F(ImageXTest, BadTypesAreFailedAssertions)
{
    // The file must exist, or the constructor would take the missing-file path, which logs,
    // instead of reaching the check of the type.
    writeBytes("a.png", encode(makePicture(3, 2, kPixels), platform::kImageEncodingPNG));
    CData data = dataOf({0x89, 0x50, 0x4E, 0x47});
    struct SCase
    {
        const char* mName;
        std::function<CImageX()> mMake;
    } cases[] = {
        {"file, type 0", [&] { return CImageX(fileOf("a.png"), 0); }},
        {"data, type 0", [&] { return CImageX(data, 0); }},
        {"data, type from reference", [&] { return CImageX(data, CImageX::kImageTypeFromReference); }},
        {"URL, type 0", [&] { return CImageX(urlOf("a.png"), 0); }},
    };
    for (const SCase& c : cases) {
        // Starts unset, so holding 0 afterwards proves both that construction went on past the
        // assertion and that the image came out with type 0. Bytes have no name to take a type
        // from, which is why kImageTypeFromReference is rejected for data as well.
        TOptional<UInt32> type;
        std::string report = sRunSurvivingAssertions([&] { type = c.mMake().getImageType(); });
        EXPECT_TRUE(sReportsAssertion(report, "ASRT", "CImageX")) << c.mName;
        EXPECT_EQ(type, TOptional<UInt32>(0u)) << c.mName;
    }
    // Without the surviving wrapper the failed assertion ends the process. EXPECT_DEATH runs the
    // statement in a child process and matches its error output, so the test itself carries on.
    EXPECT_DEATH(CImageX(data, 0), "'ASRT'");
}

// Decoding and bytes

TEST_F(ImageXTest, PicturesAreDecodedFromDataFilesAndURLs)
{
    Bytes png = encode(makePicture(3, 2, kPixels), platform::kImageEncodingPNG);
    writeBytes("a.png", png);
    CImageX fromData(dataOf(png), CImageX::kImageTypePNG);
    CImageX fromFile(fileOf("a.png"), CImageX::kImageTypeFromReference);
    CImageX fromURL(urlOf("a.png"), CImageX::kImageTypeFromReference);
    for (const CImageX* image : {&fromData, &fromFile, &fromURL}) {
        EXPECT_EQ(image->getSize(), (S2DSizeSInt32{3, 2}));
        // Drawing into a bitmap gives raw bytes in a known layout, so that all three sources can
        // be held against the same kPixels.
        expectNearly(bytesOf(CBitmapX(*image)), kPixels);
    }
    // The first use decoded once; later uses share the picture.
    EXPECT_EQ(fromFile.getCGImageRef(), fromFile.getCGImageRef());
}

TEST_F(ImageXTest, TheBytesOfAFileAreReadOnceAndKept)
{
    Bytes png = encode(makePicture(3, 2, kPixels), platform::kImageEncodingPNG);
    writeBytes("a.png", png);
    CImageX image(fileOf("a.png"), CImageX::kImageTypePNG);
    // This first call reads the file and keeps its bytes. It has to come before the removal: the
    // next test removes the file first and then gets no picture.
    EXPECT_EQ(image.getData(), dataOf(png));
    std::filesystem::remove(pathOf("a.png"));
    EXPECT_EQ(image.getData(), dataOf(png));
    // The size needs a decoded picture, and with the file gone that can only come from the kept
    // bytes.
    EXPECT_EQ(image.getSize(), (S2DSizeSInt32{3, 2}));
}

TEST_F(ImageXTest, PicturesThatCannotBeReadOrDecodedAreLoggedNotFatal)
{
    Bytes png = encode(makePicture(3, 2, kPixels), platform::kImageEncodingPNG);
    writeBytes("a.png", png);
    writeBytes("a.gif", {'G', 'I', 'F', '8', '9', 'a'});
    // Every row constructs without trouble and fails on first use. The damaged PNG keeps its first
    // 40 bytes: the signature (8) and the header chunk (25) end at 33, so the data breaks off 7
    // bytes into the chunk that follows.
    struct SCase
    {
        const char* mName;
        std::function<CImageX()> mMake;
        const char* mLogged;
    } cases[] = {
        {"PNG bytes taken as JPEG", [&] { return CImageX(dataOf(png), CImageX::kImageTypeJPEG); },
         "\"unable to decode image data\" when creating image, in getCGImageRef()"},
        {"damaged PNG",
         [&] { return CImageX(dataOf(Bytes(png.begin(), png.begin() + 40)), CImageX::kImageTypePNG); },
         "\"unable to decode image data\" when creating image, in getCGImageRef()"},
        {"no type from the name", [&] { return CImageX(fileOf("a.gif"), CImageX::kImageTypeFromReference); },
         "\"unknown image type\" when creating image, in getCGImageRef()"},
        {"web URL", [&] { return CImageX(CURLX(CString("https://example.com/a.png"), nullptr), 'PNG '); },
         "\"unable to load image from URL https://example.com/a.png\""},
    };
    for (const SCase& c : cases) {
        // Made before the capture starts, so that what is matched below was logged by using the
        // image and not by constructing it.
        CImageX image = c.mMake();
        CLogCapture capture;
        EXPECT_FALSE(image.getCGImageRef()) << c.mName;
        // Asking for the size after a failed decode must give 0 × 0, not stale or unset values.
        EXPECT_EQ(image.getSize(), (S2DSizeSInt32{0, 0})) << c.mName;
        std::string log = capture.take();
        EXPECT_NE(log.find(c.mLogged), std::string::npos) << c.mName << ": " << log;
    }

    // A file removed after the image was made is reported by the file and gives no picture.
    CImageX image(fileOf("a.png"), CImageX::kImageTypePNG);
    // Unlike in the test above, nothing has read the bytes yet, so the image has nothing to fall
    // back on.
    std::filesystem::remove(pathOf("a.png"));
    CLogCapture capture;
    EXPECT_FALSE(image.getCGImageRef());
    std::string log = capture.take();
    EXPECT_NE(log.find("when opening"), std::string::npos) << log;
}

TEST(ImageXDecoded, AnImageOfAPictureHasItsSizeButNoBytes)
{
    CImageX image(makePicture(3, 2, kPixels));
    // A ready-made picture was never encoded, so it has neither a format nor bytes of its own;
    // writeToFile() gets the format as an argument instead.
    EXPECT_EQ(image.getImageType(), UInt32(CImageX::kImageTypeFromReference));
    EXPECT_EQ(image.getSize(), (S2DSizeSInt32{3, 2}));
    EXPECT_TRUE(image.getData().isEmpty());
}

// Writing

TEST_F(ImageXTest, WrittenFilesAreReadByAnIndependentReader)
{
    CImageX image(makePicture(3, 2, kPixels));
    for (auto [name, type] :
         {std::pair{"out.png", CImageX::kImageTypePNG}, std::pair{"out.jpg", CImageX::kImageTypeJPEG}}) {
        CFileX file = fileOf(name);
        // Fatal, because the read-back below would otherwise report a confusing follow-up failure.
        ASSERT_EQ(image.writeToFile(file, type), kNoError) << name;
        EXPECT_FALSE(file.isOpen()) << name;
        // Read back: JPEG keeps the size, PNG every pixel (alpha included).
        CImageX readBack(fileOf(name), CImageX::kImageTypeFromReference);
        EXPECT_EQ(readBack.getSize(), (S2DSizeSInt32{3, 2})) << name;
        // Looks at the bytes, not the name, so it would catch a PNG written under a .jpg name.
        EXPECT_EQ(CImageX::getImageTypeFromData(readBack.getData()), UInt32(type)) << name;
    }
    // Only the PNG is compared by pixel: JPEG is lossy and stores no alpha.
    expectNearly(bytesOf(CBitmapX(CImageX(fileOf("out.png"), CImageX::kImageTypePNG))), kPixels);

    // A picture decoded from a JPEG is written back as an RGB PNG. Writing changes nothing of the image.
    CImageX fromJPEG(fileOf("out.jpg"), CImageX::kImageTypeJPEG);
    CFileX again = fileOf("again.png");
    ASSERT_EQ(fromJPEG.writeToFile(again, CImageX::kImageTypePNG), kNoError);
    // The type passed for writing applies to the file alone; the image stays a JPEG.
    EXPECT_EQ(fromJPEG.getImageType(), UInt32(CImageX::kImageTypeJPEG));

    std::string checked =
        checkImageFiles(mFolder, {pathOf("out.png"), pathOf("out.jpg"), pathOf("again.png")});
    // By now the checks above have run, so skipping loses only the second opinion of the external
    // reader.
    if (checked.empty())
        GTEST_SKIP() << "python3 is not available";
    // The lines follow the order of the paths passed in, each with format, width and height first.
    // The closing 6 and 2 agree with PNG's colour types for RGB with and without alpha: the first
    // picture has alpha, the one decoded from a JPEG has none.
    EXPECT_EQ(checked, "PNG 3 2 6\nJPEG 3 2 3\nPNG 3 2 2\n");
}

TEST_F(ImageXTest, WriteFailures)
{
    CImageX image(makePicture(3, 2, kPixels));
    // Old contents that survive show that a failed write gave up before opening or truncating the
    // target.
    makeFile("keep.png", "old contents");
    CFileX keep = fileOf("keep.png");
    {
        CLogCapture capture;
        // An unknown type is turned down by result code alone; the capture must stay empty.
        EXPECT_EQ(image.writeToFile(keep, 0), kImageUnknownTypeError);
        EXPECT_EQ(image.writeToFile(keep, 'GIFf'), kImageUnknownTypeError);
        EXPECT_EQ(capture.take(), "");
    }
    EXPECT_EQ(contentsOf("keep.png"), "old contents");

    // An image without a picture can't be encoded.
    CImageX empty = sEmptyImage();
    {
        CLogCapture capture;
        // Encoding comes before the file is touched, so here too the old contents remain, though
        // this failure is logged.
        EXPECT_EQ(empty.writeToFile(keep, CImageX::kImageTypePNG), kImageCannotCreateError);
        EXPECT_NE(
            capture.take().find("\"cannot create error\" when finalizing destination, in writeToFile()"),
            std::string::npos);
    }
    EXPECT_EQ(contentsOf("keep.png"), "old contents");

    // The type and the picture are fine here, so the failure comes from opening the file, and its
    // POSIX code is passed through unchanged.
    CFileX nowhere = fileOf("missing folder/out.png");
    CLogCapture capture;
    EXPECT_EQ(image.writeToFile(nowhere, CImageX::kImageTypePNG), makePOSIXResultCode(ENOENT));
    std::string log = capture.take();
    EXPECT_NE(log.find("when opening"), std::string::npos) << log;
}

// Sharing and trimming

TEST(ImageXTrim, CropsToTheOpaquePixels)
{
    // The opaque pixels are given as x, y pairs, and the expected box includes both outermost
    // ones. For {2, 1} and {6, 4} the width is 6 - 2 + 1 = 5 and the height 4 - 1 + 1 = 4. With no
    // opaque pixel the box is empty and left and top equal the picture's width and height, so
    // callers must look at the size before using the position.
    struct SCase
    {
        const char* mName;
        std::vector<std::pair<int, int>> mOpaque;
        SInt32 mLeft, mTop, mWidth, mHeight;
    } cases[] = {
        {"one pixel", {{3, 7}}, 3, 7, 1, 1},
        {"none", {}, 10, 10, 0, 0},
        {"corners", {{0, 0}, {9, 9}}, 0, 0, 10, 10},
        {"a column and a row apart", {{2, 1}, {6, 4}}, 2, 1, 5, 4},
        {"bottom-right pixel", {{9, 9}}, 9, 9, 1, 1},
    };
    for (const SCase& c : cases) {
        CImageX image(makeSparsePicture(10, 10, c.mOpaque));
        // The value -1 appears in no expected result, so an output that is left unset shows up.
        SInt32 left = -1, top = -1, width = -1, height = -1;
        image.trimTransparentBorders(left, top, width, height);
        EXPECT_EQ(std::vector<SInt32>({left, top, width, height}),
                  std::vector<SInt32>({c.mLeft, c.mTop, c.mWidth, c.mHeight}))
            << c.mName;
        // Trimming changes the image itself as well as reporting the box.
        EXPECT_EQ(image.getSize(), (S2DSizeSInt32{c.mWidth, c.mHeight})) << c.mName;
    }
}

TEST(ImageXTrim, AnyAlphaCountsAndCopiesSeeTheCrop)
{
    // A pixel of alpha 1 (and no colour) is not transparent.
    Bytes pixels(4 * 4 * 4, 0);
    // Sets the alpha byte of the pixel in column 1, row 2: (2 * 4 + 1) * 4 + 3 = 39, with four
    // bytes to a pixel and four pixels to a row.
    pixels[(2 * 4 + 1) * 4 + 3] = 1;
    CImageX image(makePicture(4, 4, pixels));
    CImageX copy(image);
    EXPECT_TRUE(copy.sharesRecordWith(image));

    SInt32 left, top, width, height;
    // Called on the copy on purpose: the checks that follow look at the original, which must show
    // the same crop and hold the very same picture.
    copy.trimTransparentBorders(left, top, width, height);
    EXPECT_EQ(std::vector<SInt32>({left, top, width, height}), std::vector<SInt32>({1, 2, 1, 1}));
    EXPECT_EQ(image.getSize(), (S2DSizeSInt32{1, 1}));
    EXPECT_EQ(image.getCGImageRef(), copy.getCGImageRef());
    EXPECT_EQ(bytesOf(CBitmapX(image)), Bytes({0, 0, 0, 1}));

    // An assigned image shares the record too; the empty image shares none.
    CImageX empty = sEmptyImage();
    // The empty image has no record at all, so it doesn't even share one with itself.
    EXPECT_FALSE(empty.sharesRecordWith(empty));
    empty = image;
    EXPECT_TRUE(empty.sharesRecordWith(copy));
}
