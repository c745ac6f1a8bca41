// Locations from outside: the first byte of the input picks the reader, the rest is its text or bytes.
//   0  a URL text, alone and resolved against a web URL     1  a path text in the POSIX, Windows or HFS
//   style (the next byte), as a file or a folder            2  stored URL data     3  stored bookmark data
//   4  a URL text escaped and unescaped as library files hold them
// Every URL made is asked for its texts and paths.
#include "FuzzSupport.h"

#include "framework/CURLX.h"
#include "framework/CXMLNode.h"

namespace {

void sLookAt(const CURLX& url)
{
    fuzz::sUse(url.isEmpty() + url.isWebURL());
    fuzz::sUse(url.getURLString().getLength());
    for (UInt32 style = 0; style < 3; style++)
        fuzz::sUse(url.getFilesystemPath(style).getLength());
    fuzz::sUse(url.getFilesystemPathComponents().getCount());
    fuzz::sUse(url.getFilesystemLastPathComponent().getLength());
    fuzz::sUse(url.getFilesystemLastPathComponentByDeletingPathExtension().getLength());
    fuzz::sUse(url.getFilesystemPathExtension().getLength());
    if (!url.isEmpty()) {
        fuzz::sUse(
            url.getFilesystemURLByAppendingPathComponent(CString("x.wav"), false).getURLString().getLength());
        fuzz::sUse(url.getFilesystemURLByDeletingLastPathComponent().getURLString().getLength());
        fuzz::sUse(url.getFilesystemURLForResourceFork().getURLString().getLength());
        // A URL stored as its data is found again.
        CURLX again = CURLX::getFilesystemURLFromURLData(url.getFilesystemURLData());
        fuzz::sCheck(again == url, "urlFuzzer.cpp", "a URL read back from its data is another URL");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CInput input(data, size);
    switch (input.takeByte() % 5) {
    case 0: {
        CString text = fuzz::sTextOf(input.takeRest());
        sLookAt(CURLX(text, nullptr));
        CURLX base(CString("https://example.com/music/a/b.mp3?x=1#y"), nullptr);
        sLookAt(CURLX(text, &base));
        break;
    }
    case 1: {
        UInt8 options = input.takeByte();
        CString path = fuzz::sTextOf(input.takeRest());
        sLookAt(CURLX(path, (options & 0x80) != 0, options & 0x7F));
        fuzz::sUse(CURLX::getLastPathComponent(path).getLength());
        fuzz::sUse(CURLX::getPathExtension(path).getLength());
        break;
    }
    case 2:
        sLookAt(CURLX::getFilesystemURLFromURLData(input.takeRest()));
        break;
    case 3:
        sLookAt(CURLX::getFilesystemURLFromBookmarkData(input.takeRest(), true));
        break;
    default: {
        CString text = fuzz::sTextOf(input.takeRest());
        fuzz::sUse(CXMLNode::unescapeURLString(text).getLength());
        fuzz::sUse(CXMLNode::unescapeURLString(CXMLNode::escapeURLString(text)).getLength());
        break;
    }
    }
    return 0;
}
