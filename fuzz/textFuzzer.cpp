// Texts the user types or that stored files hold, read back into values: the first byte of the input picks
// the reader. Even: a time text in the format word of the next two bytes (clock, compact, count and
// timecode formats, with rounding and unit letters), read into a time at the rates the byte after names,
// then shown again in every format. Odd: a bit-rate text, read and shown again.
#include "FuzzSupport.h"

#include "framework/CTimeInfo.h"
#include "library/CMediaInfo.h"

namespace {

const Float32 kRates[] = {0.0f, 1.0f, 8000.0f, 44100.0f, 48000.0f, 192000.0f, 23.976f, 29.97f};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt8 selector = input.takeByte();
    if ((selector & 1) != 0) {
        UInt32 bitRate = CMediaInfo::sBitRateFromString(fuzz::sTextOf(input.takeRest()));
        fuzz::sUse(CMediaInfo::sBitRateToString(bitRate, true).getLength());
        fuzz::sUse(CMediaInfo::sBitRateToString(bitRate, false).getLength());
        return 0;
    }

    UInt32 formatWord = input.takeUInt16();
    UInt8 rates = input.takeByte();
    CString text = fuzz::sTextOf(input.takeRest());
    CTimeInfo time(formatWord, 0, kRates[rates & 7]);
    time.setSampleRate(kRates[rates & 7]);
    time.setFrameRate(kRates[(rates >> 3) & 7]);
    time.setTimeFromString(text, formatWord);

    fuzz::sUse(time.getSecondCount());
    fuzz::sUse(time.getSampleCount());
    fuzz::sUse(time.getFrameCount());
    const UInt32 kFormats[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 32, 48, 49, 50, 51};
    for (UInt32 format : kFormats) {
        fuzz::sUse(time.getString(format).getLength());
        fuzz::sUse(
            time.getString(format | CTimeInfo::kFormatRound | CTimeInfo::kFormatUnitLetters).getLength());
    }
    return 0;
}
