/*
 * Maps offsets in a shortened file onto the real one through a list of runs. build walks the pages
 * from the start, notes the serial numbers of streams that open with a Vorbis header, and passes
 * their pages to keep, which joins neighbours into runs. locate then searches those runs, so build
 * must come first, and a read longer than the returned count needs another locate.
 */
#include "media/ogg/OggVorbisPageView.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kPageHeaderSize = 27;
constexpr UInt8 kBeginningOfStream = 0x02;

UInt32 sLittleEndian32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}

} // namespace

void COggVorbisPageView::keep(UInt64 fileOffset, UInt64 length)
{
    // Pages of 58 and 100 bytes at file offsets 0 and 58 become one run of 158. If 200 bytes are
    // then left out, the next page starts a run at view offset 158 and file offset 358.
    if (!mRuns.empty() && (mRuns.back().mFileOffset + mRuns.back().mLength == fileOffset))
        mRuns.back().mLength += length;
    else
        mRuns.push_back({mLength, fileOffset, length});
    mLength += length;
}

void COggVorbisPageView::build(UInt64 fileLength, const ReadProc& read)
{
    mRuns.clear();
    mLength = 0;
    mActive = false;
    std::vector<UInt32> vorbisSerials;
    bool leftOut = false;
    UInt64 at = 0;
    UInt8 header[kPageHeaderSize + 255];
    while (fileLength - at >= kPageHeaderSize) {
        if (!read(at, header, kPageHeaderSize) || (std::memcmp(header, "OggS", 4) != 0))
            break;
        UInt32 segments = header[26];
        if ((fileLength - at < kPageHeaderSize + segments) ||
            !read(at + kPageHeaderSize, header + kPageHeaderSize, segments))
            break;
        UInt64 bodyLength = 0;
        for (UInt32 i = 0; i < segments; i++)
            bodyLength += header[kPageHeaderSize + i];
        UInt64 pageLength = kPageHeaderSize + segments + bodyLength;
        if (pageLength > fileLength - at)
            break;
        UInt32 serial = sLittleEndian32(header + 14);
        // The serial is noted before the test below, so that a Vorbis stream's first page is
        // itself kept.
        if ((header[5] & kBeginningOfStream) != 0) {
            UInt8 identification[7];
            if ((bodyLength >= sizeof(identification)) &&
                read(at + kPageHeaderSize + segments, identification, sizeof(identification)) &&
                (std::memcmp(identification, "\x01vorbis", sizeof(identification)) == 0))
                vorbisSerials.push_back(serial);
        }
        if (std::find(vorbisSerials.begin(), vorbisSerials.end(), serial) != vorbisSerials.end())
            keep(at, pageLength);
        else
            leftOut = true;
        at += pageLength;
    }
    if (at < fileLength)
        keep(at, fileLength - at);
    mActive = leftOut;
}

bool COggVorbisPageView::locate(UInt64 viewOffset, UInt64& fileOffset, UInt64& count) const
{
    if (viewOffset >= mLength)
        return false;
    // This finds the first run that starts past the offset, so the one before it holds the offset.
    // There is always one before, because the first run starts at 0.
    auto after = std::upper_bound(mRuns.begin(), mRuns.end(), viewOffset,
                                  [](UInt64 offset, const SRun& run) { return offset < run.mViewOffset; });
    const SRun& run = *(after - 1);
    fileOffset = run.mFileOffset + (viewOffset - run.mViewOffset);
    count = run.mLength - (viewOffset - run.mViewOffset);
    return true;
}
