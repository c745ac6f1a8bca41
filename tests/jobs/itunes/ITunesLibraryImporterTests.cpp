// The iTunes library importer over libraries written by Python's plistlib, with audio files made by sox
// (and MPEG-4 files converted from them by ffmpeg) and album artwork cache files written here: the
// libraries it builds, the fields and artwork its assets get, the sets of the playlists, the events of a
// run and the ends of failed runs. Damaged artwork files give no artwork and the run still ends.
#include "../../CommandOutput.h"
#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../../WaitUntil.h"

#include "framework/CURLX.h"
#include "jobs/itunes/CITunesLibraryImporter.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "media/CMP4MetadataItems.h"
#include "media/MediaStartup.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testcommand::sRun;

namespace {

// What the listener heard: the kinds in order, and the parameters that matter.
class CITunesRecordingListener : public CEventHandler
{
public:
    // Each event's kind is recorded before any branch looks at it, so mKinds also holds kinds that
    // no branch handles. It is stored as four-character text, which lets a test compare it with a
    // literal such as "iTu3".
    UInt64 handleEvent(const CEvent& event) override
    {
        OSType kind = event.getKind();
        mKinds.push_back(CString::forOSType(kind, false).getUTF8String());
        if (kind == kITunesImportTrackEventKind) {
            auto* name =
                static_cast<const CString*>(event.getObjectParameter(kITunesImportTrackNameParameter));
            // An event without a name still adds an empty entry, which keeps mTrackNames in step
            // with mTrackCounts.
            mTrackNames.push_back((name != nullptr) ? name->getUTF8String() : std::string());
            // Tracks done come first and the total second, so a finished run over seven tracks
            // ends with the pair (7, 7).
            mTrackCounts.push_back({UInt32(event.getParameter(kITunesImportTracksDoneParameter, 'magn', 4)),
                                    UInt32(event.getParameter(kITunesImportTrackCountParameter, 'magn', 4))});
        } else if (kind == kITunesImportPlaylistEventKind) {
            auto* name =
                static_cast<const CString*>(event.getObjectParameter(kITunesImportPlaylistNameParameter));
            mPlaylistNames.push_back((name != nullptr) ? name->getUTF8String() : std::string());
        } else if ((kind == 'Imp2') && mOnFirstLibraryFinished) {
            // The callback is taken out of the member and the member cleared before the call, so
            // it runs for the first 'Imp2' event only, even if the call itself leads to another.
            // The explicit clearing is needed because a moved-from std::function may still hold
            // something.
            auto proc = std::move(mOnFirstLibraryFinished);
            mOnFirstLibraryFinished = nullptr;
            proc();
        } else if (kind == kITunesImportEndedEventKind) {
            // The result is stored before mEnded is raised, because runImport() waits on mEnded
            // and the tests read mResult after it.
            mResult = event.getParameter(kITunesImportResultParameter, 'ucom', 8);
            mEnded++;
        }
        return kNoError;
    }

    // Needed between two runs in one test: with mEnded left at 1, the wait in runImport() would be
    // over at once and the old result would be read. The callback in mOnFirstLibraryFinished is
    // left as it is.
    void reset()
    {
        mKinds.clear();
        mTrackNames.clear();
        mTrackCounts.clear();
        mPlaylistNames.clear();
        mResult = 0xFFFFFFFFFFFFFFFF;
        mEnded = 0;
    }

    int count(const char* kind) const
    {
        int n = 0;
        for (const std::string& k : mKinds)
            n += (k == kind) ? 1 : 0;
        return n;
    }

