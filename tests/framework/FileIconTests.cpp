// File icons from the freedesktop.org icon theme: a small fake "hicolor" theme stands in for the installed
// ones (the data folders point at the test's folder only, which shows the system's MIME database), with
// square PNGs whose sizes tell which file was picked.
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CImageX.h"
#include "platform/FileIcons.h"
#include "platform/Images.h"

#include "../TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr SInt32 kDefaultSide = 32;
const char* const kIndex = "[Icon Theme]\nName=Hicolor\nDirectories=16x16/mimetypes,48x48/mimetypes,"
                           "24x24/mimetypes,../../escape\n\n[16x16/mimetypes]\nSize=16\n\n"
                           "[48x48/mimetypes]\nSize=48\n\n[24x24/mimetypes]\nSize=24\n";

// A folder that shows the system's MIME database as its "mime", for the life of the process.
struct CMIMEFolder
{
    CMIMEFolder() : mPath(makeTemporaryFolder())
    {
        std::error_code error;
        if (!mPath.empty())
            std::filesystem::create_directory_symlink("/usr/share/mime", mPath + "/mime", error);
    }
    ~CMIMEFolder() { removeTemporaryFolder(mPath); }

    std::string mPath;
};

class FileIcon : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        makeFolder("home");
        makeFolder("data");
        // The system's MIME database stays in view, through a data folder of its own: the kind of a file
        // comes from it, and it is looked for in the same folders as the icons. Its folder outlives the
        // tests, since the MIME reader keeps the place where it found the database.
        // scripts/install-deps installs it (shared-mime-info).
        ASSERT_TRUE(std::filesystem::exists("/usr/share/mime/mime.cache")) << "no shared MIME database";
        static const CMIMEFolder sMIME;
        ASSERT_FALSE(sMIME.mPath.empty());
        setenv("HOME", pathOf("home").c_str(), 1);
        setenv("XDG_DATA_HOME", pathOf("home/.local/share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (pathOf("data") + ":" + sMIME.mPath).c_str(), 1);
        makeFile("take.wav", "RIFF");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mSaved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        CTestFolderFixture::TearDown();
    }

    // A square PNG of that side at the path under the test folder.
    void makePNG(const std::string& name, int side)
    {
        std::vector<unsigned char> pixels(size_t(side) * side * 4, 255);
        platform::ImageRef image =
            platform::createImageFromPixels(pixels.data(), side, side, size_t(side) * 4);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(platform::encodeImage(*image, platform::kImageEncodingPNG, bytes));
        std::filesystem::create_directories(std::filesystem::path(pathOf(name)).parent_path());
        makeFile(name, std::string(bytes.begin(), bytes.end()));
    }

    void makeIndex(const std::string& themeFolder)
    {
        makeFolder(themeFolder);
        makeFile(themeFolder + "/index.theme", kIndex);
    }

    SInt32 iconSide()
    {
        CFileX file(CURLX(CString(pathOf("take.wav")), false, CURLX::kPathStylePOSIX));
        CImageX icon = file.getIcon();
        EXPECT_NE(icon.getCGImageRef(), nullptr);
        S2DSizeSInt32 size = icon.getSize();
        EXPECT_EQ(size.mWidth, size.mHeight);
        return size.mWidth;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

TEST_F(FileIcon, WithoutAnInstalledThemeTheFileGetsThePlainPage)
{
    EXPECT_EQ(iconSide(), kDefaultSide);

    // Icons in a theme folder without index.theme belong to no theme.
    makePNG("data/icons/hicolor/48x48/mimetypes/audio-x-wav.png", 48);
    EXPECT_EQ(iconSide(), kDefaultSide);

    // A file that is no PNG is no icon.
    makeIndex("data/icons/hicolor");
    makeFile("data/icons/hicolor/48x48/mimetypes/audio-x-wav.png", "not a picture");
    EXPECT_EQ(iconSide(), kDefaultSide);
}

TEST_F(FileIcon, TheTypesOwnIconInItsLargestSizeElseTheGenericOne)
{
    makeIndex("data/icons/hicolor");
    // A directory that leads out of the theme is not looked in.
    makePNG("data/escape/audio-x-wav.png", 64);
    makePNG("data/icons/hicolor/24x24/mimetypes/audio-x-generic.png", 24);
    EXPECT_EQ(iconSide(), 24);

    makePNG("data/icons/hicolor/16x16/mimetypes/audio-x-wav.png", 16);
    EXPECT_EQ(iconSide(), 16);
    makePNG("data/icons/hicolor/48x48/mimetypes/audio-x-wav.png", 48);
    EXPECT_EQ(iconSide(), 48);

    // The user's own icons come first.
    makeIndex("home/.local/share/icons/hicolor");
    makePNG("home/.local/share/icons/hicolor/24x24/mimetypes/audio-x-wav.png", 24);
    EXPECT_EQ(iconSide(), 24);
}

// The PNG bytes of an image, to tell two pictures apart.
std::vector<unsigned char> sPNG(const platform::ImageRef& image)
{
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(image != nullptr && platform::encodeImage(*image, platform::kImageEncodingPNG, bytes));
    return bytes;
}

// Library rows show their folder's icon: the theme's icon for folders, else (headless) a plain folder; a
// page made small shows only its two side edges, as stray bars before the name.
TEST_F(FileIcon, AFolderGetsTheThemesFolderIconElseThePlainFolder)
{
    makeFolder("takes");
    CFolderX folder(CURLX(CString(pathOf("takes")), true, CURLX::kPathStylePOSIX));
    EXPECT_EQ(folder.getIcon().getSize().mWidth, kDefaultSide);
    EXPECT_EQ(sPNG(folder.getIcon().getCGImageRef()), sPNG(platform::createDefaultFolderIcon()));
    EXPECT_NE(sPNG(platform::createDefaultFolderIcon()), sPNG(platform::createDefaultFileIcon()));
    // A folder that is gone is still a folder; an application, a file on Linux, keeps the page.
    CFolderX gone(CURLX(CString(pathOf("gone")), true, CURLX::kPathStylePOSIX));
    EXPECT_EQ(sPNG(gone.getIcon().getCGImageRef()), sPNG(platform::createDefaultFolderIcon()));
    CFolderX application(CURLX(CString(pathOf("take.wav")), false, CURLX::kPathStylePOSIX));
    EXPECT_EQ(sPNG(application.getIcon().getCGImageRef()), sPNG(platform::createDefaultFileIcon()));

    makeIndex("data/icons/hicolor");
    makePNG("data/icons/hicolor/48x48/mimetypes/inode-directory.png", 48);
    CImageX icon = folder.getIcon();
    EXPECT_NE(icon.getCGImageRef(), nullptr);
    EXPECT_EQ(icon.getSize().mWidth, 48);
}

} // namespace
