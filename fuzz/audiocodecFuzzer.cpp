// Compressed audio from outside (the packets of MP3, AAC, Apple Lossless, IMA4, A-law, µ-law, QDesign and
// Qualcomm files, and the cookies that come with them) through the audio converter's decoders.
// Input: format selector, channels, rate index, option bits, a 16-bit cookie length and the cookie, then
// packets, each a 16-bit length and its bytes. Options: 1 describes the packets (else they go as one
// buffer), 2 sets the cookie, 4 converts to another rate, 8 resets halfway.
#include "FuzzSupport.h"

#include "platform/AudioConverter.h"

#include <vector>

namespace {

using namespace platform;

// The input's first byte picks an entry modulo the table size, so 12 gives index 3, MPEG Layer 3.
// Adding, removing or moving an entry changes what saved inputs decode as.
constexpr OSType kFormats[] = {kAudioFormatAACLowComplexity,
                               kAudioFormatAACLowDelay,
                               kAudioFormatAppleLossless,
                               kAudioFormatMPEGLayer3,
                               kAudioFormatALaw,
                               kAudioFormatULaw,
                               kAudioFormatIMA4,
                               kAudioFormatQDesign2,
                               kAudioFormatQualcommPureVoice};
constexpr Float64 kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};

// The converter's source of packets. sDecode hands its address to fill as the context, and proc
// gets it back on each call for more input. mBytes holds the packets back to back, mPackets holds
// their offsets from the start of mBytes, and mNext is the first packet not yet handed out.
struct SFeed
{
    std::vector<UInt8> mBytes;
    std::vector<SAudioPacketDescription> mPackets;
    bool mDescribe = false;
    size_t mNext = 0;
    // Descriptions of the packets handed out last. They are a member because proc returns a
    // pointer to them, which has to stay good after proc has returned; the next call overwrites
    // them.
    std::vector<SAudioPacketDescription> mGiven;

    static SInt32 proc(UInt32& ioPackets, SAudioBufferList& ioData,
                       const SAudioPacketDescription** descriptions, void* context)
    {
        auto& feed = *static_cast<SFeed*>(context);
        // Zero packets with status 0 tells the converter that the input has ended, which is not a
        // failure.
        if (feed.mNext >= feed.mPackets.size()) {
            ioPackets = 0;
            return 0;
        }
        // Described: up to three packets at a time. Not described: every packet left, as one buffer.
        size_t count = feed.mDescribe ? std::min<size_t>(3, feed.mPackets.size() - feed.mNext)
                                      : feed.mPackets.size() - feed.mNext;
        const SAudioPacketDescription& first = feed.mPackets[feed.mNext];
        const SAudioPacketDescription& last = feed.mPackets[feed.mNext + count - 1];
        feed.mGiven.assign(feed.mPackets.begin() + SInt64(feed.mNext),
                           feed.mPackets.begin() + SInt64(feed.mNext + count));
        // Stored offsets count from the start of mBytes, but the buffer starts at the first packet
        // given. With packets of 10, 20 and 5 bytes and mNext at 1, offsets 10 and 30 become 0 and
        // 20, and the buffer is 30 + 5 - 10 = 25 bytes long.
        for (SAudioPacketDescription& given : feed.mGiven)
            given.mStartOffset -= first.mStartOffset;
        // Points into mBytes without copying, so mBytes must not grow or move while a converter is
        // decoding from it.
        ioData.mBuffers[0].mData = feed.mBytes.data() + first.mStartOffset;
        ioData.mBuffers[0].mDataByteSize =
            UInt32(last.mStartOffset + last.mDataByteSize - first.mStartOffset);
        if (descriptions != nullptr)
            *descriptions = feed.mDescribe ? feed.mGiven.data() : nullptr;
        ioPackets = UInt32(count);
        feed.mNext += count;
        return 0;
    }
};