    std::vector<std::string> mKinds;
    // Names and counts are appended in the order the events arrive, one entry for each track
    // event.
    std::vector<std::string> mTrackNames;
    std::vector<std::pair<UInt32, UInt32>> mTrackCounts;
    std::vector<std::string> mPlaylistNames;
    // Starts as a value no test expects, so a run whose end event never came can't pass for the
    // success code 0.
    UInt64 mResult = 0xFFFFFFFFFFFFFFFF;
    int mEnded = 0;
    // Optional; when empty, 'Imp2' events are recorded and nothing more.
    std::function<void()> mOnFirstLibraryFinished;
};

// One track as writeLibrary() pastes it into Python source. The texts land between single quotes
// without escaping, so they must not contain a quote or a backslash.
struct STrack
{
    int mID;
    std::string mName;
    // Relative to the test's folder; the file need not exist, which is how a missing track is
    // made.
    std::string mPath;
    // Sixteen hexadecimal digits. writeArtwork() takes the last three as folder names, so a track
    // and its artwork file must be given the same text.
    std::string mPersistentID;
    // The tests give 1 to the tracks whose artwork matters and 0 to the others. It is written as
    // given, whether or not a cache file exists.
    int mArtworkCount;
    // More members of the track's Python dict, "'Key': value, …".
    std::string mExtra;
};

// One playlist for writeLibrary(). The IDs are written as they stand, so a list may name a track
// twice or name one that isn't in the library.
struct SPlaylist
{
    std::string mName;
    bool mMaster;
    std::vector<int> mTrackIDs;
};

// Used both as the library's persistent ID in Library.xml and in the folder and file names of the
// artwork cache. The two must agree, or the artwork would lie under another library's name.
const char* kLibraryID = "0123456789ABCDEF";

// A test first makes its audio and artwork files, then calls writeLibrary(), then runImport(), and
// reads the outcome from mListener and CDatabase. Two music folders are in play: "Music" below the
// test's folder, which the library names, and sUserMusic, which holds only the artwork cache.
class ITunesLibraryImporter : public CTestFolderFixture
{
protected:
    // Both environment variables must be set before the test program starts, since a std::string
    // can't be built from the null pointer getenv() gives for an absent one.
    static void SetUpTestSuite()
    {
        // The user's music folder, where the artwork cache lies, is found once per process: it is set
        // before anything asks for it.
        std::string home = std::getenv("BRINDLEWOOD_JOBS_TEST_HOME");
        std::string config = std::getenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(config);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it.
        std::ofstream(config + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"" << home << "/music\"\n";
        sUserMusic = home + "/music";
    }

    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        // The tests count libraries and look sets up by name across the whole database, so each
        // has to start from an empty one.
        CDatabase::resetForTesting();
        // This has to stand before the removal below. If the music folder resolved to another
        // place, the assertion leaves SetUp() and nothing is deleted.
        ASSERT_EQ(CFolderX::getUserMusicFolder().getPath().getUTF8String(), sUserMusic);
        std::error_code error;
        // Artwork of an earlier test must go, because the tests reuse persistent IDs such as
        // 0000000000000001 and would pick up each other's images. With the error code, a failure
        // to remove doesn't throw.
        std::filesystem::remove_all(sUserMusic, error);
        makeFolder("Music");
    }
    void TearDown() override
    {
        CDatabase::resetForTesting();
        CTestFolderFixture::TearDown();
    }

    // An audio file by sox; MPEG-4 by ffmpeg from a sox file.
    void makeAudio(const std::string& name)
    {
        // The name may contain folders, as in "Music/Artist/Album/one.mp3"; they are made here, so
        // callers don't prepare them.
        std::filesystem::create_directories(std::filesystem::path(pathOf(name)).parent_path());
        // For "three.m4a" sox first writes "three.m4a.wav", ffmpeg encodes that as AAC, and the
        // intermediate file is deleted so that it doesn't stay beside the track.
        if (name.ends_with(".m4a")) {
            sRun("sox -n -r 44100 -c 2 '" + pathOf(name) + ".wav' synth 0.2 sine 440");
            sRun("ffmpeg -loglevel error -y -i '" + pathOf(name) + ".wav' -c:a aac '" + pathOf(name) + "'");
            std::filesystem::remove(pathOf(name) + ".wav");
        } else
            sRun("sox -n -r 44100 -c 2 '" + pathOf(name) + "' synth 0.2 sine 440");
    }

