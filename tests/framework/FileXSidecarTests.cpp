// A file's resource fork lives in its AppleDouble sidecar "._<name>": whatever the file layer does to the
// file it does to the sidecar, so that the fork neither goes astray nor outlives its file.
#include "framework/CFileX.h"

#include "FileXTestSupport.h"

#include <cstdlib>

namespace {

using FileXSidecar = CScratchFolderTest;

} // namespace

TEST_F(FileXSidecar, RenameRemoveAndCopyCarryTheSidecar)
{
    makeFile("take.sd2", "audio");
    makeFile("._take.sd2", "fork");
    CFileX take = fileOf("take.sd2");
    ASSERT_EQ(take.rename(CString("renamed.sd2")), 0);
    EXPECT_FALSE(existsItem("._take.sd2"));
    EXPECT_EQ(contentsOf("._renamed.sd2"), "fork");

    // A copy takes the source's sidecar and drops the one the target had.
    makeFile("other.sd2", "old");
    makeFile("._other.sd2", "old fork");
    CFileX other = fileOf("other.sd2");
    ASSERT_EQ(other.copyFrom(take), 0);
    EXPECT_EQ(contentsOf("._other.sd2"), "fork");
    makeFile("plain.wav", "wave");
    ASSERT_EQ(other.copyFrom(fileOf("plain.wav")), 0);
    EXPECT_FALSE(existsItem("._other.sd2"));

    // Renaming onto a name whose sidecar was left behind drops that sidecar.
    makeFile("._stale.wav", "stale fork");
    CFileX plain = fileOf("plain.wav");
    ASSERT_EQ(plain.rename(CString("stale.wav")), 0);
    EXPECT_FALSE(existsItem("._stale.wav"));

    ASSERT_EQ(take.remove(), 0);
    EXPECT_FALSE(existsItem("renamed.sd2"));
    EXPECT_FALSE(existsItem("._renamed.sd2"));
}

TEST_F(FileXSidecar, TrashTakesTheSidecarAlong)
{
    makeFolder("data/Trash/files");
    makeFolder("data/Trash/info");
    std::string previous = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    bool hadPrevious = std::getenv("XDG_DATA_HOME") != nullptr;
    ::setenv("XDG_DATA_HOME", pathOf("data").c_str(), 1);

    makeFile("take.sd2", "audio");
    makeFile("._take.sd2", "fork");
    CFileX take = fileOf("take.sd2");
    TPtrArray<CFileX*> files{&take};
    TPtrArray<CFileX*> failed;
    EXPECT_EQ(CFileX::moveFilesToTrash(files, &failed), 0);
    EXPECT_FALSE(existsItem("take.sd2"));
    EXPECT_FALSE(existsItem("._take.sd2"));
    EXPECT_TRUE(existsItem("data/Trash/files/take.sd2"));
    EXPECT_TRUE(existsItem("data/Trash/files/._take.sd2"));

    if (hadPrevious)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}
