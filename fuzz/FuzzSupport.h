// What the fuzz targets share: the input taken apart field by field, a data source over bytes in memory,
// and walks that ask a read document for everything it holds, the way the program's readers would.
#pragma once

#include "framework/CArrayX.h"
#include "framework/CDictionaryX.h"
#include "platform/PropertyList.h"
#include "toolbox/CData.h"
#include "toolbox/CDataSource.h"
#include "toolbox/CDictionary.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace fuzz {

// The fuzzer's bytes read front to back; past the end every field reads 0 and every run is empty.
class CInput
{
public:
    CInput(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}

    UInt8 takeByte();
    UInt16 takeUInt16();
    UInt32 takeUInt32();
    // The next count bytes, or fewer at the end.
    CData takeData(size_t count);
    // Everything not taken yet.
    CData takeRest();
    const uint8_t* getRemainingBytes() const { return mBytes + mPosition; }
    size_t getRemainingSize() const { return mSize - mPosition; }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPosition = 0;
};

// The file of a target whose reader reads from positions, and the positions: an input may end in a trailer
// of positions, each a big-endian 32-bit sample frame, then their count (one byte) and "SEEK"; the file is
// what comes before it. Without the trailer (seeds of files alone) the whole input is the file and the
// positions are chosen from its length by readPositions.
struct SPositionedInput
{
    const uint8_t* mBytes;
    size_t mSize;
    std::vector<UInt64> mPositions;

    // The input's positions, or where a reader goes wrong most often: the second frame, a third and half
    // way in, the last frame, the end and past it (for a file of that many frames; 0 when it does not say).
    std::vector<UInt64> readPositions(UInt64 frames) const;
};
SPositionedInput sTakePositions(const uint8_t* bytes, size_t size);

// Keeps a result that is only computed to be checked by the sanitizers from being optimised away.
void sUseInteger(UInt64 value);
void sUseReal(Float64 value);
template <typename T> void sUse(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        sUseReal(value);
    else
        sUseInteger(UInt64(value));
}

// Stops the run with the harness's message when a property that must hold doesn't.
void sCheck(bool holds, const char* file, const char* what);

// Writes a property-list value as an XML property list, as preferences are stored, and checks that what
// was written reads again.
void sCheckXMLPropertyListRoundTrip(const platform::CPLValue& value, const char* file);

// CData of a run of the input (copied: the input is the fuzzer's).
CData sDataOf(const uint8_t* bytes, size_t size);

// The bytes as UTF-8 text, as the program reads a text field (up to an embedded NUL; bytes that aren't
// UTF-8 give the undecodable-text message).
CString sTextOf(const CData& data);

// A data source over a copy of bytes, with the mapped file source's rules: a read that does not fit copies
// nothing and fails, positions lie inside the bytes.
class CMemoryDataSource : public CDataSource
{
public:
    CMemoryDataSource(const uint8_t* bytes, size_t size) : mBytes(bytes, bytes + size) {}

    UInt64 getSize() override { return mBytes.size(); }
    ResultCode readData(void* buffer, UInt64 length) override;
    UInt64 getPos() override { return mPosition; }
    ResultCode setPos(UInt32 mode, SInt64 offset) override;
    void close() override { mPosition = 0; }

private:
    std::vector<UInt8> mBytes;
    UInt64 mPosition = 0;
};

// Asks a document dictionary for every key, every value by every getter, and walks nested containers down
// to the depth.
void sWalk(const CDictionaryX& dictionary, UInt32 depth = 8);
void sWalk(const CArrayX& array, UInt32 depth = 8);

// Whether two document dictionaries hold the same keys with values of the same kinds and contents (numbers
// by value, NaN equal to NaN), nested containers compared down to the depth.
bool sSameContent(const CDictionaryX& dictionary1, const CDictionaryX& dictionary2, UInt32 depth = 8);
bool sSameContent(const CArrayX& array1, const CArrayX& array2, UInt32 depth = 8);

// Asks a toolbox dictionary, which may not be iterable, for each key of the list by the getter of the kind
// it holds, and walks nested values down to the depth.
void sWalk(const CDictionary& dictionary, const std::vector<CString>& keys, UInt32 depth = 8);

} // namespace fuzz
