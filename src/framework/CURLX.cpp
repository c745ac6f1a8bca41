/*
 * Holds a location as a platform URL reference and converts between it and path texts. Incoming
 * paths in POSIX, Windows or HFS style are first turned into one absolute POSIX text, from which
 * the file URL is made. Going out, getFilesystemPath() takes the path back from the URL, and the
 * component, extension, parent and bookmark methods build on its POSIX form. A null reference is
 * the empty URL: the filesystem getters test for it first, log kNoURLError and return a fallback
 * value.
 */
#include "framework/CURLX.h"

#include "platform/Bookmarks.h"
#include "platform/ResourceForkSidecar.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CLogFile.h"

#include <cerrno>

#include <unistd.h>

// Each CURLX owns one of these from construction to destruction, so mInternals can be used without
// a null test; only mURL inside it may be null.
class CURLInternalsX
{
public:
    CURLInternalsX(bool isWebURL, const platform::URLRef& url) : mIsWebURL(isWebURL), mURL(url) {}

    // Tells which constructor was used, not what scheme the URL has.
    bool mIsWebURL;
    platform::URLRef mURL;
};

namespace {

// Texts made on first use: URLs are made by other files' static initialisers too.
const CString& sUnknownPath()
{
    static const CString sText("unknown path");
    return sText;
}

const CString& sSlash()
{
    static const CString sText("/");
    return sText;
}

const CString& sBackslash()
{
    static const CString sText("\\");
    return sText;
}

std::string sCurrentFolder()
{
    std::string folder(4096, '\0');
    // A path too long for the buffer fails with ERANGE and is tried again at double the size, 4096
    // then 8192 and so on. Other failures, such as a current folder that has been removed, fall
    // back to the root.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string("/");
        folder.resize(folder.size() * 2);
    }
    // The buffer is larger than the path, so it is cut at the terminator; otherwise text appended
    // later would follow a run of zero bytes.
    folder.resize(folder.find('\0'));
    return folder;
}

// The absolute POSIX form of a path text in a style, or the empty text when it can't be made.
std::string sPOSIXPath(const CString& path, UInt32 style)
{
    // Without this test an empty path would count as relative and name the current folder.
    if (path.isEmpty())
        return std::string();

    std::string text;
    bool isRelative = false;
    switch (style) {
    case CURLX::kPathStylePOSIX:
        text = path.getUTF8String();
        isRelative = (text[0] != '/');
        break;
    case CURLX::kPathStyleWindows:
        // "C:\Music\a.wav" is "/C:/Music/a.wav"; "\a\b" is "/a/b"; anything else is relative.
        text = CFilesystemPath(path, CFilesystemPath::kStyleWindows).getString().getUTF8String();
        // The slash must be added before the test for a relative path, or a path with a drive
        // letter would be put below the current folder.
        if ((text.size() >= 2) && (text[1] == ':'))
            text = "/" + text;
        isRelative = (text[0] != '/');
        break;
    case CURLX::kPathStyleHFS:
        // An HFS path starts with its volume's name unless it starts with ":", which makes it relative.
        text = CFilesystemPath(path, CFilesystemPath::kStyleHFS).getString().getUTF8String();
        // After the conversion a leading slash means the reverse of what it does in POSIX style:
        // "/a/b" is relative and loses its slash, while "Disk/a" is absolute and becomes
        // "/Disk/a".
        if (text[0] == '/') {
            text.erase(0, 1);
            isRelative = true;
        } else
            text = "/" + text;
        break;
    default:
        return std::string();
    }
    if (isRelative)
        text = sCurrentFolder() + "/" + text;
    return text;
}

} // namespace

CURLX::CURLX() : mInternals(new CURLInternalsX(false, nullptr)) {}

// The text is escaped before it is parsed. A base that is itself empty acts like no base at all.
// If no URL can be made, isEmpty() is true although isWebURL() is true as well.
CURLX::CURLX(const CString& urlText, const CURLX* base) : mInternals(new CURLInternalsX(true, nullptr))
{
    std::string escaped = platform::addPercentEscapes(urlText.getUTF8String());
    mInternals->mURL = platform::createURL(escaped, (base != nullptr) ? base->mInternals->mURL : nullptr);
}

// A path that can't be made absolute, because it is empty or its style is unknown, leaves the URL
// empty without logging.
CURLX::CURLX(const CString& path, bool isDirectory, UInt32 style)
    : mInternals(new CURLInternalsX(false, nullptr))
{
    std::string text = sPOSIXPath(path, style);
    if (!text.empty())
        mInternals->mURL = platform::createFileURL(text, isDirectory);
}

