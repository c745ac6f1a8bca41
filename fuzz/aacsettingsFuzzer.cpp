// AAC encoder settings records from outside (a track's codec settings, as stored in sessions, presets and
// the media database) read as both record types, written back and read again, and the bit-rate lists
// for the mode and rate they hold.
// Input: the record itself.
#include "FuzzSupport.h"

#include "media/codecs/CAACAudioCodecEncodingSettings.h"

#include <cstring>

namespace {

template <typename Record> void sCheckRecord(const CData& blob)
{
    Record record(blob);
    CData written = record.getData();
    fuzz::sCheck(written.getLength() == CAACAudioCodecEncodingSettings::kRecordSize, __FILE__, "record size");
    fuzz::sCheck(static_cast<const UInt8*>(written.getBytePtr())[0] == 2, __FILE__, "record version");
    Record again(written);
    fuzz::sCheck((again.mBitRateControlMode == record.mBitRateControlMode) &&
                     (again.mBitRate == record.mBitRate) && (again.mQuality == record.mQuality),
                 __FILE__, "record round trip");

    // The rate from the record's reserved bytes, so that the lists meet odd rates too.
    Float32 rate = 44100;
    if (blob.getLength() >= 4) {
        UInt32 bits = 0;
        std::memcpy(&bits, blob.getBytePtr(), 4);
        std::memcpy(&rate, &bits, 4);
    }
    CAudioTrackMediaInfo track(nullptr);
    track.setSampleRate(rate);
    TPtrArray<const CMediaInfoBitrateInfo*> list =
        Record::getBitRateInfos(track, UInt32(record.mBitRateControlMode));
    fuzz::sCheck(list.getCount() <= 14, __FILE__, "list length");
    for (UInt32 i = 0; i < list.getCount(); i++) {
        fuzz::sCheck(list[i] != nullptr, __FILE__, "list row");
        fuzz::sUse(list[i]->mBitsPerSecond);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CData blob(data, UInt32(size));
    sCheckRecord<CAACLCAudioCodecEncodingSettings>(blob);
    sCheckRecord<CAACLDAudioCodecEncodingSettings>(blob);
    return 0;
}
