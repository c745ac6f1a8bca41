/*
 * Checks how a settings record goes to a dictionary and back, and when two records count as equal.
 * The reading side starts from hand-made dictionaries, among them empty, older and foreign ones;
 * the writing side goes through sWriteProcessSettings. In the cases here, what is absent or cannot
 * be resolved becomes a default or, for a plug-in, a placeholder that keeps its stored settings.
 * Destination folders and applications are looked up on the real disk, so several tests create and
 * remove folders between steps.
 */
#include "ProcessSettingsTestSupport.h"

#include "framework/SDictionaryStorage.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "jobs/settings/SettingsLocations.h"
#include "platform/Bookmarks.h"
#include "processing/plugins/CNotFoundAudioPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

CDictionaryX sWriteProcessSettings(const CMediaAssetProcessSettings& settings)
{
    // The storage is only needed while the record is written: it is disposed of before the return,
    // and callers go on to read the dictionary, which has to outlive it.
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CDictionaryX dictionary = settings.writeToDictionary(*storage);
    storage->dispose();
    return dictionary;
}

std::vector<std::string> sKeys(const CDictionaryX& dictionary)
{
    std::vector<std::string> keys;
    // getKeys hands over strings allocated on the heap, so each is deleted once its text has been
    // copied. The order is the dictionary's own, which the key order test relies on.
    TPtrArray<CString*> strings = dictionary.getKeys();
    for (UInt32 i = 0; i < strings.getCount(); i++) {
        keys.push_back(strings[i]->getUTF8String());
        delete strings[i];
    }
    return keys;
}

// One value is enough to tell plug-in settings apart: the comparison test varies it and the test
// of the missing plug-in reads it back.
CDictionaryX sPluginSettings(Float32 mix)
{
    CDictionaryX settings;
    settings.setFloat32(CString("mix"), mix);
    return settings;
}

// A pipeline entry as a stored file holds it.
CDictionaryX sPipelineEntry(OSType familyType, const char* name, const CDictionaryX& settings)
{
    CDictionaryX entry;
    entry.setUInt32(CString("familyType"), familyType);
    entry.setString(CString("pluginName"), CString(name));
    entry.setDictionary(CString("pluginSettings"), settings);
    return entry;
}

CDictionaryX sStoredPipeline(const std::vector<CDictionaryX>& entries)
{
    CArrayX array;
    for (const CDictionaryX& entry : entries)
        array += entry;
    CDictionaryX pipeline;
    // The same key is used on two levels: the record holds a dictionary under "audioPipeline", and
    // that dictionary holds the array of entries under "audioPipeline" again.
    pipeline.setArray(CString("audioPipeline"), array);
    CDictionaryX settings;
    settings.setDictionary(CString("audioPipeline"), pipeline);
    return settings;
}

} // namespace

using ProcessSettingsRecord = CProcessSettingsTest;

