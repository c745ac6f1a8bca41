/*
 * Frames are serialised into one growing byte buffer as they are added, so they stand in the tag
 * in the order of the addFrame calls. The tag header isn't kept in that buffer: getTag builds it
 * from the buffer's size and copies the frames in behind it. Since getTag changes nothing, it can
 * be called again after more frames are added.
 */
#include "tags/id3/ID3v2TagAssembler.h"

namespace {

constexpr UInt32 kMaxID3v22BodyLength = (UInt32(1) << 24) - 1;

} // namespace

CID3v2TagAssembler::CID3v2TagAssembler(UInt8 majorVersion, UInt64 maxTagBodyLength)
    : mMajorVersion(majorVersion), mMaxTagBodyLength(maxTagBodyLength)
{
}

bool CID3v2TagAssembler::addFrame(const char* identifier, const CData& body)
{
    const bool isID3v22 = (mMajorVersion == 2);
    UInt32 length = body.getLength();
    if (isID3v22 && (length > kMaxID3v22BodyLength))
        return false;
    // The sum is 64 bits wide, so a body near 4 GiB can't wrap round and pass the limit. Both size
    // checks come before the first insert, so a refused frame leaves no partial bytes behind.
    UInt64 frameLength = UInt64(isID3v22 ? 6 : 10) + length;
    if (UInt64(mFrames.size()) + frameLength > mMaxTagBodyLength)
        return false;

    if (isID3v22)
        mFrames.insert(mFrames.end(), {UInt8(identifier[0]), UInt8(identifier[1]), UInt8(identifier[2]),
                                       UInt8(length >> 16), UInt8(length >> 8), UInt8(length)});
    else
        // Flag bytes 00 00: a frame that other programs may change, and that they keep when they change
        // the tag or the audio.
        mFrames.insert(mFrames.end(), {UInt8(identifier[0]), UInt8(identifier[1]), UInt8(identifier[2]),
                                       UInt8(identifier[3]), UInt8(length >> 24), UInt8(length >> 16),
                                       UInt8(length >> 8), UInt8(length), 0x00, 0x00});
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    mFrames.insert(mFrames.end(), bytes, bytes + length);
    return true;
}

CData CID3v2TagAssembler::getTag() const
{
    // The size excludes these ten header bytes and is stored seven bits to a byte: 300 bytes of
    // frames give 00 00 02 2C.
    UInt32 size = UInt32(mFrames.size());
    const UInt8 header[10] = {'I',
                              'D',
                              '3',
                              mMajorVersion,
                              0,
                              0,
                              UInt8((size >> 21) & 0x7F),
                              UInt8((size >> 14) & 0x7F),
                              UInt8((size >> 7) & 0x7F),
                              UInt8(size & 0x7F)};
    CData tag(header, sizeof(header));
    if (!mFrames.empty())
        tag.appendBytes(mFrames.data(), size);
    return tag;
}
