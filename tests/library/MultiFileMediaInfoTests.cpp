/*
 * Exercises a media asset made of several files: how the index-based shortcuts pick a track, how
 * metadata, duration and bit rate combine over the files, and what survives archiving, cloning and
 * assignment. The tests build files with the helpers below, hand them to addFileMediaInfo and then
 * query the asset, which is expected to become the owner of what it was given. One mono file per
 * channel forms a split set, and several tests use such a set of six. The last two tests read the
 * same assets from eight threads at once, with the threads joined before anything is changed
 * again.
 */
#include "library/CMultiFileMediaInfo.h"

#include "LibraryTestSupport.h"
#include "framework/SDictionaryStorage.h"
#include "library/CAudioWaveformOverview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Gives a time counted in samples at 44100 per second, with any fraction of a sample cut off, so
// 0.5 becomes 22050 samples. Expected lengths in the thread test go through this helper too, which
// lets them be compared exactly.
CTimeInfo sSeconds(Float32 seconds)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, SInt64(seconds * 44100), 44100);
}

// A file with one mono audio track of the given length.
CFileMediaInfo* sMonoFile(const char* name, Float32 seconds = 1)
{
    // The raw pointer goes from here straight into addFileMediaInfo, and no test deletes it.
    CFileMediaInfo* fileMediaInfo = new CFileMediaInfo(nullptr);
    fileMediaInfo->setFilename(CString(name));
    CAudioTrackMediaInfo* track = fileMediaInfo->addAudioTrackMediaInfo();
    track->setChannelMap(1);
    track->setBits(24);
    // This rate is independent of the 44100 in the duration below: tests that read the sample rate
    // see 48000, while the length still comes out in whole seconds.
    track->setSampleRate(48000);
    // The non-const getDuration gives access to the track's own time, so assigning to it changes
    // the track in place.
    track->getDuration() = sSeconds(seconds);
    return fileMediaInfo;
}

// A split set of six mono files, "Take.L.wav" … "Take.Rs.wav".
void sAddSplitSet(CMultiFileMediaInfo& mediaInfo)
{
    // The order matters to the callers: the joined file names are expected in this order, and
    // index 5 is expected to be "Take.Rs.wav".
    for (const char* name :
         {"Take.L.wav", "Take.R.wav", "Take.C.wav", "Take.LFE.wav", "Take.Ls.wav", "Take.Rs.wav"})
        mediaInfo.addFileMediaInfo(sMonoFile(name));
}

std::string sMultiFileUTF8(const CString& text)
{
    return text.getUTF8String();
}

} // namespace