TEST_F(ProcessSettingsRecord, AnEmptyDictionaryGivesEveryDefault)
{
    // The braces matter: with round brackets this line would declare a function taking a function
    // that returns a CDictionaryX.
    CMediaAssetProcessSettings settings{CDictionaryX()};

    EXPECT_EQ(settings.mFileMediaInfo.getFileTypeID(), 0u);
    EXPECT_EQ(settings.mFileMediaInfo.getNumAudioTrackMediaInfos(), 0u);
    EXPECT_EQ(settings.mDestFolderOption, 1);
    // A folder that is there, the desktop folder only when the user has one.
    EXPECT_EQ(settings.mDestFolder, settingslocations::defaultDestination());
    EXPECT_TRUE(settings.mDestFolder.exists());
    EXPECT_FALSE(settings.mRetainStructure);
    EXPECT_FALSE(settings.mLimitFilenameLength);
    EXPECT_EQ(settings.mNamingOption, 1);
    EXPECT_FALSE(settings.mOpenWithEnabled);
    EXPECT_EQ(settings.mOpenWithApp, nullptr);
    EXPECT_EQ(settings.mExportPortionOption, 0);
    EXPECT_FALSE(settings.mNormalizeEnabled);
    EXPECT_EQ(settings.mSplitAudioFileOption, 2);
    EXPECT_EQ(settings.mMetadataOptions, 3u);
    EXPECT_FALSE(settings.mRetainVideoTracks);
    EXPECT_EQ(settings.mDitheringOption, 0u);
    EXPECT_FALSE(settings.mForceSampleRateEnabled);
    EXPECT_EQ(settings.mForceSampleRateOption, 0);
    EXPECT_EQ(settings.mForceSampleRateSampleRate, 44100.0f);
    EXPECT_TRUE(settings.mExtendAudioForTails);
    EXPECT_EQ(settings.mAudioPipeline.getCount(), 0u);

    const CExportSpecifiedPortionSettings& portion = settings.mExportSpecifiedPortionSettings;
    EXPECT_TRUE(portion.mDoFadeIn);
    EXPECT_TRUE(portion.mDoFadeOut);
    EXPECT_EQ(portion.mFadeInType, 1u);
    EXPECT_EQ(portion.mFadeOutType, 65537u);
    EXPECT_EQ(portion.mDuration.getSecondCount(), 30.0f);
    EXPECT_EQ(portion.mStart.getSecondCount(), 30.0f);
    EXPECT_EQ(portion.mFadeInDur.getSecondCount(), 1.0f);
    EXPECT_EQ(portion.mFadeOutDur.getSecondCount(), 1.0f);
    EXPECT_EQ(portion.mOptions, 1u);

    const CExportRegionsSettings& regions = settings.mExportRegionsSettings;
    EXPECT_TRUE(regions.mIncludeOriginalFilename);
    EXPECT_EQ(regions.mOriginalFilenameDelimiter, CString("_"));
    EXPECT_EQ(regions.mText, CString("Region"));
    EXPECT_EQ(regions.mOptions, 33u);

    const CAutoRegionSettings& autoRegions = regions.mAutoRegionSettings;
    EXPECT_TRUE(autoRegions.mCreateRegions && autoRegions.mDisplayResults && autoRegions.mDoFadeIn &&
                autoRegions.mDoFadeOut && autoRegions.mReplaceRegions);
    EXPECT_EQ(autoRegions.mFadeInType, 1u);
    EXPECT_EQ(autoRegions.mFadeOutType, 65537u);
    EXPECT_EQ(autoRegions.mContentString, CString());
    EXPECT_EQ(autoRegions.mPrefixString, CString("Region "));
    EXPECT_EQ(autoRegions.mSuffixString, CString());
    EXPECT_EQ(autoRegions.mFadeInDur.getSecondCount(), 1.0f);
    EXPECT_EQ(autoRegions.mFadeOutDur.getSecondCount(), 1.0f);
    EXPECT_EQ(autoRegions.mMinSilenceDur.getSecondCount(), 1.0f);
    EXPECT_EQ(autoRegions.mPostRollDur.getSecondCount(), 0.5f);
    EXPECT_EQ(autoRegions.mPreRollDur.getSecondCount(), 0.5f);
    // 0.1 has no exact binary form, so the f suffix is needed: the double 0.1 would differ from
    // the Float32 held in the record.
    EXPECT_EQ(autoRegions.mThreshold, 0.1f);
    EXPECT_EQ(autoRegions.mContentType, 0);
    EXPECT_EQ(autoRegions.mPrefixType, 1);
    EXPECT_EQ(autoRegions.mSuffixType, 1);
    EXPECT_EQ(autoRegions.mRegionNamingMethod, 1);
    EXPECT_EQ(autoRegions.mRegionNamesArray.getCount(), 0u);

    const CExportLoopsSettings& loops = settings.mExportLoopsSettings;
    EXPECT_TRUE(loops.mIncludeOriginalFilename);
    EXPECT_EQ(loops.mOriginalFilenameDelimiter, CString("_"));
    EXPECT_EQ(loops.mText, CString("Loop"));
    EXPECT_EQ(loops.mOptions, 1u);

    EXPECT_EQ(settings.mNormalizeSettings.mMethod, 1);
    EXPECT_EQ(settings.mNormalizeSettings.mSource, 0);
    EXPECT_EQ(settings.mNormalizeSettings.mTargetLevel, 1.0f);

    EXPECT_EQ(settings.mExtendAudioForTailsSettings.mMode, 0);
    EXPECT_EQ(settings.mExtendAudioForTailsSettings.mMinSilenceDur.getSecondCount(), 3.0f);
    EXPECT_EQ(settings.mExtendAudioForTailsSettings.mSilenceThreshold, 0.001f);

    // Ties the two ways to a default record together: a default changed in the constructor but not
    // in the reader, or the other way round, shows here for whatever takes part in the comparison,
    // even if it is not listed above.
    EXPECT_TRUE(settings == CMediaAssetProcessSettings());
}

