/*
 * Reads files through handles that share reference-counted internals: a CFile with either a
 * standard I/O stream or a descriptor. open() chooses between the two, and positioning and reading
 * then use whichever is open, while mapping and unlocking work on the descriptor alone. Copies of
 * a reader share the open file and its position until one of them calls open(), which first asks
 * for internals it may change. A memory map holds a reference on the internals as well, so they
 * can outlive the reader that made it. readFile() runs the whole sequence of opening, reading and
 * closing.
 */
#include "toolbox/CFileReader.h"

#include "toolbox/CLogFile.h"
#include "toolbox/FilePosition.h"
#include "toolbox/PathReports.h"
#include "toolbox/ReferenceCountable.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

class CFileReaderInternals : public TCopyOnWriteReferenceCountable<CFileReaderInternals>, public SFileHandles
{
public:
    CFileReaderInternals(const CFile& file) : mFile(file) {}
    // A private copy is made to be opened on its own: it shares nothing open with the original.
    CFileReaderInternals(const CFileReaderInternals& other)
        : TCopyOnWriteReferenceCountable<CFileReaderInternals>(), SFileHandles(), mFile(other.mFile)
    {
    }
    // Runs when the last reader or map lets go, so a reader dropped without close() still gives
    // its handle back.
    ~CFileReaderInternals() override { close(); }

    CFile mFile;
};

class CFileMemoryMapInternals : public TReferenceCountable<CFileMemoryMapInternals>
{
public:
    CFileMemoryMapInternals(CFileReaderInternals* readerInternals, void* bytes, UInt64 length)
        : mReaderInternals(readerInternals), mBytes(bytes), mLength(length)
    {
    }
    ~CFileMemoryMapInternals() override
    {
        // A failed mapping has null bytes and nothing to unmap, yet it still owns a reference on
        // the reader's internals. Giving that back may delete them and so close the file.
        if (mBytes != nullptr)
            ::munmap(mBytes, mLength);
        if (mReaderInternals != nullptr)
            mReaderInternals->removeReference();
    }

    CFileReaderInternals* mReaderInternals;
    void* mBytes;
    UInt64 mLength;
};

#define ReportFailure(internals, result, what) ReportPathError((internals)->mFile, result, what)

// CFileMemoryMap

CFileMemoryMap::CFileMemoryMap(CFileReaderInternals* readerInternals, void* bytes, UInt64 length)
    : mInternals(new CFileMemoryMapInternals(readerInternals, bytes, length))
{
}

CFileMemoryMap::CFileMemoryMap(const CFileMemoryMap& other) : mInternals(other.mInternals->addReference()) {}

