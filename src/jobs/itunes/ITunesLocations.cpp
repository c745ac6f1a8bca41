/*
 * Works on location texts as plain strings and doesn't look at the disk: it cuts a file's location
 * down to its folder, splits a folder below the music folder into names, and turns a text into a
 * URL.
 */
#include "jobs/itunes/ITunesLocations.h"

#include "framework/CURLX.h"

CString getITunesLocationFolderText(const CString& location)
{
    CString::Range found{0, 0};
    TOptional<UInt32> last;
    // The last "/", else the last "\".
    for (CString separator : {CString("/"), CString("\\")}) {
        UInt32 start = 0;
        for (;;) {
            found = location.find(separator, start);
            if (found.mLength == 0)
                break;
            last = found.mStart;
            start = found.mStart + found.mLength;
        }
        // A "\" counts only when the text has no "/" at all: "a/b\c" gives "a/".
        if (last.hasValue())
            break;
    }
    if (!last.hasValue())
        return CString();
    return location.getSubString(0, *last + 1);
}

TArray<CString> getITunesSubfolderNames(const CString& folderText, const CString& musicFolderText)
{
    TArray<CString> names;
    if (!folderText.hasPrefix(musicFolderText))
        return names;
    CString rest = folderText.getSubString(musicFolderText.getLength());
    // With the music folder "/M/" and the folder text "/M/A/B/", the rest "A/B/" gives the names
    // "A" and "B".
    TArray<CString> parts = rest.components(CString("/"), true);
    // The last part follows the folder text's closing separator.
    for (UInt32 i = 0; i + 1 < parts.getCount(); i++) {
        const CString& part = parts[i];
        if (part.isEmpty() || (part == CString(".")) || (part == CString("..")))
            continue;
        names.add(part);
    }
    return names;
}

CURLX getITunesLocationURL(const CString& location, bool isDirectory)
{
    if (location.hasPrefix(CString("file:"))) {
        CURLX url(location, nullptr);
        // Rebuilt from its path so that isDirectory applies to URLs as well.
        return CURLX(url.getFilesystemPath(), isDirectory, CURLX::kPathStylePOSIX);
    }
    return CURLX(location, isDirectory, CURLX::kPathStylePOSIX);
}