TEST_F(ProcessSettingsRecord, TimeValuesStoredEmptyOrOfAnotherKindReadAsTheirDefaults)
{
    // Wrong and right forms side by side. The empty dictionary and the text "12" both give the
    // default of 30 seconds, so text is not converted to a number. The proper form gives its 2.5
    // instead of the default 1, so bad values do not spoil their neighbour.
    CDictionaryX portion;
    portion.setDictionary(CString("duration"), CDictionaryX());
    portion.setString(CString("start"), CString("12"));
    portion.setDictionary(CString("fadeInDuration"), CTimeInfo(2.5f).getDictionaryX());
    CExportSpecifiedPortionSettings settings(portion);
    EXPECT_EQ(settings.mDuration.getSecondCount(), 30.0f);
    EXPECT_EQ(settings.mStart.getSecondCount(), 30.0f);
    EXPECT_EQ(settings.mFadeInDur.getSecondCount(), 2.5f);
}

TEST_F(ProcessSettingsRecord, WritesItsKeysInTheTablesOrder)
{
    CMediaAssetProcessSettings settings;
    std::vector<std::string> keys = sKeys(sWriteProcessSettings(settings));
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "fileMediaInfo",          "destinationOption",          "destinationBookmarkData",
                  "retainStructureEnabled", "limitFilenameLengthEnabled", "namingOption",
                  "openWithEnabled",        "exportPortionOption",        "exportSpecifiedPortionSettings",
                  "exportRegionsSettings",  "exportLoopsSettings",        "normalizeEnabled",
                  "normalizeSettings",      "splitAudioFileOption",       "metadataSource",
                  "metadataOptions",        "retainVideoTracks",          "ditheringOption",
                  "forceSampleRateEnabled", "forceSampleRateOption",      "forceSampleRateSampleRate",
                  "extendAudioForTails",    "extendAudioForTailsSettings"}));

    // With an application and a plug-in both optional keys appear, each in its place.
    settings.mOpenWithApp = addApplication("Player");
    settings.mAudioPipeline.add(new CNotFoundAudioPlugin('XyZw', CString("Reverb")));
    CDictionaryX written = sWriteProcessSettings(settings);
    keys = sKeys(written);
    // The 23 keys of a default record and the two optional ones make 25. The application's name
    // follows openWithEnabled, index 6, and pushes the later keys up by one; the pipeline comes
    // last, at 25 - 1 = 24.
    ASSERT_EQ(keys.size(), 25u);
    EXPECT_EQ(keys[7], "openWithApplication");
    EXPECT_EQ(keys[24], "audioPipeline");
    EXPECT_EQ(written.getString(CString("openWithApplication")), CString("Player"));
    // The plug-ins' array sits one level further down, under the pipeline's own key.
    EXPECT_EQ(written.getDictionary(CString("audioPipeline")).getArray(CString("audioPipeline")).getCount(),
              1u);
    // Both are older names for what now sits under destinationBookmarkData and metadataSource. A
    // record is written under the new names only.
    EXPECT_FALSE(written.containsKey(CString("destination")));
    EXPECT_FALSE(written.containsKey(CString("metadata")));

    CDictionaryX regions = written.getDictionary(CString("exportRegionsSettings"));
    // Each row pairs a written sub-record with its keys in order. CTrimAndFadeSettings is not
    // among the parts of the record written above, so the last row writes one directly.
    const std::vector<std::pair<CDictionaryX, std::vector<std::string>>> subRecords = {
        {written.getDictionary(CString("exportSpecifiedPortionSettings")),
         {"doFadeIn", "doFadeOut", "fadeInType", "fadeOutType", "duration", "fadeInDuration",
          "fadeOutDuration", "start", "options"}},
        {regions,
         {"includeOriginalFilename", "autoRegionSettings", "originalFilenameDelimiter", "text", "options"}},
        {regions.getDictionary(CString("autoRegionSettings")),
         {"createRegions",  "displayResults",  "doFadeIn",           "doFadeOut",        "replaceRegions",
          "fadeInType",     "fadeOutType",     "contentString",      "prefixString",     "suffixString",
          "fadeInDuration", "fadeOutDuration", "minSilenceDuration", "postRollDuration", "preRollDuration",
          "threshold",      "contentType",     "prefixType",         "suffixType",       "namingMethod",
          "regionNames"}},
        {written.getDictionary(CString("exportLoopsSettings")),
         {"includeOriginalFilename", "originalFilenameDelimiter", "text", "options"}},
        {written.getDictionary(CString("normalizeSettings")), {"method", "source", "targetLevel"}},
        {written.getDictionary(CString("extendAudioForTailsSettings")),
         {"mode", "minSilenceDuration", "silenceThreshold"}},
        {CTrimAndFadeSettings().writeToDictionary(),
         {"doTrimBeginning", "doTrimEnding", "doFadeIn", "doFadeOut", "fadeInType", "fadeOutType",
          "fadeInDuration", "fadeOutDuration", "postRollDuration", "preRollDuration", "threshold"}},
    };
    for (const auto& [dictionary, expected] : subRecords)
        EXPECT_EQ(sKeys(dictionary), expected);
}

