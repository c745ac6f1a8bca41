// The two tag locators and the ID3v1 block. The ID3v2 frames are in ID3v2TagParser.cpp.
#include "tags/id3/ID3TagReader.h"

#include "library/CMetadataValueStorage.h"
#include "tags/id3/ID3TagFrameRecords.h"

#include <cstring>

namespace {

constexpr UInt32 kID3v1BlockLength = 128;
constexpr UInt32 kID3v2HeaderLength = 10;

// A field of the block: ISO Latin 1 up to the first NUL byte. ISO Latin 1 decodes every byte, so an
// accented name keeps its letters.
CString sID3v1Text(const UInt8* bytes, UInt32 width)
{
    return CString(reinterpret_cast<const char*>(bytes), width, CString::kEncodingISOLatin);
}

// The block's comment goes where the tag left none, or only one of iTunes' machine comments, which give
// way to any other comment.
bool sID3v1CommentFits(const CMetadataValueStorage& storage)
{
    if (!storage.hasValue('COMM'))
        return true;
    SID3TagComments* stored = nullptr;
    SID3TagComments::createFromFrameData(stored, storage.getData('COMM'));
    bool machineData = stored->mDescription.hasPrefix(CString("iTun"));
    SID3TagComments::destroy(stored);
    return machineData;
}

} // namespace

CData readID3v1TagData(ID3TagSourceGetSizeProc getSize, ID3TagSourceSeekProc seek, ID3TagSourceReadProc read,
                       void* context)
{
    if (getSize(context) < kID3v1BlockLength)
        return CData();
    if (seek(context, kID3TagSourceSeekBeforeEnd, kID3v1BlockLength) != kNoError)
        return CData();
    UInt8 block[kID3v1BlockLength];
    if (read(context, block, sizeof(block)) != kNoError)
        return CData();
    if (std::memcmp(block, "TAG", 3) != 0)
        return CData();
    return CData(block, sizeof(block));
}

CData readID3v2TagData(ID3TagSourceGetSizeProc getSize, ID3TagSourceSeekProc seek, ID3TagSourceReadProc read,
                       void* context)
{
    if (getSize(context) < kID3v2HeaderLength)
        return CData();
    UInt8 header[kID3v2HeaderLength];
    if ((seek(context, kID3TagSourceSeekFromStart, 0) != kNoError) ||
        (read(context, header, sizeof(header)) != kNoError) ||
        (seek(context, kID3TagSourceSeekFromStart, 0) != kNoError))
        return CData();
    if (std::memcmp(header, "ID3", 3) != 0)
        return CData();

    // Seven bits of each size byte: a set top bit is damage, and taken whole it would claim up to half a
    // gigabyte.
    UInt64 totalLength = (UInt64(header[6] & 0x7F) << 21) | (UInt64(header[7] & 0x7F) << 14) |
                         (UInt64(header[8] & 0x7F) << 7) | UInt64(header[9] & 0x7F);
    totalLength += kID3v2HeaderLength;
    if (getSize(context) < totalLength)
        return CData();

    CData tag{UInt32(totalLength)};
    if (read(context, tag.getMutableBytePtr(), totalLength) != kNoError)
        return CData();
    return tag;
}

void parseID3v1Tag(const CData& block, CMetadataValueStorage& storage)
{
    if (block.getLength() < kID3v1BlockLength)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(block.getBytePtr());
    // The block only fills in what the ID3v2 tag, parsed before it, left out.
    auto fill = [&storage](UInt32 itemID, const CString& text) {
        if (!storage.hasValue(itemID))
            storage.setString(itemID, text);
    };

    // Empty texts are stored too; blanks are kept.
    fill('TIT2', sID3v1Text(bytes + 3, 30));
    fill('TPE1', sID3v1Text(bytes + 33, 30));
    fill('TALB', sID3v1Text(bytes + 63, 30));

    UInt32 year = CString(reinterpret_cast<const char*>(bytes + 93), 4, CString::kEncodingUTF8).getUInt32();
    if ((year != 0) && !storage.hasValue('TYER'))
        storage.setUInt32('TYER', year);

    // ID3v1.1 gives the comment's last two bytes to a zero and the track number; an ID3v1.0 comment runs
    // over all 30 bytes, so a byte 125 that is not zero is comment text, not a sign of a track number.
    bool hasTrack = (bytes[125] == 0) && (bytes[126] != 0);
    CString comment = sID3v1Text(bytes + 97, hasTrack ? 28 : 30).removingLeadingAndTrailingWhitespace();
    if (!comment.isEmpty() && sID3v1CommentFits(storage)) {
        // The block's comment has no description: it reads, and travels to other formats, as its text.
        SID3TagComments* comments = nullptr;
        SID3TagComments::create(comments, CString("eng"), CString(), comment);
        storage.setData('COMM', SID3TagComments::getFrameData(*comments));
        SID3TagComments::destroy(comments);
    }

    UInt8 track = hasTrack ? bytes[126] : 0;
    if ((track >= 1) && (track <= 99))
        fill('TRCK', CString(UInt32(track)));

    UInt8 genre = bytes[127];
    if (genre != 255)
        fill('TCON', CString("(") + CString(UInt32(genre)) + CString(")"));
}
