// What the MPEG-4 writer reads that it did not make itself: the file settings record (from sessions,
// presets and the database) and the encoder's magic cookie, from which the sample entry is made.
// Input: an option byte, then the bytes. Options: 0 the settings record; 1 an Apple Lossless cookie; 2 an
// AAC cookie.
#include "FuzzSupport.h"

#include "media/mp4/MP4ESDescriptor.h"
#include "media/mp4/MP4SampleEntry.h"
#include "media/mp4/SMP4MediaFileSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    UInt8 option = input.takeByte();
    CData bytes(input.getRemainingBytes(), UInt32(input.getRemainingSize()));
    switch (option % 3) {
    case 0: {
        SMP4MediaFileSettings settings(bytes);
        SMP4MediaFileSettings again(settings.getData());
        fuzz::sCheck((again.mExtensionChoice == settings.mExtensionChoice) &&
                         (again.mCustomExtension == settings.mCustomExtension),
                     __FILE__, "settings round trip");
        break;
    }
    default: {
        CBigEndianBytes entry;
        if (makeMP4SampleEntry((option % 3 == 1) ? 'alac' : 'mp4a', bytes, 2, 16, 44100, SMP4BitRates{1, 2},
                               entry) == kNoError) {
            CData made = entry.data();
            // The header, the 28-byte body and at least an atom header; never more than the cookie brings.
            fuzz::sCheck(made.getLength() >= 44, __FILE__, "entry too short");
            fuzz::sCheck(made.getLength() <= 36 + 12 + bytes.getLength(), __FILE__,
                         "entry longer than its cookie");
            // An AAC entry states the bit rates it was given, in the descriptor it holds.
            SMP4AudioDescription description;
            fuzz::sCheck((option % 3 == 1) ||
                             (parseMP4ESDescriptor(static_cast<const UInt8*>(made.getBytePtr()) + 36 + 12,
                                                   made.getLength() - 36 - 12, description) &&
                              (description.mAverageBitRate == 1) && (description.mMaxBitRate == 2)),
                         __FILE__, "bit rates not stated");
        }
        break;
    }
    }
    return 0;
}
