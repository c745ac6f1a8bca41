// Puts ID3v2.2 and ID3v2.3 frames together into a tag: the header, then each frame's header and body, with
// the tag's size written into the header at the end. No extended header, padding or footer is written.
//
// Sizes that the headers can't hold are never written wrapped: a frame whose body doesn't fit its size
// field (16 MiB and more for ID3v2.2), or that would take the tag to 256 MiB (the 28 bits of the tag size),
// is left out, and the frames after it are still tried.
#pragma once

#include "toolbox/CData.h"

#include <vector>

class CID3v2TagAssembler
{
public:
    // Everything after the tag header must fit 28 bits.
    static constexpr UInt64 kMaxTagBodyLength = (UInt64(1) << 28) - 1;

    // Major version 2 (three-character identifiers, 24-bit sizes) or 3 (four-character identifiers, 32-bit
    // sizes, two flag bytes). The limit of the tag body is only ever lowered by tests.
    explicit CID3v2TagAssembler(UInt8 majorVersion, UInt64 maxTagBodyLength = kMaxTagBodyLength);

    // Appends the frame; false when it is left out for its size. The identifier has 3 characters for
    // ID3v2.2, 4 for ID3v2.3. Empty bodies are the caller's to leave out.
    bool addFrame(const char* identifier, const CData& body);

    // The finished tag, header included.
    CData getTag() const;

private:
    UInt8 mMajorVersion;
    UInt64 mMaxTagBodyLength;
    std::vector<UInt8> mFrames;
};
