// Texts of result codes: one program-wide table from code to text. Each subsystem that owns a domain
// registers its texts itself; a code without a text is described by its domain and value.
#pragma once

#include "toolbox/Types.h"

class CString;

// Stores the text for the code; a later registration of the same code replaces it.
void registerErrorDescription(ResultCode code, const CString& text);

// The registered text, else for the 'Posx' domain the system's text of the error number ("No space left on
// device"; "Domain: 'Posx', Error: 4242" for a number it has no text for), else
// "Domain: 'FILE', Error: 'ABCD'" (the four characters of each half, up to the first zero byte), with the
// value in decimal instead when it is negative as a signed 32-bit number: "Domain: 'OSSt', Error: -39".
CString getErrorDescription(ResultCode code);

// Registers the texts of the domains the foundation owns ('DaPr', 'BiPL', 'CURL', 'CIma', 'FILE', 'Fold').
// Part of the start-up list; the table also registers them itself before its first use, so that codes
// reported before start-up have their texts too.
void registerToolboxErrorDescriptions();

// The text of a failed write: "Unable to write", and after a colon the system's text of the error number
// that stopped it ("Unable to write: No space left on device"), when there is one.
CString getUnableToWriteDescription(int error);