// Each numeric shortcut has its own value for "no such track", for example 253 for bits, -40 for
// the rate and 0xFFFD for channels. These differ from values a real track can hold in the tests
// below, such as a rate of 0.
TEST(MultiFileMediaInfo, WithoutFilesTheShortcutsGiveTheirNoTrackValues)
{
    CMultiFileMediaInfo mediaInfo;
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getFilenamesString()), "**needs to be ripped from CD**");
    // With no files, -1 (pick the single track), the first index and one beyond it must all end in
    // the same answers.
    for (SInt32 index : {-1, 0, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(mediaInfo.getAudioCodecTypeID(index), 0u);
        EXPECT_EQ(mediaInfo.getAudioBits(index), 253);
        EXPECT_EQ(mediaInfo.getAudioSampleRate(index), -40);
        EXPECT_EQ(mediaInfo.getAudioPeakValue(index), -1);
        EXPECT_EQ(mediaInfo.getAudioRMSValue(index), -1);
        EXPECT_EQ(mediaInfo.getAudioChannels(index), 0xFFFD);
        EXPECT_EQ(mediaInfo.getAudioChannelMap(index), 0);
        EXPECT_EQ(mediaInfo.getVideoCodecTypeID(index), 0u);
        EXPECT_EQ(mediaInfo.getVideoFrameWidth(index), -1);
        EXPECT_EQ(mediaInfo.getVideoFrameHeight(index), -1);
        EXPECT_EQ(mediaInfo.getVideoFramerate(index), -1);
        // The text forms must turn the special numbers into empty text, so that 253 or -40 does
        // not show up as if it were a real value.
        for (const CString& text :
             {mediaInfo.getAudioBitsAsString(index), mediaInfo.getAudioSampleRateAsString(index),
              mediaInfo.getAudioPeakValueAsPercentString(index),
              mediaInfo.getAudioRMSValueAsDecibelString(index), mediaInfo.getAudioChannelsAsString(index),
              mediaInfo.getAudioChannelMapName(index), mediaInfo.getVideoFrameSizeAsString(index),
              mediaInfo.getVideoFramerateAsString(index), mediaInfo.getVideoFrameWidthAsString(index)})
            EXPECT_TRUE(text.isEmpty()) << sMultiFileUTF8(text);

        CAudioWaveformOverview& overview = mediaInfo.getAudioWaveformOverview(index);
        // The block count starts at 1 so that the 0 expected below proves getInfo wrote it.
        UInt32 samplesPerBlock = 0, bits = 0, channels = 0, blocks = 1;
        overview.getInfo(samplesPerBlock, bits, channels, blocks);
        EXPECT_EQ(samplesPerBlock, 256u);
        EXPECT_EQ(blocks, 0u);
    }
    // One shared empty overview serves every asset without tracks.
    CMultiFileMediaInfo other;
    // Addresses are compared, not contents: two assets and two different indexes must lead to the
    // same object.
    EXPECT_EQ(&other.getAudioWaveformOverview(-1), &mediaInfo.getAudioWaveformOverview(0));
}

TEST(MultiFileMediaInfo, ShortcutsReadTheSelectedTrackOfTheFirstFile)
{
    CMultiFileMediaInfo mediaInfo;
    CFileMediaInfo* movie = new CFileMediaInfo(nullptr);
    CAudioTrackMediaInfo* english = movie->addAudioTrackMediaInfo();
    english->setBits(16);
    english->setPeakValue(0.5f);
    CAudioTrackMediaInfo* french = movie->addAudioTrackMediaInfo();
    french->setBits(24);
    // A stored rate of 0 has to come back as 0, distinct from the -40 that stands for a missing
    // track.
    french->setSampleRate(0);
    // The map alone determines the channel answers checked below: 0x0106 gives six channels and
    // the 5.1 layout name, since no channel count is set separately.
    french->setChannelMap(0x0106);
    CVideoTrackMediaInfo* video = movie->addVideoTrackMediaInfo();
    video->setFrameSize(640, 480);
    video->setFramerate(29.97f);
    mediaInfo.addFileMediaInfo(movie);
    // Adding a file sets its owner to the media info.
    EXPECT_EQ(movie->getOwner(), &mediaInfo);

    // Two audio tracks: −1 selects none of them; an index past the first file's tracks selects nothing.
    EXPECT_EQ(mediaInfo.getAudioBits(-1), 253);
    EXPECT_EQ(mediaInfo.getAudioBits(0), 16);
    EXPECT_EQ(mediaInfo.getAudioBits(1), 24);
    EXPECT_EQ(mediaInfo.getAudioBits(2), 253);
    // Only -1 has the special meaning of "the single track"; other negative indexes select
    // nothing.
    EXPECT_EQ(mediaInfo.getAudioBits(-2), 253);
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioBitsAsString(1)), "24");
    EXPECT_EQ(mediaInfo.getAudioSampleRate(1), 0); // without the 44100 of an unset rate
    EXPECT_EQ(mediaInfo.getAudioChannels(1), 6);
    EXPECT_EQ(mediaInfo.getAudioChannelMap(1), 0x0106);
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioChannelMapName(1)), "5.1 - L R C LFE Ls Rs");
    // For one file with a known layout the text is "5.1"; the split set further down gives the
    // plain file count "6" instead.
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioChannelsAsString(1)), "5.1");
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioPeakValueAsPercentString(0)), "50.0%");
    // The decibel value is 20 * log10(0.5), about -6.02, rounded to one decimal.
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioPeakValueAsDecibelString(0)), "-6.0dB");
    // The English track exists but its RMS value was never set, which gives "Unknown"; a missing
    // track gives empty text.
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioRMSValueAsPercentString(0)), "Unknown");
    // The shortcut must return the track's own overview and not a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(&mediaInfo.getAudioWaveformOverview(1), &french->getAudioWaveformOverview());

    // One video track: −1 selects it.
    EXPECT_EQ(mediaInfo.getVideoFrameWidth(-1), 640);
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getVideoFrameWidthAsString(-1)), "640 pixels");
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getVideoFrameHeightAsString(0)), "480 pixels");
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getVideoFrameSizeAsString(-1)), "640 x 480");
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getVideoFramerateAsString(-1)), "29.97");
    EXPECT_EQ(mediaInfo.getVideoFramerate(1), -1);

    // A second file is never consulted.
    mediaInfo.addFileMediaInfo(sMonoFile("Other.wav"));
    // With the second file consulted, this would still have to be 16 and not the 24 bits of the
    // added mono file.
    EXPECT_EQ(mediaInfo.getAudioBits(0), 16);
    EXPECT_EQ(mediaInfo.getVideoFrameHeight(-1), 480);
}