    // The library file by Python's plistlib; locations are file URLs of paths below the test's folder.
    void writeLibrary(const std::vector<STrack>& tracks, const std::vector<SPlaylist>& playlists,
                      const std::string& musicFolder = "Music/")
    {
        // The script is assembled as text and takes the base folder as its argument. Its url()
        // percent-escapes the path, leaving slashes alone, so a space in a folder name reaches the
        // library as %20.
        std::string script = "import plistlib, sys, urllib.parse\n"
                             "def url(p): return 'file://localhost' + urllib.parse.quote(p)\n"
                             "base = sys.argv[1]\n"
                             "tracks = {}\n";
        for (const STrack& track : tracks) {
            // The key in the tracks dictionary is the ID as a string, since property list keys are
            // strings, while 'Track ID' inside the record is an integer. With an empty mExtra the
            // record ends in a comma, which Python accepts.
            script += "tracks['" + std::to_string(track.mID) +
                      "'] = {'Track ID': " + std::to_string(track.mID) + ", 'Name': '" + track.mName +
                      "', 'Location': url(base + '/" + track.mPath + "'), 'Persistent ID': '" +
                      track.mPersistentID + "', 'Artwork Count': " + std::to_string(track.mArtworkCount) +
                      ", " + track.mExtra + "}\n";
        }
        script += "playlists = []\n";
        for (const SPlaylist& playlist : playlists) {
            // 'Master' is written only for the master playlist; the others lack the key instead of
            // carrying a false value.
            script += "playlists.append({'Name': '" + playlist.mName + "', " +
                      (playlist.mMaster ? "'Master': True, " : "") + "'Playlist Items': [";
            for (int id : playlist.mTrackIDs)
                script += "{'Track ID': " + std::to_string(id) + "}, ";
            script += "]})\n";
        }
        // The music folder's URL keeps the slash at the end of musicFolder, so it is a prefix of
        // the locations of the tracks below it and not of a sibling such as "Music2".
        script += "library = {'Major Version': 1, 'Library Persistent ID': '" + std::string(kLibraryID) +
                  "', 'Music Folder': url(base + '/" + musicFolder +
                  "'), 'Tracks': tracks, 'Playlists': playlists}\n"
                  "with open(base + '/Library.xml', 'wb') as f: plistlib.dump(library, f)\n";
        makeFile("make-library.py", script);
        sRun("python3 '" + pathOf("make-library.py") + "' '" + mFolder + "'");
    }

    // An artwork cache file of the track under "Cache" or "Download" of the user's music folder.
    static void writeArtwork(const char* root, const std::string& persistentID, const std::string& contents)
    {
        // Gives the hexadecimal digit at that place from the end as two decimal digits. For
        // 00000000000000A1, digit(1) is "01", digit(2) is "10" for A, and digit(3) is "00", so the
        // file goes into 01/10/00. Values run from 0 to 15, so three chars hold the text and its
        // terminator.
        auto digit = [&](size_t fromEnd) {
            int value = std::stoi(persistentID.substr(persistentID.size() - fromEnd, 1), nullptr, 16);
            char text[3];
            std::snprintf(text, sizeof(text), "%02d", value);
            return std::string(text);
        };
        std::string folder = sUserMusic + "/iTunes/Album Artwork/" + root + "/" + kLibraryID + "/" +
                             digit(1) + "/" + digit(2) + "/" + digit(3);
        std::filesystem::create_directories(folder);
        // Binary mode and a std::string keep the zero bytes of the artwork words; the whole length
        // is written, not just the part up to the first zero.
        std::ofstream(folder + "/" + kLibraryID + "-" + persistentID + ".itc", std::ios::binary) << contents;
    }

    // Runs the import of Library.xml to its end.
    void runImport(const std::string& name = "Library.xml")
    {
        // Each call makes a new importer, and the assignment destroys the one of an earlier run.
        // The importer gets a pointer to mListener, which therefore has to outlive it.
        mImporter = std::make_unique<CITunesLibraryImporter>(
            CFileX(CURLX(CString(pathOf(name)), false, CURLX::kPathStylePOSIX)), &mListener);
        // The assertions here leave only this function, not the calling test. That is why the
        // tests check mListener.mResult afterwards: it still has its starting value if no end was
        // heard.
        ASSERT_EQ(mImporter->start(), kNoError);
        // A successful start() only means the run has begun; its outcome arrives with the end
        // event.
        ASSERT_TRUE(testwait::waitUntil([this] { return mListener.mEnded > 0; }));
    }

    static CMediaAssetLibrary* library(const char* name)
    {
        return CDatabase::findMediaAssetLibraryByName(CString(name));
    }

