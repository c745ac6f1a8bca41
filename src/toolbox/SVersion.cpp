/*
 * Turns version numbers into text and text back into numbers, keeping the original text whenever
 * the numbers can't stand for it.
 */
#include "toolbox/SVersion.h"

#include <cstdlib>
#include <string>

namespace {

// A part read as a base-10 number the way strtoul reads it (leading digits, else 0); false when that
// number doesn't fit in 8 bits.
bool sReadPart(const CString& part, UInt8& number)
{
    std::string text = part.getUTF8String();
    unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    // strtoul answers its largest value on overflow, so a very long digit string is refused here
    // too.
    if (value > 0xFF)
        return false;
    number = UInt8(value);
    return true;
}

} // namespace

SVersion::SVersion() : SVersion(0, 0, 0) {}

SVersion::SVersion(UInt8 major, UInt8 minor, UInt8 revision)
    : mText(makeText(major, minor, revision)), mMajor(major), mMinor(minor), mRevision(revision)
{
}

SVersion SVersion::fromText(const CString& text)
{
    TArray<CString> parts = text.components(CString("."), true);
    UInt8 numbers[3] = {0, 0, 0};
    bool fits = true;
    // The first part that doesn't fit stops further reading: "10.300.2" fails at 300 and ends with
    // numbers 0. Parts after the third are ignored.
    for (UInt32 i = 0; (i < 3) && (i < parts.getCount()); i++)
        fits = fits && sReadPart(parts[i], numbers[i]);

    if (fits && (numbers[0] != 0))
        return SVersion(numbers[0], numbers[1], numbers[2]);

    SVersion version(0, 0, 0);
    version.mText = text;
    return version;
}

CString SVersion::makeText(UInt8 major, UInt8 minor, UInt8 revision)
{
    // The casts match %u, since a UInt8 passed through variable arguments would arrive as int.
    return (revision == 0)
               ? CString::withFormat("%u.%u", unsigned(major), unsigned(minor))
               : CString::withFormat("%u.%u.%u", unsigned(major), unsigned(minor), unsigned(revision));
}
