/*
 * Makes, parses and prints 16-byte identifiers. Apart from the copy constructor, each constructor
 * builds a new internals object from random bytes, given bytes or parsed text; copies and
 * assignments share that object by reference count. Text of the wrong length becomes a random
 * identifier, so the caller gets no error and must check the length if the difference matters.
 */
#include "toolbox/CUUID.h"

#include "platform/RandomBytes.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ReferenceCountable.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <unistd.h>

// Never written after construction, so shared without copy on write.
class CUUIDInternals : public TReferenceCountable<CUUIDInternals>
{
public:
    explicit CUUIDInternals(const SUUIDBytes& bytes) : mBytes(bytes) {}
    explicit CUUIDInternals(const CData& data) : mBytes{}
    {
        // Data of another length leaves the sixteen bytes zero, which compares equal to mNull.
        if (AssertFailIf(data.getLength() != sizeof(mBytes.mBytes)))
            return;
        data.copyBytes(mBytes.mBytes);
    }

    SUUIDBytes mBytes;
};

// Each step can be undone (the multipliers are odd), so different inputs give different results,
// while the shifts spread a small change over the word.
static UInt64 sMix(UInt64 value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// A version 4 identifier: random bytes with the version and variant bits of RFC 4122.
static SUUIDBytes sMakeRandomBytes()
{
    SUUIDBytes bytes{};
    int error = platform::getRandomBytes(bytes.mBytes, sizeof(bytes.mBytes));
    if (error != 0) {
        LogErrorCode(makePOSIXResultCode(error), CString("making a random identifier"));
        // Keep identifiers of this process distinct even so: the clock, the process and a counter.
        static std::atomic<UInt64> sCounter(0);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        UInt64 high = sMix(UInt64(now.tv_sec) * 1000000000ull + UInt64(now.tv_nsec));
        // Process in the upper 32 bits, counter in the lower: two calls that read the same clock
        // time still differ by the counter.
        UInt64 low =
            sMix((UInt64(::getpid()) << 32) ^ sCounter.fetch_add(1, std::memory_order_relaxed) ^ high);
        std::memcpy(bytes.mBytes, &high, sizeof(high));
        std::memcpy(bytes.mBytes + 8, &low, sizeof(low));
    }
    // Applied to both sources of bytes: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    bytes.mBytes[6] = UInt8((bytes.mBytes[6] & 0x0F) | 0x40);
    bytes.mBytes[8] = UInt8((bytes.mBytes[8] & 0x3F) | 0x80);
    return bytes;
}

static int sHexDigitValue(UniChar character)
{
    if ((character >= u'0') && (character <= u'9'))
        return character - u'0';
    if ((character >= u'a') && (character <= u'f'))
        return character - u'a' + 10;
    if ((character >= u'A') && (character <= u'F'))
        return character - u'A' + 10;
    return -1;
}

// The two-character piece as a hexadecimal number: its leading hexadecimal digits, or 0.
static UInt8 sReadHexPair(const UniChar* characters)
{
    // "a7" gives 0xA7, "4g" gives 4 and "g4" gives 0.
    int high = sHexDigitValue(characters[0]);
    if (high < 0)
        return 0;
    int low = sHexDigitValue(characters[1]);
    return UInt8((low < 0) ? high : ((high << 4) | low));
}

static SUUIDBytes sParseBytes(const CString& string)
{
    // Offsets of the digit pairs; 8, 13, 18 and 23, where the separators stand, are skipped.
    static const UInt32 sPositions[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    if (string.getLength() != 36)
        return sMakeRandomBytes();
    const UniChar* characters = string.getUnicodeChars();
    SUUIDBytes bytes{};
    for (UInt32 i = 0; i < 16; i++)
        bytes.mBytes[i] = sReadHexPair(characters + sPositions[i]);
    return bytes;
}

const CUUID CUUID::mNull(SUUIDBytes{});

CUUID::CUUID() : mInternals(new CUUIDInternals(sMakeRandomBytes())) {}

CUUID::CUUID(const SUUIDBytes& bytes) : mInternals(new CUUIDInternals(bytes)) {}

CUUID::CUUID(const CData& data) : mInternals(new CUUIDInternals(data)) {}

CUUID::CUUID(const CString& string) : mInternals(new CUUIDInternals(sParseBytes(string))) {}

CUUID::CUUID(const CUUID& other) : CHashable(), mInternals(other.mInternals->addReference()) {}

CUUID& CUUID::operator=(const CUUID& other)
{
    CUUIDInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CUUID::~CUUID()
{
    mInternals->removeReference();
}

bool CUUID::operator==(const CUUID& other) const
{
    // Copies share one object, so the pointer test settles them without comparing bytes.
    return (mInternals == other.mInternals) || (mInternals->mBytes == other.mInternals->mBytes);
}

void CUUID::hashInto(CStringHasher& hasher) const
{
    // The hasher is given a C string, which a zero byte would cut short; Base64 text contains
    // none.
    hasher.add(
        CData::encodeBase64(mInternals->mBytes.mBytes, sizeof(mInternals->mBytes.mBytes), false).c_str());
}

CString CUUID::getString() const
{
    const UInt8* b = mInternals->mBytes.mBytes;
    // Two digits a byte keep leading zeros (0x0A prints as 0a), so the text has 36 characters and
    // the string constructor reads back the same bytes.
    return CString::withFormat("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                               b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                               b[13], b[14], b[15]);
}

CData CUUID::getData() const
{
    return CData(mInternals->mBytes.mBytes, sizeof(mInternals->mBytes.mBytes));
}

SUUIDBytes CUUID::getBytes() const
{
    return mInternals->mBytes;
}