    // Searches the library and its child libraries by file name alone and gives the first match,
    // so names should be unique within one tree. A null library gives null, which lets a caller
    // pass the result of library() straight in and have a missing library reported as a failed
    // expectation.
    static CMediaAsset* asset(CMediaAssetLibrary* library, const char* filename)
    {
        if (library == nullptr)
            return nullptr;
        CMediaAssetArray assets = library->getAllMediaAssets();
        for (UInt32 i = 0; i < assets.getCount(); i++)
            if (assets[i]->getFilenamesString() == CString(filename))
                return assets[i];
        return nullptr;
    }

    // Gives the first set whose name matches exactly, or null. "Mix" therefore doesn't find "Mix
    // 2".
    static CMediaAssetSet* set(const char* name)
    {
        for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
            if (CDatabase::getMediaAssetSetAtIndex(i)->getName() == CString(name))
                return CDatabase::getMediaAssetSetAtIndex(i);
        return nullptr;
    }

    static std::string sUserMusic;
    CITunesRecordingListener mListener;
    // Declared after mListener on purpose to keep: members are destroyed in reverse order, so the
    // importer goes before the listener it points to.
    std::unique_ptr<CITunesLibraryImporter> mImporter;
};

std::string ITunesLibraryImporter::sUserMusic;

// A word of the artwork file, most significant byte first.
std::string sArtworkWord(UInt32 value)
{
    // The braces make a string of exactly four chars, zeros included: 16 becomes the bytes 00 00
    // 00 10.
    return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// An artwork file of one block holding the image; the block's length word and image offset as given.
std::string sArtworkFile(const std::string& image, TOptional<UInt32> blockLength = TOptional<UInt32>(),
                         UInt32 imageOffset = 12)
{
    // The file is a 16-byte header (its length, "itch", eight zero bytes) and one block (its
    // length, "item", the image offset, the image). Offsets count from the start of the block, so
    // 12 skips its three words. For the 48-byte kArtworkPNG the right block length is 60 and the
    // file has 76 bytes. Passing another length or offset makes a damaged file.
    UInt32 length = blockLength.hasValue() ? *blockLength : UInt32(12 + image.size());
    return sArtworkWord(16) + "itch" + std::string(8, '\0') + sArtworkWord(length) + "item" +
           sArtworkWord(imageOffset) + image;
}

// Just the PNG signature and filler, 48 bytes in all. It can't be decoded as a picture, but the
// tests need only its type and its bytes.
const std::string kArtworkPNG = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p');
// The explicit length 11 is needed because the text contains zero bytes; without it the string
// would stop after the fourth byte.
const std::string kArtworkJPEG = std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(30, 'j');

TEST_F(ITunesLibraryImporter, BuildsLibrariesAssetsAndSetsOfTheLibrary)
{
    makeAudio("Music/Artist/Album/one.mp3");
    makeAudio("Music/Artist/Album/two.wav");
    makeAudio("Music/Artist/Other/three.m4a");
    makeAudio("Music/top.wav");
    makeAudio("Elsewhere/ext.wav");
    makeAudio("Further/ext2.aiff");
    // This file has a header of 20 bytes: the length word and 16 filler bytes, followed by the
    // block taken from sArtworkFile() without its 16-byte header. The block is found only if the
    // header's length word is used instead of a fixed 16.
    writeArtwork("Cache", "00000000000000A1",
                 sArtworkWord(20) + std::string(16, 'h') + sArtworkFile(kArtworkPNG).substr(16));
    writeArtwork("Download", "00000000000000B2", sArtworkFile(kArtworkJPEG));
    // Track 5 has no audio file, and 999 is the ID of no track. The first "Mix" lists 1, 2, 2, 5
    // and 999, of which the assets of 1 and 2 are left.
    writeLibrary(
        {
            {1, "One", "Music/Artist/Album/one.mp3", "00000000000000A1", 1, "'Album': 'Weather'"},
            {2, "Two", "Music/Artist/Album/two.wav", "00000000000000A2", 0,
             "'Rating': 80, 'Part Of Gapless Album': True, 'Year': 1999"},
            {3, "Three", "Music/Artist/Other/three.m4a", "00000000000000B2", 1, ""},
            {4, "Top", "Music/top.wav", "00000000000000C3", 0, ""},
            {5, "Missing", "Music/Artist/Album/missing.wav", "00000000000000D4", 0, ""},
            {6, "Ext", "Elsewhere/ext.wav", "00000000000000E5", 0, ""},
            {7, "Ext2", "Further/ext2.aiff", "00000000000000F6", 0, ""},
        },
        {{"Library", true, {1, 2, 3, 4, 6, 7}}, {"Mix", false, {1, 2, 2, 5, 999}}, {"Mix", false, {4}}});

    CLogCapture log;
    runImport();
    // The log is taken before the first assertion so that its text can be shown with a failure.
    std::string logText = log.take();
    ASSERT_EQ(mListener.mResult, 0u) << logText;

    // The events of the run, in order.
    EXPECT_EQ(mListener.mKinds.front(), "iTu1");
    EXPECT_EQ(mListener.count("iTu2"), 1);
    // One event for each of the seven tracks in the library file, the missing one included.
    EXPECT_EQ(mListener.count("iTu3"), 7);
    EXPECT_EQ(mListener.mTrackCounts.back(), (std::pair<UInt32, UInt32>(7, 7)));
    EXPECT_EQ(mListener.count("iTu4"), 1);
    // The master playlist has its event too, although no set is made from it.
    EXPECT_EQ(mListener.mPlaylistNames, (std::vector<std::string>{"Library", "Mix", "Mix"}));
    EXPECT_EQ(mListener.count("iTu6"), 1);
    EXPECT_EQ(mListener.mKinds.back(), "iTu7");
    EXPECT_EQ(mListener.mEnded, 1);
    // The missing track is logged with its persistent ID and still counted.
    EXPECT_NE(logText.find("iTunes Library Importer - Not a valid file or file not found: (00000000000000D4) "
                           "file://localhost" +
                           mFolder + "/Music/Artist/Album/missing.wav"),
              std::string::npos)
        << logText;

    // One library below the music folder with children for its subfolders, one per outside folder.
    CMediaAssetLibrary* top = library("iTunes Library");
    // ASSERT instead of EXPECT, because the pointer is used in the lines that follow.
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getLocation().getPath().getUTF8String(), pathOf("Music"));
    ASSERT_EQ(top->getNumChildren(), 1u);
    CMediaAssetLibrary* artist = top->getChildAtIndex(0);
    EXPECT_EQ(artist->getName().getUTF8String(), "Artist");
    ASSERT_EQ(artist->getNumChildren(), 2u);
    EXPECT_NE(asset(top, "top.wav"), nullptr);
    // Only top.wav lies directly in the music folder. The total of 4 adds one.mp3, two.wav and
    // three.m4a from the child libraries; the missing track gives no asset.
    EXPECT_EQ(top->getNumMediaAssets(), 1u);
    EXPECT_EQ(top->getTotalNumMediaAssets(), 4u);
    CMediaAssetLibrary* external = library("iTunes External Library");
    // The first external library has the plain name and the next is numbered from 2. Elsewhere
    // sorts before Further, so it gets the plain one.
    CMediaAssetLibrary* external2 = library("iTunes External Library 2");
    ASSERT_NE(external, nullptr);
    ASSERT_NE(external2, nullptr);
    EXPECT_EQ(external->getLocation().getPath().getUTF8String(), pathOf("Elsewhere"));
    EXPECT_NE(asset(external, "ext.wav"), nullptr);
    EXPECT_NE(asset(external2, "ext2.aiff"), nullptr);
    // Child libraries aren't counted here: the tree under "iTunes Library" counts as one, and the
    // two external libraries make three.
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 3u);

