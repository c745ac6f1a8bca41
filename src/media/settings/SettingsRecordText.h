// The texts of stored settings records. Records of older versions hold a custom file extension as
// little-endian UTF-16 units; records are written back as UTF-8, which has no form for a lone surrogate.
#pragma once

#include "toolbox/CString.h"

// The count little-endian UTF-16 units at bytes as a string, up to the first NUL, each unpaired surrogate
// read as U+FFFD, so that writing the text back as UTF-8 keeps what was read. A count of 0 is the empty
// string, and bytes are not looked at.
CString readSettingsRecordUTF16(const UInt8* bytes, UInt32 count);
