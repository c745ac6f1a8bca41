/*
 * Holds raster pixels in a reference-counted record, converts them between formats, turns or
 * mirrors them, and writes single pixels and rectangles. Every constructor except the copying one
 * goes through sCreateInternals, which settles size, row bytes and store together, so that offsets
 * of pixels inside the image stay within the store. The converting and orienting constructors make
 * a packed, zeroed destination first and then fill it pixel by pixel. setPixel prepares the record
 * for writing before it touches a pixel; clearPixels, fillPixels and contexts from
 * makeBitmapContext use the record as it stands, so copies sharing it see the change.
 */
#include "toolbox/CBitmap.h"

#include "toolbox/Assertion.h"
#include "toolbox/BitmapDrawing.h"
#include "toolbox/CColor.h"
#include "toolbox/ReferenceCountable.h"

#include <cmath>
#include <cstring>

// The record that copies of a bitmap share. sCreateInternals sets all five fields, which must
// agree with one another: the row bytes hold at least a row of pixels, and the store at least
// height × row bytes.
class CBitmapInternals : public TCopyOnWriteReferenceCountable<CBitmapInternals>
{
public:
    SInt32 mPixelFormat = CBitmap::kPixelFormatRGBA8888;
    S2DSizeSInt32 mSize = {1, 1};
    CData mPixels;
    // 0 for a format getBytesPerPixel doesn't know; the converting and orienting constructors test
    // for that before they copy anything.
    SInt32 mBytesPerPixel = 4;
    // The distance from the start of one row to the next. It may exceed width × bytes per pixel,
    // in which case each row ends in padding.
    SInt32 mRowBytes = 4;

    // Coordinates are not checked here, so callers keep them inside the image. With 3-byte pixels
    // and 16 row bytes, pixel (2, 3) lies at 3 × 16 + 2 × 3 = 54.
    size_t getOffset(SInt32 x, SInt32 y) const
    {
        return size_t(y) * size_t(mRowBytes) + size_t(x) * size_t(mBytesPerPixel);
    }
};

// Internals over the pixels, or zero-filled pixels when they are empty. Sizes below 1, rows shorter than
// their pixels, a store beyond the largest and given pixels shorter than the rows are broken preconditions.
static CBitmapInternals* sCreateInternals(S2DSizeSInt32 size, SInt32 pixelFormat, const CData& pixels,
                                          UInt16 rowBytes)
{
    // Sides below 1 are raised to 1 before the conversions to unsigned below, where a negative
    // side would turn into a huge number.
    if (AssertFailIf(size.mWidth < 1))
        size.mWidth = 1;
    if (AssertFailIf(size.mHeight < 1))
        size.mHeight = 1;

    SInt32 bytesPerPixel = CBitmap::getBytesPerPixel(pixelFormat);
    // In 64 bits the products can't wrap: even the largest width × 4 × the largest height stays
    // just below 2^64, so the size test below sees the true value.
    UInt64 packedRowBytes = UInt64(bytesPerPixel) * UInt64(size.mWidth);
    // Three 3-byte pixels need 9 bytes. Row bytes 0 gives 9, 12 leaves 3 bytes of padding per row,
    // and 8 is too short and is replaced by 9.
    UInt64 actualRowBytes = (rowBytes == 0) ? packedRowBytes : rowBytes;
    if (AssertFailIf(actualRowBytes < packedRowBytes))
        actualRowBytes = packedRowBytes;
    // An oversized image shrinks to a single pixel. After this test both the row bytes and the
    // byte count fit a signed 32-bit number, which the casts below rely on.
    if (AssertFailIf(actualRowBytes * UInt64(size.mHeight) > CBitmap::kMaxPixelByteCount)) {
        size = {1, 1};
        actualRowBytes = UInt64(bytesPerPixel);
    }
    UInt32 byteCount = UInt32(actualRowBytes * UInt64(size.mHeight));

    CBitmapInternals* internals = new CBitmapInternals;
    internals->mPixelFormat = pixelFormat;
    internals->mSize = size;
    internals->mBytesPerPixel = bytesPerPixel;
    internals->mRowBytes = SInt32(actualRowBytes);
    // A given store may be longer than needed. One that is too short is not used at all, and the
    // bitmap starts with zeros instead.
    if (!pixels.isEmpty() && !AssertFailIf(pixels.getLength() < byteCount))
        internals->mPixels = pixels;
    else
        internals->mPixels = CData(byteCount);
    return internals;
}