TEST(MultiFileMediaInfo, ASplitSetCountsItsFilesAsChannels)
{
    CMultiFileMediaInfo mediaInfo;
    sAddSplitSet(mediaInfo);
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getFilenamesString()),
              "Take.L.wav, Take.R.wav, Take.C.wav, Take.LFE.wav, Take.Ls.wav, Take.Rs.wav");
    // A split set acts as one audio track, so 0 and -1 both address it and 1 is already out of
    // range.
    for (SInt32 index : {0, -1}) {
        EXPECT_EQ(mediaInfo.getAudioChannels(index), 6);
        // Until a map is set, the number of files stands in for it. The value 6 carries the count
        // but no layout, which is why the layout name is empty.
        EXPECT_EQ(mediaInfo.getAudioChannelMap(index), 6);
        EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioChannelsAsString(index)), "6");
        EXPECT_TRUE(mediaInfo.getAudioChannelMapName(index).isEmpty());
    }
    EXPECT_EQ(mediaInfo.getAudioChannels(1), 0xFFFD);
    EXPECT_EQ(mediaInfo.getAudioChannelMap(1), 0);
    EXPECT_TRUE(mediaInfo.getAudioChannelsAsString(1).isEmpty());

    // Setting the map for index 0 gives the set a layout, and the name is then found through -1 as
    // well.
    mediaInfo.setAudioChannelMap(0, 0x0106);
    EXPECT_EQ(mediaInfo.getAudioChannelMap(0), 0x0106);
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioChannelMapName(-1)), "5.1 - L R C LFE Ls Rs");
    // The text still counts the files.
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getAudioChannelsAsString(0)), "6");
    EXPECT_EQ(mediaInfo.getAudioChannels(-1), 6);
    EXPECT_TRUE(mediaInfo.getAudioChannelMapName(1).isEmpty());

    // The other shortcuts read the first file's track.
    EXPECT_EQ(mediaInfo.getAudioBits(-1), 24);
    EXPECT_EQ(mediaInfo.getAudioSampleRate(0), 48000);

    // The map is not archived, and a copy does not take it.
    CMultiFileMediaInfo read(writeToNewDictionary(mediaInfo), 0);
    // Both the archived and the cloned asset fall back to the file count 6, as if no map had been
    // set.
    EXPECT_EQ(read.getAudioChannelMap(0), 6);
    // clone returns a new object through a base pointer; the cast restores the type and the
    // unique_ptr takes over deleting it.
    std::unique_ptr<CMultiFileMediaInfo> clone(static_cast<CMultiFileMediaInfo*>(mediaInfo.clone()));
    EXPECT_EQ(clone->getAudioChannelMap(0), 6);
}

