// URLs after RFC 3986: an immutable URL value shared between its holders, escaping, splitting into parts,
// resolving a reference against a base, and file URLs of POSIX paths. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>

namespace platform {

// A URL: its text, escaped, never changed after it is made. A file URL of a folder ends with "/".
struct SURL
{
    std::string mText;
};
using URLRef = std::shared_ptr<const SURL>;

// The text with every byte that may not stand in a URL written as "%XX" (upper-case hexadecimal):
// unreserved and reserved characters stay, and so does a "%" that already starts an escape.
std::string addPercentEscapes(const std::string& text);
// The text with every "%XX" escape turned back into its byte; a "%" that starts no escape stays, and so
// does "%00", so that the text never holds a NUL.
std::string removePercentEscapes(const std::string& text);

// A URL from escaped text, resolved against base when one is given and the text is relative. Null for
// empty text, for text with a character that may not stand in a URL, and for a malformed scheme.
URLRef createURL(const std::string& text, const URLRef& base);
// The "file://" URL of a path that starts with "/"; a folder's URL ends with "/". The path is kept as
// given, apart from trailing separators, which are dropped (the root stays "/").
URLRef createFileURL(const std::string& path, bool isDirectory);

// The URL's path component with its escapes removed ("" for a URL without one).
std::string getURLPath(const SURL& url);
// The URL names a folder: its path ends with "/".
bool isDirectoryURL(const SURL& url);

} // namespace platform
