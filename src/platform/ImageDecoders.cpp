#include "platform/ImageDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace platform {

// JPEG

namespace {

// The library's standard error manager with an exit that jumps back to the decoder.
struct SJPEGError
{
    jpeg_error_mgr mManager;
    std::jmp_buf mJump;
    void (*mStandardEmitMessage)(j_common_ptr, int);
};

// A source that hands over all the bytes on the first request. There is nothing more to give: a later
// request, or a skip past the end, is a premature end of the data.
struct SJPEGSource
{
    jpeg_source_mgr mManager;
    const JOCTET* mBytes;
    size_t mLength;
    bool mHandedOver;
};

} // namespace

static void sJPEGErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<SJPEGError*>(info->err)->mJump, 1);
}

// The library's own warning that a scan's data ended before its blocks did: the rest of the picture would
// be made from nothing, at the cost of its declared size. It ends the decode as an error does.
static void sJPEGEmitMessage(j_common_ptr info, int level)
{
    if ((level < 0) && (info->err->msg_code == JWRN_HIT_MARKER))
        sJPEGErrorExit(info);
    SJPEGError* error = reinterpret_cast<SJPEGError*>(info->err);
    (*error->mStandardEmitMessage)(info, level);
}

static void sJPEGInitSource(j_decompress_ptr) {}

static boolean sJPEGFillInputBuffer(j_decompress_ptr info)
{
    SJPEGSource* source = reinterpret_cast<SJPEGSource*>(info->src);
    if (source->mHandedOver)
        ERREXIT(info, JERR_INPUT_EOF);
    source->mManager.next_input_byte = source->mBytes;
    source->mManager.bytes_in_buffer = source->mLength;
    source->mHandedOver = true;
    return TRUE;
}

static void sJPEGSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    if (size_t(count) >= source->bytes_in_buffer)
        ERREXIT(info, JERR_INPUT_EOF);
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

static void sJPEGTermSource(j_decompress_ptr) {}

// Whether a header's claimed size is one the decoders take.
static bool sIsDecodableSize(unsigned long long width, unsigned long long height)
{
    return width * height <= kMaxDecodedPixelCount;
}

// A header can claim any size in a few bytes; the pixels have to come from the data. Each 8 × 8 block of a
// full-resolution component costs a Huffman-coded picture at least a bit (the first scan of a component
// codes every block's DC value), so no whole one holds more than 512 pixels a byte. Arithmetic coding has
// no such floor (a solid grey picture takes about 130,000 pixels a byte); beyond 16,384 a byte, 64 times
// the Huffman floor, such a picture is refused as well, so that what a picture costs follows its bytes.
constexpr unsigned long long kMaxJPEGPixelsPerHuffmanByte = 512;
constexpr unsigned long long kMaxJPEGPixelsPerArithmeticByte = 16384;
// Deflate makes at most 1,032 bytes of one: a PNG's pixels can't outgrow its data by more.
constexpr unsigned long long kMaxDeflateExpansion = 1032;

static bool sDataCanHoldJPEG(const jpeg_decompress_struct& info, size_t length)
{
    unsigned long long pixels = (unsigned long long)(info.image_width) * info.image_height;
    unsigned long long perByte =
        info.arith_code ? kMaxJPEGPixelsPerArithmeticByte : kMaxJPEGPixelsPerHuffmanByte;
    return pixels / perByte <= length;
}

static bool sDataCanHoldPNG(png_uint_32 width, png_uint_32 height, unsigned channels, int bitDepth,
                            size_t length)
{
    // At most 2^31 × 2^31 × 4 × 16 bits: no overflow.
    unsigned long long pixelBytes =
        ((unsigned long long)(width) * height * channels * unsigned(bitDepth) + 7) / 8;
    return pixelBytes / kMaxDeflateExpansion <= length;
}

// CMYK rows to RGB, or to RGB and an opaque alpha with 4 bytes per pixel. Adobe's encoders store the inks
// inverted (255 is no ink).
static void sConvertCMYKRow(const JSAMPLE* cmyk, unsigned char* rgb, unsigned width, unsigned bytesPerPixel,
                            bool inverted)
{
    for (unsigned x = 0; x < width; x++, cmyk += 4, rgb += bytesPerPixel) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted)
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        rgb[0] = static_cast<unsigned char>(c * k / 255);
        rgb[1] = static_cast<unsigned char>(m * k / 255);
        rgb[2] = static_cast<unsigned char>(y * k / 255);
        if (bytesPerPixel == 4)
            rgb[3] = 0xFF;
    }
}