// EXPECT_DEATH runs its statement in a child process and matches the text against the error
// output, so the objects here stay unchanged and usable after each check.
TEST(MultiFileMediaInfoDeathTest, TheChannelMapBelongsToASplitSetOnly)
{
    CMultiFileMediaInfo empty;
    empty.setAudioChannelMap(0, 0x0106); // stored while the files are still to come
    EXPECT_EQ(empty.getNumFileMediaInfos(), 0u);

    CMultiFileMediaInfo single;
    single.addFileMediaInfo(sMonoFile("Mono.wav"));
    // One file is not a split set; its channel map belongs to its own track, so setting it on the
    // media info has to abort.
    EXPECT_DEATH(single.setAudioChannelMap(0, 0x0002), "setAudioChannelMap");

    CMultiFileMediaInfo split;
    sAddSplitSet(split);
    // Six files still make up a single track, so index 1 is invalid here although it would be a
    // valid file index.
    EXPECT_DEATH(split.setAudioChannelMap(1, 0x0106), "setAudioChannelMap");
    // Valid file indexes run from 0 to 5; 6 is the first one past the end.
    EXPECT_DEATH(split.getFileMediaInfoAtIndex(6), "getFileMediaInfoAtIndex");
}

// Lookup goes to the media info's own values first and then to the first file. The fork sizes
// 'FIda' and 'FIrs' are the exception, being added up over the files.
TEST(MultiFileMediaInfo, MetadataComesFromItsOwnValuesThenTheFirstFile)
{
    CMultiFileMediaInfo mediaInfo;
    mediaInfo.setString('TIT2', CString("Without files"));
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getString('TIT2')), "Without files");
    // The asset's own title has to go before the files are added, or it would hide the first
    // file's title in the checks below.
    mediaInfo.removeValue('TIT2');

    CFileMediaInfo* first = sMonoFile("First.wav");
    first->setString('TIT2', CString("First title"));
    first->setUInt32('TRCK', 7);
    first->setUInt64('FIda', 1000);
    first->setUInt64('FIrs', 10);
    CFileMediaInfo* second = sMonoFile("Second.wav");
    // The second file gets a different title, so a lookup that reached it would be noticed.
    second->setString('TIT2', CString("Second title"));
    second->setUInt64('FIda', 2000);
    second->setUInt64('FIrs', 20);
    mediaInfo.addFileMediaInfo(first);
    mediaInfo.addFileMediaInfo(second);

    EXPECT_TRUE(mediaInfo.hasValue('TIT2'));
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getString('TIT2')), "First title");
    EXPECT_EQ(mediaInfo.getUInt32('TRCK'), 7u);
    // No file and no own value holds 'TALB', so the fallback must report it as missing.
    EXPECT_FALSE(mediaInfo.hasValue('TALB'));

    // A value edited on the media info hides the file's.
    mediaInfo.setString('TIT2', CString("Edited"));
    EXPECT_EQ(sMultiFileUTF8(mediaInfo.getString('TIT2')), "Edited");
    // Editing writes to the media info alone; the file underneath keeps its title.
    EXPECT_EQ(sMultiFileUTF8(first->getString('TIT2')), "First title");

    // Removing through the media info removes it everywhere.
    mediaInfo.removeValue('TIT2');
    // Clearing just the edited value would let "First title" show through again, so removal has to
    // reach the files as well.
    EXPECT_FALSE(mediaInfo.hasValue('TIT2'));
    EXPECT_FALSE(first->hasValue('TIT2'));
    EXPECT_FALSE(second->hasValue('TIT2'));

    // The fork sizes are the sums over the files, even over a value of its own.
    mediaInfo.setUInt64('FIda', 5);
    // The sum is 1000 + 2000; the 5 stored on the media info neither replaces it nor adds to it.
    EXPECT_EQ(mediaInfo.getUInt64('FIda'), 3000u);
    EXPECT_EQ(mediaInfo.getUInt64('FIrs'), 30u);
}