TEST_F(ProcessSettingsRecord, WriteThenReadGivesAnEqualRecord)
{
    // The options below are moved away from the defaults listed in the first test, so one lost in
    // writing or reading would come back as its default and break the equality.
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBits(24);
    track->setSampleRate(48000.0f);
    // Set against what the reader will give, to show that the layout of the first track is not
    // kept.
    track->setDataIsInterleaved(false);
    settings.mDestFolderOption = 0;
    settings.mDestFolder = makeFolder("out");
    settings.mRetainStructure = true;
    settings.mLimitFilenameLength = true;
    settings.mNamingOption = 6;
    settings.mOpenWithApp = addApplication("Player");
    settings.mOpenWithEnabled = true;
    settings.mExportPortionOption = 3;
    settings.mExportSpecifiedPortionSettings.mStart = CTimeInfo(12.5f);
    settings.mExportSpecifiedPortionSettings.mOptions = 2;
    settings.mExportRegionsSettings.mText = CString("Région");
    settings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Intro"));
    settings.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.add(CString("Outro"));
    settings.mExportRegionsSettings.mAutoRegionSettings.mThreshold = 0.25f;
    settings.mExportLoopsSettings.mOriginalFilenameDelimiter = CString("-");
    settings.mNormalizeEnabled = true;
    settings.mNormalizeSettings.mMethod = 2;
    settings.mNormalizeSettings.mSource = 3;
    settings.mNormalizeSettings.mTargetLevel = 0.5f;
    settings.mSplitAudioFileOption = 1;
    // One item holds fixed text and the other takes its value from the first, so both kinds of
    // metadata entry make the trip.
    settings.mMetadataSource.setString('TIT2', CString("Rain"));
    settings.mMetadataSource.setSourceMetadataItemID('TPE1', 'TIT2');
    settings.mMetadataOptions = 0;
    settings.mRetainVideoTracks = true;
    settings.mDitheringOption = 2;
    settings.mForceSampleRateEnabled = true;
    settings.mForceSampleRateOption = 1;
    settings.mForceSampleRateSampleRate = 48000.0f;
    settings.mExtendAudioForTails = false;
    settings.mExtendAudioForTailsSettings.mMode = 2;
    settings.mExtendAudioForTailsSettings.mMinSilenceDur = CTimeInfo(5.0f);
    settings.mAudioPipeline.add(new CNotFoundAudioPlugin('XyZw', CString("Reverb")));

    CMediaAssetProcessSettings readBack(sWriteProcessSettings(settings));

    // The first audio track of the output comes back interleaved; with that the records are equal.
    ASSERT_EQ(readBack.mFileMediaInfo.getNumAudioTrackMediaInfos(), 1u);
    EXPECT_TRUE(readBack.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->isDataInterleaved());
    EXPECT_FALSE(readBack == settings);
    // The pointer still leads into settings, so this changes the original, not the record read
    // back. It was the only difference: the comparison turns from false to true.
    track->setDataIsInterleaved(true);
    EXPECT_TRUE(readBack == settings);

    EXPECT_EQ(readBack.mDestFolder, settings.mDestFolder);
    // Compares pointers: the stored name is looked up among the registered applications and leads
    // to the same folder object.
    EXPECT_EQ(readBack.mOpenWithApp, settings.mOpenWithApp);
    EXPECT_TRUE(readBack.mOpenWithEnabled);
    EXPECT_EQ(readBack.mExportRegionsSettings.mAutoRegionSettings.mRegionNamesArray.getCount(), 2u);
    EXPECT_EQ(readBack.mMetadataSource.getSourceMetadataItemID('TPE1'), UInt32('TIT2'));

    // A copy is equal too, with a pipeline of its own.
    CMediaAssetProcessSettings copy(settings);
    EXPECT_TRUE(copy == settings);
    // Different addresses show that the plug-in was cloned and is not shared between the two
    // records.
    EXPECT_NE(&copy.mAudioPipeline.getAt(0), &settings.mAudioPipeline.getAt(0));
}