CURLX::CURLX(const platform::URLRef& url) : mInternals(new CURLInternalsX(false, url)) {}

// The copy gets its own internals object, since each destructor deletes the one it holds.
CURLX::CURLX(const CURLX& other) : mInternals(new CURLInternalsX(false, other.mInternals->mURL)) {}

CURLX& CURLX::operator=(const CURLX& other)
{
    mInternals->mURL = other.mInternals->mURL;
    return *this;
}

CURLX::~CURLX()
{
    delete mInternals;
}

// Compares the URL texts exactly, so two spellings of one place differ. An empty URL equals
// nothing, not even itself.
bool CURLX::operator==(const CURLX& other) const
{
    const platform::URLRef& url = mInternals->mURL;
    const platform::URLRef& otherURL = other.mInternals->mURL;
    return url && otherURL && (url->mText == otherURL->mText);
}

bool CURLX::isWebURL() const
{
    return mInternals->mIsWebURL;
}

bool CURLX::isEmpty() const
{
    return !mInternals->mURL;
}

const platform::URLRef& CURLX::getURLRef() const
{
    return mInternals->mURL;
}

CString CURLX::getURLString() const
{
    return mInternals->mURL ? CString(mInternals->mURL->mText) : CString();
}

CString CURLX::getFilesystemPath(UInt32 style) const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem path"));
        return sUnknownPath();
    }

    std::string path = platform::getURLPath(*mInternals->mURL);
    // "/Music/" becomes "/Music", while the size test keeps the root as "/".
    while ((path.size() > 1) && (path.back() == '/'))
        path.pop_back();
    switch (style) {
    case kPathStylePOSIX:
        return CString(path);
    case kPathStyleWindows:
        // Undoes the slash put before a drive letter on the way in: "/C:/Music" becomes
        // "C:/Music", then "C:\Music".
        if ((path.size() >= 3) && (path[0] == '/') && (path[2] == ':'))
            path.erase(0, 1);
        return CString(path).replacingSubStrings(sSlash(), sBackslash());
    // Other styles, HFS among them, can be read but not written, and give the empty text.
    default:
        return CString();
    }
}

TArray<CString> CURLX::getFilesystemPathComponents() const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem path components"));
        return TArray<CString>();
    }

    CString path = getFilesystemPath(kPathStylePOSIX);
    if (path.hasPrefix(sSlash()))
        path = path.getSubString(1);
    return path.components(sSlash(), true);
}

CString CURLX::getFilesystemLastPathComponent() const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem last path component"));
        return CString();
    }

    TArray<CString> components = getFilesystemPathComponents();
    return components.isEmpty() ? CString() : components.getLastItem();
}

CString CURLX::getFilesystemLastPathComponentByDeletingPathExtension() const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError,
                     CString("getting filesystem last path component by deleting path extension"));
        return CString();
    }

    CString component = getFilesystemLastPathComponent();
    TArray<CString> pieces = component.components(CString::mPeriod, true);
    if (pieces.getCount() < 2)
        return component;
    // The extra 1 is the period. For "a.tar.gz" the last piece has 2 characters, so 8 - 2 - 1 = 5
    // are kept: "a.tar".
    return component.getSubString(0, component.getLength() - pieces.getLastItem().getLength() - 1);
}

CString CURLX::getFilesystemPathExtension() const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem path extension"));
        return CString();
    }
    return getPathExtension(getFilesystemPath(kPathStylePOSIX));
}

CString CURLX::getLastPathComponent(const CString& path)
{
    // A backslash separates only when the text has no slash, so "/x/a\b" ends in "a\b" and
    // "C:\x\a" in "a".
    const CString& separator =
        path.contains(sSlash(), CString::kCompareFlagsDefault) ? sSlash() : sBackslash();
    TArray<CString> pieces = path.components(separator, true);
    return pieces.isEmpty() ? CString() : pieces.getLastItem();
}

CString CURLX::getPathExtension(const CString& path)
{
    // Only the last component is split, so the period of a folder isn't taken for an extension:
    // "/v1.2/readme" has none.
    TArray<CString> pieces = getLastPathComponent(path).components(CString::mPeriod, true);
    return (pieces.getCount() < 2) ? CString() : pieces.getLastItem();
}