TEST(MultiFileMediaInfo, DurationIsTheLongestFileAndFollowsChangesOfTheFiles)
{
    CMultiFileMediaInfo mediaInfo;
    EXPECT_EQ(mediaInfo.getDuration(), gZeroTime);
    mediaInfo.addFileMediaInfo(sMonoFile("Short.wav", 2));
    mediaInfo.addFileMediaInfo(sMonoFile("Long.wav", 5));
    // The longest file sits in the middle, so taking the first or the last length would fail.
    mediaInfo.addFileMediaInfo(sMonoFile("Middle.wav", 3));
    EXPECT_FLOAT_EQ(mediaInfo.getDuration().getSecondCount(), 5);
    // Picking the longest time keeps its unit: the result still counts samples, as the files do.
    EXPECT_EQ(mediaInfo.getDuration().getUnit(), CTimeInfo::kUnitSamples);

    // Replacing the files gives the new files' length, not the longest ever seen.
    mediaInfo.removeAllFileMediaInfos();
    // Removing the files has to bring the length back to zero, which a remembered maximum of 5
    // seconds would prevent.
    EXPECT_EQ(mediaInfo.getDuration(), gZeroTime);
    mediaInfo.addFileMediaInfo(sMonoFile("Replacement.wav", 1));
    EXPECT_FLOAT_EQ(mediaInfo.getDuration().getSecondCount(), 1);

    // A file that was shortened in place counts with its new length.
    mediaInfo.getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->getDuration() = sSeconds(0.5f);
    // The track is changed behind the media info's back, with no call on the media info itself, so
    // the length must be worked out from the tracks as they are now.
    EXPECT_FLOAT_EQ(mediaInfo.getDuration().getSecondCount(), 0.5f);
}

// Each file gets 1152000, which is 48000 samples of 24 bits, and the total is 6912000.
TEST(MultiFileMediaInfo, BitRateIsTheSumOfItsFiles)
{
    CMultiFileMediaInfo mediaInfo;
    sAddSplitSet(mediaInfo);
    for (UInt32 i = 0; i < mediaInfo.getNumFileMediaInfos(); i++)
        mediaInfo.getFileMediaInfoAtIndex(i)->getAudioTrackMediaInfoAtIndex(0)->setBitRate(1152000);
    EXPECT_EQ(mediaInfo.getBitRate(), 6u * 1152000u);
}

TEST(MultiFileMediaInfo, ArchiveRoundTripWithAnnotationsAndFiles)
{
    CMultiFileMediaInfo written;
    sAddSplitSet(written);
    // These two bytes exist to show that they are dropped when the file info is archived as part
    // of a media info.
    written.getFileMediaInfoAtIndex(0)->setFileSettings(CData("\x01\x02", 2));
    written.setString('TIT2', CString("Edited"));
    CMarker* marker = new CMarker();
    marker->mName = CString("Cue");
    written.getMediaFileMetadata().mMarkers.add(marker);

    // Writes the asset to a fresh dictionary, from which a second asset is then read and compared.
    CDictionaryX dictionary = writeToNewDictionary(written);
    EXPECT_EQ(dictionary.getArray(CString("fileInfos")).getCount(), 6u);
    EXPECT_TRUE(dictionary.containsKey(CString("mediaFileMetadata")));

    CMultiFileMediaInfo read(dictionary, 0);
    ASSERT_EQ(read.getNumFileMediaInfos(), 6u);
    // Files created while reading need their owner set too, just as added ones do.
    EXPECT_EQ(read.getFileMediaInfoAtIndex(3)->getOwner(), &read);
    EXPECT_EQ(sMultiFileUTF8(read.getString('TIT2')), "Edited");
    ASSERT_EQ(read.getMediaFileMetadata().mMarkers.getCount(), 1u);
    EXPECT_EQ(sMultiFileUTF8(read.getMediaFileMetadata().mMarkers[0]->mName), "Cue");
    // File infos kept in a media info carry no format settings.
    EXPECT_TRUE(read.getFileMediaInfoAtIndex(0)->getFileSettings().isEmpty());
    // The copy that was read has no format settings, so the source must lose its own before the
    // two can compare as equal.
    written.getFileMediaInfoAtIndex(0)->setFileSettings(CData());
    EXPECT_TRUE(read.isEqual(written));

    // Without files only the media-info keys and the annotations are written.
    CMultiFileMediaInfo empty;
    CDictionaryX emptyDictionary = writeToNewDictionary(empty);
    // The key for the files is left out altogether instead of holding an empty array, while the
    // annotations are written even when there are none.
    EXPECT_FALSE(emptyDictionary.containsKey(CString("fileInfos")));
    EXPECT_TRUE(emptyDictionary.containsKey(CString("mediaFileMetadata")));
    // Reading must cope with a dictionary that has neither key and give an asset without files.
    CMultiFileMediaInfo readEmpty(CDictionaryX(), 0);
    EXPECT_EQ(readEmpty.getNumFileMediaInfos(), 0u);
}

