#include "tags/bwf/BroadcastExtension.h"

#include "framework/CMacOSApplication.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataRegistry.h"
#include "library/CNumericMetadataItems.h"
#include "toolbox/Date.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Seeded at start-up; each body takes nine values, so the digits of two bodies made in one process differ.
std::atomic<UInt32> sSerialCounter{0};

constexpr UInt32 kSerialDigitCount = 9;

// The text's whole characters in UTF-8 that fit in size bytes (size − 1 when the field must end with a zero
// byte); the field was zero-filled before. A character cut in half would make the field unreadable as
// UTF-8, so a field never ends inside one.
void sPutText(UInt8* body, UInt32 offset, UInt32 size, const CString& text, bool zeroTerminated)
{
    if (!text.isEmpty())
        text.get(reinterpret_cast<char*>(body + offset), size, zeroTerminated, CString::kEncodingUTF8);
}

void sPutDigits(UInt8* bytes, UInt32 value)
{
    bytes[0] = UInt8('0' + (value / 10) % 10);
    bytes[1] = UInt8('0' + value % 10);
}

// The field's bytes up to its first zero byte. Writers disagree about the encoding of these fields: this
// program writes UTF-8, Windows tools their code page 1252, so bytes that aren't UTF-8 are read in it.
CString sGetText(const UInt8* body, UInt32 offset, UInt32 size)
{
    return CString::withUTF8OrFallback(body + offset, size, CString::kEncodingWindowsLatin1);
}

// A sample position from a real value: the nearest whole sample, held to the 64-bit range.
UInt64 sRoundedSampleCount(long double samples)
{
    if (!(samples > 0))
        return 0;
    long double rounded = std::floor(samples + 0.5L);
    return (rounded >= 18446744073709551616.0L) ? UINT64_MAX : UInt64(rounded);
}

} // namespace

CBroadcastExtensionStringMetadataItem::CBroadcastExtensionStringMetadataItem(UInt32 itemID)
    : CStringMetadataItem(itemID, CMediaFileMetadata::getBroadcastExtensionItemName(itemID, false),
                          CMediaFileMetadata::getBroadcastExtensionItemName(itemID, true),
                          kFlagDisplayable | kFlagEditable)
{
}

CBroadcastExtensionStringMetadataItem::~CBroadcastExtensionStringMetadataItem() = default;

CData buildBroadcastExtensionChunk(const CMetadataValueProvider& provider, const CString& comment,
                                   Float32 sourceSampleRate, Float32 trackSampleRate)
{
    CData chunk(kBroadcastExtensionBodySize);
    UInt8* body = static_cast<UInt8*>(chunk.getMutableBytePtr());
    std::memset(body, 0, kBroadcastExtensionBodySize);

    CString description = provider.getString('BEDe');
    sPutText(body, kBroadcastExtensionDescriptionOffset, kBroadcastExtensionDescriptionSize,
             description.isEmpty() ? comment : description, true);
    CString originator = provider.getString('BEOr');
    sPutText(body, kBroadcastExtensionOriginatorOffset, kBroadcastExtensionOriginatorSize,
             originator.isEmpty() ? CMacOSApplication::getNameAndVersion() : originator, true);

    // One reading of the clock for the reference, the date and the time, so that they agree.
    SGregorianDate now(getCurrentUniversalTime());
    UInt32 second = UInt32(now.mSecond);

    // Country "US", then a blank organisation code and serial number, the time and the digits.
    UInt8* reference = body + kBroadcastExtensionOriginatorReferenceOffset;
    reference[0] = 'U';
    reference[1] = 'S';
    std::memset(reference + 2, ' ', 15);
    sPutDigits(reference + 17, now.mHour);
    sPutDigits(reference + 19, now.mMinute);
    sPutDigits(reference + 21, second);
    UInt32 counter = sSerialCounter.fetch_add(kSerialDigitCount, std::memory_order_relaxed);
    UInt32 power = 1;
    for (UInt32 i = 0; i < kSerialDigitCount; i++, power *= 10)
        reference[23 + i] = UInt8('0' + ((counter + i) / power) % 10);

    CString date = provider.getString('BEOD');
    if (date.isEmpty())
        date = CString(now.mYear, 4, true) + CString("-") + CString(UInt32(now.mMonth), 2, true) +
               CString("-") + CString(UInt32(now.mDay), 2, true);
    sPutText(body, kBroadcastExtensionDateOffset, kBroadcastExtensionDateSize, date, false);
    CString time = provider.getString('BEOT');
    if (time.isEmpty())
        time = CString(UInt32(now.mHour), 2, true) + CString(":") + CString(UInt32(now.mMinute), 2, true) +
               CString(":") + CString(second, 2, true);
    sPutText(body, kBroadcastExtensionTimeOffset, kBroadcastExtensionTimeSize, time, false);

    UInt64 timeReference = getBroadcastExtensionTimeReference(provider, sourceSampleRate, trackSampleRate);
    for (UInt32 i = 0; i < 8; i++)
        body[kBroadcastExtensionTimeReferenceOffset + i] = UInt8(timeReference >> (8 * i));
    // Version 0 and the UMID and reserved bytes stay zero.
    return chunk;
}

