/*
 * Looks up interface texts in tables that are parsed from resource files on first use and then
 * kept in memory. A lookup takes the lock, finds or loads the table, and falls back to the key
 * itself, noting the miss. The parser is a small hand-written scanner whose helpers share one byte
 * index and move it forward as they accept input, so the place where they stop becomes the fault
 * offset. Loading does not log by itself: it hands a warning back to the lookup, which logs it
 * after unlocking.
 */
#include "views/CStringsTable.h"

#include "platform/ApplicationBundle.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace {

// Guards both sTables and sMissingKeys. It is not recursive, so nothing called while it is held
// may look up a text.
std::mutex sLock;
// Table name to its entries. A table that could not be found stays here as an empty map, so it is
// neither searched for nor warned about again until forgetTables.
std::map<QString, std::map<std::string, std::string>> sTables;
std::vector<CStringsTable::SMissingKey> sMissingKeys;
// Enough for any test; a running application that keeps asking for a missing key does not grow the list.
constexpr size_t kMostMissingKeysKept = 1000;

// Skips blanks, line breaks and comments; false at an unterminated comment.
bool sSkipSpace(const std::string& text, size_t& i)
{
    while (i < text.size()) {
        char c = text[i];
        if ((c == ' ') || (c == '\t') || (c == '\n') || (c == '\r') || (c == '\f'))
            i++;
        else if (text.compare(i, 2, "//") == 0) {
            size_t end = text.find('\n', i);
            i = (end == std::string::npos) ? text.size() : end + 1;
        } else if (text.compare(i, 2, "/*") == 0) {
            // The search starts two bytes on, so that the star of the opening cannot also serve as
            // the closing one. With no end found, i stays at the opening, and that is the offset
            // parse reports.
            size_t end = text.find("*/", i + 2);
            if (end == std::string::npos)
                return false;
            i = end + 2;
        } else
            return true;
    }
    return true;
}

// Encodes a code point of at most 0xFFFF, all that four hex digits can give, so three bytes are
// enough. For example 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
void sAppendUTF8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80)
        out += char(codePoint);
    else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Reads a quoted text at i into out; false at anything else or an unterminated text.
bool sReadQuoted(const std::string& text, size_t& i, std::string& out)
{
    if ((i >= text.size()) || (text[i] != '"'))
        return false;
    out.clear();
    for (i++; i < text.size(); i++) {
        char c = text[i];
        if (c == '"') {
            i++;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'U':
        case 'u': {
            if (i + 4 >= text.size())
                return false;
            unsigned codePoint = 0;
            for (int digit = 1; digit <= 4; digit++) {
                char h = text[i + digit];
                codePoint <<= 4;
                if ((h >= '0') && (h <= '9'))
                    codePoint |= unsigned(h - '0');
                else if ((h >= 'a') && (h <= 'f'))
                    codePoint |= unsigned(h - 'a' + 10);
                else if ((h >= 'A') && (h <= 'F'))
                    codePoint |= unsigned(h - 'A' + 10);
                else
                    return false;
            }
            // A lone surrogate half is no character: it would make the text invalid UTF-8.
            if ((codePoint >= 0xD800) && (codePoint <= 0xDFFF))
                return false;
            sAppendUTF8(out, codePoint);
            // Leaves i on the last of the four digits; the loop's own step then moves past it.
            i += 4;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// The table's entries, read on first use. A table missing or damaged gives the warning to log once the
// lock is let go: logging may show an alert, which looks up its own texts.
const std::map<std::string, std::string>& sTable(const QString& table, CString& warning)
{
    auto found = sTables.find(table);
    if (found != sTables.end())
        return found->second;
    // The reference points into sTables, so it is good only while the caller holds sLock:
    // forgetTables clears the map.
    std::map<std::string, std::string>& entries = sTables[table];
    std::string path = platform::findResource((table + ".strings").toStdString());
    if (path.empty()) {
        warning = CString("The strings table \"") + CString(table.toStdString()) + CString("\" is missing");
        return entries;
    }
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t errorOffset = 0;
    // parse fills the cached map directly, so a damaged table still serves the entries before its
    // fault.
    if (!CStringsTable::parse(text, entries, errorOffset))
        warning = CString("The strings table \"") + CString(path) + CString("\" is damaged at byte ") +
                  CString(std::to_string(errorOffset));
    return entries;
}

} // namespace

bool CStringsTable::parse(const std::string& text, std::map<std::string, std::string>& entries,
                          size_t& errorOffset)
{
    size_t i = 0;
    // A byte-order mark is allowed at the start.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    std::string key, value;
    for (;;) {
        if (!sSkipSpace(text, i))
            break;
        if (i >= text.size())
            return true;
        if (!sReadQuoted(text, i, key) || !sSkipSpace(text, i) || (i >= text.size()) || (text[i] != '='))
            break;
        i++;
        if (!sSkipSpace(text, i) || !sReadQuoted(text, i, value) || !sSkipSpace(text, i) ||
            (i >= text.size()) || (text[i] != ';'))
            break;
        i++;
        // Texts that are not UTF-8 are not taken: they would show as garbage.
        QString checked = QString::fromUtf8(value.data(), qsizetype(value.size()));
        // fromUtf8 puts a replacement character for invalid bytes, so converting back gives
        // different bytes. i is already past the semicolon here, so the reported offset is the end
        // of the rejected entry.
        if ((checked.toUtf8().toStdString() != value) ||
            (QString::fromUtf8(key.data(), qsizetype(key.size())).toUtf8().toStdString() != key))
            break;
        entries[key] = value;
    }
    errorOffset = std::min(i, text.size());
    return false;
}

QString CStringsTable::getString(const QString& table, const QString& key)
{
    CString warning;
    QString text = key;
    {
        std::lock_guard<std::mutex> guard(sLock);
        const std::map<std::string, std::string>& entries = sTable(table, warning);
        auto found = entries.find(key.toStdString());
        // A repeated miss is noted each time, until the cap is reached.
        if (found != entries.end())
            text = QString::fromStdString(found->second);
        else if (sMissingKeys.size() < kMostMissingKeysKept)
            sMissingKeys.push_back({table, key});
    }
    if (!warning.isEmpty())
        LogWarning(warning, CString("reading strings table"));
    return text;
}

std::vector<CStringsTable::SMissingKey> CStringsTable::takeMissingKeys()
{
    std::lock_guard<std::mutex> guard(sLock);
    std::vector<SMissingKey> keys;
    keys.swap(sMissingKeys);
    return keys;
}

void CStringsTable::forgetTables()
{
    std::lock_guard<std::mutex> guard(sLock);
    // Also lets a missing or damaged table give its warning again; the noted misses stay.
    sTables.clear();
}