    // Fields of the track on its asset.
    CMediaAsset* two = asset(top, "two.wav");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getString('iTNa').getUTF8String(), "Two");
    EXPECT_EQ(two->getUInt32('iTRa'), 80u);
    EXPECT_EQ(two->getUInt32('iTYr'), 1999u);
    // The boolean flag becomes the text "Yes", while rating and year above stay numbers.
    EXPECT_EQ(two->getString('iTGA').getUTF8String(), "Yes");
    EXPECT_EQ(asset(top, "one.mp3")->getString('iTAl').getUTF8String(), "Weather");

    // Artwork: the MP3's from "Cache" as a front cover, the MPEG-4 file's from "Download" as cover art.
    SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(*asset(top, "one.mp3"));
    // getPicture() hands over an object that the caller has to release with destroy(), as is done
    // below once the image bytes have been compared.
    EXPECT_EQ(picture->getImageType(), UInt32('PNG '));
    EXPECT_EQ(picture->getPictureType(), 3u);
    EXPECT_TRUE(picture->getDescription().isEmpty());
    EXPECT_EQ(std::string(static_cast<const char*>(picture->getImageData().getBytePtr()),
                          picture->getImageData().getLength()),
              kArtworkPNG);
    SID3TagAttachedPicture::destroy(picture);
    CMediaAsset* three = asset(top, "three.m4a");
    ASSERT_NE(three, nullptr);
    SMP4CoverArt* coverArt = SMP4CoverArt::createFromItemData(three->getData(kMP4CoverArtItemID));
    EXPECT_EQ(coverArt->getImageType(), OSType('JPEG'));
    SMP4CoverArt::destroy(coverArt);
    // Track 2 has an artwork count of 0 and no cache file, so it has no picture item.
    EXPECT_FALSE(two->hasValue('APIC'));

    // Playlists: none for the master, a second of the same name numbered, tracks listed twice added once,
    // items without an asset skipped.
    EXPECT_EQ(set("Library"), nullptr);
    ASSERT_NE(set("Mix"), nullptr);
    ASSERT_NE(set("Mix 2"), nullptr);
    EXPECT_EQ(set("Mix")->getNumMediaAssets(), 2u);
    EXPECT_TRUE(set("Mix")->containsMediaAsset(two));
    EXPECT_EQ(set("Mix 2")->getNumMediaAssets(), 1u);
    EXPECT_FALSE(mImporter->isRunning());
}

