// A location: one URL naming a file-system item or a web address. The older file and folder objects are
// built on it, and every location stored in a document or in the preferences is stored as its bookmark
// data. A URL value turns the URL into path texts, derives neighbouring URLs (parent, child, resource
// fork) and converts to and from URL bytes and bookmark data. Failures are reported through the log and
// answered with a harmless value ("unknown path", the empty text, no URL); nothing throws.
//
// Each value owns its record; the URL inside is immutable and shared between copies.
#pragma once

#include "platform/URLs.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CURLInternalsX;

constexpr OSType kURLErrorDomain = 'CURL';
constexpr ResultCode kNoURLError = makeResultCode(kURLErrorDomain, 1);
// Bookmark failures: 'CoFo' + the bookmark error's code.
constexpr OSType kBookmarkErrorDomain = 'CoFo';

class CURLX
{
public:
    // Path styles: 0 POSIX ("/"), 1 Windows ("\"), 2 HFS (":").
    enum EPathStyle : UInt32 {
        kPathStylePOSIX = 0,
        kPathStyleWindows = 1,
        kPathStyleHFS = 2,
    };

    // An empty URL.
    CURLX();
    // A web URL from its text: characters that may not stand in a URL are escaped (UTF-8), and the result
    // is resolved against base when one is given. Text that makes no URL gives an empty URL.
    CURLX(const CString& urlText, const CURLX* base);
    // A file URL from a path text in a style; a relative path is taken from the current folder. A style
    // above 2 or an empty path gives an empty URL.
    CURLX(const CString& path, bool isDirectory, UInt32 style);
    explicit CURLX(const platform::URLRef& url);
    CURLX(const CURLX& other);
    // Takes the other's URL; the web-URL flag stays this value's.
    CURLX& operator=(const CURLX& other);
    ~CURLX();

    // Both URLs present and alike; two empty URLs are not equal.
    bool operator==(const CURLX& other) const;
    bool operator!=(const CURLX& other) const { return !(*this == other); }

    // True only for a value made from a URL text (copies are not web URLs).
    bool isWebURL() const;
    bool isEmpty() const;
    const platform::URLRef& getURLRef() const;
    // The URL's full text; empty for an empty URL.
    CString getURLString() const;

    // Style 0: the POSIX path without a trailing "/" (the root stays "/"); style 1: its Windows form; any
    // other style: the empty text. "unknown path" for an empty URL.
    CString getFilesystemPath(UInt32 style = kPathStylePOSIX) const;
    // The POSIX path less one leading "/", split at every "/" with empty pieces kept.
    TArray<CString> getFilesystemPathComponents() const;
    CString getFilesystemLastPathComponent() const;
    // b.tar.gz gives b.tar; .hidden gives the empty text.
    CString getFilesystemLastPathComponentByDeletingPathExtension() const;
    CString getFilesystemPathExtension() const;

    // The text after the last "/", or after the last "\" when the text holds no "/".
    static CString getLastPathComponent(const CString& path);
    // The last piece after a "." of the last path component; empty when it holds no ".".
    static CString getPathExtension(const CString& path);

    // The POSIX path + "/" + component (so "//x" below the root).
    CURLX getFilesystemURLByAppendingPathComponent(const CString& component, bool isDirectory) const;
    // The folder URL of the POSIX path up to its last "/"; the root folder for an item below the root and
    // for a path without "/".
    CURLX getFilesystemURLByDeletingLastPathComponent() const;
    // The file's resource fork: its AppleDouble sidecar "._<name>" in the same folder. A URL that names a
    // sidecar already (or no name) is answered as it is.
    CURLX getFilesystemURLForResourceFork() const;

    // The URL's text as UTF-8 bytes, and back. Bytes that make no URL give an empty URL.
    CData getFilesystemURLData() const;
    static CURLX getFilesystemURLFromURLData(const CData& data);

    // The bookmark of the item (see platform/Bookmarks.h); empty after a report when there is none.
    CData getFilesystemBookmarkData() const;
    // The item a bookmark names, or an empty URL when it can't be found: an item that no longer exists is
    // not reported, other failures only when report is set.
    static CURLX getFilesystemURLFromBookmarkData(const CData& data, bool report);
    // Alias records of older stored data can't be resolved here: always an empty URL, reported when asked.
    static CURLX getFilesystemURLFromAliasData(const CData& data, bool report);

private:
    CURLInternalsX* mInternals;
};
