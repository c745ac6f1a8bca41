/*
 * Builds URLs from text or file paths and reads paths back out of them. The text entry point
 * checks the characters, then resolves a reference without a scheme against a base, when one is
 * given, by splitting both, choosing components from each and joining the result. File paths take
 * a separate route that escapes bytes directly into a file URL. Queries on a finished URL split
 * its stored text again, since only the text is kept. Splitting comes before unescaping, so that
 * escaped delimiters aren't mistaken for component boundaries.
 */
#include "platform/URLs.h"

#include <vector>

namespace platform {

namespace {

// Spelled out as ASCII ranges, so the answer doesn't depend on the C locale and bytes outside
// ASCII never count as letters.
bool sIsAlpha(char c)
{
    return ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z'));
}

bool sIsDigit(char c)
{
    return (c >= '0') && (c <= '9');
}

// Returns 0 to 15, or -1 for anything but a hex digit; both letter cases are accepted.
int sHexValue(char c)
{
    if (sIsDigit(c))
        return c - '0';
    if ((c >= 'A') && (c <= 'F'))
        return c - 'A' + 10;
    if ((c >= 'a') && (c <= 'f'))
        return c - 'a' + 10;
    return -1;
}

bool sIsUnreserved(char c)
{
    return sIsAlpha(c) || sIsDigit(c) || (c == '-') || (c == '.') || (c == '_') || (c == '~');
}

// Kept apart from sIsReserved because createFileURL lets these through unescaped in a path, but
// not "?", "#" or the brackets.
bool sIsSubDelimiter(char c)
{
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

bool sIsReserved(char c)
{
    switch (c) {
    case ':':
    case '/':
    case '?':
    case '#':
    case '[':
    case ']':
    case '@':
        return true;
    default:
        return sIsSubDelimiter(c);
    }
}

// Whether the "%" at index starts a complete escape.
bool sStartsEscape(const std::string& text, size_t index)
{
    return (index + 2 < text.size()) && (sHexValue(text[index + 1]) >= 0) &&
           (sHexValue(text[index + 2]) >= 0);
}

// Takes an unsigned byte so that the shift yields an index from 0 to 15 even for bytes above 0x7F:
// 0xE9 becomes "%E9".
void sAppendEscaped(std::string& out, unsigned char byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// The five parts of a URI reference (RFC 3986, appendix B).
struct SParts
{
    // The flags tell a component that is present but empty from one that is absent: "a?" has an
    // empty query, "a" has none, and sJoin must reproduce the difference.
    bool mHasScheme = false;
    std::string mScheme;
    bool mHasAuthority = false;
    std::string mAuthority;
    std::string mPath;
    bool mHasQuery = false;
    std::string mQuery;
    bool mHasFragment = false;
    std::string mFragment;
};

SParts sSplit(const std::string& text)
{
    SParts parts;
    size_t index = 0;
    size_t schemeEnd = text.find_first_of(":/?#");
    // A colon ends a scheme only if it comes before any "/", "?" or "#" and has text ahead of it.
    // "a/b:c" is therefore all path, and a scheme that is present is never empty.
    if ((schemeEnd != std::string::npos) && (schemeEnd > 0) && (text[schemeEnd] == ':')) {
        parts.mHasScheme = true;
        parts.mScheme = text.substr(0, schemeEnd);
        index = schemeEnd + 1;
    }
    if (text.compare(index, 2, "//") == 0) {
        size_t end = text.find_first_of("/?#", index + 2);
        if (end == std::string::npos)
            end = text.size();
        parts.mHasAuthority = true;
        parts.mAuthority = text.substr(index + 2, end - index - 2);
        index = end;
    }
    size_t pathEnd = text.find_first_of("?#", index);
    if (pathEnd == std::string::npos)
        pathEnd = text.size();
    parts.mPath = text.substr(index, pathEnd - index);
    index = pathEnd;
    if ((index < text.size()) && (text[index] == '?')) {
        // Only "#" ends the query, so further "?" characters belong to it.
        size_t end = text.find('#', index);
        if (end == std::string::npos)
            end = text.size();
        parts.mHasQuery = true;
        parts.mQuery = text.substr(index + 1, end - index - 1);
        index = end;
    }
    if ((index < text.size()) && (text[index] == '#')) {
        parts.mHasFragment = true;
        parts.mFragment = text.substr(index + 1);
    }
    return parts;
}

std::string sJoin(const SParts& parts)
{
    std::string text;
    if (parts.mHasScheme)
        text += parts.mScheme + ":";
    if (parts.mHasAuthority)
        text += "//" + parts.mAuthority;
    text += parts.mPath;
    if (parts.mHasQuery)
        text += "?" + parts.mQuery;
    if (parts.mHasFragment)
        text += "#" + parts.mFragment;
    return text;
}

// RFC 3986, section 5.2.4.
std::string sRemoveDotSegments(const std::string& path)
{
    std::string input = path;
    std::string output;
    while (!input.empty()) {
        if (input.compare(0, 3, "../") == 0)
            input.erase(0, 3);
        else if (input.compare(0, 2, "./") == 0)
            input.erase(0, 2);
        else if (input.compare(0, 3, "/./") == 0)
            input.erase(0, 2);
        else if (input == "/.")
            input = "/";
        else if ((input.compare(0, 4, "/../") == 0) || (input == "/..")) {
            // Dropping three characters leaves the slash that starts the next segment; a closing
            // "/.." leaves "/", so the result still ends as a directory.
            input = (input.size() == 3) ? std::string("/") : input.substr(3);
            size_t last = output.rfind('/');
            output.erase((last == std::string::npos) ? 0 : last);
        } else if ((input == ".") || (input == ".."))
            input.clear();
        else {
            // The search starts at 1 so that a leading slash moves together with its segment.
            size_t next = input.find('/', 1);
            if (next == std::string::npos)
                next = input.size();
            output += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return output;
}

// RFC 3986, section 5.2.2.
std::string sResolve(const std::string& reference, const std::string& base)
{
    SParts r = sSplit(reference);
    SParts b = sSplit(base);
    SParts t;
    if (r.mHasScheme) {
        t = r;
        t.mPath = sRemoveDotSegments(r.mPath);
        return sJoin(t);
    }
    if (r.mHasAuthority) {
        t.mHasAuthority = true;
        t.mAuthority = r.mAuthority;
        t.mPath = sRemoveDotSegments(r.mPath);
        t.mHasQuery = r.mHasQuery;
        t.mQuery = r.mQuery;
    } else {
        // An empty path means the base's own document: its path is kept as it stands, and its
        // query too unless the reference brings one.
        if (r.mPath.empty()) {
            t.mPath = b.mPath;
            t.mHasQuery = r.mHasQuery || b.mHasQuery;
            t.mQuery = r.mHasQuery ? r.mQuery : b.mQuery;
        } else {
            if (r.mPath[0] == '/')
                t.mPath = sRemoveDotSegments(r.mPath);
            else {
                std::string merged;
                if (b.mHasAuthority && b.mPath.empty())
                    merged = "/" + r.mPath;
                else {
                    // The base's last segment is replaced, so "/a/b" contributes "/a/" while
                    // "/a/b/" contributes all of itself.
                    size_t last = b.mPath.rfind('/');
                    merged =
                        ((last == std::string::npos) ? std::string() : b.mPath.substr(0, last + 1)) + r.mPath;
                }
                t.mPath = sRemoveDotSegments(merged);
            }
            t.mHasQuery = r.mHasQuery;
            t.mQuery = r.mQuery;
        }
        t.mHasAuthority = b.mHasAuthority;
        t.mAuthority = b.mAuthority;
    }
    t.mHasScheme = b.mHasScheme;
    t.mScheme = b.mScheme;
    // The base's fragment is never inherited.
    t.mHasFragment = r.mHasFragment;
    t.mFragment = r.mFragment;
    return sJoin(t);
}

bool sIsValidReference(const std::string& text)
{
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '%') {
            if (!sStartsEscape(text, i))
                return false;
        } else if (!sIsUnreserved(c) && !sIsReserved(c))
            return false;
    }
    SParts parts = sSplit(text);
    if (parts.mHasScheme) {
        // Indexing is fine here because sSplit never reports an empty scheme.
        if (!sIsAlpha(parts.mScheme[0]))
            return false;
        for (char c : parts.mScheme)
            if (!sIsAlpha(c) && !sIsDigit(c) && (c != '+') && (c != '-') && (c != '.'))
                return false;
    }
    return true;
}

} // namespace

// Leaves complete escapes alone, so a second pass changes nothing: "a b%20%" becomes "a%20b%20%25"
// and stays that way.
std::string addPercentEscapes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (sIsUnreserved(c) || sIsReserved(c) || ((c == '%') && sStartsEscape(text, i)))
            out += c;
        else
            sAppendEscaped(out, static_cast<unsigned char>(c));
    }
    return out;
}

// Decodes in a single pass, so text produced by one escape is not decoded again: "%2541" gives
// "%41", not "A". Incomplete escapes are copied through.
std::string removePercentEscapes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        // "%00" stays as it is: a NUL would cut the path short where it is handed to the system.
        if ((text[i] == '%') && sStartsEscape(text, i) && ((text[i + 1] != '0') || (text[i + 2] != '0'))) {
            out += char((sHexValue(text[i + 1]) << 4) | sHexValue(text[i + 2]));
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

// Returns null for empty or invalid text. The base may be null, and is ignored when the text has
// its own scheme; in both cases the text is stored unchanged, dot segments included.
URLRef createURL(const std::string& text, const URLRef& base)
{
    if (text.empty() || !sIsValidReference(text))
        return nullptr;
    std::string resolved = (base && !sSplit(text).mHasScheme) ? sResolve(text, base->mText) : text;
    return std::make_shared<const SURL>(SURL{resolved});
}

URLRef createFileURL(const std::string& path, bool isDirectory)
{
    if (path.empty() || (path[0] != '/'))
        return nullptr;
    size_t end = path.size();
    // Trailing slashes go, whatever the caller passed, so that isDirectory alone decides the
    // ending; the root keeps its one slash.
    while ((end > 1) && (path[end - 1] == '/'))
        end--;

    // A path segment may hold unreserved characters, sub-delimiters, ":" and "@"; everything else is
    // escaped, "%", "?" and "#" among them.
    std::string text = "file://";
    for (size_t i = 0; i < end; i++) {
        char c = path[i];
        if (sIsUnreserved(c) || sIsSubDelimiter(c) || (c == ':') || (c == '@') || (c == '/'))
            text += c;
        else
            sAppendEscaped(text, static_cast<unsigned char>(c));
    }
    // The root already ends in a slash and must not get a second.
    if (isDirectory && (end > 1))
        text += '/';
    return std::make_shared<const SURL>(SURL{text});
}

std::string getURLPath(const SURL& url)
{
    return removePercentEscapes(sSplit(url.mText).mPath);
}

// Tests the path before unescaping, so a final "%2F" doesn't count as a slash, nor does one that
// ends the query.
bool isDirectoryURL(const SURL& url)
{
    std::string path = sSplit(url.mText).mPath;
    return !path.empty() && (path.back() == '/');
}

} // namespace platform