TEST_F(ProcessSettingsRecord, OlderFilesReadTheirMetadataUnderTheOldKey)
{
    CMetadataSource source;
    source.setString('TIT2', CString("Old"));
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CDictionaryX stored;
    // The metadata is written in its present form and only filed under the old key, so the test is
    // about the key, not about an older format.
    stored.setDictionary(CString("metadata"), source.writeToDictionary(*storage));
    storage->dispose();

    CMediaAssetProcessSettings settings(stored);
    EXPECT_TRUE(settings.mMetadataSource.isEqual(source));
    CDictionaryX written = sWriteProcessSettings(settings);
    EXPECT_TRUE(written.containsKey(CString("metadataSource")));
    EXPECT_FALSE(written.containsKey(CString("metadata")));

    // The newer key wins where both are present.
    stored.setDictionary(CString("metadataSource"), CDictionaryX());
    // The newer key holds an empty dictionary and still wins: its presence decides, not its
    // content, and the old title is not merged in.
    EXPECT_TRUE(CMediaAssetProcessSettings(stored).mMetadataSource.isEqual(CMetadataSource()));
}

TEST_F(ProcessSettingsRecord, ADestinationThatCannotBeFoundKeepsTheDefaultDestination)
{
    CFolderX removed = makeFolder("gone");
    // The bookmark is made while the folder still exists, before the removal. Without the check
    // that it holds data, the case could pass merely because nothing was stored.
    CData removedBookmark = removed.getURL().getFilesystemBookmarkData();
    ASSERT_FALSE(removedBookmark.isEmpty());
    std::filesystem::remove(removed.getPath().getUTF8String());

    std::string root;
    int error = 0;
    ASSERT_TRUE(platform::createBookmarkData("/", root, error));

    // What another system stores: its own bookmark format, which this one does not understand.
    const char foreign[] =
        "book\x00\x02\x00\x00mark\x00\x00\x00\x00\x38\x00\x00\x00/Users/someone/Desktop/Out";
    struct SCase
    {
        const char* mName;
        CData mBookmark;
    };
    // Lengths are passed explicitly because the foreign bytes contain zeros: a C string would end
    // after "book". The - 1 drops the terminator that ends the literal.
    const SCase cases[] = {
        {"removed folder", removedBookmark},
        {"other system", CData(foreign, sizeof(foreign) - 1)},
        {"root of the disk", CData(root.data(), UInt32(root.size()))},
    };
    for (const SCase& testCase : cases) {
        CDictionaryX stored;
        stored.setUInt16(CString("destinationOption"), 1);
        stored.setData(CString("destinationBookmarkData"), testCase.mBookmark);
        // The older alias record is not tried while bookmark data is there.
        stored.setData(CString("destination"), CData("alias", 5));
        CMediaAssetProcessSettings settings(stored);
        EXPECT_EQ(settings.mDestFolder, settingslocations::defaultDestination()) << testCase.mName;
        // The root is refused as a destination although a bookmark for it could be made. Unlike
        // the comparison above, this check would also fail if the default destination itself were
        // the root.
        EXPECT_NE(settings.mDestFolder.getPath(), CString("/")) << testCase.mName;
    }

    // A folder that is still there is taken.
    CFolderX kept = makeFolder("kept");
    // Only the bookmark is stored, without destinationOption, so the folder is restored on its
    // own.
    CDictionaryX stored;
    stored.setData(CString("destinationBookmarkData"), kept.getURL().getFilesystemBookmarkData());
    EXPECT_EQ(CMediaAssetProcessSettings(stored).mDestFolder, kept);
}

