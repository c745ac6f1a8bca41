// Fixed-width names used throughout the code, four-character codes and result codes. They sit at the
// bottom of the layers, so that the platform layer shares them with everything above it.
#pragma once

#include <cstddef>
#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;
using Float32 = float;
using Float64 = double;
using UniChar = char16_t;

// A four-character code: the four letters as a big-endian 32-bit value ('FILE' is 0x46494C45).
using OSType = UInt32;

// Builds a four-character code from its text, for places where a character literal can't be used.
constexpr OSType makeOSType(const char (&text)[5])
{
    return (OSType(UInt8(text[0])) << 24) | (OSType(UInt8(text[1])) << 16) | (OSType(UInt8(text[2])) << 8) |
           OSType(UInt8(text[3]));
}

// Result codes: the domain in the high 32 bits, the value within the domain in the low 32 bits. 0 is
// success. Operations return a code and never throw.
using ResultCode = UInt64;

[[nodiscard]] constexpr ResultCode makeResultCode(OSType domain, UInt32 value)
{
    return (UInt64(domain) << 32) | UInt64(value);
}
[[nodiscard]] constexpr ResultCode makeResultCodeSigned(OSType domain, SInt32 value)
{
    return makeResultCode(domain, UInt32(value));
}
constexpr OSType getResultCodeDomain(ResultCode code)
{
    return OSType(code >> 32);
}
constexpr UInt32 getResultCodeValue(ResultCode code)
{
    return UInt32(code & 0xFFFFFFFF);
}

constexpr ResultCode kNoError = 0;
constexpr OSType kCoreErrorDomain = 'Core';
constexpr OSType kPOSIXErrorDomain = 'Posx';
constexpr OSType kOSStatusErrorDomain = 'OSSt';
constexpr ResultCode kAssertFailedError = makeResultCode(kCoreErrorDomain, 'ASRT');
constexpr ResultCode kNilValueError = makeResultCode(kCoreErrorDomain, 'nil!');
constexpr ResultCode kUnimplementedError = makeResultCode(kCoreErrorDomain, '!imp');
constexpr ResultCode kParamError = makeResultCode(kCoreErrorDomain, 'Parm');
constexpr ResultCode kMemoryFailedError = makeResultCode(kCoreErrorDomain, 'MeMF');
// The operating system's end-of-file status: ends every read loop and is never reported as an error.
constexpr ResultCode kEndOfDataError = makeResultCodeSigned(kOSStatusErrorDomain, -39);

[[nodiscard]] constexpr ResultCode makePOSIXResultCode(int errorNumber)
{
    return makeResultCodeSigned(kPOSIXErrorDomain, errorNumber);
}
[[nodiscard]] constexpr ResultCode makeOSStatusResultCode(SInt32 status)
{
    return makeResultCodeSigned(kOSStatusErrorDomain, status);
}