// Covers the older layout, where markers and fades sat inside the first entry of "fileInfos".
// Reading appends them to the annotations kept in "mediaFileMetadata".
TEST(MultiFileMediaInfo, OlderDocumentsKeptAnnotationsInTheFirstFileInfo)
{
    // The media's own marker first, then those of the first file info; the second file's are ignored.
    auto markerArray = [](std::initializer_list<const char*> names) {
        // Turns names into an array of marker dictionaries in the given order, which the index
        // checks below depend on.
        CArrayX array;
        for (const char* name : names) {
            CMarker marker;
            marker.mName = CString(name);
            array += marker.getDictionary();
        }
        return array;
    };
    CDictionaryX metadata;
    metadata.setArray(CString("markers"), markerArray({"Own"}));
    CDictionaryX firstFile;
    firstFile.setString(CString("filename"), CString("First.aif"));
    firstFile.setArray(CString("markers"), markerArray({"Legacy 1", "Legacy 2"}));
    // A default fade is enough, since only the number of fades is checked.
    CFade fade;
    CArrayX fades;
    fades += fade.getDictionary();
    firstFile.setArray(CString("fades"), fades);
    CDictionaryX secondFile;
    secondFile.setArray(CString("markers"), markerArray({"Ignored"}));
    CArrayX fileInfos;
    fileInfos += firstFile;
    fileInfos += secondFile;
    CDictionaryX dictionary;
    dictionary.setDictionary(CString("mediaFileMetadata"), metadata);
    dictionary.setArray(CString("fileInfos"), fileInfos);

    CMultiFileMediaInfo read(dictionary, 0);
    const CMediaFileMetadata& annotations = read.getMediaFileMetadata();
    // One own marker and two from the first file make three; a fourth would mean the second file's
    // had been taken as well.
    ASSERT_EQ(annotations.mMarkers.getCount(), 3u);
    EXPECT_EQ(sMultiFileUTF8(annotations.mMarkers[0]->mName), "Own");
    EXPECT_EQ(sMultiFileUTF8(annotations.mMarkers[1]->mName), "Legacy 1");
    EXPECT_EQ(sMultiFileUTF8(annotations.mMarkers[2]->mName), "Legacy 2");
    EXPECT_EQ(annotations.mFades.getCount(), 1u);
    EXPECT_EQ(sMultiFileUTF8(read.getFileMediaInfoAtIndex(0)->getFilename()), "First.aif");
}