TEST_F(ITunesLibraryImporter, TracksOfOneFolderThatAreNotTogetherShareTheirLibraryOnlyBelowTheMusicFolder)
{
    makeAudio("Music/A/x.wav");
    makeAudio("Music/A/z.wav");
    makeAudio("Music/A/y/w.wav");
    makeAudio("Out/x.wav");
    makeAudio("Out/z.wav");
    makeAudio("Out/y/w.wav");
    // Sorted by location: A/x, A/y/w, A/z — the folder A comes back after its subfolder.
    writeLibrary({{1, "x", "Music/A/x.wav", "0000000000000001", 0, ""},
                  {2, "z", "Music/A/z.wav", "0000000000000002", 0, ""},
                  {3, "w", "Music/A/y/w.wav", "0000000000000003", 0, ""},
                  {4, "ox", "Out/x.wav", "0000000000000004", 0, ""},
                  {5, "oz", "Out/z.wav", "0000000000000005", 0, ""},
                  {6, "ow", "Out/y/w.wav", "0000000000000006", 0, ""}},
                 {});
    runImport();
    ASSERT_EQ(mListener.mResult, 0u);
    CMediaAssetLibrary* top = library("iTunes Library");
    ASSERT_NE(top, nullptr);
    // A single child shows that the second visit to folder A found the library made at the first
    // one and put z.wav beside x.wav.
    ASSERT_EQ(top->getNumChildren(), 1u);
    CMediaAssetLibrary* a = top->getChildAtIndex(0);
    EXPECT_EQ(a->getNumMediaAssets(), 2u);
    ASSERT_EQ(a->getNumChildren(), 1u);
    EXPECT_EQ(a->getChildAtIndex(0)->getNumMediaAssets(), 1u);
    // Outside: Out/x, then Out/y/w, then Out/z again in a library of its own.
    EXPECT_NE(asset(library("iTunes External Library"), "x.wav"), nullptr);
    // Outside the music folder no tree is built: Out/y isn't a child of the library for Out, and
    // each change of folder along the sorted locations opens the next numbered library.
    EXPECT_NE(asset(library("iTunes External Library 2"), "w.wav"), nullptr);
    EXPECT_NE(asset(library("iTunes External Library 3"), "z.wav"), nullptr);
}

