#include "library/MediaAssetSearchKeys.h"

#include "platform/TextServices.h"
#include "toolbox/CLogFile.h"

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kBlank = u' ';

// Decomposes, folds case and decomposes again (folding can produce characters that decompose), into out.
void sFold(const char16_t* units, size_t count, std::u16string& out)
{
    bool isASCII = true;
    for (size_t i = 0; (i < count) && isASCII; i++)
        isASCII = units[i] < 0x80;
    if (isASCII) {
        out.resize(count);
        for (size_t i = 0; i < count; i++) {
            char16_t unit = units[i];
            out[i] = ((unit >= u'A') && (unit <= u'Z')) ? char16_t(unit + 0x20) : unit;
        }
        return;
    }
    platform::TextUnits decomposed, folded;
    platform::normalize(units, count, platform::NormalForm::kNFD, decomposed);
    platform::foldCase(decomposed.data(), decomposed.size(), folded);
    platform::normalize(folded.data(), folded.size(), platform::NormalForm::kNFD, out);
}

const char16_t* sUnitsOf(const CString& text)
{
    return reinterpret_cast<const char16_t*>(text.getUnicodeChars());
}

// "Include keys: "a", "b"" and the like.
CString sKeysLine(const char* title, const TIArray<CString>& keys)
{
    CString line(title);
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        if (i > 0)
            line += CString(", ");
        line += CString("\"") + keys[i] + CString("\"");
    }
    return line;
}

} // namespace

CMASESearchKeys::CMASESearchKeys(const CString& searchText)
{
    // The text is copied once into a buffer of its own units.
    std::u16string text;
    if (!searchText.isEmpty())
        text.assign(sUnitsOf(searchText), searchText.getLength());
    size_t tokenStart = 0;
    bool inQuotes = false;
    bool include = true;
    auto emit = [&](size_t end) {
        if (end <= tokenStart)
            return;
        CString* key =
            new CString(reinterpret_cast<const UInt16*>(text.data() + tokenStart), UInt32(end - tokenStart));
        (include ? mIncludeKeys : mExcludeKeys).add(key);
    };

    for (size_t i = 0; i < text.size(); i++) {
        char16_t unit = text[i];
        if (unit == kQuote) {
            // A closing quote ends the phrase; a word pending at an opening quote is dropped.
            if (inQuotes)
                emit(i);
            inQuotes = !inQuotes;
            tokenStart = i + 1;
            include = true;
        } else if (inQuotes) {
            continue;
        } else if (unit == kBlank) {
            // A blank after a lone "-" keeps the exclusion for the next word.
            if (i > tokenStart) {
                emit(i);
                include = true;
            }
            tokenStart = i + 1;
        } else if ((unit == u'&') || (unit == u'+') || (unit == u',')) {
            emit(i);
            include = true;
            tokenStart = i + 1;
        } else if (unit == u'-') {
            emit(i);
            include = false;
            tokenStart = i + 1;
        }
    }
    emit(text.size());

    for (UInt32 i = 0; i < mIncludeKeys.getCount(); i++)
        mFoldedIncludeKeys.push_back(CMASEFoldedText::fold(mIncludeKeys[i]));
    for (UInt32 i = 0; i < mExcludeKeys.getCount(); i++)
        mFoldedExcludeKeys.push_back(CMASEFoldedText::fold(mExcludeKeys[i]));
}

void CMASESearchKeys::log() const
{
    if (!hasKeys()) {
        logMessage(CString("No include or exclude keys"));
        return;
    }
    logMessage(mIncludeKeys.isEmpty() ? CString("No include keys")
                                      : sKeysLine("Include keys: ", mIncludeKeys));
    logMessage(mExcludeKeys.isEmpty() ? CString("No exclude keys")
                                      : sKeysLine("Exclude keys: ", mExcludeKeys));
}

void CMASEFoldedText::set(const CString& text)
{
    const char16_t* units = sUnitsOf(text);
    size_t count = text.getLength();
    sFold(units, count, mUnits);
    mIsASCII = true;
    for (char16_t unit : mUnits) {
        if (unit >= 0x80) {
            mIsASCII = false;
            break;
        }
    }
}

bool CMASEFoldedText::contains(std::u16string_view foldedKey) const
{
    if (foldedKey.empty())
        return false;
    std::u16string_view text(mUnits);
    for (size_t position = text.find(foldedKey); position != std::u16string_view::npos;
         position = text.find(foldedKey, position + 1)) {
        size_t end = position + foldedKey.size();
        if (mIsASCII || (end == text.size()))
            return true;
        // The character that follows the match; a combining mark there belongs to the matched character.
        char32_t next = text[end];
        if ((next >= 0xD800) && (next < 0xDC00) && (end + 1 < text.size()) && (text[end + 1] >= 0xDC00) &&
            (text[end + 1] < 0xE000))
            next = 0x10000 + ((next - 0xD800) << 10) + (text[end + 1] - 0xDC00);
        if (platform::getCombiningClass(next) == 0)
            return true;
    }
    return false;
}

std::u16string CMASEFoldedText::fold(const CString& text)
{
    std::u16string folded;
    sFold(sUnitsOf(text), text.getLength(), folded);
    return folded;
}
