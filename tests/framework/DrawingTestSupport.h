// Support for the tests of images, older bitmaps and drawing: pictures made from pixel rows, reading the
// pixels of a bitmap, and an independent check of PNG and JPEG files in Python.
#pragma once

#include "framework/CBitmapX.h"
#include "platform/Images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace drawingtest {

using Bytes = std::vector<UInt8>;

// A picture from premultiplied RGBA pixels given row by row from the top.
inline platform::ImageRef makePicture(int width, int height, const Bytes& pixels)
{
    return platform::createImageFromPixels(pixels.data(), width, height, size_t(width) * 4);
}

// A width × height picture, transparent but for the pixels listed as opaque red (column, row from the top).
inline platform::ImageRef makeSparsePicture(int width, int height,
                                            const std::vector<std::pair<int, int>>& opaque)
{
    Bytes pixels(size_t(width) * size_t(height) * 4, 0);
    for (auto [x, y] : opaque) {
        UInt8* pixel = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        pixel[0] = 0xFF, pixel[3] = 0xFF;
    }
    return makePicture(width, height, pixels);
}

inline Bytes encode(const platform::ImageRef& picture, platform::EImageEncoding encoding)
{
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(platform::encodeImage(*picture, encoding, bytes));
    return Bytes(bytes.begin(), bytes.end());
}

// The bytes of one pixel in memory order (rows from the first in memory).
inline Bytes pixelOf(const CBitmapX& bitmap, SInt32 x, SInt32 y)
{
    const UInt8* pixel = static_cast<const UInt8*>(bitmap.getPixels()) +
                         size_t(y) * size_t(bitmap.getRowBytes()) +
                         size_t(x) * size_t(bitmap.getBytesPerPixel());
    return Bytes(pixel, pixel + bitmap.getBytesPerPixel());
}

// All pixel bytes, row padding included.
inline Bytes bytesOf(const CBitmapX& bitmap)
{
    const UInt8* bytes = static_cast<const UInt8*>(bitmap.getPixels());
    return Bytes(bytes, bytes + size_t(bitmap.getRowBytes()) * size_t(bitmap.getSize().mHeight));
}

// Reads PNG and JPEG files the way an independent reader would: every PNG chunk's CRC, the header, and the
// inflated image data's size; the JPEG markers from start of image through the frame header to the end of
// image. Prints for each file "PNG <width> <height> <colour type>" or "JPEG <width> <height>
// <components>", or the fault it found.
constexpr const char* kImageCheckScript = R"(
import struct, sys, zlib

class Bad(Exception):
    pass

def fail(text):
    raise Bad(text)

def check(data):
    if data[:8] == b'\x89PNG\r\n\x1a\n':
        at, chunks, header, idat = 8, [], None, b''
        while at < len(data):
            if at + 12 > len(data): fail('truncated chunk')
            length, kind = struct.unpack('>I4s', data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            crc, = struct.unpack('>I', data[at + 8 + length:at + 12 + length])
            if zlib.crc32(kind + body) & 0xffffffff != crc: fail('crc of ' + kind.decode())
            chunks.append(kind)
            if kind == b'IHDR': header = struct.unpack('>IIBBBBB', body)
            if kind == b'IDAT': idat += body
            at += 12 + length
        if chunks[0] != b'IHDR' or chunks[-1] != b'IEND': fail('chunk order')
        width, height, depth, colour = header[:4]
        channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
        if len(zlib.decompress(idat)) != height * (1 + width * channels * depth // 8): fail('image data size')
        return 'PNG %d %d %d' % (width, height, colour)
    if data[:2] == b'\xff\xd8':
        at, frame = 2, None
        while True:
            if data[at] != 0xff: fail('marker expected at %d' % at)
            marker = data[at + 1]
            if marker == 0xda: break
            length, = struct.unpack('>H', data[at + 2:at + 4])
            if marker in (0xc0, 0xc1, 0xc2):
                precision, height, width, components = struct.unpack('>BHHB', data[at + 4:at + 10])
                frame = (width, height, components)
            at += 2 + length
        if frame is None: fail('no frame header')
        if data[-2:] != b'\xff\xd9': fail('no end of image')
        return 'JPEG %d %d %d' % frame
    fail('unknown')

for path in sys.argv[1:]:
    try:
        print(check(open(path, 'rb').read()))
    except (Bad, IndexError, KeyError, struct.error, zlib.error) as error:
        print('BAD %s' % error)
)";

// What the script says of the files, a line each; empty when Python can't be run.
inline std::string checkImageFiles(const std::string& folder, const std::vector<std::string>& paths)
{
    std::string script = folder + "/check_image.py";
    std::ofstream(script) << kImageCheckScript;
    std::string command = "python3 '" + script + "'";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    std::string output;
    char buffer[512];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    int status = ::pclose(pipe);
    return (WIFEXITED(status) && (WEXITSTATUS(status) == 0)) ? output : std::string();
}

} // namespace drawingtest
