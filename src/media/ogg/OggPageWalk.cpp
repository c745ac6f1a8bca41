#include "media/ogg/OggPageWalk.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kPageHeaderSize = 27;

UInt32 sLittle32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

// Whether the checksum the page states is the one libogg makes of it.
bool sChecksumRight(std::vector<UInt8>& bytes)
{
    const UInt32 headerLength = kPageHeaderSize + bytes[26];
    if (headerLength > bytes.size())
        return false;
    UInt8 stated[4];
    std::memcpy(stated, bytes.data() + 22, 4);
    ogg_page view{bytes.data(), long(headerLength), bytes.data() + headerLength,
                  long(bytes.size() - headerLength)};
    ogg_page_checksum_set(&view);
    return std::memcmp(stated, bytes.data() + 22, 4) == 0;
}

// The page whose header is at the offset, its segment table read; none when the bytes there are no page
// header whose page lies whole in the file. With whole, the page is read whole into it, each of its bytes
// once and in order.
std::optional<SOggPage> sPageAt(UInt64 fileLength, const OggReadProc& read, UInt64 offset,
                                std::vector<UInt8>* whole = nullptr)
{
    UInt8 header[kPageHeaderSize + 255];
    if ((fileLength - offset < kPageHeaderSize) || !read(offset, header, kPageHeaderSize) ||
        (std::memcmp(header, "OggS", 4) != 0) || (header[4] != 0))
        return std::nullopt;
    const UInt32 segments = header[26];
    if ((fileLength - offset < kPageHeaderSize + segments) ||
        ((segments > 0) && !read(offset + kPageHeaderSize, header + kPageHeaderSize, segments)))
        return std::nullopt;
    UInt32 bodyLength = 0;
    for (UInt32 i = 0; i < segments; i++)
        bodyLength += header[kPageHeaderSize + i];
    const UInt32 length = kPageHeaderSize + segments + bodyLength;
    if (length > fileLength - offset)
        return std::nullopt;
    SOggPage page;
    page.mOffset = offset;
    page.mLength = length;
    page.mFlags = header[5];
    UInt64 granule = 0;
    for (int b = 7; b >= 0; b--)
        granule = (granule << 8) | header[6 + b];
    page.mGranule = SInt64(granule);
    page.mSerial = sLittle32(header + 14);
    page.mSequence = sLittle32(header + 18);
    page.mEndsPacket = (segments > 0) && (header[kPageHeaderSize + segments - 1] < 255);
    page.mBodyStartLength = std::min<UInt32>(bodyLength, sizeof(page.mBodyStart));
    if (whole != nullptr) {
        whole->resize(length);
        std::memcpy(whole->data(), header, kPageHeaderSize + segments);
        if ((bodyLength > 0) && !read(offset + kPageHeaderSize + segments,
                                      whole->data() + kPageHeaderSize + segments, bodyLength))
            return std::nullopt;
        std::memcpy(page.mBodyStart, whole->data() + kPageHeaderSize + segments, page.mBodyStartLength);
    } else if ((page.mBodyStartLength > 0) &&
               !read(offset + kPageHeaderSize + segments, page.mBodyStart, page.mBodyStartLength))
        return std::nullopt;
    return page;
}

// The offset of the next page header after the offset, looked for as libogg looks for one; none when there
// is none.
std::optional<SOggPage> sNextPageAfter(UInt64 fileLength, const OggReadProc& read, UInt64 offset,
                                       std::vector<UInt8>* whole)
{
    constexpr UInt32 kWindow = 65536;
    std::vector<UInt8> window(kWindow);
    for (UInt64 from = offset + 1; from + 4 <= fileLength;) {
        const UInt32 size = UInt32(std::min<UInt64>(kWindow, fileLength - from));
        if (!read(from, window.data(), size))
            return std::nullopt;
        for (UInt32 at = 0; at + 4 <= size; at++) {
            if (std::memcmp(window.data() + at, "OggS", 4) != 0)
                continue;
            if (std::optional<SOggPage> page = sPageAt(fileLength, read, from + at, whole))
                return page;
        }
        // Each window overlaps the next by the capture pattern's length less one.
        from += (size > 3) ? size - 3 : size;
    }
    return std::nullopt;
}

// The walk, each page handed to onPage as it is found (with its bytes in whole when given) until it answers
// true.
void sWalk(UInt64 fileLength, const OggReadProc& read, std::vector<UInt8>* whole,
           const std::function<bool(const SOggPage&)>& onPage)
{
    UInt64 offset = 0;
    while (offset < fileLength) {
        std::optional<SOggPage> page = sPageAt(fileLength, read, offset, whole);
        if (!page)
            page = sNextPageAfter(fileLength, read, offset, whole);
        if (!page)
            break;
        offset = page->mOffset + page->mLength;
        if (onPage(*page))
            break;
    }
}

} // namespace

std::vector<SOggPage> walkOggPages(UInt64 fileLength, const OggReadProc& read,
                                   const std::function<bool(const SOggPage&)>& stopWhen)
{
    std::vector<SOggPage> pages;
    sWalk(fileLength, read, nullptr, [&](const SOggPage& page) {
        pages.push_back(page);
        return stopWhen && stopWhen(page);
    });
    return pages;
}

void walkWholeOggPages(UInt64 fileLength, const OggReadProc& read, const OggWholePageVisitor& visit)
{
    std::vector<UInt8> bytes;
    sWalk(fileLength, read, &bytes, [&](const SOggPage& page) {
        const bool intact = (bytes.size() == page.mLength) && sChecksumRight(bytes);
        return visit(page, intact ? &bytes : nullptr);
    });
}

std::optional<std::vector<UInt8>> readOggPage(const SOggPage& page, const OggReadProc& read)
{
    std::vector<UInt8> bytes(page.mLength);
    if ((page.mLength < kPageHeaderSize) || !read(page.mOffset, bytes.data(), page.mLength))
        return std::nullopt;
    if (!sChecksumRight(bytes))
        return std::nullopt;
    return bytes;
}