TEST_F(ProcessSettingsRecord, TheOpenWithApplicationIsFoundByNameFromTheLastToTheFirst)
{
    // Without applications nothing is chosen, and the stored flag can't enable anything.
    CDictionaryX stored;
    stored.setBool(CString("openWithEnabled"), true);
    stored.setString(CString("openWithApplication"), CString("Editor.app"));
    {
        CMediaAssetProcessSettings settings(stored);
        EXPECT_FALSE(settings.mOpenWithEnabled);
        EXPECT_EQ(settings.mOpenWithApp, nullptr);
    }

    // The order of these calls is the order of the list: Player 0, Editor 1, Viewer 2, Editor 3.
    // The lookup goes from 3 down to 0 and stops at the first match or at index 0.
    CFolderX* first = addApplication("one/Player");
    CFolderX* editorOne = addApplication("one/Editor.app");
    addApplication("two/Viewer");
    CFolderX* editorTwo = addApplication("two/Editor.app");
    ASSERT_NE(editorOne, editorTwo);

    struct SCase
    {
        const char* mStoredName;
        CFolderX* mExpected;
    };
    // "Editor.app" stops at index 3 and does not reach the one at 1. A name without a match ends
    // at index 0, so it gives the same result as "Player" does.
    const SCase cases[] = {
        {"Editor.app", editorTwo}, // the later of two alike names
        {"Player", first},         // the walk reaches the first one
        {"editor.app", first},     // names compare case-sensitively: no match takes the first
        {"Missing", first},        {"", first},
    };
    for (const SCase& testCase : cases) {
        stored.setString(CString("openWithApplication"), CString(testCase.mStoredName));
        CMediaAssetProcessSettings settings(stored);
        EXPECT_EQ(settings.mOpenWithApp, testCase.mExpected) << testCase.mStoredName;
        // An application chosen for want of a match also keeps the stored flag, so opening can be
        // enabled with a different application than the one named.
        EXPECT_TRUE(settings.mOpenWithEnabled);
    }
}

TEST_F(ProcessSettingsRecord, PipelinesCompareByFamilyAndNameNotSettings)
{
    // Builds each record from its stored form, so the comparisons cover pipelines as a file gives
    // them. The mix value goes to all plug-ins of one record.
    auto pipeline = [](std::vector<std::pair<OSType, const char*>> plugins, Float32 mix) {
        std::vector<CDictionaryX> entries;
        for (auto [type, name] : plugins)
            entries.push_back(sPipelineEntry(type, name, sPluginSettings(mix)));
        return CMediaAssetProcessSettings(sStoredPipeline(entries));
    };
    CMediaAssetProcessSettings base = pipeline({{'XyZw', "Reverb"}, {'XyZw', "Delay"}}, 0.5f);
    // Differs only in mix, 0.5 against 0.9, and still counts as equal, so equality of two records
    // does not mean equal plug-in settings. The next checks vary order, family, length and letter
    // case, one at a time.
    EXPECT_TRUE(base == pipeline({{'XyZw', "Reverb"}, {'XyZw', "Delay"}}, 0.9f));
    EXPECT_FALSE(base == pipeline({{'XyZw', "Delay"}, {'XyZw', "Reverb"}}, 0.5f));
    EXPECT_FALSE(base == pipeline({{'AbCd', "Reverb"}, {'XyZw', "Delay"}}, 0.5f));
    EXPECT_FALSE(base == pipeline({{'XyZw', "Reverb"}}, 0.5f));
    EXPECT_FALSE(base == pipeline({{'XyZw', "reverb"}, {'XyZw', "Delay"}}, 0.5f));
}

