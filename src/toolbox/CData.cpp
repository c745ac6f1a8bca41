/*
 * Holds a byte buffer whose copies share one reference-counted block until one of them is written,
 * and converts it to and from Base64. The block is either owned or a view of memory kept by
 * someone else. A method that writes first calls prepareForWrite, so that other holders do not see
 * the change, and turns a view into an owned block through resize before touching a byte. Both
 * steps can move the bytes, so a pointer taken earlier may no longer be valid afterwards.
 */
#include "toolbox/CData.h"

#include "toolbox/Assertion.h"
#include "toolbox/CString.h"
#include "toolbox/ReferenceCountable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// When mOwnsBytes is false, mBytes points at memory that must outlive every buffer sharing these
// internals.
class CDataInternals : public TCopyOnWriteReferenceCountable<CDataInternals>
{
public:
    CDataInternals(UInt32 size, bool clear) : mOwnsBytes(true), mBytes(nullptr), mSize(size)
    {
        // Size zero allocates nothing and leaves the pointer null, which is why comparing and
        // copying test for a zero size before using the bytes.
        if (size > 0)
            mBytes = static_cast<UInt8*>(clear ? std::calloc(size, 1) : std::malloc(size));
    }
    CDataInternals(const void* bytes, UInt32 size, bool copy) : mOwnsBytes(copy), mBytes(nullptr), mSize(size)
    {
        if (!copy)
            mBytes = static_cast<UInt8*>(const_cast<void*>(bytes));
        else if (size > 0) {
            mBytes = static_cast<UInt8*>(std::malloc(size));
            std::memcpy(mBytes, bytes, size);
        }
    }
    // Preparing for write: a private, owning copy of the bytes.
    CDataInternals(const CDataInternals& other) : CDataInternals(other.mBytes, other.mSize, true) {}
    ~CDataInternals() override
    {
        if (mOwnsBytes)
            std::free(mBytes);
    }

    // Resizes the block of internals that are about to be written. A view is never resized or written.
    void resize(UInt32 size)
    {
        // A view becomes an owned block here, keeping as many bytes as fit in both sizes. The old
        // memory is not freed, because it belongs to someone else.
        if (!mOwnsBytes) {
            UInt8* bytes = (size > 0) ? static_cast<UInt8*>(std::malloc(size)) : nullptr;
            if (bytes != nullptr)
                std::memcpy(bytes, mBytes, (size < mSize) ? size : mSize);
            mBytes = bytes;
            mOwnsBytes = true;
        } else if (size == 0) {
            std::free(mBytes);
            mBytes = nullptr;
        } else
            mBytes = static_cast<UInt8*>(std::realloc(mBytes, size));
        mSize = size;
    }

    bool mOwnsBytes;
    UInt8* mBytes;
    UInt32 mSize;
};

static const UInt8 sZeroByte = 0;
const CData CData::mEmpty;
const CData CData::mZeroByte(&sZeroByte, 1, false);

CData::CData(UInt32 size) : mInternals(new CDataInternals(size, true)) {}

// Null bytes give an owned block of the asked size filled with zeros, and copy is ignored.
CData::CData(const void* bytes, UInt32 size, bool copy)
    : mInternals((bytes != nullptr) ? new CDataInternals(bytes, size, copy) : new CDataInternals(size, true))
{
}

CData::CData(UInt8 byte) : mInternals(new CDataInternals(&byte, 1, true)) {}

CData::CData(const CData& other) : mInternals(other.mInternals->addReference()) {}

