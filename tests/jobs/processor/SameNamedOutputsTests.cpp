// The places of outputs and copies, as the disks that will hold them find names: two paths meet when they
// would be one file there.
#include "../../TemporaryFolder.h"

#include "jobs/processor/SameNamedOutputs.h"
#include "platform/FileSystemNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The test's own disks: its folder "fat" (and all below it) ignores case, every other tells case apart.
bool sSameNamedOutputsFATRule(const std::string& path)
{
    return path.find("/fat") != std::string::npos;
}

class SameNamedOutputs : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        platform::setNameCaseRule(sSameNamedOutputsFATRule);
    }
    void TearDown() override
    {
        platform::setNameCaseRule(nullptr);
        CTestFolderFixture::TearDown();
    }

    bool meet(const std::string& a, const std::string& b)
    {
        std::vector<CString> places = getOutputPlaces({pathOf(a), pathOf(b)});
        return findSameNamedOutputs(places).size() == 1;
    }
};

TEST_F(SameNamedOutputs, PathsMeetWhereTheirDiskTakesThemForOneFile)
{
    makeFolder("fat");
    makeFolder("ext");
    std::filesystem::create_directory_symlink(pathOf("ext"), pathOf("link"));
    const struct
    {
        const char* mA;
        const char* mB;
        bool mMeet;
    } cases[] = {
        {"fat/Take.wav", "fat/take.wav", true},
        {"fat/Ärger.wav", "fat/ärger.wav", true},
        // A folder the run makes only when it writes there is on the disk of the folder that holds it.
        {"fat/New/Take.wav", "fat/NEW/take.WAV", true},
        {"fat/Take.wav", "fat/Take2.wav", false},
        {"ext/Take.wav", "ext/take.wav", false},
        {"ext/New/Take.wav", "ext/new/Take.wav", false},
        // Two ways to one folder are one folder.
        {"link/Take.wav", "ext/Take.wav", true},
        {"ext/Take.wav", "ext/Take.wav", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meet(c.mA, c.mB), c.mMeet) << c.mA << " and " << c.mB;

    // One run with outputs on both kinds of disk: each folder is judged by its own.
    std::vector<CString> places = getOutputPlaces(
        {pathOf("ext/A.wav"), pathOf("fat/A.wav"), pathOf("ext/a.wav"), pathOf("fat/a.wav"), std::string()});
    EXPECT_EQ(findSameNamedOutputs(places), (std::vector<std::vector<size_t>>{{1, 3}}));
}

TEST_F(SameNamedOutputs, TheSystemsRuleTellsCaseApartOnThisMachinesTemporaryFolder)
{
    // The test's folder is on an ordinary Linux file system (no memory card), nothing of a missing path
    // exists but its folders.
    platform::setNameCaseRule(nullptr);
    EXPECT_FALSE(platform::ignoresNameCase(pathOf("")));
    EXPECT_FALSE(platform::ignoresNameCase(pathOf("missing/Take.wav")));
    EXPECT_FALSE(meet("Take.wav", "take.wav"));
}

} // namespace
