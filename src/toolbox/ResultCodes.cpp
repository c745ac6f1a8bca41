#include "toolbox/ResultCodes.h"

#include "toolbox/CString.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct SErrorDescriptionText
{
    OSType mDomain;
    UInt32 mValue;
    const char* mText;
};

constexpr SErrorDescriptionText kToolboxErrorDescriptions[] = {
    {'DaPr', 1, "Read beyond end"},
    {'DaPr', 2, "Set position before start"},
    {'DaPr', 3, "Set position after end"},
    {'BiPL', 1, "binary property list has unknown format"},
    {'CURL', 1, "No URL"},
    {'CIma', 0, "unknown image type"},
    {'CIma', 1, "cannot create error"},
    {'FILE', 1, "File Does Not Exist"},
    {'FILE', 2, "File Is Open"},
    {'FILE', 3, "Is Not Open"},
    {'FILE', 4, "Is Not Found"},
    {'FILE', 5, "Unable to reveal in Finder"},
    {'FILE', 6, "Unable to read"},
    {'FILE', 7, "Unable to write"},
    {'FILE', 8, "Changed size while being copied"},
    {'FILE', 9, "Changed while being copied"},
    {'FILE', 10, "Permissions changed while being copied"},
    {'FILE', 11, "Times changed while being copied"},
    {'Fold', 1, "Folder Does Not Exist"},
    {'Fold', 2, "Folder Already Exists"},
};

// Registrations may come from the first use of a class on any thread while other threads look codes up,
// so the table has its own lock. It lives until the process ends.
class CErrorDescriptionTable
{
public:
    CErrorDescriptionTable()
    {
        for (const SErrorDescriptionText& entry : kToolboxErrorDescriptions)
            mTexts.insert_or_assign(makeResultCode(entry.mDomain, entry.mValue), CString(entry.mText));
    }

    void add(ResultCode code, const CString& text)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mTexts.insert_or_assign(code, text);
    }

    bool find(ResultCode code, CString& outText)
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto entry = mTexts.find(code);
        if (entry == mTexts.end())
            return false;
        outText = entry->second;
        return true;
    }

private:
    std::mutex mLock;
    std::unordered_map<ResultCode, CString> mTexts;
};

CErrorDescriptionTable& sTable()
{
    static CErrorDescriptionTable* table = new CErrorDescriptionTable;
    return *table;
}

// The four bytes of a code half, most significant first, up to the first zero byte, as Mac OS Roman
// characters (the encoding of four-character codes).
CString sFourCharacters(UInt32 value)
{
    char bytes[4];
    UInt32 count = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char byte = char((value >> shift) & 0xFF);
        if (byte == 0)
            break;
        bytes[count++] = byte;
    }
    return CString(bytes, count, CString::kEncodingMacRoman);
}

} // namespace

void registerErrorDescription(ResultCode code, const CString& text)
{
    sTable().add(code, text);
}

CString getErrorDescription(ResultCode code)
{
    CString text;
    if (sTable().find(code, text))
        return text;

    SInt32 value = SInt32(getResultCodeValue(code));
    // The system's text of an error number, from its fixed table: strerror's buffer is shared between
    // threads, and its text follows the user's language while the log is English.
    if (getResultCodeDomain(code) == kPOSIXErrorDomain) {
        const char* text = strerrordesc_np(value);
        if (text != nullptr)
            return CString(text);
        return CString("Domain: 'Posx', Error: ") + CString(value);
    }
    CString valueText = (value < 0) ? CString(value)
                                    : CString("'") + sFourCharacters(getResultCodeValue(code)) + CString("'");
    return CString("Domain: '") + sFourCharacters(getResultCodeDomain(code)) + CString("', Error: ") +
           valueText;
}

void registerToolboxErrorDescriptions()
{
    for (const SErrorDescriptionText& entry : kToolboxErrorDescriptions)
        registerErrorDescription(makeResultCode(entry.mDomain, entry.mValue), CString(entry.mText));
}

CString getUnableToWriteDescription(int error)
{
    CString text = getErrorDescription(makeResultCode('FILE', 7));
    return (error != 0) ? text + CString(": ") + getErrorDescription(makePOSIXResultCode(error)) : text;
}