CData& CData::operator=(const CData& other)
{
    // The new reference is taken before the old one is dropped: on self-assignment with a single
    // holder, the other order would destroy the internals still needed.
    CDataInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CData::~CData() { mInternals->removeReference(); }

UInt32 CData::getLength() const { return mInternals->mSize; }

const void* CData::getBytePtr() const { return mInternals->mBytes; }

void* CData::getMutableBytePtr()
{
    mInternals = mInternals->prepareForWrite();
    // Unshared internals can still be a view here; resizing to the same size gives them an owned
    // block.
    if (!mInternals->mOwnsBytes)
        mInternals->resize(mInternals->mSize);
    return mInternals->mBytes;
}

// Shrinking keeps the first bytes; bytes added by growing have no defined value, unlike the zeroed
// ones of the size constructor.
void CData::setSize(UInt32 size)
{
    mInternals = mInternals->prepareForWrite();
    mInternals->resize(size);
}

void* CData::increaseSize(UInt32 count)
{
    mInternals = mInternals->prepareForWrite();
    mInternals->resize(mInternals->mSize + count);
    // This is the start of the whole block, not of the new bytes: growing 10 bytes by 4 puts the
    // new ones at offset 10.
    return mInternals->mBytes;
}

void CData::copyBytes(void* destination, UInt32 offset, const TOptional<UInt32>& length) const
{
    if (AssertFailIfNil(destination))
        return;
    UInt32 size = mInternals->mSize;
    if (AssertFailIf(offset > size))
        return;
    UInt32 count = length.hasValue() ? *length : size - offset;
    // Written as a subtraction, since offset + count could wrap: 4 + 4294967295 gives 3 in 32
    // bits. The check above keeps size - offset from going below zero.
    if (AssertFailIf(count > size - offset))
        return;
    if (count > 0)
        std::memcpy(destination, mInternals->mBytes + offset, count);
}

void CData::appendBytes(const void* bytes, UInt32 count)
{
    if (count == 0)
        return;
    if (AssertFailIfNil(bytes))
        return;
    mInternals = mInternals->prepareForWrite();
    UInt32 oldSize = mInternals->mSize;
    // The source may lie inside this buffer's own block, which the resize can move.
    const UInt8* source = static_cast<const UInt8*>(bytes);
    const UInt8* oldBytes = mInternals->mBytes;
    // If prepareForWrite made a copy, a source in the old shared block is not inside and needs no
    // adjusting. For abc with its own bytes bc appended, the offset is 1 and is applied to the
    // resized block, giving abcbc.
    bool inside = (oldBytes != nullptr) && (source >= oldBytes) && (source < oldBytes + oldSize);
    size_t sourceOffset = inside ? size_t(source - oldBytes) : 0;
    mInternals->resize(oldSize + count);
    if (inside)
        source = mInternals->mBytes + sourceOffset;
    std::memmove(mInternals->mBytes + oldSize, source, count);
}

CData& CData::appendData(const CData& other)
{
    if (other.getLength() > 0) {
        // Keep the other's internals alive even when it is this buffer.
        CData keep(other);
        // Since keep is a further holder, appending a buffer to itself makes prepareForWrite
        // switch this one to a copy, and the source bytes stay put while it grows.
        appendBytes(keep.getBytePtr(), keep.getLength());
    }
    return *this;
}

void CData::replaceBytes(UInt32 offset, UInt32 count, const void* bytes, UInt32 newCount)
{
    if (AssertFailIfNil(bytes))
        return;
    UInt32 size = mInternals->mSize;
    if (AssertFailIf((offset > size) || (count > size - offset)))
        return;

    // Copy the new bytes first: they may lie inside this buffer.
    std::string replacement(static_cast<const char*>(bytes), newCount);
    mInternals = mInternals->prepareForWrite();
    // The tail is what follows the replaced range: with size 10, offset 2 and count 3 it is the 5
    // bytes from offset 5 on.
    UInt32 tail = size - offset - count;
    if (newCount > count) {
        // Growing needs the room before the tail can move: with 5 new bytes in that example the
        // size becomes 12 and the tail goes from 5 to 7.
        mInternals->resize(size - count + newCount);
        UInt8* base = mInternals->mBytes;
        std::memmove(base + offset + newCount, base + offset + count, tail);
        std::memcpy(base + offset, replacement.data(), newCount);
    } else {
        // No resize comes before the writes in this branch, so a view has to be made owned first.
        if (mInternals->mSize > 0 && !mInternals->mOwnsBytes)
            mInternals->resize(mInternals->mSize);
        UInt8* base = mInternals->mBytes;
        if (newCount < count)
            std::memmove(base + offset + newCount, base + offset + count, tail);
        if (newCount > 0)
            std::memcpy(base + offset, replacement.data(), newCount);
        // Cut only after the tail has moved down, or its last bytes would be lost: with 1 new byte
        // it moves from 5 to 3 and the size becomes 8.
        if (newCount < count)
            mInternals->resize(size - count + newCount);
    }
}

bool CData::operator==(const CData& other) const
{
    if (mInternals == other.mInternals)
        return true;
    UInt32 size = mInternals->mSize;
    return (size == other.mInternals->mSize) &&
           ((size == 0) || (std::memcmp(mInternals->mBytes, other.mInternals->mBytes, size) == 0));
}

CData CData::operator+(const CData& other) const
{
    CData result(getBytePtr(), getLength(), true);
    result.appendData(other);
    return result;
}

UInt32 CData::getReferenceCount() const { return mInternals->getReferenceCount(); }

// Base64

static const char sBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decoding table: the standard alphabet, plus "-" and "." as 62 and "," and "_" as 63; anything else is 0.
static const struct SBase64DecodeTable {
    UInt8 mValues[256] = {};
    constexpr SBase64DecodeTable()
    {
        for (int i = 0; i < 64; i++)
            mValues[UInt8(sBase64Alphabet[i])] = UInt8(i);
        mValues[UInt8('-')] = 62;
        mValues[UInt8('.')] = 62;
        mValues[UInt8(',')] = 63;
        mValues[UInt8('_')] = 63;
    }
} sBase64DecodeTable;

std::string CData::encodeBase64(const void* bytes, UInt32 size, bool lineBreaks)
{
    // Each started group of three bytes gives four characters: 4 bytes make 2 groups and 8
    // characters. With line breaks, each started line of 72 adds one: 100 characters add 2.
    UInt64 length = (UInt64(size) + 2) / 3 * 4;
    if (lineBreaks)
        length += (length + 71) / 72;
    std::string text;
    text.reserve(size_t(length));

    const UInt8* p = static_cast<const UInt8*>(bytes);
    UInt32 lineLength = 0;
    UInt32 i = 0;
    // Splits 24 bits into four 6-bit indexes: Man (4D 61 6E) gives 19, 22, 5, 46, that is TWFu.
    for (; size - i >= 3; i += 3, p += 3) {
        text += sBase64Alphabet[p[0] >> 2];
        text += sBase64Alphabet[((p[0] << 4) & 0x30) | (p[1] >> 4)];
        text += sBase64Alphabet[((p[1] << 2) & 0x3C) | (p[2] >> 6)];
        text += sBase64Alphabet[p[2] & 0x3F];
        lineLength += 4;
        if (lineBreaks && (lineLength == 72)) {
            text += '\n';
            lineLength = 0;
        }
    }
    // The missing bits are taken as zero and padding fills the group: M gives TQ==, and Ma gives
    // TWE=.
    if (size - i == 1) {
        text += sBase64Alphabet[p[0] >> 2];
        text += sBase64Alphabet[(p[0] << 4) & 0x30];
        text += "==";
        lineLength += 4;
    } else if (size - i == 2) {
        text += sBase64Alphabet[p[0] >> 2];
        text += sBase64Alphabet[((p[0] << 4) & 0x30) | (p[1] >> 4)];
        text += sBase64Alphabet[(p[1] << 2) & 0x3C];
        text += '=';
        lineLength += 4;
    }
    if (lineBreaks && (lineLength > 0))
        text += '\n';

    return text;
}

CData CData::decodeBase64(const char* text, UInt32 length)
{
    if (length == 0)
        return mEmpty;

    const UInt8* t = reinterpret_cast<const UInt8*>(text);
    const UInt8* table = sBase64DecodeTable.mValues;

    // Work out how the end of the text decodes; every earlier group of four gives three bytes.
    UInt32 fullGroups;
    UInt32 tailCharacters;
    UInt32 tailBytes;
    // Text without padding is accepted: TWE has 3 characters over and gives 2 bytes, TQ has 2 and
    // gives 1.
    switch (length % 4) {
        case 3:
            fullGroups = length / 4;
            tailCharacters = 3;
            tailBytes = 2;
            break;
        case 2:
            fullGroups = length / 4;
            tailCharacters = 2;
            tailBytes = 1;
            break;
        case 0:
            // A padded last group is decoded apart from the full ones: TWFuTQ== has 1 full group
            // and 1 tail byte, 4 bytes in all.
            if (t[length - 1] == '=') {
                fullGroups = length / 4 - 1;
                tailCharacters = 4;
                tailBytes = (t[length - 2] == '=') ? 1 : 2;
            } else {
                fullGroups = length / 4;
                tailCharacters = 0;
                tailBytes = 0;
            }
            break;
        default:
            // One character over a multiple of four is not Base64: it carries no whole byte, so it is dropped.
            fullGroups = length / 4;
            tailCharacters = 0;
            tailBytes = 0;
            break;
    }

    CData data(fullGroups * 3 + tailBytes);
    UInt8* out = static_cast<UInt8*>(data.getMutableBytePtr());
    for (UInt32 g = 0; g < fullGroups; g++, t += 4) {
        UInt32 a = table[t[0]], b = table[t[1]], c = table[t[2]], d = table[t[3]];
        *out++ = UInt8((a << 2) | (b >> 4));
        *out++ = UInt8(((b << 4) | (c >> 2)) & 0xFF);
        *out++ = UInt8(((c << 6) | d) & 0xFF);
    }
    if (tailCharacters > 0) {
        UInt32 a = table[t[0]], b = table[t[1]], c = (tailCharacters > 2) ? table[t[2]] : 0;
        *out++ = UInt8((a << 2) | (b >> 4));
        if (tailBytes > 1)
            *out++ = UInt8(((b << 4) | (c >> 2)) & 0xFF);
    }

    return data;
}

CData::CData(const CString& base64String) : mInternals(nullptr)
{
    // White space (the encoder's line breaks among it) carries no bits; it is dropped before decoding, so
    // that it neither shifts the groups of four nor changes the count of bytes worked out from the end.
    std::string text = base64String.getUTF8String();
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return (c == ' ') || (c == '\t') || (c == '\n') || (c == '\r'); }),
               text.end());
    CData decoded = decodeBase64(text.data(), UInt32(text.size()));
    // The local decoded drops its reference when it goes out of scope; the added one keeps the
    // internals for this object.
    mInternals = decoded.mInternals->addReference();
}

CString CData::getBase64String(bool lineBreaks) const
{
    // A text too long for a 32-bit count is given as the empty text.
    UInt64 length = (UInt64(getLength()) + 2) / 3 * 4;
    if (lineBreaks)
        length += (length + 71) / 72;
    if (length > UInt64(UINT32_MAX))
        return CString();
    std::string text = encodeBase64(getBytePtr(), getLength(), lineBreaks);
    return CString(text.data(), UInt32(text.size()), CString::kEncodingUTF8);
}
