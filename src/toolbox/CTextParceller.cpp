#include "toolbox/CTextParceller.h"

#include "toolbox/ReferenceCountable.h"

#include <algorithm>
#include <string>

class CTextParcellerInternals : public TReferenceCountable<CTextParcellerInternals>
{
public:
    CTextParcellerInternals(CDataSource* dataSource) : mDataSource(dataSource) {}
    ~CTextParcellerInternals() override { delete mDataSource; }

    CDataSource* mDataSource;
};

namespace {

// Lines are read in blocks of this many bytes.
constexpr UInt64 kBlockSize = 1024;

bool sIsLineEnd(char byte)
{
    return (byte == '\r') || (byte == '\n');
}

CString sDecode(const std::string& bytes)
{
    return CString(bytes.data(), UInt32(bytes.size()), CString::kEncodingUTF8);
}

} // namespace

CTextParceller::CTextParceller(CDataSource* dataSource) : mInternals(new CTextParcellerInternals(dataSource))
{
}

CTextParceller::CTextParceller(const CTextParceller& other) : mInternals(other.mInternals->addReference()) {}

CTextParceller& CTextParceller::operator=(const CTextParceller& other)
{
    CTextParcellerInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CTextParceller::~CTextParceller()
{
    mInternals->removeReference();
}

UInt64 CTextParceller::getSize() const
{
    return mInternals->mDataSource->getSize();
}

void CTextParceller::close() const
{
    mInternals->mDataSource->close();
}

CString CTextParceller::readLine(ResultCode& result) const
{
    CDataSource* dataSource = mInternals->mDataSource;

    // The line's bytes are gathered across blocks and decoded once, so that a character whose bytes
    // straddle two blocks comes out whole.
    std::string line;
    char block[kBlockSize + 1];
    while (true) {
        UInt64 size = dataSource->getSize();
        UInt64 position = dataSource->getPos();
        if (position >= size) {
            result = line.empty() ? kDataSourceReadBeyondEndError : kNoError;
            return sDecode(line);
        }

        UInt64 count = (size - position < kBlockSize) ? size - position : kBlockSize;
        std::fill(block, block + count + 1, 0);
        result = dataSource->readData(block, count);
        if (result != kNoError)
            return CString::mEmpty;

        // The line ends at the first line-end character; the run of line ends after it belongs to it.
        UInt64 lineLength = 0;
        while ((lineLength < count) && !sIsLineEnd(block[lineLength]))
            lineLength++;
        bool foundLineEnd = lineLength < count;
        if (foundLineEnd) {
            UInt64 runEnd = lineLength;
            while ((runEnd < count) && sIsLineEnd(block[runEnd]))
                runEnd++;

            // Step back to just after the run. Nothing to do when it ends the block (a mapped source
            // refuses a position at its very end).
            if (runEnd < count) {
                result = dataSource->setPos(1, -SInt64(count - runEnd));
                if (result != kNoError)
                    return sDecode(line);
            }
        }

        line.append(block, lineLength);
        if (foundLineEnd) {
            result = kNoError;
            return sDecode(line);
        }
    }
}
