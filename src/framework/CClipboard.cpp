/*
 * Writes data to a named pasteboard and reads it back through the platform's pasteboard calls.
 * Both functions turn a failing status into a result code and log it, with a text that tells an
 * unavailable pasteboard from a later failure. Writing hands that code to the caller, whereas
 * reading answers empty data, so a reader cannot tell a failure from a missing type.
 */
#include "framework/CClipboard.h"

#include "platform/Clipboard.h"
#include "toolbox/CLogFile.h"

const CString CClipboard::mGeneralPasteboardName(platform::kGeneralPasteboardName);

ResultCode putDataOnClipboard(const CData& data, const CString& flavour, const CString& pasteboardName)
{
    int status = platform::putPasteboardData(pasteboardName.getUTF8String(), flavour.getUTF8String(),
                                             data.getBytePtr(), data.getLength());
    if (status == platform::kPasteboardNoErr)
        return kNoError;

    ResultCode code = makeOSStatusResultCode(status);
    LogErrorCode(code,
                 CString((status == platform::kPasteboardUnavailableErr) ? "creating pasteboard reference"
                                                                         : "putting data onto pasteboard"));
    return code;
}

CData getClipboardDataForUTI(const CString& type, const CString& pasteboardName)
{
    std::string name = pasteboardName.getUTF8String();
    std::vector<std::vector<std::string>> items;
    int status = platform::getPasteboardItemFlavours(name, items);
    if (status != platform::kPasteboardNoErr) {
        LogErrorCode(makeOSStatusResultCode(status), CString((status == platform::kPasteboardUnavailableErr)
                                                                 ? "creating pasteboard reference"
                                                                 : "getting pasteboard item count"));
        return CData();
    }

    std::string wantedType = type.getUTF8String();
    // Items and their flavours are tried in pasteboard order, and the first match wins. For
    // public.text, an item offering public.png and then public.utf8-plain-text yields the second.
    for (size_t itemIndex = 0; itemIndex < items.size(); itemIndex++)
        for (const std::string& flavour : items[itemIndex]) {
            if (!platform::typeConformsTo(flavour, wantedType))
                continue;
            std::string bytes;
            status = platform::copyPasteboardFlavourData(name, itemIndex, flavour, bytes);
            // A matching flavour that can't be read ends the search; later matches are not tried.
            if (status != platform::kPasteboardNoErr) {
                LogErrorCode(makeOSStatusResultCode(status), CString("getting flavor data"));
                return CData();
            }
            return CData(bytes.data(), UInt32(bytes.size()));
        }
    return CData();
}