CURLX CURLX::getFilesystemURLByAppendingPathComponent(const CString& component, bool isDirectory) const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem URL by appending path component"));
        // The fallback is made from a text by the web constructor, unlike the empty URL that other
        // methods return.
        return CURLX(sUnknownPath(), nullptr);
    }
    return CURLX(getFilesystemPath(kPathStylePOSIX) + sSlash() + component, isDirectory, kPathStylePOSIX);
}

CURLX CURLX::getFilesystemURLByDeletingLastPathComponent() const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem URL by deleting last path component"));
        return CURLX(sUnknownPath(), nullptr);
    }

    // The parent of an item directly below the root, like that of a path without any "/", is the root.
    std::string path = getFilesystemPath(kPathStylePOSIX).getUTF8String();
    // For "/Music/a.wav" the last slash is at 6, which gives "/Music"; for "/Music" it is at 0,
    // which gives the root.
    size_t slash = path.rfind('/');
    if ((slash == std::string::npos) || (slash == 0))
        return CURLX(sSlash(), true, kPathStylePOSIX);
    return CURLX(CString(path.substr(0, slash)), true, kPathStylePOSIX);
}

CURLX CURLX::getFilesystemURLForResourceFork() const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem URL for resource fork"));
        return CURLX();
    }

    // Linux file systems have no named forks: the fork is kept in the AppleDouble sidecar "._<name>".
    std::string sidecar =
        platform::getResourceForkSidecarPath(getFilesystemPath(kPathStylePOSIX).getUTF8String());
    // Without a sidecar path the caller gets this same URL, not an empty one.
    if (sidecar.empty())
        return *this;
    return CURLX(CString(sidecar), false, kPathStylePOSIX);
}

CData CURLX::getFilesystemURLData() const
{
    if (isEmpty()) {
        LogErrorCode(kNoURLError, CString("getting filesystem URL data"));
        return CData();
    }
    // The data is the URL's text, not its path, and has no terminator;
    // getFilesystemURLFromURLData() relies on the data's length instead.
    const std::string& text = mInternals->mURL->mText;
    return CData(text.data(), UInt32(text.size()));
}

CURLX CURLX::getFilesystemURLFromURLData(const CData& data)
{
    std::string text(static_cast<const char*>(data.getBytePtr()), data.getLength());
    // No escapes are added here, because the stored text comes from a URL that already exists.
    platform::URLRef url = platform::createURL(text, nullptr);
    if (!url) {
        LogError(CString("Could not get URLRef"), CString("getting filesystem URL from URL data"));
        return CURLX();
    }
    return CURLX(url);
}

CData CURLX::getFilesystemBookmarkData() const
{
    static const CString sActivity("getting filesystem bookmark data");
    if (isEmpty()) {
        LogErrorCode(kNoURLError, sActivity);
        return CData();
    }

    std::string data;
    // This value is what gets logged when the URL isn't a file URL, since the || then skips
    // createBookmarkData() and nothing else sets the error.
    int error = platform::kBookmarkUnsupportedSchemeError;
    if ((mInternals->mURL->mText.compare(0, 5, "file:") != 0) ||
        !platform::createBookmarkData(getFilesystemPath(kPathStylePOSIX).getUTF8String(), data, error)) {
        LogErrorCode(makeResultCodeSigned(kBookmarkErrorDomain, error), sActivity);
        return CData();
    }
    return CData(data.data(), UInt32(data.size()));
}

// Failure gives the empty URL whether or not it is logged, so callers must test isEmpty().
CURLX CURLX::getFilesystemURLFromBookmarkData(const CData& data, bool report)
{
    std::string path;
    bool isDirectory = false;
    int error = 0;
    if (platform::resolveBookmarkData(data.getBytePtr(), data.getLength(), path, isDirectory, error))
        return CURLX(CString(path), isDirectory, kPathStylePOSIX);

    // An item that is gone is an ordinary outcome for a stored location: the caller decides what to do.
    if ((error != platform::kBookmarkItemMissingError) && report)
        LogErrorCode(makeResultCodeSigned(kBookmarkErrorDomain, error),
                     CString("getting filesystem URL from bookmark data"));
    return CURLX();
}

// The data isn't read: the result is the empty URL in every case, and report decides only whether
// that is logged.
CURLX CURLX::getFilesystemURLFromAliasData(const CData& data, bool report)
{
    (void)data;
    if (report)
        LogError(CString("Could not get bookmark data from alias data"), CString());
    return CURLX();
}