TEST_F(ProcessSettingsRecord, AMissingPlugInSurvivesWithItsSettings)
{
    CDictionaryX stored = sStoredPipeline({sPipelineEntry('XyZw', "Reverb", sPluginSettings(0.25f))});
    CMediaAssetProcessSettings settings(stored);
    ASSERT_EQ(settings.mAudioPipeline.getCount(), 1u);
    EXPECT_FALSE(settings.mAudioPipeline.getAt(0).isUsable());

    // Through a copy (which clones the plug-ins) and a second write, the entry comes back as it was.
    CMediaAssetProcessSettings copy;
    copy = settings;
    CArrayX entries = sWriteProcessSettings(copy)
                          .getDictionary(CString("audioPipeline"))
                          .getArray(CString("audioPipeline"));
    ASSERT_EQ(entries.getCount(), 1u);
    CDictionaryX entry = entries.getDictionaryAtIndex(0);
    EXPECT_EQ(entry.getUInt32(CString("familyType")), UInt32('XyZw'));
    EXPECT_EQ(entry.getString(CString("pluginName")), CString("Reverb"));
    // 0.25 is a power of two and exact as a float, so a plain comparison is enough.
    EXPECT_EQ(entry.getDictionary(CString("pluginSettings")).getFloat32(CString("mix")), 0.25f);

    // An empty pipeline writes nothing and reads back empty.
    CDictionaryX empty = sWriteProcessSettings(CMediaAssetProcessSettings());
    EXPECT_FALSE(empty.containsKey(CString("audioPipeline")));
    EXPECT_EQ(CMediaAssetProcessSettings(empty).mAudioPipeline.getCount(), 0u);
}

TEST_F(ProcessSettingsRecord, UnorderedLevelsAreNeverEqual)
{
    // NaN is not equal to itself, so a record holding one is unequal even to its own copy. A
    // comparison by ordering, neither less nor greater, would call them equal.
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    std::vector<void (*)(CMediaAssetProcessSettings&, Float32)> setters = {
        [](CMediaAssetProcessSettings& s, Float32 v) { s.mNormalizeSettings.mTargetLevel = v; },
        [](CMediaAssetProcessSettings& s, Float32 v) { s.mForceSampleRateSampleRate = v; },
        [](CMediaAssetProcessSettings& s, Float32 v) {
            s.mExtendAudioForTailsSettings.mSilenceThreshold = v;
        },
        [](CMediaAssetProcessSettings& s, Float32 v) {
            s.mExportRegionsSettings.mAutoRegionSettings.mThreshold = v;
        },
    };
    for (size_t i = 0; i < setters.size(); i++) {
        CMediaAssetProcessSettings settings;
        setters[i](settings, nan);
        // The copy carries the same NaN and is otherwise alike, so the one level alone decides the
        // result.
        CMediaAssetProcessSettings copy(settings);
        EXPECT_FALSE(copy == settings) << i;
    }
}

TEST_F(ProcessSettingsRecord, OpenWithApplicationsThatAreGoneCompareAsNone)
{
    CFolderX* player = addApplication("Player");
    CFolderX* viewer = addApplication("Viewer");
    CMediaAssetProcessSettings withPlayer;
    withPlayer.mOpenWithApp = player;
    CMediaAssetProcessSettings withViewer;
    withViewer.mOpenWithApp = viewer;
    CMediaAssetProcessSettings withNone;
    withNone.mOpenWithApp = nullptr;

    // Both folders exist, so the comparison goes by which one it is.
    EXPECT_FALSE(withPlayer == withViewer);
    EXPECT_FALSE(withPlayer == withNone);

    // Nothing in the records changes from here on, only the disk: whether the folder exists is
    // looked up when the comparison is made.
    std::filesystem::remove(player->getPath().getUTF8String());
    EXPECT_TRUE(withPlayer == withNone);
    EXPECT_FALSE(withViewer == withNone);
    std::filesystem::remove(viewer->getPath().getUTF8String());
    // The pointers still differ, but both applications are gone, so both count as none.
    EXPECT_TRUE(withPlayer == withViewer);
}
