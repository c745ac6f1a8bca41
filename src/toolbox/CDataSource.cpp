#include "toolbox/CDataSource.h"

#include "toolbox/CFileReader.h"

#include <cstring>

#include <memory>

// CFileDataSource

class CFileDataSourceInternals
{
public:
    CFileDataSourceInternals(const CFile& file) : mFile(file) {}

    // The reader, made and opened unbuffered on first use. A reader whose open failed stays closed, so
    // every later operation through it reports that it is not open.
    CFileReader& getReader()
    {
        if (!mReader) {
            mReader = std::make_unique<CFileReader>(mFile);
            mOpenResult = mReader->open(false);
        }
        return *mReader;
    }

    CFile mFile;
    std::unique_ptr<CFileReader> mReader;
    ResultCode mOpenResult = kNoError;
};

CFileDataSource::CFileDataSource(const CFile& file) : mInternals(new CFileDataSourceInternals(file)) {}

CFileDataSource::~CFileDataSource()
{
    close();
    delete mInternals;
}

UInt64 CFileDataSource::getSize()
{
    return mInternals->mFile.getSize();
}

ResultCode CFileDataSource::readData(void* buffer, UInt64 length)
{
    return mInternals->getReader().readData(buffer, length);
}

UInt64 CFileDataSource::getPos()
{
    return mInternals->getReader().getPos();
}

ResultCode CFileDataSource::setPos(UInt32 mode, SInt64 offset)
{
    CFileReader& reader = mInternals->getReader();
    if (mode == 2)
        // The reader counts forwards from the end; negated through unsigned arithmetic so that the most
        // negative offset can't overflow (the reader then refuses the position).
        return reader.setPos(kFilePositionModeFromEnd, SInt64(UInt64(0) - UInt64(offset)));
    return reader.setPos(mode, offset);
}

void CFileDataSource::close()
{
    mInternals->mReader.reset();
    mInternals->mOpenResult = kNoError;
}

// CMappedFileDataSource

class CMappedFileDataSourceInternals
{
public:
    CMappedFileDataSourceInternals(const CFile& file) : mFile(file) {}

    // Opens and maps the whole file the first time; when that fails the map stays empty and the failure is
    // kept.
    void makeMap()
    {
        if (mMapMade)
            return;
        mMapMade = true;

        mReader = std::make_unique<CFileReader>(mFile);
        mFailure = mReader->open(false);
        if (mFailure != kNoError)
            return;

        // An empty file has nothing to map (and mapping zero bytes is refused by the system).
        UInt64 size = mFile.getSize();
        if (size == 0)
            return;
        ResultCode result;
        mMap = std::make_unique<CFileMemoryMap>(mReader->getFileMemoryMap(0, size, result));
        mFailure = result;
    }
    const UInt8* getBytes() const { return mMap ? mMap->getBytes() : nullptr; }
    UInt64 getLength() const { return mMap ? mMap->getLength() : 0; }

    CFile mFile;
    std::unique_ptr<CFileReader> mReader;
    std::unique_ptr<CFileMemoryMap> mMap;
    bool mMapMade = false;
    ResultCode mFailure = kNoError;
    SInt64 mPosition = 0;
};

CMappedFileDataSource::CMappedFileDataSource(const CFile& file)
    : mInternals(new CMappedFileDataSourceInternals(file))
{
}

CMappedFileDataSource::~CMappedFileDataSource()
{
    close();
    delete mInternals;
}

UInt64 CMappedFileDataSource::getSize()
{
    mInternals->makeMap();
    return mInternals->getLength();
}

ResultCode CMappedFileDataSource::readData(void* buffer, UInt64 length)
{
    if (mInternals->mFailure != kNoError)
        return mInternals->mFailure;

    mInternals->makeMap();
    UInt64 position = UInt64(mInternals->mPosition);
    UInt64 mapLength = mInternals->getLength();
    if ((position > mapLength) || (length > mapLength - position))
        return kDataSourceReadBeyondEndError;

    if (length > 0)
        std::memcpy(buffer, mInternals->getBytes() + position, length);
    mInternals->mPosition += SInt64(length);
    return kNoError;
}

UInt64 CMappedFileDataSource::getPos()
{
    return UInt64(mInternals->mPosition);
}

ResultCode CMappedFileDataSource::setPos(UInt32 mode, SInt64 offset)
{
    if (mInternals->mFailure != kNoError)
        return mInternals->mFailure;

    mInternals->makeMap();
    SInt64 position = 0;
    ResultCode result = resolveDataSourcePosition(mode, offset, mInternals->mPosition,
                                                  SInt64(mInternals->getLength()), position);
    if (result != kNoError)
        return result;
    mInternals->mPosition = position;
    return kNoError;
}

void CMappedFileDataSource::close()
{
    mInternals->mMap.reset();
    mInternals->mReader.reset();
    mInternals->mMapMade = false;
    mInternals->mFailure = kNoError;
    mInternals->mPosition = 0;
}

ResultCode resolveDataSourcePosition(UInt32 mode, SInt64 offset, SInt64 current, SInt64 length,
                                     SInt64& position)
{
    bool overflow;
    switch (mode) {
    case 1:
        overflow = __builtin_add_overflow(current, offset, &position);
        break;
    case 2:
        overflow = __builtin_sub_overflow(length, offset, &position);
        break;
    default:
        position = offset;
        overflow = false;
        break;
    }

    // An overflowing sum lies beyond either end: its sign tells which.
    if (overflow)
        return (offset > 0) == (mode != 2) ? kDataSourceSetPositionAfterEndError
                                           : kDataSourceSetPositionBeforeStartError;
    if (position < 0)
        return kDataSourceSetPositionBeforeStartError;
    if (position >= length)
        return kDataSourceSetPositionAfterEndError;
    return kNoError;
}
