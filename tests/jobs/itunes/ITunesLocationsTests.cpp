// Location texts of an iTunes library: the folder of a track, the folders between the music folder and
// it, and the file-system place a file URL names.
#include "jobs/itunes/ITunesLocations.h"

#include "framework/CXMLNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the names into standard strings, which the test framework can compare as a vector and
// print on a failure.
std::vector<std::string> sLocationTexts(const TArray<CString>& array)
{
    std::vector<std::string> texts;
    for (UInt32 i = 0; i < array.getCount(); i++)
        texts.push_back(array[i].getUTF8String());
    return texts;
}

// The text is cut after its last slash or backslash. With neither, as in "b.mp3", there is no
// folder and the text is empty.
TEST(ITunesLocations, FolderTextsKeepTheirSeparator)
{
    EXPECT_EQ(getITunesLocationFolderText(CString("file://localhost/Music/A/b.mp3")).getUTF8String(),
              "file://localhost/Music/A/");
    EXPECT_EQ(getITunesLocationFolderText(CString("C:\\Music\\b.mp3")).getUTF8String(), "C:\\Music\\");
    EXPECT_EQ(getITunesLocationFolderText(CString("b.mp3")).getUTF8String(), "");
}

// Empty names, "." and ".." are dropped instead of followed: "../../etc/" below the music folder
// gives just "etc", so the names can't lead out of it. The music folder itself and folders
// elsewhere give no names.
TEST(ITunesLocations, SubfolderNamesLeaveOutNamesOfNoFolderOfTheirOwn)
{
    const CString music("file://localhost/Music/");
    struct SCase
    {
        const char* mFolderText;
        std::vector<std::string> mNames;
    };
    const SCase kCases[] = {
        {"file://localhost/Music/", {}},
        {"file://localhost/Music/Artist/Album/", {"Artist", "Album"}},
        {"file://localhost/Music/./Artist//Album/", {"Artist", "Album"}},
        {"file://localhost/Music/../../etc/", {"etc"}},
        {"file://localhost/Other/", {}},
    };
    for (const SCase& namesCase : kCases) {
        SCOPED_TRACE(namesCase.mFolderText);
        EXPECT_EQ(sLocationTexts(getITunesSubfolderNames(CString(namesCase.mFolderText), music)),
                  namesCase.mNames);
    }
}

// The escapes are undone first and getITunesLocationURL() gets the plain text. It must not undo
// them again: the "%" that came from "%25" has to stay.
TEST(ITunesLocations, FileURLsNameTheirPathWithEscapesUndone)
{
    CString location =
        CXMLNode::unescapeURLString(CString("file://localhost/tmp/My%20Music/a%3Bb%40c%25.mp3"));
    EXPECT_EQ(location.getUTF8String(), "file://localhost/tmp/My Music/a;b@c%.mp3");
    EXPECT_EQ(getITunesLocationURL(location, false).getFilesystemPath().getUTF8String(),
              "/tmp/My Music/a;b@c%.mp3");
    // An empty host names the same kind of local path as "localhost" does.
    EXPECT_EQ(getITunesLocationURL(CString("file:///tmp/x.mp3"), false).getFilesystemPath().getUTF8String(),
              "/tmp/x.mp3");
    // With true as the second argument the text is taken as a plain path, without a scheme in
    // front.
    EXPECT_EQ(getITunesLocationURL(CString("/tmp/plain path"), true).getFilesystemPath().getUTF8String(),
              "/tmp/plain path");
}

} // namespace
