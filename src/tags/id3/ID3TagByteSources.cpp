/*
 * Lets code that knows only three procedures and a context pointer read a stretch of a data source
 * or a block of memory. Each static procedure casts the context back to its object, whose position
 * links the calls: a seek sets it, a read starts there and moves it on. Both kinds of source share
 * one seek rule, and a failed seek or read leaves the position where it was.
 */
#include "tags/id3/ID3TagByteSources.h"

#include <algorithm>
#include <cstring>

namespace {

// The position a seek names in a source of the length, or false when it lies outside it.
bool sResolveSeek(SInt32 mode, UInt64 offset, UInt64 length, UInt64& position)
{
    // An offset equal to the length passes and names the end or the start. The check also keeps
    // length - offset from wrapping: with length 100, mode 2 and offset 10 give position 90.
    if (offset > length)
        return false;
    switch (mode) {
    case kID3TagSourceSeekFromStart:
        position = offset;
        return true;
    case kID3TagSourceSeekBeforeEnd:
        position = length - offset;
        return true;
    default:
        return false;
    }
}

} // namespace

// MARK: Data source range

CID3TagDataSourceRange::CID3TagDataSourceRange(CDataSource& source, UInt64 start, UInt64 length)
    : mSource(source), mStart(start), mLength(length)
{
}

CID3TagDataSourceRange::CID3TagDataSourceRange(CDataSource& source)
    : CID3TagDataSourceRange(source, 0, source.getSize())
{
}

UInt64 CID3TagDataSourceRange::sGetSize(void* context)
{
    auto& range = *static_cast<CID3TagDataSourceRange*>(context);
    // A range that claims more than the data source holds ends with the data source.
    UInt64 sourceSize = range.mSource.getSize();
    // Keeps the subtraction below from wrapping. A start of 80 and a length of 50 in a source of
    // 100 bytes give 20.
    if (range.mStart >= sourceSize)
        return 0;
    return std::min(range.mLength, sourceSize - range.mStart);
}

ResultCode CID3TagDataSourceRange::sSeek(void* context, SInt32 mode, UInt64 offset)
{
    auto& range = *static_cast<CID3TagDataSourceRange*>(context);
    return sResolveSeek(mode, offset, sGetSize(context), range.mPosition) ? kNoError
                                                                          : kID3TagSourceOutOfRangeError;
}

ResultCode CID3TagDataSourceRange::sRead(void* context, void* buffer, UInt64 count)
{
    auto& range = *static_cast<CID3TagDataSourceRange*>(context);
    UInt64 size = sGetSize(context);
    // Written as a subtraction because position + count could overflow for a huge count; the first
    // test keeps that subtraction from wrapping.
    if ((range.mPosition > size) || (count > size - range.mPosition))
        return kID3TagSourceOutOfRangeError;
    if (count == 0)
        return kNoError;
    // The data source has a position of its own that others may have moved, so it is set before
    // each read.
    ResultCode result = range.mSource.setPos(0, SInt64(range.mStart + range.mPosition));
    if (result == kNoError)
        result = range.mSource.readData(buffer, count);
    if (result == kNoError)
        range.mPosition += count;
    return result;
}

// MARK: Memory source

UInt64 CID3TagMemorySource::sGetSize(void* context)
{
    return static_cast<CID3TagMemorySource*>(context)->mData.getLength();
}

ResultCode CID3TagMemorySource::sSeek(void* context, SInt32 mode, UInt64 offset)
{
    auto& source = *static_cast<CID3TagMemorySource*>(context);
    return sResolveSeek(mode, offset, source.mData.getLength(), source.mPosition)
               ? kNoError
               : kID3TagSourceOutOfRangeError;
}

ResultCode CID3TagMemorySource::sRead(void* context, void* buffer, UInt64 count)
{
    auto& source = *static_cast<CID3TagMemorySource*>(context);
    UInt64 length = source.mData.getLength();
    if ((source.mPosition > length) || (count > length - source.mPosition))
        return kID3TagSourceOutOfRangeError;
    // An empty source may have no byte pointer to give, and memcpy must not get a null one even
    // for zero bytes.
    if (count > 0)
        std::memcpy(buffer, static_cast<const UInt8*>(source.mData.getBytePtr()) + source.mPosition, count);
    source.mPosition += count;
    return kNoError;
}