TEST_F(ITunesLibraryImporter, FailedRunsEndWithTheirCode)
{
    struct SCase
    {
        const char* mName;
        std::string mContents; // empty: no file at all
        UInt64 mResult;
    };
    // A file that is no property list and one whose top level isn't a dictionary share code 1; a
    // readable library without one existing track file gives code 2. A missing library file is
    // reported under 'Posx' instead of 'iTun'.
    const SCase kCases[] = {
        {"not a property list", "this is no XML", makeResultCode('iTun', 1)},
        {"a property list of an array", "<?xml version=\"1.0\"?><plist><array/></plist>",
         makeResultCode('iTun', 1)},
        {"no track file exists",
         "<?xml version=\"1.0\"?><plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key>"
         "<string>file://localhost/nowhere/at/all.wav</string></dict></dict></dict></plist>",
         makeResultCode('iTun', 2)},
        {"no file", "", makeResultCode('Posx', 2)},
    };
    for (const SCase& failure : kCases) {
        SCOPED_TRACE(failure.mName);
        // The listener is shared by the four cases, so its counts have to be cleared before each
        // run.
        mListener.reset();
        // The file of the case before must be gone, or the last case, which writes none, would
        // read it. Removing a file that isn't there is no error.
        std::filesystem::remove(pathOf("Library.xml"));
        if (!failure.mContents.empty())
            makeFile("Library.xml", failure.mContents);
        CLogCapture log;
        // runImport() also asserts that start() succeeds, so even a missing library file must be
        // reported through the end event and not by start().
        runImport();
        EXPECT_EQ(mListener.mResult, failure.mResult);
        EXPECT_EQ(mListener.mEnded, 1);
        // A failed run ends in the state kStateDone; the failure is told by the result, not by the
        // state.
        EXPECT_EQ(mImporter->getState(), CITunesLibraryImporter::kStateDone);
    }
}