TEST(MultiFileMediaInfo, CopiesOwnTheirFiles)
{
    CMultiFileMediaInfo original;
    sAddSplitSet(original);
    original.setString('TIT2', CString("Edited"));
    original.getMediaFileMetadata().mMarkers.add(new CMarker());

    std::unique_ptr<CMultiFileMediaInfo> clone(static_cast<CMultiFileMediaInfo*>(original.clone()));
    // The clone must report the type of a media info, which also backs up the static_cast above.
    EXPECT_EQ(clone->getTypeID(), UInt32('MeIn'));
    ASSERT_EQ(clone->getNumFileMediaInfos(), 6u);
    // The files are copied deeply: new objects whose owner is the clone, so the original's files
    // stay with the original.
    EXPECT_NE(clone->getFileMediaInfoAtIndex(0), original.getFileMediaInfoAtIndex(0));
    EXPECT_EQ(clone->getFileMediaInfoAtIndex(0)->getOwner(), clone.get());
    EXPECT_EQ(clone->getMediaFileMetadata().mMarkers.getCount(), 1u);
    EXPECT_TRUE(clone->isEqual(original));

    // Renaming a file in the clone checks both sides of the copy: the comparison has to notice it,
    // and the original must keep its name.
    clone->getFileMediaInfoAtIndex(5)->setFilename(CString("Take.S.wav"));
    EXPECT_FALSE(clone->isEqual(original));
    EXPECT_EQ(sMultiFileUTF8(original.getFileMediaInfoAtIndex(5)->getFilename()), "Take.Rs.wav");

    // Annotations are not compared.
    CMultiFileMediaInfo assigned;
    assigned = original;
    // The assigned asset now has two markers against the original's one, and they still compare as
    // equal.
    assigned.getMediaFileMetadata().mMarkers.add(new CMarker());
    EXPECT_TRUE(assigned.isEqual(original));
}

TEST(MultiFileMediaInfo, SearchWorkersReadOverviewsAtOnce)
{
    // Assets whose overviews nobody asked for yet, read by several workers at the same time as the search
    // engine does: each asset has one overview, and an asset without tracks the shared empty one.
    constexpr int kAssetCount = 1024;
    // Each worker goes through all assets in the same order, so several are likely to ask for the
    // same overview for the first time together.
    constexpr int kWorkerCount = 8;
    std::vector<std::unique_ptr<CMultiFileMediaInfo>> assets;
    for (int i = 0; i < kAssetCount; i++) {
        assets.push_back(std::make_unique<CMultiFileMediaInfo>());
        // Every fourth asset stays without files: 256 of the 1024 use the shared overview and 768
        // have a track of their own.
        if ((i % 4) != 0)
            assets.back()->addFileMediaInfo(sMonoFile("Take.wav"));
    }

    // One list per worker, created before the threads start. A worker appends to its own list
    // alone, so the lists need no lock.
    std::vector<std::vector<const CAudioWaveformOverview*>> seen(kWorkerCount);
    std::atomic<bool> start{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkerCount; w++)
        workers.emplace_back([&, w] {
            // Workers wait here until all of them exist; otherwise the first could be finished
            // before the last is started.
            while (!start.load())
                std::this_thread::yield();
            for (const std::unique_ptr<CMultiFileMediaInfo>& asset : assets) {
                CAudioWaveformOverview& overview = asset->getAudioWaveformOverview(-1);
                Float32 min = 0, max = 0;
                // Reads from the overview as well, so that its contents are accessed concurrently
                // and not just its address.
                overview.getMinMax(0, 256, min, max);
                seen[w].push_back(&overview);
            }
        });
    start.store(true);
    for (std::thread& worker : workers)
        worker.join();

    // The workers are joined by now, so the lists can be read. Worker 0 is the reference; a
    // differing address means two overviews were handed out for one asset.
    for (int w = 1; w < kWorkerCount; w++)
        EXPECT_EQ(seen[w], seen[0]) << w;
    EXPECT_EQ(seen[0][0], seen[0][4]); // the shared empty overview
    // Assets 1 and 2 both have a file, so each must have an overview of its own.
    EXPECT_NE(seen[0][1], seen[0][2]);
}

