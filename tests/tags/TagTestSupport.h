// Frame bodies written out byte by byte in tests, data shown as bytes when an expectation fails, and a
// value map over a media file held in memory for values stored as references into the file.
#pragma once

#include "library/CMetadataValueStorage.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "toolbox/CData.h"

#include <cstring>
#include <vector>

class CTagBytes
{
public:
    CTagBytes() = default;
    CTagBytes(std::initializer_list<UInt8> bytes) : mBytes(bytes) {}

    CTagBytes& operator<<(UInt8 byte)
    {
        mBytes.push_back(byte);
        return *this;
    }
    // The characters without a terminator.
    CTagBytes& operator<<(const char* text)
    {
        mBytes.insert(mBytes.end(), text, text + std::strlen(text));
        return *this;
    }
    CTagBytes& operator<<(const CData& data)
    {
        const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
        mBytes.insert(mBytes.end(), bytes, bytes + data.getLength());
        return *this;
    }

    CData getData() const { return CData(mBytes.data(), UInt32(mBytes.size())); }
    operator CData() const { return getData(); }
    const std::vector<UInt8>& getBytes() const { return mBytes; }

private:
    std::vector<UInt8> mBytes;
};

// The 'COMM' frame body of a comment record.
inline CData id3CommentBody(const char* language, const char* description, const char* text)
{
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString(language), CString(description), CString(text));
    CData body = SID3TagComments::getFrameData(*comments);
    SID3TagComments::destroy(comments);
    return body;
}

inline std::vector<UInt8> bytesOf(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return std::vector<UInt8>(bytes, bytes + data.getLength());
}

// A value map whose references read from a media file held in memory; it counts the reads.
class CFileBackedMetadataMap : public CMetadataMap
{
public:
    explicit CFileBackedMetadataMap(const CData& file) : mFile(file) {}

    // Empty when the range is not wholly inside the file.
    CData getFileData(UInt64 offset, UInt32 length) const override
    {
        mReads++;
        if ((offset > mFile.getLength()) || (length > mFile.getLength() - offset))
            return CData();
        return CData(static_cast<const UInt8*>(mFile.getBytePtr()) + offset, length);
    }

    mutable UInt32 mReads = 0;

private:
    CData mFile;
};
