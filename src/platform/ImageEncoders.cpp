/*
 * Compresses rows of 8-bit pixels into a byte vector with libpng or libjpeg. Both encoders empty
 * the vector and check the sizes before any library object exists, then feed the rows from top to
 * bottom. An error inside a library jumps back to the encoder's setjmp, which answers false. PNG
 * output reaches the vector piece by piece; JPEG output is gathered in a buffer of the library's
 * and copied at the end.
 */
#include "platform/ImageEncoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace platform {

// PNG

static void sPNGWrite(png_structp png, png_bytep data, size_t count)
{
    std::vector<unsigned char>* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + count);
}

// Nothing is held back to flush, but with null libpng would use its own flush, which takes the io
// pointer for a FILE.
static void sPNGFlush(png_structp) {}

bool encodePNG(const unsigned char* pixels, unsigned width, unsigned height, size_t rowBytes, bool hasAlpha,
               std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if ((pixels == nullptr) || (width == 0) || (height == 0) ||
        (rowBytes < size_t(width) * (hasAlpha ? 4 : 3)))
        return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error can come after some chunks were appended, so the partial output is dropped here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        bytes.clear();
        return false;
    }

    png_set_write_fn(png, &bytes, sPNGWrite, sPNGFlush);
    png_set_IHDR(png, info, width, height, 8, hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // With 3 RGB pixels and rowBytes 12, each row gives 9 bytes, its last 3 are passed over, and
    // row 2 starts at byte 24.
    for (unsigned y = 0; y < height; y++)
        png_write_row(png, pixels + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// JPEG

namespace {

// The library's standard error manager with an exit that jumps back to the encoder.
struct SJPEGError
{
    // Has to stay first: sJPEGErrorExit casts the library's pointer to this member back to the
    // whole struct.
    jpeg_error_mgr mManager;
    std::jmp_buf mJump;
};

} // namespace

static void sJPEGErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<SJPEGError*>(info->err)->mJump, 1);
}

bool encodeJPEG(const unsigned char* pixels, unsigned width, unsigned height, size_t rowBytes, int quality,
                std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if ((pixels == nullptr) || (width == 0) || (height == 0) || (width > JPEG_MAX_DIMENSION) ||
        (height > JPEG_MAX_DIMENSION) || (rowBytes < size_t(width) * 3))
        return false;

    jpeg_compress_struct info;
    SJPEGError error;
    std::memset(&info, 0, sizeof(info));
    // The library allocates the output buffer and moves it as it grows; it is ours to free, also after
    // a failure.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;

    info.err = jpeg_std_error(&error.mManager);
    error.mManager.error_exit = sJPEGErrorExit;
    if (setjmp(error.mJump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }

    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set already, and resets the quantization tables, so the quality comes
    // after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Only after jpeg_finish_compress do buffer and length describe the whole picture.
    bytes.assign(buffer, buffer + length);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

} // namespace platform