// Construction

CBitmap::CBitmap(const S2DSizeSInt32& size, SInt32 pixelFormat, UInt16 rowBytes)
    : mInternals(sCreateInternals(size, pixelFormat, CData::mEmpty, rowBytes))
{
}

CBitmap::CBitmap(const S2DSizeSInt32& size, SInt32 pixelFormat, const CData& pixels, UInt16 rowBytes)
    : mInternals(sCreateInternals(size, pixelFormat, pixels, rowBytes))
{
}

CBitmap::CBitmap(const CBitmap& other) : mInternals(other.mInternals->addReference()) {}

CBitmap& CBitmap::operator=(const CBitmap& other)
{
    // The new reference is taken before the old one is dropped. In a self-assignment the other
    // order could drop the last reference to the very record about to be kept.
    CBitmapInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CBitmap::~CBitmap()
{
    mInternals->removeReference();
}

// Accessors

S2DSizeSInt32 CBitmap::getSize() const
{
    return mInternals->mSize;
}
SInt32 CBitmap::getPixelFormat() const
{
    return mInternals->mPixelFormat;
}
SInt32 CBitmap::getBytesPerPixel() const
{
    return mInternals->mBytesPerPixel;
}
SInt32 CBitmap::getRowBytes() const
{
    return mInternals->mRowBytes;
}
// The method can be const and still give write access because constness covers the pointer, not
// the record behind it. The reference belongs to the current record: setPixel or an assignment may
// switch this bitmap to another one, so fetch it again afterwards.
CData& CBitmap::getPixels() const
{
    return mInternals->mPixels;
}

SInt32 CBitmap::getBytesPerPixel(SInt32 pixelFormat)
{
    switch (pixelFormat) {
    case kPixelFormatRGB565:
    case kPixelFormatRGBA4444:
    case kPixelFormatRGBA5551:
        return 2;
    case kPixelFormatRGB888:
        return 3;
    case kPixelFormatRGBA8888:
    case kPixelFormatARGB8888:
        return 4;
    default:
        return 0;
    }
}

// Format conversion. 16-bit pixels are read and written in the host's byte order, with red in the most
// significant bits.

static UInt16 sRead16(const UInt8* pixel)
{
    UInt16 value;
    // Copying the bytes avoids an aligned 16-bit access: with odd row bytes, every second row
    // starts at an odd offset.
    std::memcpy(&value, pixel, 2);
    return value;
}

static void sWrite16(UInt8* pixel, UInt16 value)
{
    std::memcpy(pixel, &value, 2);
}

// Adding half the divisor rounds to the nearest value. Red 16 becomes (16 × 255 + 15) / 31 = 132,
// and the ends 0 and 31 become exactly 0 and 255.
static void sConvertRGB565ToRGBA8888(const UInt8* source, UInt8* destination)
{
    UInt32 value = sRead16(source);
    destination[0] = UInt8((((value >> 11) & 0x1F) * 255 + 15) / 31);
    destination[1] = UInt8((((value >> 5) & 0x3F) * 255 + 31) / 63);
    destination[2] = UInt8(((value & 0x1F) * 255 + 15) / 31);
    destination[3] = 255;
}

// Multiplying by 17 is exact for 4 bits, since 15 × 17 = 255; 0xA becomes 170, or 0xAA.
static void sConvertRGBA4444ToRGBA8888(const UInt8* source, UInt8* destination)
{
    UInt32 value = sRead16(source);
    destination[0] = UInt8(((value >> 12) & 0xF) * 17);
    destination[1] = UInt8(((value >> 8) & 0xF) * 17);
    destination[2] = UInt8(((value >> 4) & 0xF) * 17);
    destination[3] = UInt8((value & 0xF) * 17);
}

// Each colour has 5 bits and the lowest bit is alpha, so a pixel comes out either fully opaque or
// fully transparent: 0xF801 gives 255, 0, 0, 255.
static void sConvertRGBA5551ToRGBA8888(const UInt8* source, UInt8* destination)
{
    UInt32 value = sRead16(source);
    destination[0] = UInt8((((value >> 11) & 0x1F) * 255 + 15) / 31);
    destination[1] = UInt8((((value >> 6) & 0x1F) * 255 + 15) / 31);
    destination[2] = UInt8((((value >> 1) & 0x1F) * 255 + 15) / 31);
    destination[3] = ((value & 1) != 0) ? 255 : 0;
}

static void sConvertRGB888ToRGBA8888(const UInt8* source, UInt8* destination)
{
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
    // The source has no alpha, so the pixel is made opaque.
    destination[3] = 255;
}

// Rounds to nearest, so a field widened to 8 bits comes back unchanged: 132 gives (132 × 31 + 127)
// / 255 = 16, the value it was widened from. Alpha is dropped.
static void sConvertRGBA8888ToRGB565(const UInt8* source, UInt8* destination)
{
    UInt32 red = (source[0] * 31 + 127) / 255, green = (source[1] * 63 + 127) / 255,
           blue = (source[2] * 31 + 127) / 255;
    sWrite16(destination, UInt16((red << 11) | (green << 5) | blue));
}

static void sConvertRGBA8888ToRGBA4444(const UInt8* source, UInt8* destination)
{
    UInt32 red = (source[0] * 15 + 127) / 255, green = (source[1] * 15 + 127) / 255,
           blue = (source[2] * 15 + 127) / 255, alpha = (source[3] * 15 + 127) / 255;
    sWrite16(destination, UInt16((red << 12) | (green << 8) | (blue << 4) | alpha));
}

static void sConvertRGBA8888ToRGBA5551(const UInt8* source, UInt8* destination)
{
    // Alpha keeps only its top bit: 128 and above count as opaque, 127 and below as transparent.
    UInt32 red = (source[0] * 31 + 127) / 255, green = (source[1] * 31 + 127) / 255,
           blue = (source[2] * 31 + 127) / 255, alpha = source[3] >> 7;
    sWrite16(destination, UInt16((red << 11) | (green << 6) | (blue << 1) | alpha));
}

using ConvertPixelProc = void (*)(const UInt8* source, UInt8* destination);

struct SConversion
{
    SInt32 mSourceFormat;
    SInt32 mDestinationFormat;
    ConvertPixelProc mProc;   // null: not implemented
    const char* mMissingName; // the routine a missing conversion would be
};

// Looked up by the ordered pair of formats; no pair occurs twice. Each row with a routine has
// RGBA8888 at one end, so going from one 16-bit format to another takes two conversions by way of
// RGBA8888.
static const SConversion sConversions[] = {
    {CBitmap::kPixelFormatRGB565, CBitmap::kPixelFormatRGBA8888, sConvertRGB565ToRGBA8888, nullptr},
    {CBitmap::kPixelFormatRGBA4444, CBitmap::kPixelFormatRGBA8888, sConvertRGBA4444ToRGBA8888, nullptr},
    {CBitmap::kPixelFormatRGBA5551, CBitmap::kPixelFormatRGBA8888, sConvertRGBA5551ToRGBA8888, nullptr},
    {CBitmap::kPixelFormatRGB888, CBitmap::kPixelFormatRGBA8888, sConvertRGB888ToRGBA8888, nullptr},
    {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatRGB565, sConvertRGBA8888ToRGB565, nullptr},
    {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatRGBA4444, sConvertRGBA8888ToRGBA4444, nullptr},
    {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatRGBA5551, sConvertRGBA8888ToRGBA5551, nullptr},
    {CBitmap::kPixelFormatRGB565, CBitmap::kPixelFormatRGB888, nullptr, "sConvertRGB565ToRGB888"},
    {CBitmap::kPixelFormatRGB565, CBitmap::kPixelFormatARGB8888, nullptr, "sConvertRGB565ToARGB8888"},
    {CBitmap::kPixelFormatRGBA4444, CBitmap::kPixelFormatARGB8888, nullptr, "sConvertRGBA4444ToARGB8888"},
    {CBitmap::kPixelFormatRGBA5551, CBitmap::kPixelFormatARGB8888, nullptr, "sConvertRGBA5551ToARGB8888"},
    {CBitmap::kPixelFormatRGB888, CBitmap::kPixelFormatRGB565, nullptr, "sConvertRGB888ToRGB565"},
    {CBitmap::kPixelFormatRGB888, CBitmap::kPixelFormatRGBA4444, nullptr, "sConvertRGB888ToRGBA4444"},
    {CBitmap::kPixelFormatRGB888, CBitmap::kPixelFormatRGBA5551, nullptr, "sConvertRGB888ToRGBA5551"},
    {CBitmap::kPixelFormatRGB888, CBitmap::kPixelFormatARGB8888, nullptr, "sConvertRGB888ToARGB8888"},
    {CBitmap::kPixelFormatRGBA8888, CBitmap::kPixelFormatARGB8888, nullptr, "sConvertRGBA8888ToARGB8888"},
    {CBitmap::kPixelFormatARGB8888, CBitmap::kPixelFormatRGBA4444, nullptr, "sConvertARGB8888ToRGBA4444"},
    {CBitmap::kPixelFormatARGB8888, CBitmap::kPixelFormatRGBA5551, nullptr, "sConvertARGB8888ToRGBA5551"},
    {CBitmap::kPixelFormatARGB8888, CBitmap::kPixelFormatRGBA8888, nullptr, "sConvertARGB8888ToRGBA8888"},
};

CBitmap::CBitmap(const CBitmap& bitmap, SInt32 pixelFormat)
    : mInternals(sCreateInternals(bitmap.getSize(), pixelFormat, CData::mEmpty, 0))
{
    // The new record is already complete and zeroed, so each early return below still leaves a
    // valid bitmap of the requested format.
    const CBitmapInternals& source = *bitmap.mInternals;
    // Bitmaps of no known format have nothing to convert.
    if (getBytesPerPixel(source.mPixelFormat) == 0)
        return;

    const SConversion* conversion = nullptr;
    // The search doesn't stop at a match, which makes no difference while each pair is listed
    // once.
    for (const SConversion& candidate : sConversions)
        if ((candidate.mSourceFormat == source.mPixelFormat) && (candidate.mDestinationFormat == pixelFormat))
            conversion = &candidate;
    // A listed pair without a routine is reported under its missing routine's name, and an
    // unlisted pair, such as a format to itself, under the class name.
    if ((conversion == nullptr) || (conversion->mProc == nullptr)) {
        handleAssertionFailure(kUnimplementedError, __FILE__,
                               (conversion != nullptr) ? conversion->mMissingName : "CBitmap", __LINE__);
        return;
    }

    // The record was made by this constructor and has no other holder, so it can be written
    // without preparing it.
    CBitmapInternals& destination = *mInternals;
    const UInt8* sourceBytes = static_cast<const UInt8*>(source.mPixels.getBytePtr());
    UInt8* destinationBytes = static_cast<UInt8*>(destination.mPixels.getMutableBytePtr());
    // Each side uses its own row bytes, because the source may be padded while the destination is
    // packed. For a 3-pixel-wide RGB565 source with 8 row bytes, pixel (1, 2) is read at offset 18
    // and written as RGBA8888 at offset 28.
    for (SInt32 y = 0; y < source.mSize.mHeight; y++)
        for (SInt32 x = 0; x < source.mSize.mWidth; x++)
            conversion->mProc(sourceBytes + source.getOffset(x, y),
                              destinationBytes + destination.getOffset(x, y));
}

// Orientation

CBitmap::CBitmap(const CBitmap& bitmap, Orientation orientation)
    : mInternals(sCreateInternals((orientation & 1)
                                      ? S2DSizeSInt32{bitmap.getSize().mHeight, bitmap.getSize().mWidth}
                                      : bitmap.getSize(),
                                  bitmap.getPixelFormat(), CData::mEmpty, 0))
{
    // The size was already chosen from the lowest bit of the code, so a code above 7 still gives a
    // valid bitmap, with zero pixels.
    if (AssertFailIf(orientation > kOrientationMirroredOtherDiagonal))
        return;

    const CBitmapInternals& source = *bitmap.mInternals;
    CBitmapInternals& destination = *mInternals;
    if (source.mBytesPerPixel == 0)
        return;
    SInt32 width = source.mSize.mWidth, height = source.mSize.mHeight;
    size_t bytesPerPixel = size_t(source.mBytesPerPixel);
    const UInt8* sourceBytes = static_cast<const UInt8*>(source.mPixels.getBytePtr());
    UInt8* destinationBytes = static_cast<UInt8*>(destination.mPixels.getMutableBytePtr());
    for (SInt32 y = 0; y < height; y++)
        for (SInt32 x = 0; x < width; x++) {
            // Maps each source position to its destination, starting from the unchanged position
            // so that a mirror need set only the coordinate it reverses. The examples below take a
            // source 3 wide and 2 high; the odd codes then fill a destination 2 wide and 3 high.
            SInt32 toX = x, toY = y;
            switch (orientation) {
            case kOrientationUnchanged:
                break;
            case kOrientationRotated90Clockwise:
                // The top-left pixel (0, 0) goes to the top right, (1, 0), and (2, 1) goes to (0,
                // 2).
                toX = height - 1 - y, toY = x;
                break;
            case kOrientationRotated180:
                toX = width - 1 - x, toY = height - 1 - y;
                break;
            case kOrientationRotated90CounterClockwise:
                // (0, 0) goes to the bottom left, (0, 2), and (2, 0) goes to (0, 0).
                toX = y, toY = width - 1 - x;
                break;
            case kOrientationMirroredLeftToRight:
                toX = width - 1 - x;
                break;
            case kOrientationMirroredMainDiagonal:
                toX = y, toY = x;
                break;
            case kOrientationMirroredTopToBottom:
                toY = height - 1 - y;
                break;
            case kOrientationMirroredOtherDiagonal:
                // (0, 0) goes to the opposite corner, (1, 2), and (2, 1) goes to (0, 0).
                toX = height - 1 - y, toY = width - 1 - x;
                break;
            }
            // Pixels move as whole byte groups, so the same loop serves 2-, 3- and 4-byte formats.
            // Each mapping is one to one, so every destination pixel is written exactly once.
            std::memcpy(destinationBytes + destination.getOffset(toX, toY),
                        sourceBytes + source.getOffset(x, y), bytesPerPixel);
        }
}

// Writing pixels

// A component times the field's maximum, truncated toward zero; NaN and values beyond any field give 0.
static SInt32 sScale(Float32 component, double maximum)
{
    // The range is tested before the cast because converting an out-of-range floating-point number
    // to an integer is undefined. Truncation makes 0.5 × 255 = 127.5 into 127.
    double scaled = double(component) * maximum;
    return (std::isfinite(scaled) && (std::fabs(scaled) < 2147483647.0)) ? SInt32(scaled) : 0;
}

// Writes 2, 3 or 4 bytes depending on the format and none for an unknown one; the caller makes
// sure they lie inside the store. Components are not clamped: the masks only keep a field from
// spilling into its neighbour, so 2.0 in a 5-bit field scales to 62 and is stored as 30.
void writeBitmapPixel(UInt8* pixel, SInt32 pixelFormat, const CColor& color)
{
    Float32 red = color.getRed(), green = color.getGreen(), blue = color.getBlue(), alpha = color.getAlpha();
    switch (pixelFormat) {
    // 16-bit pixels written here have red in the least significant bits.
    case CBitmap::kPixelFormatRGB565:
        sWrite16(pixel, UInt16((sScale(red, 31) & 0x1F) | ((sScale(green, 63) & 0x3F) << 5) |
                               ((sScale(blue, 31) & 0x1F) << 11)));
        break;
    case CBitmap::kPixelFormatRGBA4444:
        sWrite16(pixel, UInt16((sScale(red, 15) & 0xF) | ((sScale(green, 15) & 0xF) << 4) |
                               ((sScale(blue, 15) & 0xF) << 8) | ((sScale(alpha, 15) & 0xF) << 12)));
        break;
    case CBitmap::kPixelFormatRGBA5551:
        // The alpha bit is set only from 1.0 upwards; 0.99 leaves it clear.
        sWrite16(pixel, UInt16((sScale(red, 31) & 0x1F) | ((sScale(green, 31) & 0x1F) << 5) |
                               ((sScale(blue, 31) & 0x1F) << 10) | ((alpha >= 1.0f) ? 0x8000 : 0)));
        break;
    case CBitmap::kPixelFormatRGB888:
        pixel[0] = UInt8(sScale(red, 255)), pixel[1] = UInt8(sScale(green, 255)),
        pixel[2] = UInt8(sScale(blue, 255));
        break;
    case CBitmap::kPixelFormatRGBA8888:
        pixel[0] = UInt8(sScale(red, 255)), pixel[1] = UInt8(sScale(green, 255)),
        pixel[2] = UInt8(sScale(blue, 255));
        pixel[3] = UInt8(sScale(alpha, 255));
        break;
    case CBitmap::kPixelFormatARGB8888:
        pixel[0] = UInt8(sScale(alpha, 255));
        pixel[1] = UInt8(sScale(red, 255)), pixel[2] = UInt8(sScale(green, 255)),
        pixel[3] = UInt8(sScale(blue, 255));
        break;
    default:
        break;
    }
}

// Gives the same bytes as writeBitmapPixel for the two 4-byte formats. Any format other than
// ARGB8888 gets RGBA order, so the caller checks the format first, as fillPixels does.
void getBitmapFillBytes(SInt32 pixelFormat, const CColor& color, UInt8 bytes[4])
{
    UInt8 red = UInt8(sScale(color.getRed(), 255.0)), green = UInt8(sScale(color.getGreen(), 255.0)),
          blue = UInt8(sScale(color.getBlue(), 255.0)), alpha = UInt8(sScale(color.getAlpha(), 255.0));
    if (pixelFormat == CBitmap::kPixelFormatARGB8888)
        bytes[0] = alpha, bytes[1] = red, bytes[2] = green, bytes[3] = blue;
    else
        bytes[0] = red, bytes[1] = green, bytes[2] = blue, bytes[3] = alpha;
}

void CBitmap::setPixel(const S2DPointSInt32& point, const CColor& color)
{
    // Both coordinates are tested before the record is prepared, so a rejected point doesn't
    // separate the copies.
    if (AssertFailIf((point.mX < 0) || (point.mX >= mInternals->mSize.mWidth)))
        return;
    if (AssertFailIf((point.mY < 0) || (point.mY >= mInternals->mSize.mHeight)))
        return;

    // This may replace the record, so the pixel pointer is computed only afterwards.
    mInternals = mInternals->prepareForWrite();
    UInt8* pixel = static_cast<UInt8*>(mInternals->mPixels.getMutableBytePtr()) +
                   mInternals->getOffset(point.mX, point.mY);
    writeBitmapPixel(pixel, mInternals->mPixelFormat, color);
}

// A drawing context over the pixels, valid only for the 4-byte formats.
std::unique_ptr<platform::CBitmapContext> makeBitmapContext(CBitmap& bitmap)
{
    platform::CBitmapContext::Layout layout = platform::CBitmapContext::kLayoutUnsupported;
    if (bitmap.getPixelFormat() == CBitmap::kPixelFormatRGBA8888)
        layout = platform::CBitmapContext::kLayoutRGBAPremultiplied;
    else if (bitmap.getPixelFormat() == CBitmap::kPixelFormatARGB8888)
        layout = platform::CBitmapContext::kLayoutARGBPremultiplied;
    void* bytes = (layout != platform::CBitmapContext::kLayoutUnsupported)
                      ? bitmap.getPixels().getMutableBytePtr()
                      : nullptr;
    // The context is given a bare pointer and no reference to the record, so the bitmap must stay
    // alive and keep its store while the context is in use.
    return std::make_unique<platform::CBitmapContext>(
        bytes, bitmap.getSize().mWidth, bitmap.getSize().mHeight, size_t(bitmap.getRowBytes()), layout);
}

void CBitmap::clearPixels(const S2DRectSInt32& rect)
{
    // In 64 bits the sums below can't overflow: x = 10 with width 2147483647 gives 2147483657,
    // which is rightly seen as beyond the image.
    SInt64 x = rect.mOrigin.mX, y = rect.mOrigin.mY, width = rect.mSize.mWidth, height = rect.mSize.mHeight;
    const S2DSizeSInt32& size = mInternals->mSize;
    if (AssertFailIf((x < 0) || (x >= size.mWidth)))
        return;
    if (AssertFailIf((y < 0) || (y >= size.mHeight)))
        return;
    if (AssertFailIf((x + width < 0) || (x + width > size.mWidth)))
        return;
    if (AssertFailIf((y + height < 0) || (y + height > size.mHeight)))
        return;
    // The tests above let some negative widths through: x = 5 with width -3 ends at 2, inside the
    // image.
    if (AssertFailIf(width < 0))
        return;
    if (AssertFailIf(height < 0))
        return;
    // An empty rectangle is accepted and does nothing, but its origin must still lie inside the
    // image.
    if ((width == 0) || (height == 0))
        return;

    // The context's origin is the bottom-left corner: the rows cleared count from the bottom. No context can
    // be made for the 2- and 3-byte formats, which are left unchanged.
    makeBitmapContext(*this)->clearRect(double(x), double(y), double(width), double(height));
}

void CBitmap::fillPixels(const S2DRectSInt32& rect, const CColor& color)
{
    SInt64 x = rect.mOrigin.mX, y = rect.mOrigin.mY, width = rect.mSize.mWidth, height = rect.mSize.mHeight;
    const S2DSizeSInt32& size = mInternals->mSize;
    // A bad rectangle is skipped here without an assertion, unlike in clearPixels. The two also
    // count rows from opposite ends: in an image 10 high, y = 0 with height 2 fills memory rows 0
    // and 1, while clearing the same rectangle affects rows 8 and 9.
    if ((x < 0) || (x >= size.mWidth) || (y < 0) || (y >= size.mHeight) || (x + width < 0) ||
        (x + width > size.mWidth) || (width <= 0) || (height <= 0) || (y + height > size.mHeight))
        return;

    // Only 4-byte pixels are filled: the drawing context through which other formats would be filled
    // cannot be made for them.
    SInt32 pixelFormat = mInternals->mPixelFormat;
    if ((pixelFormat != kPixelFormatRGBA8888) && (pixelFormat != kPixelFormatARGB8888))
        return;

    // Rows count from the top: the first row in memory is row 0.
    UInt8 pattern[4];
    getBitmapFillBytes(pixelFormat, color, pattern);
    UInt8* bytes = static_cast<UInt8*>(mInternals->mPixels.getMutableBytePtr());
    for (SInt64 row = y; row < y + height; row++) {
        // The start is computed anew for each row, so padding between rows is stepped over and
        // left untouched.
        UInt8* pixel = bytes + mInternals->getOffset(SInt32(x), SInt32(row));
        for (SInt64 column = 0; column < width; column++, pixel += 4)
            std::memcpy(pixel, pattern, 4);
    }
}
