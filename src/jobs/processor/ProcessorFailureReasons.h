// What a person is told when an item could not be converted: the reason in plain words, not the code's
// name. The log keeps the code itself (its text, domain and number) for whoever looks into it.
#pragma once

#include "toolbox/CString.h"
#include "toolbox/Types.h"

// The source's speakers have no layout of ours, so no other layout can be made of them.
inline constexpr ResultCode kConverterLayoutOfUnnamedSpeakersError = makeResultCode('CONV', 9);

// The reason as the failure alert's text takes it: a phrase without a final full stop.
CString getConversionFailureReason(ResultCode code);

// The code for the log: its registered text followed by its domain and number, "Unknown Media File Type
// Error ('MFil' 1)".
CString getConversionFailureLogText(ResultCode code);
