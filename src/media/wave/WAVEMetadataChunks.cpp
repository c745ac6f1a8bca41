/*
 * Serialises a file's time, waveform overview and INFO texts into WAVE chunk bodies and picks the
 * text for the annotation chunk. The builders return bodies without the chunk's identifier and
 * size. The INFO list takes its identifiers from the shared metadata registry and its values from
 * the provider, so the family must be registered before its items can be found.
 */
#include "media/wave/WAVEMetadataChunks.h"

#include "library/CAudioWaveformOverview.h"
#include "library/CMetadataRegistry.h"
#include "library/CMetadataValueStorage.h"
#include "media/files/ChunkBytes.h"
#include "media/wave/WAVEInfoMetadata.h"

#include <cmath>

namespace {

// 1601-01-01 to 2001-01-01: 400 Gregorian years, 146097 days.
constexpr Float64 kSecondsFrom1601To2001 = 146097.0 * 86400.0;
constexpr Float64 kUnitsPerSecond = 10000000.0;

} // namespace

CData buildWAVEMinfChunk(Float64 universalTime)
{
    // Time 0 gives 12622780800 s × 10^7 = 126227808000000000 units.
    Float64 units = (universalTime + kSecondsFrom1601To2001) * kUnitsPerSecond;
    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    // A time before 1601 is stored as 0, because converting a negative floating-point value to an
    // unsigned integer is undefined.
    body.appendUInt64((units > 0) ? UInt64(units) : 0);
    body.appendUInt64(0);
    return body.getData();
}

CData buildWAVEOverviewChunk(CAudioWaveformOverview& overview)
{
    UInt32 samplesPerBlock = 0;
    UInt32 bitsPerBlock = 0;
    UInt32 channelsPerBlock = 0;
    UInt32 blocks = 0;
    overview.getInfo(samplesPerBlock, bitsPerBlock, channelsPerBlock, blocks);
    if (blocks == 0)
        return CData();
    const CData& data = overview.flush();
    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    body.appendUInt32(1);
    // Counts from this field to the end of the body: six 32-bit fields and the data. 100 data
    // bytes give 124 in a body of 128.
    body.appendUInt32(data.getLength() + 24);
    body.appendUInt32(1);
    body.appendUInt32(samplesPerBlock);
    body.appendUInt32(bitsPerBlock);
    body.appendUInt32(channelsPerBlock);
    body.appendUInt32(blocks);
    body.appendData(data);
    return body.getData();
}

CData buildWAVEInfoList(const CMetadataValueProvider& metadata)
{
    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    body.appendFourCC('INFO');
    TPtrArray<const CMetadataItem*> items =
        CHYMetadataRegistry::getSharedRegistry().getItemsOfFamily(kWAVEInfoFamilyID, 0, 0);
    for (UInt32 index = 0; index < items.getCount(); index++) {
        UInt32 itemID = items[index]->getItemID();
        CData text = getChunkTextUTF8(metadata.getString(itemID));
        // Tests the converted bytes, so an item without text leaves no entry at all.
        if (text.getLength() == 0)
            continue;
        body.appendFourCC(itemID);
        // The count includes the NUL but not the pad byte: a four-byte text has size 5 and takes
        // up six bytes.
        body.appendUInt32(text.getLength() + 1);
        body.appendData(text);
        body.appendUInt8(0);
        body.padToEven();
    }
    return body.getData();
}

CString getWAVEAnnotation(const CMetadataValueProvider& metadata)
{
    // The first text that isn't empty is returned whole; texts from several items are not joined.
    for (UInt32 itemID : {UInt32('FlPT'), UInt32('BEDe'), UInt32('anno')}) {
        CString text = metadata.getString(itemID);
        if (!text.isEmpty())
            return text;
    }
    return CString();
}
