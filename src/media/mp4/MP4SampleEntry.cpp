#include "media/mp4/MP4SampleEntry.h"

#include "media/mp4/MP4BigEndianBytes.h"
#include "media/mp4/MP4ESDescriptor.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <cstring>

namespace {

constexpr UInt32 kFrmaAtomSize = 12;
constexpr UInt32 kAppleLosslessConfigurationSize = 24;
constexpr UInt32 kAppleLosslessAtomSize = 36;

UInt32 sBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

bool sBeginsWithFrma(const CData& cookie, UInt32 format)
{
    const UInt8* bytes = static_cast<const UInt8*>(cookie.getBytePtr());
    return (cookie.getLength() >= kFrmaAtomSize) && (sBE32(bytes) == kFrmaAtomSize) &&
           (sBE32(bytes + 4) == 'frma') && (sBE32(bytes + 8) == format);
}

// The atom at offset when its header and its whole size lie within the cookie; false otherwise.
bool sAtomAt(const CData& cookie, UInt32 offset, UInt32& type, UInt32& size)
{
    UInt32 length = cookie.getLength();
    if ((offset > length) || (length - offset < 8))
        return false;
    const UInt8* bytes = static_cast<const UInt8*>(cookie.getBytePtr()) + offset;
    size = sBE32(bytes);
    type = sBE32(bytes + 4);
    return (size >= 8) && (size <= length - offset);
}

// The 'esds' atom of an AAC cookie: taken whole from a 'frma' form, else made around the bare ES
// descriptor. Its descriptor must describe a stream a reader can decode, else the file would not play. The
// bit rates it states become the packets': the encoder's are those it aimed at.
ResultCode sMakeESDSAtom(const CData& cookie, const SMP4BitRates& bitRates, CData& esds)
{
    const UInt8* bytes = static_cast<const UInt8*>(cookie.getBytePtr());
    if (sBeginsWithFrma(cookie, 'mp4a')) {
        UInt32 type = 0, size = 0, esdsType = 0, esdsSize = 0;
        if (!sAtomAt(cookie, kFrmaAtomSize, type, size) || (type != 'mp4a') ||
            !sAtomAt(cookie, kFrmaAtomSize + size, esdsType, esdsSize) || (esdsType != 'esds') ||
            (esdsSize < 12)) {
            LogError(CString("MP4 Media File - the AAC magic cookie holds no 'esds' atom"), CString());
            return kParamError;
        }
        esds = CData(bytes + kFrmaAtomSize + size, esdsSize);
    } else {
        if (cookie.getLength() == 0) {
            LogError(CString("MP4 Media File - the encoder gave no magic cookie"), CString());
            return kParamError;
        }
        esds = CBigEndianBytes().u32(cookie.getLength() + 12).u32('esds').u32(0).data().appendData(cookie);
    }
    SMP4AudioDescription description;
    if (!parseMP4ESDescriptor(static_cast<const UInt8*>(esds.getBytePtr()) + 12, esds.getLength() - 12,
                              description)) {
        LogError(CString("MP4 Media File - the AAC magic cookie holds no readable ES descriptor"), CString());
        return kParamError;
    }
    UInt8* rates = static_cast<UInt8*>(esds.getMutableBytePtr()) + 12 + description.mBitRatesOffset;
    for (UInt32 value : {bitRates.mMaximum, bitRates.mAverage}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            *rates++ = UInt8(value >> shift);
    }
    return kNoError;
}

// The 'alac' atom of an Apple Lossless cookie: from the 'frma' form, or made around a bare configuration.
ResultCode sMakeALACAtom(const CData& cookie, CData& alac)
{
    const UInt8* bytes = static_cast<const UInt8*>(cookie.getBytePtr());
    UInt32 length = cookie.getLength();
    UInt32 reportedSize = length;
    if (sBeginsWithFrma(cookie, 'alac')) {
        UInt32 type = 0, size = 0;
        bool found = sAtomAt(cookie, kFrmaAtomSize, type, size);
        if (!found || (type != 'alac') || (size < kAppleLosslessAtomSize)) {
            logMessage(CString("MP4 Media File - 2nd atom type: expected 'alac', got ") +
                       (found ? CString::forOSType(type, true) : CString("none")));
            return kParamError;
        }
        alac = CData(bytes + kFrmaAtomSize, size);
        reportedSize = size;
    } else if ((length >= kAppleLosslessConfigurationSize) &&
               ((std::memcmp(bytes, "\x00\x00\x10\x00", 4) == 0) ||
                (std::memcmp(bytes, "\x00\x10\x00\x00", 4) == 0))) {
        // A frame length of 4096 in either byte order: the configuration itself.
        alac = CBigEndianBytes()
                   .u32(kAppleLosslessAtomSize)
                   .u32('alac')
                   .u32(0)
                   .bytes(bytes, kAppleLosslessConfigurationSize)
                   .data();
    } else {
        LogError(CString("MP4 Media File - the Apple Lossless magic cookie holds no configuration"),
                 CString());
        return kParamError;
    }
    logMessage(CString("MP4 Media File - Got magic cookie size: ") + CString(reportedSize));
    return kNoError;
}

} // namespace

ResultCode makeMP4SampleEntry(UInt32 codecID, const CData& cookie, UInt32 channels, UInt32 bits, UInt32 rate,
                              const SMP4BitRates& bitRates, CBigEndianBytes& entry)
{
    CData inner;
    ResultCode result =
        (codecID == 'alac') ? sMakeALACAtom(cookie, inner) : sMakeESDSAtom(cookie, bitRates, inner);
    if (result != kNoError)
        return result;
    entry.u32(36 + inner.getLength()).u32((codecID == 'alac') ? 'alac' : 'mp4a');
    entry.zeros(6).u16(1).u16(0).u16(0).u32(0).u16(channels).u16(bits).u16(0).u16(0);
    // The field holds 16.16 fixed point: rates past it take 44100, the media header keeps the real rate.
    entry.u32((rate <= 0xFFFF) ? (rate << 16) : 0xAC440000);
    entry.bytes(static_cast<const UInt8*>(inner.getBytePtr()), inner.getLength());
    return kNoError;
}
