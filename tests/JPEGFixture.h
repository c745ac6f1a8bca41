// JPEG fixtures, written with libjpeg at the highest quality: our own writer makes only baseline RGB
// images, and the progressive, greyscale, CMYK and Exif-first ones are what make readers work differently.
#pragma once

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace jpegfixture {

struct SJPEG
{
    unsigned width;
    unsigned height;
    J_COLOR_SPACE colorSpace; // of the pixels: JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    std::vector<unsigned char> pixels;
    bool jfif = true; // else an Exif segment comes first
    bool progressive = false;
    // Arithmetic coding, else Huffman tables made for the picture when optimised, else the standard ones.
    bool arithmetic = false;
    bool optimised = false;
};

inline std::vector<unsigned char> encodeJPEG(const SJPEG& image)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.in_color_space = image.colorSpace;
    info.input_components = (image.colorSpace == JCS_GRAYSCALE) ? 1 : (image.colorSpace == JCS_CMYK) ? 4 : 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // No chroma subsampling, so that colours stay inside their bands.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    info.write_JFIF_header = image.jfif;
    if (image.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = image.arithmetic ? TRUE : FALSE;
    info.optimize_coding = image.optimised ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (!image.jfif) {
        static const char sExif[] = "Exif\0\0MM\0*\0\0\0\x08\0\0";
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(sExif), sizeof(sExif) - 1);
    }
    size_t rowBytes = size_t(image.width) * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> output(buffer, buffer + size);
    std::free(buffer);
    return output;
}

} // namespace jpegfixture
