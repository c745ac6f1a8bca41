#include "ProcessorTestSupport.h"

#include "../../LogCapture.h"

#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/CMediaFileMetadata.h"

using namespace processortest;

using ProcessorItems = ProcessorFixture;

namespace {

void sAddRegion(CMediaAsset* asset, const char* name, Float32 start, Float32 duration)
{
    CRegion* region = new CRegion();
    region->mName = CString(name);
    region->mStartTime = CTimeInfo(start);
    region->mDuration = CTimeInfo(duration);
    asset->getMediaFileMetadata().mRegions.add(region);
}

void sAddLoop(CMediaAsset* asset, const char* name, Float32 start, Float32 duration)
{
    CLoop* loop = new CLoop();
    loop->mName = CString(name);
    loop->mStartTime = CTimeInfo(start);
    loop->mDuration = CTimeInfo(duration);
    asset->getMediaFileMetadata().mLoops.add(loop);
}

} // namespace

TEST_F(ProcessorItems, OutputNames)
{
    std::string longBase(40, 'x');
    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
        std::string mExpected;
    } cases[] = {
        {"option 1 changes the extension", [this] { addAsset({"Rain.aif"}); }, "Rain.wav"},
        {"option 2 adds one",
         [this] {
             mSettings.mNamingOption = 2;
             addAsset({"Rain.aif"});
         },
         "Rain.aif.wav"},
        {"option 3 keeps the name",
         [this] {
             mSettings.mNamingOption = 3;
             addAsset({"Rain.aif"});
         },
         "Rain.aif"},
        // Every scheme keeps the output's extension behind the channel suffix.
        {"split scheme 0",
         [this] {
             addAsset({"Rain.L.aif", "Rain.R.aif"});
         },
         "Rain.L.wav|Rain.R.wav"},
        {"split scheme 1",
         [this] {
             setPreference(kConverterSplitNamingSchemePref, 1);
             addAsset({"Rain.L.aif", "Rain.R.aif"});
         },
         "Rain.L.wav|Rain.R.wav"},
        {"split scheme 2",
         [this] {
             setPreference(kConverterSplitNamingSchemePref, 2);
             addAsset({"Rain.L.aif", "Rain.R.aif"});
         },
         "Rain_L.wav|Rain_R.wav"},
        {"a stereo file split on request",
         [this] {
             setPreference(kConverterSplitNamingSchemePref, 2);
             mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
             addAsset({"Rain.aif"});
         },
         "Rain_L.wav|Rain_R.wav"},
        {"a stereo file split with the extension added",
         [this] {
             mSettings.mNamingOption = 2;
             mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
             addAsset({"Rain.aif"});
         },
         "Rain.aif.L.wav|Rain.aif.R.wav"},
        {"a stereo file split with the name kept: more outputs than sources",
         [this] {
             mSettings.mNamingOption = 3;
             mSettings.mSplitAudioFileOption = CMediaAssetProcessSettings::kSplitAlways;
             addAsset({"Rain.aif"});
         },
         "Rain.L.wav|Rain.R.wav"},
        {"the length limit",
         [this, longBase] {
             mSettings.mLimitFilenameLength = true;
             addAsset({longBase + ".aif"});
         },
         std::string(25, 'x') + ".wav"},
        {"regions by name",
         [this] {
             mSettings.mExportPortionOption = CMediaAssetProcessSettings::kExportRegions;
             CMediaAsset* asset = addAsset({"Rain.aif"});
             sAddRegion(asset, "Intro", 0, 2);
             sAddRegion(asset, "Storm", 2, 5);
         },
         "Rain_RegionIntro.wav|Rain_RegionStorm.wav"},
        {"regions by number, whatever they are called",
         [this] {
             mSettings.mExportPortionOption = CMediaAssetProcessSettings::kExportRegions;
             // As the regions sheet stores it: export choice 1, naming row 1.
             mSettings.mExportRegionsSettings.mOptions = 0x11;
             CMediaAsset* asset = addAsset({"Rain.aif"});
             sAddRegion(asset, "Storm", 0, 2);
             sAddRegion(asset, "Storm", 2, 3);
             sAddRegion(asset, "Intro", 5, 1);
         },
         "Rain_Region1.wav|Rain_Region2.wav|Rain_Region3.wav"},
        {"loops by number",
         [this] {
             mSettings.mExportPortionOption = CMediaAssetProcessSettings::kExportLoops;
             CMediaAsset* asset = addAsset({"Rain.aif"});
             sAddLoop(asset, "Drip", 0, 2);
             sAddLoop(asset, "Pour", 2, 5);
         },
         "Rain_Loop1.wav|Rain_Loop2.wav"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        c.mSetUp();
        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems));
        EXPECT_EQ(itemNames(), c.mExpected);
    }
}

TEST_F(ProcessorItems, AnUnknownNamingOptionIsLoggedAndNamedAsOption1)
{
    CNamingOptionsRegistry::setNamingOptions({});
    mSettings.mNamingOption = 4;
    addAsset({"Rain.aif"});
    CLogCapture capture;
    ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems));
    std::string log = capture.take();
    EXPECT_EQ(itemNames(), "Rain.wav");
    EXPECT_NE(log.find("when invalid Naming Option"), std::string::npos) << log;
    EXPECT_NE(log.find("'Core'"), std::string::npos) << log;
    CNamingOptionsRegistry::unload();
}