bool decodeJPEG(const void* bytes, size_t length, CDecodedImageStorage& storage)
{
    jpeg_decompress_struct info;
    SJPEGError error;
    SJPEGSource source;
    std::memset(&info, 0, sizeof(info));
    std::memset(&source, 0, sizeof(source));
    // Set after the jump target; volatile so that the error path sees it.
    JSAMPLE* volatile cmykRow = nullptr;

    info.err = jpeg_std_error(&error.mManager);
    error.mManager.error_exit = sJPEGErrorExit;
    error.mStandardEmitMessage = error.mManager.emit_message;
    error.mManager.emit_message = sJPEGEmitMessage;
    if (setjmp(error.mJump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(cmykRow);
        return false;
    }

    jpeg_create_decompress(&info);
    source.mManager.init_source = sJPEGInitSource;
    source.mManager.fill_input_buffer = sJPEGFillInputBuffer;
    source.mManager.skip_input_data = sJPEGSkipInputData;
    source.mManager.resync_to_restart = jpeg_resync_to_restart;
    source.mManager.term_source = sJPEGTermSource;
    source.mBytes = static_cast<const JOCTET*>(bytes);
    source.mLength = length;
    info.src = &source.mManager;

    jpeg_read_header(&info, TRUE);
    // Before jpeg_start_decompress, which allocates for the claimed size: a progressive image's coefficients
    // for the whole image at once.
    if (!sIsDecodableSize(info.image_width, info.image_height) || !sDataCanHoldJPEG(info, length)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    bool cmyk = (info.jpeg_color_space == JCS_CMYK) || (info.jpeg_color_space == JCS_YCCK);
    unsigned bytesPerPixel = storage.wantsFourBytesPerPixel() ? 4 : 3;
    info.out_color_space = cmyk ? JCS_CMYK : ((bytesPerPixel == 4) ? JCS_EXT_RGBA : JCS_RGB);
    jpeg_start_decompress(&info);

    unsigned width = info.output_width;
    size_t rowBytes = size_t(width) * bytesPerPixel;
    unsigned char* pixels = storage.prepare({width, info.output_height, bytesPerPixel, rowBytes, false});
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (cmyk) {
        cmykRow = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 4));
        if (cmykRow == nullptr)
            ERREXIT(&info, JERR_OUT_OF_MEMORY);
    }

    while (info.output_scanline < info.output_height) {
        unsigned char* row = pixels + size_t(info.output_scanline) * rowBytes;
        JSAMPROW target = cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            ERREXIT(&info, JERR_INPUT_EOF);
        if (cmyk)
            sConvertCMYKRow(cmykRow, row, width, bytesPerPixel, info.saw_Adobe_marker);
    }

    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(cmykRow);
    return true;
}

// PNG

namespace {

struct SPNGInput
{
    const unsigned char* mBytes;
    size_t mLength;
    size_t mPosition;
};

} // namespace

static void sPNGRead(png_structp png, png_bytep destination, size_t count)
{
    SPNGInput* input = static_cast<SPNGInput*>(png_get_io_ptr(png));
    // Truncated or crafted data asks for more than there is.
    if (count > input->mLength - input->mPosition)
        png_error(png, "Read beyond the end of the image data");
    std::memcpy(destination, input->mBytes + input->mPosition, count);
    input->mPosition += count;
}

bool decodePNG(const void* bytes, size_t length, CDecodedImageStorage& storage)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }

    SPNGInput input = {static_cast<const unsigned char*>(bytes), length, 0};
    // Set after the jump target; volatile so that the error path sees it.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        return false;
    }

    png_set_read_fn(png, &input, sPNGRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Nothing is allocated for the pixels before this point.
    if (!sIsDecodableSize(width, height))
        png_error(png, "Image too large");
    if (!sDataCanHoldPNG(width, height, png_get_channels(png, info), bitDepth, length))
        png_error(png, "Image larger than its data can hold");

    // RGB stays three bytes a pixel unless the storage wants four; everything else becomes RGBA.
    bool rgb = (colorType == PNG_COLOR_TYPE_RGB);
    bool addAlpha = !rgb || storage.wantsFourBytesPerPixel();
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType == PNG_COLOR_TYPE_GRAY) && (bitDepth < 8))
        png_set_expand_gray_1_2_4_to_8(png);
    if (!rgb && (png_get_valid(png, info, PNG_INFO_tRNS) != 0))
        png_set_tRNS_to_alpha(png);
    if ((colorType == PNG_COLOR_TYPE_GRAY) || (colorType == PNG_COLOR_TYPE_GRAY_ALPHA))
        png_set_gray_to_rgb(png);
    if (addAlpha)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    unsigned bytesPerPixel = addAlpha ? 4 : 3;
    size_t rowBytes = png_get_rowbytes(png, info);
    if ((png_get_bit_depth(png, info) != 8) || (png_get_channels(png, info) != bytesPerPixel) ||
        (rowBytes != size_t(width) * bytesPerPixel))
        png_error(png, "Unexpected row layout");

    unsigned char* pixels = storage.prepare({width, height, bytesPerPixel, rowBytes, !rgb});
    if (pixels == nullptr)
        png_error(png, "Image too large");
    rows = static_cast<png_bytep*>(std::malloc(size_t(height) * sizeof(png_bytep)));
    if (rows == nullptr)
        png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < height; y++)
        rows[y] = pixels + size_t(y) * rowBytes;
    png_read_image(png, rows);

    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return true;
}

} // namespace platform
