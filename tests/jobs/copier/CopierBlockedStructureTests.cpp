// A library folder that cannot be made below the destination (a file of that name is in the way): the
// copies stay in the folder above, and the file in the way is left alone.
#include "CopierTestSupport.h"

#include "../../LogCapture.h"

using namespace copiertest;

using CopierBlockedStructure = CopierFixture;

TEST_F(CopierBlockedStructure, CopiesStayInTheDeepestFolderThatExists)
{
    CMediaAssetLibrary* sounds = makeLibrary("Sounds", "Sounds", nullptr);
    addAsset({"Pad.wav"}, sounds);
    makeFile("out/Sounds", "not a folder");
    mSettings.mRetainStructureEnabled = true;

    CLogCapture capture;
    run();
    std::string log = capture.take();

    EXPECT_TRUE(hooksCalled().empty());
    EXPECT_NE(log.find("Sounds"), std::string::npos) << log;
    EXPECT_EQ(contentsOf("out/Sounds"), "not a folder");
    EXPECT_TRUE(sameContents(pathOf("Sounds/Pad.wav"), pathOf("out/Pad.wav")));
}