// Pulls up to 4096 frames at a time until the converter fails or delivers nothing. The cap of
// 10000 fills ends the run even if a converter goes on delivering without end.
void sDecode(CAudioConverter& converter, SFeed& feed)
{
    UInt32 channels = converter.getOutputFormat().mChannelsPerFrame;
    std::vector<float> buffer(size_t(4096) * channels);
    for (int fills = 0; fills < 10000; fills++) {
        // Built anew for each fill, since the byte count is also where the converter reports what
        // it wrote; a count left from a short fill would shrink the next buffer.
        SAudioBuffer audio{channels, UInt32(buffer.size() * sizeof(float)), buffer.data()};
        SAudioBufferList list{1, &audio};
        UInt32 packets = 4096;
        SInt32 status = converter.fill(&SFeed::proc, &feed, packets, list, nullptr);
        // Both checks come before the status is looked at, so they bind a failing fill too. The
        // first also keeps the sampling loop below inside the buffer.
        fuzz::sCheck(packets <= 4096, __FILE__, "more frames than asked for");
        fuzz::sCheck(audio.mDataByteSize == packets * channels * sizeof(float), __FILE__, "byte count");
        for (UInt32 i = 0; i < packets * channels; i += 97)
            fuzz::sUse(buffer[i]);
        if ((status != 0) || (packets == 0))
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    OSType formatID = kFormats[input.takeByte() % std::size(kFormats)];
    UInt32 channels = 1 + input.takeByte() % 8;
    Float64 rate = kRates[input.takeByte() % std::size(kRates)];
    UInt8 options = input.takeByte();
    UInt16 cookieLength = input.takeUInt16();
    std::vector<UInt8> cookie;
    // Stops at the end of the input, so the cookie can be shorter than its stated length, or
    // empty.
    for (UInt16 i = 0; (i < cookieLength) && (input.getRemainingSize() > 0); i++)
        cookie.push_back(input.takeByte());

    SFeed feed;
    feed.mDescribe = (options & 1) != 0;
    while (input.getRemainingSize() > 0) {
        UInt16 length = input.takeUInt16();
        size_t taken = std::min<size_t>(length, input.getRemainingSize());
        // The description goes in before the bytes do, while the size of mBytes is still this
        // packet's offset. A length past the end of the input is cut to what is left, and a length
        // of zero makes an empty packet.
        feed.mPackets.push_back(SAudioPacketDescription{SInt64(feed.mBytes.size()), 0, UInt32(taken)});
        feed.mBytes.insert(feed.mBytes.end(), input.getRemainingBytes(), input.getRemainingBytes() + taken);
        input.takeData(taken);
    }
    // An empty vector may give a null data pointer. The extra byte belongs to no packet, so the
    // sizes handed out stay zero.
    if (feed.mBytes.empty())
        feed.mBytes.push_back(0);

    SAudioStreamFormat source{rate, formatID, 0, 0, 0, 0, channels, 0, 0};
    // Interleaved 32-bit float with one frame to a packet, which is why sDecode can treat its
    // packet counts as frames. Option 4 changes nothing when the rate picked is already 48000.
    SAudioStreamFormat destination{(options & 4) ? 48000.0 : rate,
                                   kAudioFormatLinearPCM,
                                   kAudioFlagFloat | kAudioFlagPacked,
                                   4 * channels,
                                   1,
                                   4 * channels,
                                   channels,
                                   32,
                                   0};
    std::unique_ptr<CAudioConverter> converter;
    if (CAudioConverter::create(source, destination, converter) != 0)
        return 0;
    if (options & 2)
        fuzz::sUse(converter->setDecompressionCookie(cookie.data(), UInt32(cookie.size())));
    // Of five packets the first pass gets two, and after the reset the second gets the other
    // three. mNext is set by hand because the first pass may have stopped early on a failure. Only
    // the descriptions are split; their offsets still need the whole of mBytes.
    if (options & 8) {
        std::vector<SAudioPacketDescription> all = feed.mPackets;
        feed.mPackets.resize(all.size() / 2);
        sDecode(*converter, feed);
        converter->reset();
        feed.mPackets = all;
        feed.mNext = all.size() / 2;
    }
    sDecode(*converter, feed);
    return 0;
}
