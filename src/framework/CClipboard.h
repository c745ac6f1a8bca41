// The clipboard: data put on a named pasteboard under one flavour (a uniform type identifier), and read
// back from the first flavour that conforms to a type. Both run on any thread.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CClipboard
{
public:
    // "com.apple.pasteboard.clipboard": the system clipboard. Any other name is a pasteboard of this
    // program only.
    static const CString mGeneralPasteboardName;
};

// Empties the pasteboard and puts the data on it as its one item, under the flavour, visible to this
// program only. Answers 0, or the failure's 'OSSt' code after logging it.
[[nodiscard]] ResultCode
putDataOnClipboard(const CData& data, const CString& flavour,
                   const CString& pasteboardName = CClipboard::mGeneralPasteboardName);

// The data of the first flavour, item by item, that conforms to the type; empty when there is none or a
// step failed (a failure is logged).
CData getClipboardDataForUTI(const CString& type,
                             const CString& pasteboardName = CClipboard::mGeneralPasteboardName);
