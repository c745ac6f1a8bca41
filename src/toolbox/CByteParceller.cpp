/*
 * Passes reads, positioning and closing on to a data source held in a reference-counted record.
 * Copies share that source along with its position, so a read, setPos or close through one copy
 * affects the others, even though the methods are const.
 */
#include "toolbox/CByteParceller.h"

#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"
#include "toolbox/ReferenceCountable.h"

#include <cstdint>

class CByteParcellerInternals : public TReferenceCountable<CByteParcellerInternals>
{
public:
    CByteParcellerInternals(CDataSource* dataSource) : mDataSource(dataSource) {}
    // The record owns the source, so the pointer given to the constructor must come from new and
    // must not be deleted elsewhere.
    ~CByteParcellerInternals() override { delete mDataSource; }

    CDataSource* mDataSource;
};

CByteParceller::CByteParceller(CDataSource* dataSource) : mInternals(new CByteParcellerInternals(dataSource))
{
}

CByteParceller::CByteParceller(const CByteParceller& other) : mInternals(other.mInternals->addReference()) {}

CByteParceller& CByteParceller::operator=(const CByteParceller& other)
{
    // Taken before the old reference is dropped, so that self-assignment can't release the source
    // in use.
    CByteParcellerInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CByteParceller::~CByteParceller()
{
    mInternals->removeReference();
}

UInt64 CByteParceller::getSize() const
{
    return mInternals->mDataSource->getSize();
}

ResultCode CByteParceller::readData(void* buffer, UInt64 length) const
{
    return mInternals->mDataSource->readData(buffer, length);
}

CData CByteParceller::readData(UInt64 length, ResultCode& result) const
{
    // A buffer holds at most 4 GiB - 1 bytes.
    if (length > UInt64(UINT32_MAX)) {
        result = kParamError;
        LogErrorCode(result, CString("reading data"));
        return CData::mEmpty;
    }

    CData data{UInt32(length)};
    result = mInternals->mDataSource->readData(data.getMutableBytePtr(), length);
    // After a failed read the partly filled buffer is discarded.
    return (result == kNoError) ? data : CData::mEmpty;
}

CData CByteParceller::readRemainingData(ResultCode& result) const
{
    UInt64 size = mInternals->mDataSource->getSize();
    UInt64 position = mInternals->mDataSource->getPos();
    // A position at or past the end asks for 0 bytes; otherwise size 10 and position 12 would wrap
    // to a huge length.
    return readData((position < size) ? size - position : 0, result);
}

UInt64 CByteParceller::getPos() const
{
    return mInternals->mDataSource->getPos();
}

ResultCode CByteParceller::setPos(UInt32 mode, SInt64 offset) const
{
    return mInternals->mDataSource->setPos(mode, offset);
}

void CByteParceller::close() const
{
    mInternals->mDataSource->close();
}