// Search and analysis read durations on their own threads while nothing changes the media; reading must
// not write, and after a change of the tracks every reader sees the new length.
TEST(MultiFileMediaInfo, DurationsAreReadFromManyThreadsAtOnce)
{
    // On const objects getDuration has to return a time by value; is_same_v would be false for a
    // reference. Readers thus hold their own copy and no reference into shared state.
    static_assert(
        std::is_same_v<decltype(std::declval<const CMultiFileMediaInfo&>().getDuration()), CTimeInfo>);
    static_assert(std::is_same_v<decltype(std::declval<const CFileMediaInfo&>().getDuration()), CTimeInfo>);
    static_assert(std::is_same_v<decltype(std::declval<const CMediaInfo&>().getDuration()), CTimeInfo>);

    constexpr int kMediaCount = 64;
    constexpr int kReaderCount = 8;
    std::vector<std::unique_ptr<CMultiFileMediaInfo>> media;
    for (int i = 0; i < kMediaCount; i++) {
        media.push_back(std::make_unique<CMultiFileMediaInfo>());
        media.back()->addFileMediaInfo(sMonoFile("Short.wav", 1));
        // The longer file lasts 2 + i seconds, from 2 to 65, so every asset has a different
        // expected length that exceeds the first file's 1 second.
        media.back()->addFileMediaInfo(sMonoFile("Long.wav", Float32(2 + i)));
    }

    // Every reader reads every duration many times, through a const view as the workers have it, and
    // counts what differs from the expected length.
    auto readAll = [&](auto expectedSeconds) {
        // The readers share this counter, so it is atomic; it is returned after the joins, when no
        // reader can still add to it.
        std::atomic<int> wrong{0};
        std::atomic<bool> start{false};
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaderCount; r++)
            readers.emplace_back([&] {
                while (!start.load())
                    std::this_thread::yield();
                for (int round = 0; round < 50; round++)
                    for (int i = 0; i < kMediaCount; i++) {
                        const CMultiFileMediaInfo& mediaInfo = *media[size_t(i)];
                        // Calling through the base class must reach the same calculation as
                        // calling through the derived type.
                        const CMediaInfo& base = mediaInfo;
                        Float32 seconds = mediaInfo.getDuration().getSecondCount();
                        if ((seconds != expectedSeconds(i)) ||
                            (base.getDuration().getSecondCount() != seconds))
                            wrong++;
                    }
            });
        start.store(true);
        for (std::thread& reader : readers)
            reader.join();
        return wrong.load();
    };

    // Eight readers, 50 rounds and 64 assets make 25600 checks in each call of readAll. The
    // changes between calls happen while no reader is running.
    EXPECT_EQ(readAll([](int i) { return sSeconds(Float32(2 + i)).getSecondCount(); }), 0);

    // The tracks change in place (the longer file shrinks below the shorter one), then the longer
    // file loses its tracks and keeps the length they had last.
    for (int i = 0; i < kMediaCount; i++)
        media[size_t(i)]->getFileMediaInfoAtIndex(1)->getAudioTrackMediaInfoAtIndex(0)->getDuration() =
            sSeconds(0.5f);
    // The second file now lasts 0.5 seconds, so the first file's 1 second decides the length.
    EXPECT_EQ(readAll([](int) { return sSeconds(1).getSecondCount(); }), 0);
    for (int i = 0; i < kMediaCount; i++) {
        CFileMediaInfo* file = media[size_t(i)]->getFileMediaInfoAtIndex(0);
        // No duration is read between this change and the removal below, so the length that is
        // kept cannot stem from an earlier read.
        file->getAudioTrackMediaInfoAtIndex(0)->getDuration() = sSeconds(Float32(3 + i));
        file->removeAllTrackMediaInfos();
    }
    // The file without tracks still counts with 3 + i seconds against the other file's 0.5.
    EXPECT_EQ(readAll([](int i) { return sSeconds(Float32(3 + i)).getSecondCount(); }), 0);
}
