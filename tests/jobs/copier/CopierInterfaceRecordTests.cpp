// The copier keeps its own copy of the interface-information record: the window objects it names stay
// retained while the copier may still ask through them, and are let go once, when the copier is set up
// anew or goes.
#include "CopierTestSupport.h"

using namespace copiertest;

using CopierInterfaceRecord = CopierFixture;

TEST_F(CopierInterfaceRecord, IsKeptUntilReplacedOrTheCopierGoes)
{
    int controller = 0, window = 0, otherWindow = 0;
    SMediaAssetCopierUIInfo info;
    info.mController = &controller;
    info.mWindow = &window;
    auto copier = std::make_unique<CMediaAssetCopier>();
    copier->setup(&info, &mListener, &mSettings, mAssets);
    EXPECT_EQ(mUI.mRetains[&controller], 1);
    EXPECT_EQ(mUI.mRetains[&window], 1);

    // The caller's record may go: the copier holds its own.
    SMediaAssetCopierUIInfo other;
    other.mController = &controller;
    other.mWindow = &otherWindow;
    copier->setup(&other, &mListener, &mSettings, mAssets);
    EXPECT_EQ(mUI.mRetains[&controller], 1);
    EXPECT_EQ(mUI.mRetains[&window], 0);
    EXPECT_EQ(mUI.mRetains[&otherWindow], 1);

    copier.reset();
    EXPECT_EQ(mUI.mRetains[&controller], 0);
    EXPECT_EQ(mUI.mRetains[&otherWindow], 0);
}