TEST_F(ProcessorItems, PortionsLieWithinTheAssetWithTheirFades)
{
    struct SCase
    {
        const char* mName;
        UInt32 mOptions;
        Float32 mAsset, mStart, mDuration;
        Float32 mExpectedStart, mExpectedDuration;
    } cases[] = {
        {"a 30 s portion of a 10 s asset", 1, 10, 30, 30, 0, 10},
        {"start 50 s, 30 s, on 60 s", 2, 60, 50, 30, 30, 30},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        mSettings.mExportPortionOption = CMediaAssetProcessSettings::kExportSpecifiedPortion;
        mSettings.mExportSpecifiedPortionSettings.mOptions = c.mOptions;
        mSettings.mExportSpecifiedPortionSettings.mStart = CTimeInfo(c.mStart);
        mSettings.mExportSpecifiedPortionSettings.mDuration = CTimeInfo(c.mDuration);
        addAsset({"Rain.aif"}, 2, c.mAsset);
        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems));
        const auto& items = processor().getInternals().mItems;
        ASSERT_EQ(items.size(), 1u);
        const CMediaAssetProcessorItem& item = *items[0];
        EXPECT_FLOAT_EQ(item.mStart.getSecondCount(), c.mExpectedStart);
        EXPECT_FLOAT_EQ(item.mDuration.getSecondCount(), c.mExpectedDuration);
        // The total counts the portion, not the asset.
        EXPECT_FLOAT_EQ(processor().getInternals().mTotal.getSecondCount(), c.mExpectedDuration);

        ASSERT_EQ(item.mFades.size(), 2u) << "both fades";
        const CFade& in = *item.mFades[0];
        const CFade& out = *item.mFades[1];
        EXPECT_TRUE(in.isFadeIn());
        EXPECT_FALSE(out.isFadeIn());
        EXPECT_FLOAT_EQ(in.mStartTime.getSecondCount(), c.mExpectedStart);
        EXPECT_FLOAT_EQ(in.mDuration.getSecondCount(), 1.0f);
        EXPECT_FLOAT_EQ(out.mStartTime.getSecondCount(), c.mExpectedStart + c.mExpectedDuration - 1.0f);
        EXPECT_FLOAT_EQ(out.mDuration.getSecondCount(), 1.0f);
        EXPECT_EQ(in.mChannelCount, 2);
        EXPECT_EQ(in.mChannelBitmap, 3u);
        EXPECT_NE(sUTF8(item.mDescription).find("Rain.aif, Start: "), std::string::npos);
    }
}

TEST_F(ProcessorItems, ARegistryOptionBuildsTheName)
{
    CNamingOption option;
    CNamingOptionItem take;
    take.setTypeID(CNamingOptionItem::kTypeText);
    take.setText(CString("Take"));
    CNamingOptionItem counter;
    counter.setTypeID(CNamingOptionItem::kTypeCounter);
    option.setNamingOptionItems({CNamingOptionItem(), take, counter});
    // The channel is the counter; the channel suffix comes before the extension by every scheme.
    const std::pair<SInt32, const char*> schemes[] = {{0, "Rain_Take_0.L.wav|Rain_Take_1.R.wav"},
                                                      {1, "Rain_Take_0.L.wav|Rain_Take_1.R.wav"},
                                                      {2, "Rain_Take_0_L.wav|Rain_Take_1_R.wav"}};
    for (const auto& [scheme, expected] : schemes) {
        SCOPED_TRACE(scheme);
        TearDown();
        SetUp();
        CNamingOptionsRegistry::setNamingOptions({option});
        mSettings.mNamingOption = 4;
        setPreference(kConverterSplitNamingSchemePref, scheme);
        addAsset({"Rain.L.aif", "Rain.R.aif"});
        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems));
        EXPECT_EQ(itemNames(), expected);
        CNamingOptionsRegistry::unload();
    }
}

TEST_F(ProcessorItems, TheFolderStructureIsKeptBelowTheDestination)
{
    struct SCase
    {
        const char* mName;
        SInt32 mDestination;
        bool mRetain;
        std::string mExpectedFolder;
    } cases[] = {
        {"retained: one folder per library from the top", CMediaAssetProcessSettings::kDestinationFolder,
         true, "out/lib/Takes"},
        {"not retained", CMediaAssetProcessSettings::kDestinationFolder, false, "out"},
        {"beside the sources", CMediaAssetProcessSettings::kDestinationSameAsSource, true, "lib/Takes"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        makeFolder("lib/Takes");
        makeFile("lib/Takes/Rain.wav", "not audio");
        CDictionaryX childDictionary;
        childDictionary.setString(CString("name"), CString("Takes"));
        childDictionary.setString(CString("folderName"), CString("Takes"));
        CMediaAssetLibrary* child = mLibrary->newChildMediaAssetLibrary(childDictionary, 0);
        ASSERT_NE(child, nullptr);
        CMediaAsset* asset = new CMediaAsset(*child);
        CFileMediaInfo* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString("Rain.wav"));
        file->setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setSampleRate(44100);
        track->setChannelMap(2);
        asset->addFileMediaInfo(file);
        mAssets.add(asset);
        mSettings.mDestFolderOption = c.mDestination;
        mSettings.mRetainStructure = c.mRetain;
        mSettings.mNamingOption = 2;

        ASSERT_TRUE(stepUntil(CMediaAssetProcessor::kStateBeginItems))
            << sUTF8(CString(processor().getState()));
        const auto& items = processor().getInternals().mItems;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(sUTF8(items[0]->mFileSets.getFileWriterFileInfoAtIndex(0)->getFilePath()),
                  pathOf(c.mExpectedFolder + "/Rain.wav.wav"));
    }
}
