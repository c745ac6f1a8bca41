// A version {major, minor, revision} with its text, as the application, its resources and the system
// report theirs.
#pragma once

#include "toolbox/CString.h"

struct SVersion
{
    // "0.0" with numbers 0.
    SVersion();
    // The text is rebuilt from the numbers: "2.0" for 2, 0, 0 and "2.0.1" for 2, 0, 1 (the revision only
    // when it is not 0).
    SVersion(UInt8 major, UInt8 minor, UInt8 revision);
    // Reads a version text: the parts between the dots are the major, minor and revision numbers (a
    // missing part counts 0). When the major number is not 0 the text is rebuilt from the numbers;
    // otherwise (a version that begins with 0, or text that isn't a version) the text is kept as read
    // and the numbers are 0. A part too large for its number keeps the text as read too, with numbers 0.
    static SVersion fromText(const CString& text);

    CString mText;
    UInt8 mMajor;
    UInt8 mMinor;
    UInt8 mRevision;

    // The text of the numbers: major "." minor, then "." revision when the revision is not 0.
    static CString makeText(UInt8 major, UInt8 minor, UInt8 revision);
};