TEST_F(ITunesLibraryImporter, DamagedOrMissingArtworkGivesNoneAndExistingCoverArtStays)
{
    makeAudio("Music/zero.mp3");
    makeAudio("Music/past-block.mp3");
    makeAudio("Music/past-end.mp3");
    makeAudio("Music/missing.mp3");
    // A file that carries its own front cover, made by ffmpeg from a sox file and a sox spectrogram.
    sRun("sox -n -r 44100 -c 2 '" + pathOf("covered.wav") + "' synth 0.2 sine 440");
    // The -r option draws the spectrogram without axes or legend. All that matters is that the
    // result is a real PNG file.
    sRun("sox '" + pathOf("covered.wav") + "' -n spectrogram -r -x 100 -y 65 -o '" + pathOf("cover.png") +
         "'");
    // "-c:v copy" puts the PNG into the tag without encoding it again, so its length can be
    // compared with cover.png further down.
    sRun("ffmpeg -loglevel error -y -i '" + pathOf("covered.wav") + "' -i '" + pathOf("cover.png") +
         "' -map 0:a -map 1:v -c:a libmp3lame -c:v copy -id3v2_version 3 -disposition:v attached_pic '" +
         pathOf("Music/covered.mp3") + "'");
    // A block length of 0: a reader that moves on by the block's length would stay at the same
    // block forever.
    writeArtwork("Cache", "0000000000000001", sArtworkFile(kArtworkPNG, 0));
    // The block length is right, 60, but the image offset points far behind the block's end.
    writeArtwork("Cache", "0000000000000002", sArtworkFile(kArtworkPNG, TOptional<UInt32>(), 0x7FFFFFF0));
    // The block claims to be far longer than the file. It starts at byte 16, and 16 + 0xFFFFFFF0
    // is 0 in 32 bits, so a check that adds the two without care for overflow would accept it.
    writeArtwork("Cache", "0000000000000003", sArtworkFile(kArtworkPNG, 0xFFFFFFF0));
    // An undamaged file, so when the covered track keeps its own picture, that isn't for lack of
    // another.
    writeArtwork("Cache", "0000000000000005", sArtworkFile(kArtworkPNG));
    // Track 4 claims one artwork but has no cache file, which is the case that is logged below.
    writeLibrary({{1, "zero", "Music/zero.mp3", "0000000000000001", 1, ""},
                  {2, "past block", "Music/past-block.mp3", "0000000000000002", 1, ""},
                  {3, "past end", "Music/past-end.mp3", "0000000000000003", 1, ""},
                  {4, "missing", "Music/missing.mp3", "0000000000000004", 1, ""},
                  {5, "covered", "Music/covered.mp3", "0000000000000005", 1, ""}},
                 {});
    CLogCapture log;
    runImport();
    std::string logText = log.take();
    ASSERT_EQ(mListener.mResult, 0u) << logText;
    CMediaAssetLibrary* top = library("iTunes Library");
    for (const char* name : {"zero.mp3", "past-block.mp3", "past-end.mp3", "missing.mp3"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(asset(top, name), nullptr);
        // The item is asked through its class, which the test also uses to read pictures, so a
        // picture of any kind would be noticed.
        EXPECT_FALSE(CID3TagAttachedPictureMetadataItem().hasValue(*asset(top, name)));
    }
    EXPECT_NE(logText.find("iTunes Library Importer - Unable to load artwork for file file://localhost" +
                           mFolder + "/Music/missing.mp3 (0000000000000004)"),
              std::string::npos)
        << logText;
    // The asset's own cover stays: the cache's image is not put over it.
    ASSERT_NE(asset(top, "covered.mp3"), nullptr);
    SID3TagAttachedPicture* picture =
        CID3TagAttachedPictureMetadataItem::getPicture(*asset(top, "covered.mp3"));
    EXPECT_EQ(picture->getImageType(), UInt32('PNG '));
    // Both images are PNGs, so the type can't tell them apart. The length can: the cache's image
    // has 48 bytes, and cover.png, a full PNG file, has more.
    EXPECT_EQ(picture->getImageData().getLength(), UInt32(std::filesystem::file_size(pathOf("cover.png"))));
    SID3TagAttachedPicture::destroy(picture);
}

TEST_F(ITunesLibraryImporter, DestroyedWhileImportingLeavesNoEmptyExternalLibrary)
{
    // Three folders outside the music folder give three external libraries if the run goes
    // through; Music/d.wav belongs to the main library.
    for (const char* name : {"One/a.wav", "Two/b.wav", "Three/c.wav", "Music/d.wav"})
        makeAudio(name);
    writeLibrary({{1, "a", "One/a.wav", "0000000000000001", 0, ""},
                  {2, "b", "Two/b.wav", "0000000000000002", 0, ""},
                  {3, "c", "Three/c.wav", "0000000000000003", 0, ""},
                  {4, "d", "Music/d.wav", "0000000000000004", 0, ""}},
                 {});
    bool paused = false;
    // Runs inside the listener's handling of the first 'Imp2' event. Pausing there holds the run
    // in its middle, so that the destruction below can't come after its end.
    mListener.mOnFirstLibraryFinished = [&] {
        mImporter->pause();
        paused = true;
    };
    // runImport() can't be used here: it waits for an end event, and this run is never to have
    // one.
    mImporter = std::make_unique<CITunesLibraryImporter>(
        CFileX(CURLX(CString(pathOf("Library.xml")), false, CURLX::kPathStylePOSIX)), &mListener);
    ASSERT_EQ(mImporter->start(), kNoError);
    ASSERT_TRUE(testwait::waitUntil([&] { return paused; }));
    // Pausing doesn't change the state, which still says the importer is at work.
    EXPECT_EQ(mImporter->getState(), CITunesLibraryImporter::kStateImporting);
    // Destroys the paused importer, which has to stop the run and clear away the external
    // libraries that have no asset yet.
    mImporter.reset();

    // The libraries that got their asset before the stop stay; those still empty are gone.
    UInt32 externals = 0;
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetLibraries(); i++) {
        CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(i);
        // The main library is named "iTunes Library" and lacks this prefix, so it isn't held to
        // the rule about empty libraries.
        if (!library->getName().hasPrefix(CString("iTunes External Library")))
            continue;
        externals++;
        EXPECT_GT(library->getTotalNumMediaAssets(), 0u) << library->getName().getUTF8String();
    }
    // Fewer than the three a full run would leave, which shows that the run was really cut short.
    EXPECT_LT(externals, 3u);
    // Destroying a running importer sends no end event to the listener.
    EXPECT_EQ(mListener.mEnded, 0);
}

} // namespace