void parseBroadcastExtensionChunk(CFileMediaInfo& fileMediaInfo, const CAudioTrackMediaInfo& track,
                                  const CData& body)
{
    if (body.getLength() < kBroadcastExtensionBodySize)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());

    struct SField
    {
        UInt32 mItemID;
        UInt32 mOffset;
        UInt32 mSize;
    };
    static constexpr SField kFields[] = {
        {'BEDe', kBroadcastExtensionDescriptionOffset, kBroadcastExtensionDescriptionSize},
        {'BEOr', kBroadcastExtensionOriginatorOffset, kBroadcastExtensionOriginatorSize},
        {'BEOD', kBroadcastExtensionDateOffset, kBroadcastExtensionDateSize},
        {'BEOT', kBroadcastExtensionTimeOffset, kBroadcastExtensionTimeSize},
    };
    for (const SField& field : kFields) {
        CString text = sGetText(bytes, field.mOffset, field.mSize);
        if (!text.isEmpty())
            fileMediaInfo.setString(field.mItemID, text);
    }

    UInt64 timeReference = 0;
    for (UInt32 i = 0; i < 8; i++)
        timeReference = (timeReference << 8) | bytes[kBroadcastExtensionTimeReferenceOffset + i];
    if (timeReference != 0)
        setBroadcastExtensionTimeReference(fileMediaInfo, timeReference, track);
}

void setBroadcastExtensionTimeReference(CFileMediaInfo& fileMediaInfo, UInt64 sampleCount,
                                        const CAudioTrackMediaInfo& track)
{
    fileMediaInfo.setFloat64('BETS', Float64(sampleCount) / Float64(track.getSampleRate(true)));
    fileMediaInfo.setUInt64('BETR', sampleCount);
}

UInt64 getBroadcastExtensionTimeReference(const CMetadataValueProvider& provider, Float32 sourceSampleRate,
                                          Float32 trackSampleRate)
{
    // Time-of-day references reach 4 × 10^9 samples: single precision would be hundreds of samples off, so
    // the arithmetic is done in extended precision and rounded, never truncated.
    if (provider.hasValue('BETS')) {
        if (!(trackSampleRate > 0))
            return 0;
        return sRoundedSampleCount((long double)provider.getFloat64('BETS') * (long double)trackSampleRate);
    }
    if (!provider.hasValue('BETR') || !provider.hasValue('ARte'))
        return 0;
    UInt64 samples = provider.getUInt64('BETR');
    if ((sourceSampleRate == trackSampleRate) || !(sourceSampleRate > 0) || !(trackSampleRate > 0))
        return samples;
    if ((sourceSampleRate == std::floor(sourceSampleRate)) &&
        (trackSampleRate == std::floor(trackSampleRate))) {
        // Whole rates: exact integer arithmetic, rounded half up.
        unsigned __int128 source = UInt64(sourceSampleRate);
        unsigned __int128 scaled =
            ((unsigned __int128)samples * UInt64(trackSampleRate) + source / 2) / source;
        return (scaled > UINT64_MAX) ? UINT64_MAX : UInt64(scaled);
    }
    return sRoundedSampleCount((long double)samples * trackSampleRate / sourceSampleRate);
}

UInt32 getBroadcastExtensionSerialCounter()
{
    return sSerialCounter.load(std::memory_order_relaxed);
}

void setBroadcastExtensionSerialCounter(UInt32 counter)
{
    sSerialCounter.store(counter, std::memory_order_relaxed);
}

void registerBroadcastExtensionFamily()
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    registry.registerMetadataFamily(kBroadcastExtensionFamilyID,
                                    CMediaFileMetadata::getBroadcastExtensionGroupName(), 1);
    for (UInt32 itemID : {UInt32('BEDe'), UInt32('BEOr'), UInt32('BEOD'), UInt32('BEOT')})
        registry.registerMetadataItem(kBroadcastExtensionFamilyID,
                                      CBroadcastExtensionStringMetadataItem(itemID));
    registry.registerMetadataItem(
        kBroadcastExtensionFamilyID,
        CHYUniversalTimeIntervalMetadataItem('BETS', 'BETR',
                                             CMediaFileMetadata::getBroadcastExtensionItemName('BETS', false),
                                             CMediaFileMetadata::getBroadcastExtensionItemName('BETS', true),
                                             CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable));

    // Whole seconds since 2001: counters of processes started at different times begin apart.
    Float64 now = getCurrentUniversalTime();
    setBroadcastExtensionSerialCounter((now > 0) ? UInt32(UInt64(now)) : 0);
}