CFileMemoryMap& CFileMemoryMap::operator=(const CFileMemoryMap& other)
{
    // The new reference is taken before the old one is dropped. In a self-assignment with a single
    // holder, the other order would delete the very internals about to be kept.
    CFileMemoryMapInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CFileMemoryMap::~CFileMemoryMap()
{
    mInternals->removeReference();
}

const UInt8* CFileMemoryMap::getBytes() const
{
    return static_cast<const UInt8*>(mInternals->mBytes);
}

UInt64 CFileMemoryMap::getLength() const
{
    return mInternals->mLength;
}

// CFileReader

CFileReader::CFileReader(const CFile& file) : mInternals(new CFileReaderInternals(file)) {}

CFileReader::CFileReader(const CFileReader& other) : mInternals(other.mInternals->addReference()) {}

CFileReader& CFileReader::operator=(const CFileReader& other)
{
    CFileReaderInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CFileReader::~CFileReader()
{
    mInternals->removeReference();
}

ResultCode CFileReader::open(bool buffered)
{
    // Must come before anything touches the handles: internals shared with another reader or a map
    // are swapped for a private, unopened copy, so that opening here doesn't move or close what
    // the others use.
    mInternals = mInternals->prepareForWrite();
    std::string path = mInternals->mFile.getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String();

    // Closing what was only read loses nothing, so its error is of no concern.
    int closeError = 0;
    if (mInternals->keepOnly(buffered, closeError))
        return setPos(kFilePositionModeFromStart, 0);
    // The "e" in the stream mode keeps the file from being inherited by programs this process
    // starts. The last argument asks for the exclusive lock, which applies to unbuffered opening.
    int error = mInternals->open(path, buffered, "rbe", O_RDONLY, 0, true);
    if (error != 0) {
        ResultCode result = makePOSIXResultCode(error);
        ReportFailure(mInternals, result, buffered ? "opening buffered" : "opening unbuffered");
        return result;
    }
    return kNoError;
}

ResultCode CFileReader::setPos(UInt32 mode, SInt64 offset)
{
    ResultCode result = sFileSetPosition(mInternals->mStream, mInternals->mDescriptor, mode, offset);
    if (result != kNoError)
        ReportFailure(mInternals, result, "setting position");
    return result;
}

UInt64 CFileReader::getPos() const
{
    ResultCode result;
    UInt64 position = sFileGetPosition(mInternals->mStream, mInternals->mDescriptor, result);
    if (result != kNoError)
        ReportFailure(mInternals, result, "getting position");
    return position;
}

ResultCode CFileReader::readData(void* buffer, UInt64 length)
{
    if (mInternals->mStream != nullptr) {
        // A short count means either the end of the file or an error, and only feof() tells them
        // apart. A length of 0 succeeds even at the end of the file.
        if (std::fread(buffer, 1, length, mInternals->mStream) == length)
            return kNoError;
        if (std::feof(mInternals->mStream))
            return kEndOfDataError;
        ReportFailure(mInternals, kFileUnableToReadError, "reading data");
        return kFileUnableToReadError;
    }

    if (mInternals->mDescriptor >= 0) {
        // One read(2) may return fewer bytes than asked before the end: read on until the length or the end.
        UInt8* bytes = static_cast<UInt8*>(buffer);
        UInt64 done = 0;
        while (done < length) {
            UInt64 chunk = length - done;
            // The result is an ssize_t, so one call can't report more than SSIZE_MAX bytes; a
            // longer request is split over several rounds.
            ssize_t count =
                ::read(mInternals->mDescriptor, bytes + done, (chunk > SSIZE_MAX) ? SSIZE_MAX : chunk);
            if (count < 0) {
                int error = errno;
                // A signal arrived before any byte was read, so done is still right and the same
                // chunk is asked for again.
                if (error == EINTR)
                    continue;
                ResultCode result = makePOSIXResultCode(error);
                ReportFailure(mInternals, result, "reading data");
                return result;
            }
            if (count == 0)
                return kEndOfDataError;
            done += UInt64(count);
        }
        return kNoError;
    }

    ReportFailure(mInternals, kFileIsNotOpenError, "reading data");
    return kFileIsNotOpenError;
}

CData CFileReader::readData(UInt64 length, ResultCode& result)
{
    // A buffer holds at most 4 GiB - 1 bytes.
    if (length > UInt64(UINT32_MAX)) {
        result = kParamError;
        ReportFailure(mInternals, result, "reading data");
        return CData();
    }

    // The check above makes this narrowing lossless. Without it, a length of 4294967297 would make
    // a buffer of 1 byte, and the read would then run far past its end.
    CData data{UInt32(length)};
    result = readData(data.getMutableBytePtr(), length);
    return (result == kNoError) ? data : CData();
}

CFileMemoryMap CFileReader::getFileMemoryMap(UInt64 offset, UInt64 length, ResultCode& result) const
{
    // This reference is handed to the returned map on every path, the failing ones included, and
    // the map's destructor gives it back. A return that builds no map would have to drop it here.
    CFileReaderInternals* internals = mInternals->addReference();
    if (internals->mDescriptor < 0) {
        result = kFileIsNotOpenError;
        ReportFailure(internals, result, "mapping data");
        return CFileMemoryMap(internals, nullptr, 0);
    }

    UInt64 size = internals->mFile.getSize();
    // Touching a page that lies wholly beyond the end of the file raises SIGBUS, so the length is
    // cut to what the file has. With a size of 10000, an offset of 4096 and a length of 8192, 5904
    // bytes are mapped. The comparison also keeps the unsigned subtraction from wrapping.
    UInt64 available = (offset < size) ? size - offset : 0;
    UInt64 mapLength = (length < available) ? length : available;
    void* bytes = ::mmap(nullptr, mapLength, PROT_READ, MAP_PRIVATE, internals->mDescriptor, off_t(offset));
    if (bytes == MAP_FAILED) {
        result = makePOSIXResultCode(errno);
        ReportFailure(internals, result, "mapping data");
        return CFileMemoryMap(internals, nullptr, 0);
    }
    result = kNoError;
    return CFileMemoryMap(internals, bytes, mapLength);
}

ResultCode CFileReader::close()
{
    // Acts on the shared internals, so other readers copied from this one find the file closed
    // too.
    mInternals->close();
    return kNoError;
}

void CFileReader::unlock()
{
    if (mInternals->mDescriptor >= 0)
        (void)::flock(mInternals->mDescriptor, LOCK_UN);
}

CData CFileReader::readFile(const CFile& file, ResultCode& result)
{
    CFileReader reader(file);
    result = reader.open(false);
    if (result != kNoError)
        return CData();
    // The size is asked for after open() has waited for the lock, so bytes added by an appending
    // writer that held it are counted. If the file is shorter by the time it is read, the result
    // is kEndOfDataError and no data. On either early return the reader's destructor closes the
    // file.
    CData data = reader.readData(file.getSize(), result);
    if (result != kNoError)
        return CData();
    (void)reader.close();
    result = kNoError;
    return data;
}
