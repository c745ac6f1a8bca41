// Folders of a test's own under the temporary folder ($TMPDIR, else /tmp), and a fixture that gives each
// test one, removed with everything in it when the test ends, with helpers that make and read files in it
// without the classes under test.
#pragma once

#include "FileBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

// Makes a new, empty folder; answers its path, or an empty text when it could not be made.
inline std::string makeTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/brindlewood-XXXXXX";
    return (::mkdtemp(pattern.data()) != nullptr) ? pattern : std::string();
}

// Removes the folder with everything in it, also when a test took away its owner's permissions.
inline void removeTemporaryFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 error);
    std::filesystem::remove_all(path, error);
}

class CTestFolderFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = makeTemporaryFolder();
        ASSERT_FALSE(mFolder.empty());
    }
    void TearDown() override { removeTemporaryFolder(mFolder); }

    std::string pathOf(const std::string& name) const { return mFolder + "/" + name; }

    void makeFile(const std::string& name, const std::string& contents) const
    {
        std::ofstream stream(pathOf(name), std::ios::binary | std::ios::trunc);
        stream << contents;
    }
    void makeFolder(const std::string& name) const { std::filesystem::create_directories(pathOf(name)); }
    std::string contentsOf(const std::string& name) const { return testfiles::sFileBytes(pathOf(name)); }

    std::string mFolder;
};
