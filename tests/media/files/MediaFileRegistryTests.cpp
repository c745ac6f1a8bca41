#include "media/files/CMediaFileRegistry.h"

#include "library/CMediaFileMetadata.h"
#include "library/MediaFormatServices.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../MediaFileRegistryRestore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stand-in formats with the system's registrations (file types, identifier names and priorities,
// extensions, read and write names) in the system's order. Each identifier records its call and accepts
// a file that starts with its magic bytes; a refusal leaves marks in the info it was given.
struct SStandInFormat
{
    // Four-character code that the read and write infos are registered under; the identifier also
    // stores it in the info of a file it accepts.
    UInt32 mFileType;
    // When this is null, sStartup registers no identifier, so the row's extensions, priority and
    // magic go unused.
    const char* mIDName; // none: the type is only named
    // Lower numbers are asked first: Sound Designer II with 1 comes before AIFF with 2, and AU
    // with 4 is among the last.
    SInt32 mPriority;
    std::vector<const char*> mExtensions;
    // Four bytes are compared, counting a literal's closing NUL: "ID3" matches only a file that
    // starts with I, D, 3 and a zero byte. A null pointer makes the identifier refuse every file.
    const char* mMagic;
    // One write info is registered per name, so the WAVE row yields two and an empty list yields
    // none.
    std::vector<const char*> mWriteNames;
    const char* mReadName;
};

// The row order is the registration order, which decides between equal priorities; moving a row
// changes the call lists the tests expect. The row index is also the template argument of
// sIdentify and sStartup, and startStandIns() has to be given the number of rows.
const std::vector<SStandInFormat> kFormats = {
    {'AIFF', "AIFF", 2, {"aif", "aiff"}, "FORM", {"AIFF"}, "AIFF"},
    {'samr', "AMR (Narrowband)", 4, {"amr"}, nullptr, {}, "AMR (Narrowband)"},
    {'.snd', "AU", 4, {"au"}, ".snd", {"AU"}, "AU"},
    {'FLAC', "FLAC", 3, {"flac"}, "fLaC", {"FLAC"}, "FLAC"},
    {'MP3 ', "MP3", 2, {"mp3"}, "ID3", {"MP3"}, "MP3"},
    {'MP4 ', "MPEG 4 Audio", 2, {"m4a", "mp4"}, "\0\0\0\x20", {"MPEG 4 Audio"}, "MPEG 4 Audio"},
    {'OGG ', "Ogg", 3, {"ogg"}, "OggS", {"Ogg"}, "Ogg"},
    {'MooV', nullptr, 0, {}, nullptr, {}, "Quicktime Movie"},
    {'Sd2f', "Sound Designer II", 1, {"sd2"}, nullptr, {"Sound Designer II"}, "Sound Designer II"},
    {'WAVE',
     "WAVE / BWAVE",
     2,
     {"wav", "wave", "bwave", "bwf", "w64"},
     "RIFF",
     {"WAVE", "Broadcast WAVE"},
     "WAVE"},
};

// Names of the identifiers in the order they were called. It lives outside the fixture because the
// identifiers are plain functions without a context argument.
std::vector<std::string> sRegistryCalls;

// Opens and closes the file itself, so it has to be handed a closed file, and the next identifier
// finds it closed again.
bool sStartsWith(CFileX* file, const char* magic)
{
    if (magic == nullptr)
        return false;
    char bytes[4] = {};
    if (file->open(CFileX::kOpenModeRead) != 0)
        return false;
    // The close comes before the result is looked at, so a failed read does not leave the file
    // open for the identifiers that follow.
    ResultCode result = file->readData(bytes, 4);
    (void)file->close();
    // Both strings are built with an explicit length of 4, since the MPEG 4 magic begins with zero
    // bytes and would otherwise be cut to an empty string.
    return (result == 0) && (std::string(bytes, 4) == std::string(magic, 4));
}

// The registry takes a bare function pointer, which cannot carry the format it stands for. The row
// index is therefore a template argument, and each row gets a function of its own.
template <size_t N> bool sIdentify(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata*)
{
    const SStandInFormat& format = kFormats[N];
    // Recorded before the file is looked at, so refusals are listed too. The name is not null
    // here, because sStartup registers an identifier only for rows that have one.
    sRegistryCalls.push_back(format.mIDName);
    if (sStartsWith(file, format.mMagic)) {
        info->setFileTypeID(format.mFileType);
        info->addAudioTrackMediaInfo();
        return true;
    }
    // A refusal deliberately dirties the type, the settings and both track lists. If the registry
    // passed this info on to the next identifier or back to the caller, the tests would see
    // 'FAIL', the junk bytes or surplus tracks.
    info->setFileTypeID('FAIL');
    info->setFileSettings(CData("junk", 4));
    info->addAudioTrackMediaInfo();
    info->addVideoTrackMediaInfo();
    return false;
}

// Serves as both the read and the write creation procedure; the tests need a procedure to register
// but no media file from it.
CMediaFile* sCreateNothing(CFileX*, CFileMediaInfo*)
{
    return nullptr;
}

// Appends a single extension whatever the info holds, so a result of exactly "wav" shows that the
// answer came from this procedure and not from the identifier's five WAVE extensions.
void sAppendWAV(CFileMediaInfo*, TArray<CString>* extensions)
{
    extensions->add(CString("wav"));
}

// Start-up procedure of one row, run by the registry's startup(). The identifier has to be
// registered first, because its extensions are attached to the info that registration returns.
template <size_t N> void sStartup()
{
    const SStandInFormat& format = kFormats[N];
    if (format.mIDName != nullptr) {
        CMediaFileIDInfo* idInfo =
            CMediaFileRegistry::registerIDMediaFile(CString(format.mIDName), format.mPriority, sIdentify<N>);
        for (const char* extension : format.mExtensions)
            CMediaFileRegistry::addIDExtension(idInfo, CString(extension));
    }
    // Registered for every row, also the one without an identifier: that is how 'MooV' gets a name
    // although no file is ever identified as it.
    CMediaFileRegistry::registerReadMediaFile(format.mFileType, CString(format.mReadName), sCreateNothing);
    for (const char* writeName : format.mWriteNames)
        CMediaFileRegistry::registerWriteMediaFile(format.mFileType, CString(writeName), sAppendWAV,
                                                   sCreateNothing, nullptr);
}

// The fold over the comma operator runs from left to right, so the file types are registered in
// table order. Nothing is added to the identifier, read or write lists until startup() calls the
// procedures.
template <size_t... N> void sRegisterFileTypes(std::index_sequence<N...>)
{
    (CMediaFileRegistry::registerFileType(kFormats[N].mFileType, sStartup<N>, nullptr), ...);
}

// Every test starts from an empty registry with the stand-in formats registered and started, and the
// factory split-file sets.
class MediaFileRegistry : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        // The media layer goes first, since the reset below has to clear whatever registrations
        // that start-up leaves in the registry.
        startupMediaLayer();
        CMediaFileRegistry::resetForTesting();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        sRegistryCalls.clear();
    }
    void TearDown() override
    {
        // Without this, later tests in the same process would find the registry as this test left
        // it.
        restoreMediaFileRegistry();
        CTestFolderFixture::TearDown();
    }

    static void startStandIns()
    {
        // The count has to equal the number of rows in kFormats: a smaller one leaves out the last
        // formats, a larger one indexes past the end of the table.
        sRegisterFileTypes(std::make_index_sequence<10>());
        // The capture begins after registration and spans startup() alone, so the stored text is
        // the start-up log and nothing else.
        CLogCapture log;
        CMediaFileRegistry::startup();
        sStartupLog = log.take();
    }

    // Writes the contents to the test folder and answers a file object that is not yet open, as
    // sStartsWith needs it. The contents may hold zero bytes when the string was built with a
    // length.
    CFileX fileWith(const std::string& name, const std::string& contents) const
    {
        makeFile(name, contents);
        return CFileX(CURLX(CString(pathOf(name)), false, 0));
    }

    static std::string sStartupLog;
};

std::string MediaFileRegistry::sStartupLog;

// Answers up to count lines that follow the line containing the heading. A missing heading gives
// an empty list and a short log gives fewer lines, so a comparison with the expected list fails
// instead of reading out of range.
std::vector<std::string> sLinesAfter(const std::string& log, const std::string& heading, size_t count)
{
    std::vector<std::string> lines;
    size_t position = log.find(heading);
    if (position == std::string::npos)
        return lines;
    // Moves to the end of the heading's own line; from here on, position is the line break just
    // before the next line to take.
    position = log.find('\n', position);
    while ((lines.size() < count) && (position != std::string::npos)) {
        // On a last line without a line break this is npos; the length computed below then reaches
        // past the end, substr stops at the end of the text, and the loop ends.
        size_t end = log.find('\n', position + 1);
        std::string line = log.substr(position + 1, end - position - 1);
        // Behind the time stamp.
        size_t tab = line.find('\t');
        // The cut keeps the first tab itself, so the expected strings include the indentation and
        // the nesting of the list is checked along with the names.
        lines.push_back((tab == std::string::npos) ? line : line.substr(tab));
        position = end;
    }
    return lines;
}

} // namespace

// The call list is the evidence here: it shows both who was asked and when the search stopped. For
// "TAKE.AIFF" it holds nine names, the AIFF identifier once at the front and the eight others by
// priority, without AIFF a second time.
TEST_F(MediaFileRegistry, TheExtensionsIdentifierIsTriedFirstAndOnlyOnce)
{
    startStandIns();
    struct SCase
    {
        const char* mName;
        std::string mContents;
        bool mIdentified;
        UInt32 mFileType;
        std::vector<std::string> mCalls;
    };
    const SCase cases[] = {
        // The AIFF identifier refuses it and is not asked again; the rest by priority, equal priorities in
        // registration order.
        {"TAKE.AIFF",
         "XXXXXXXXXXXX",
         false,
         0,
         {"AIFF", "Sound Designer II", "MP3", "MPEG 4 Audio", "WAVE / BWAVE", "FLAC", "Ogg",
          "AMR (Narrowband)", "AU"}},
        // An .mp3 name holding WAVE data: the MP3 identifier refuses it, the priority pass finds it.
        {"take.mp3",
         std::string("RIFF\x24\0\0\0WAVE", 12),
         true,
         'WAVE',
         {"MP3", "Sound Designer II", "AIFF", "MPEG 4 Audio", "WAVE / BWAVE"}},
        {"take.wav", std::string("RIFF\x24\0\0\0WAVE", 12), true, 'WAVE', {"WAVE / BWAVE"}},
        // The extension's case does not matter; the name's last extension counts.
        {"Take.Wav.Aif", "FORMxxxxAIFF", true, 'AIFF', {"AIFF"}},
        // Without a registered extension every identifier is asked in priority order.
        {"noise.xyz",
         "fLaCxxxx",
         true,
         'FLAC',
         {"Sound Designer II", "AIFF", "MP3", "MPEG 4 Audio", "WAVE / BWAVE", "FLAC"}},
    };
    for (const SCase& testCase : cases) {
        // Cleared for each case, since the list would otherwise still hold the calls of the case
        // before.
        sRegistryCalls.clear();
        CFileX file = fileWith(testCase.mName, testCase.mContents);
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_EQ(CMediaFileRegistry::canIDFile(&file, &info, &metadata), testCase.mIdentified)
            << testCase.mName;
        // For the refused file this expects 0, the type of a fresh info, although all nine
        // identifiers wrote 'FAIL' into the info they were given.
        EXPECT_EQ(info.getFileTypeID(), testCase.mFileType) << testCase.mName;
        EXPECT_EQ(sRegistryCalls, testCase.mCalls) << testCase.mName;
    }
}

TEST_F(MediaFileRegistry, TheCallersInfoChangesOnlyOnSuccess)
{
    startStandIns();
    CFileMediaInfo info(nullptr);
    info.setFilename(CString("kept"));
    info.setFileTypeID('KEEP');
    CMediaFileMetadata metadata;

    // The WAVE identifier is asked first because of the extension, then the others; all refuse,
    // and the name, type and track count set up above have to survive.
    CFileX unknown = fileWith("unknown.wav", "nothing known");
    EXPECT_FALSE(CMediaFileRegistry::canIDFile(&unknown, &info, &metadata));
    EXPECT_EQ(info.getFilename(), CString("kept"));
    EXPECT_EQ(info.getFileTypeID(), UInt32('KEEP'));
    EXPECT_EQ(info.getNumAudioTrackMediaInfos(), 0u);

    // What the identifiers that refused it stored does not reach the info of the one that accepts it.
    CFileX au = fileWith("take.wav", ".sndxxxxxxxxxxxx");
    // AU has the lowest rank and was registered after AMR, so it is asked last, after eight
    // refusals. Each of those added an audio and a video track to its info, yet the result has to
    // hold the one audio track AU added.
    EXPECT_TRUE(CMediaFileRegistry::canIDFile(&au, &info, &metadata));
    EXPECT_EQ(info.getFileTypeID(), UInt32('.snd'));
    EXPECT_EQ(info.getNumAudioTrackMediaInfos(), 1u);
    EXPECT_EQ(info.getNumVideoTrackMediaInfos(), 0u);
    EXPECT_TRUE(info.getFileSettings().isEmpty());
}

// Equal priorities keep registration order however many there are; the platform's quicksort would not.
TEST_F(MediaFileRegistry, EqualPrioritiesAreTriedInRegistrationOrder)
{
    // Static, because the identifiers below are lambdas without captures and can reach only
    // variables of static storage.
    static std::vector<int> sOrder;
    // The list outlives the test body, so a repeated run would start with the entries of the run
    // before.
    sOrder.clear();
    constexpr int kCount = 48;
    using IDProc = bool (*)(CFileX*, CFileMediaInfo*, CMediaFileMetadata*);
    // An identifier is not told which registration it belongs to, so 48 distinct functions are
    // needed for each to report its own number.
    IDProc procs[kCount];
    // Calling the template lambda with an index sequence deduces N as 0 to 47; the fold then
    // creates one inner lambda per N, and each converts to a plain function pointer on assignment.
    [&]<size_t... N>(std::index_sequence<N...>)
    {
        ((procs[N] =
              [](CFileX*, CFileMediaInfo*, CMediaFileMetadata*) {
                  sOrder.push_back(int(N));
                  return false;
              }),
         ...);
    }
    (std::make_index_sequence<kCount>());
    // The priorities cycle through 3, 2, 1: number 0 gets 3, number 1 gets 2, number 2 gets 1,
    // number 3 gets 3 again. Each priority is shared by 16 identifiers that were not registered
    // side by side.
    for (int i = 0; i < kCount; i++)
        CMediaFileRegistry::registerIDMediaFile(CString(UInt32(i)), 3 - (i % 3), procs[i]);

    // No extension is registered in this test, so no identifier is preferred and the priority pass
    // alone sets the order.
    CFileX file = fileWith("any.xyz", "data");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    EXPECT_FALSE(CMediaFileRegistry::canIDFile(&file, &info, &metadata));
    std::vector<int> expected;
    // Remainder 2 has priority 1 and comes first: 2, 5, up to 47, then 1, 4, up to 46, then 0, 3,
    // up to 45. A sort that is not stable would mix the numbers within a group.
    for (int remainder : {2, 1, 0})
        for (int i = remainder; i < kCount; i += 3)
            expected.push_back(i);
    EXPECT_EQ(sOrder, expected);
}

TEST_F(MediaFileRegistry, TheStartupLogListsTheCatalogue)
{
    // Zebra is registered before Alpha, and added to the write info before it, so a log that lists
    // Alpha first shows sorting by name.
    CAudioCodecRegistry::registerCodec(
        'tsZa', CString("Zebra PCM"), [](UInt32) -> CAudioCodec* { return nullptr; }, nullptr,
        [](CAudioCodecEncodingSettings&) {});
    CAudioCodecRegistry::registerCodec(
        'tsAa', CString("Alpha PCM"), [](UInt32) -> CAudioCodec* { return nullptr; }, nullptr,
        [](CAudioCodecEncodingSettings&) {});
    // A format whose start-up adds codecs to its write info, one the codec registry has no settings for.
    static CMediaFileWriteInfo* sWriteInfo = nullptr;
    CMediaFileRegistry::registerFileType(
        'tsCd',
        [] {
            // Kept in a static, because the start-up procedure cannot capture and the checks at
            // the end need the pointer.
            sWriteInfo = CMediaFileRegistry::registerWriteMediaFile('tsCd', CString("Coded"), sAppendWAV,
                                                                    sCreateNothing, nullptr);
            sWriteInfo->addAudioCodec('tsZa', true);
            // A codec ID unknown to the codec registry is refused with null and adds no entry,
            // which is why the log counts two audio codecs after three calls.
            EXPECT_EQ(sWriteInfo->addAudioCodec('tsNo', true), nullptr);
            sWriteInfo->addAudioCodec('tsAa', false);
        },
        nullptr);
    startStandIns();
    const std::string& log = sStartupLog;

    EXPECT_NE(log.find("Media File Registry - Starting up..."), std::string::npos);
    // Nine and not ten, as the 'MooV' row has no identifier. The names are not in the order of
    // asking, where Sound Designer II would lead.
    EXPECT_EQ(sLinesAfter(log, "There are 9 registered ID Media Files", 9),
              (std::vector<std::string>{"\t\tAIFF", "\t\tAMR (Narrowband)", "\t\tAU", "\t\tFLAC", "\t\tMP3",
                                        "\t\tMPEG 4 Audio", "\t\tOgg", "\t\tSound Designer II",
                                        "\t\tWAVE / BWAVE"}));
    EXPECT_NE(log.find("\tThere are 0 registered ID Media URLs"), std::string::npos);
    // The extensions of all rows together, in the order they were added and in upper case: two for
    // AIFF, two for MPEG 4, five for WAVE and one for each of the six other formats with an
    // identifier.
    EXPECT_EQ(sLinesAfter(log, "\tThere are 15 registered ID by extension records:", 15),
              (std::vector<std::string>{"\t\t.AIF", "\t\t.AIFF", "\t\t.AMR", "\t\t.AU", "\t\t.FLAC",
                                        "\t\t.MP3", "\t\t.M4A", "\t\t.MP4", "\t\t.OGG", "\t\t.SD2",
                                        "\t\t.WAV", "\t\t.WAVE", "\t\t.BWAVE", "\t\t.BWF", "\t\t.W64"}));
    EXPECT_NE(log.find("\tThere are 10 registered Read Media Files"), std::string::npos);
    EXPECT_EQ(sLinesAfter(log, "\tThere are 10 registered Write Media Files:", 5),
              (std::vector<std::string>{"\t\tCoded", "\t\t\t2 Audio Codecs:", "\t\t\t\tAlpha PCM",
                                        "\t\t\t\tZebra PCM", "\t\t\t0 Video Codecs:"}));
    EXPECT_NE(log.find("\t\tBroadcast WAVE\n"), std::string::npos);

    ASSERT_NE(sWriteInfo, nullptr);
    // Zebra was added with true and Alpha with false, so the flag picks the default and not the
    // sorted position.
    EXPECT_EQ(sWriteInfo->getDefaultAudioCodecEncodingSettings()->mName, CString("Zebra PCM"));
    EXPECT_EQ(sWriteInfo->getAudioCodecEncodingSettingsForID('tsAa')->mName, CString("Alpha PCM"));
}

TEST_F(MediaFileRegistry, WriteInfosByIndexAreInNameOrder)
{
    startStandIns();
    // A second write info of an existing name stays behind the first.
    CMediaFileWriteInfo* secondAIFF = CMediaFileRegistry::registerWriteMediaFile(
        'AIFC', CString("AIFF"), sAppendWAV, sCreateNothing, nullptr);

    std::vector<std::string> names;
    for (UInt32 i = 0; i < CMediaFileRegistry::getWriteFileInfoCount(); i++)
        names.push_back(CMediaFileRegistry::getWriteFileInfoAtIndex(i)->mName.getUTF8String());
    EXPECT_EQ(names, (std::vector<std::string>{"AIFF", "AIFF", "AU", "Broadcast WAVE", "FLAC", "MP3",
                                               "MPEG 4 Audio", "Ogg", "Sound Designer II", "WAVE"}));
    EXPECT_EQ(CMediaFileRegistry::getWriteFileInfoAtIndex(1), secondAIFF);
    EXPECT_EQ(CMediaFileRegistry::getWriteFileInfoForType('.snd')->mName.getUTF8String(), "AU");
    // This format registers a read name but no write name; looking up its write info answers null,
    // whereas an index out of range is fatal.
    EXPECT_EQ(CMediaFileRegistry::getWriteFileInfoForType('samr'), nullptr);
    // Ten infos have the indexes 0 to 9, so 10 is the first one past the end.
    EXPECT_DEATH(CMediaFileRegistry::getWriteFileInfoAtIndex(10), "ASRT.*getWriteFileInfoAtIndex");
}

TEST_F(MediaFileRegistry, FileTypeNamesAnswerUnknownForTypesNoFormatRegistered)
{
    startStandIns();
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID('MooV'), CString("Quicktime Movie"));
    // The library's table, as a database made elsewhere asks it.
    EXPECT_EQ(CMediaFormatServices::getFileTypeNameForID('Sd2f'), CString("Sound Designer II"));
    EXPECT_EQ(CMediaFormatServices::getFileTypeNameForID('RF64'), CString("Unknown"));
    EXPECT_EQ(CMediaFormatServices::getVideoCodecNameForID('RF64', 'avc1'), CString("Unknown"));
    // No codec name has been added yet, so the search across all read infos finds nothing.
    EXPECT_EQ(CMediaFormatServices::getVideoCodecNameForID(kMediaFileAnyReadInfoSelector, 'avc1'),
              CString("Unknown"));

    // The same codec ID gets a different name under each of two types, so the answers below reveal
    // which read info was consulted. The search across all types answers with the Ogg name, the
    // one registered and added first.
    CMediaFileRegistry::getReadInfoForType('OGG ')->addVideoCodecName('theo', CString("Theora"));
    CMediaFileRegistry::getReadInfoForType('MooV')->addVideoCodecName('theo', CString("Theora (movie)"));
    EXPECT_EQ(CMediaFormatServices::getVideoCodecNameForID(kMediaFileAnyReadInfoSelector, 'theo'),
              CString("Theora"));
    EXPECT_EQ(CMediaFormatServices::getVideoCodecNameForID('MooV', 'theo'), CString("Theora (movie)"));
    // AIFF has a read info but no such codec. A lookup by type stays with that type and does not
    // fall back on the names of others.
    EXPECT_EQ(CMediaFormatServices::getVideoCodecNameForID('AIFF', 'theo'), CString("Unknown"));

    // The registry's own lookup, as the processor's and importer's messages ask it, answers the same
    // for types no format registered, and reports nothing: such a type is no programming error.
    CLogCapture log;
    for (UInt32 type : {UInt32('RF64'), UInt32(0), UInt32(0xFFFFFFFF)}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID(type), CString("Unknown"));
    }
    // The capture starts after the lookups above, so the empty text speaks for the three types in
    // this loop.
    EXPECT_EQ(log.take(), "");
}

TEST_F(MediaFileRegistry, CreationAndExtensionsGoThroughTheProcedures)
{
    startStandIns();
    CFileX file = fileWith("take.wav", "RIFF");
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('RF64');
    // No read info exists for this type; creation answers null and does not end the process.
    EXPECT_EQ(CMediaFileRegistry::createReadMediaFile(&file, &info), nullptr);

    TArray<CString> extensions =
        CMediaFileRegistry::getWriteExtensions(CMediaFileRegistry::getWriteFileInfoForType('WAVE'), &info);
    ASSERT_EQ(extensions.getCount(), 1u);
    EXPECT_EQ(extensions[0], CString("wav"));

    EXPECT_TRUE(CMediaFileRegistry::hasIDExtension(&file));
    // The name contains ".wav", but only its last extension counts, and no identifier registered
    // "txt". The file is empty, since the check concerns the name.
    CFileX other = fileWith("take.wav.txt", "");
    EXPECT_FALSE(CMediaFileRegistry::hasIDExtension(&other));
}

TEST_F(MediaFileRegistry, StartupRunsOnceAndShutdownRunsInRegistrationOrder)
{
    static std::vector<std::string> sEvents;
    sEvents.clear();
    CMediaFileRegistry::registerFileType(
        'tsA1', [] { sEvents.push_back("start 1"); }, [] { sEvents.push_back("stop 1"); });
    CMediaFileRegistry::registerFileType(
        'tsA2', [] { sEvents.push_back("start 2"); }, nullptr);
    CMediaFileRegistry::registerFileType(
        'tsA3', [] { sEvents.push_back("start 3"); }, [] { sEvents.push_back("stop 3"); });
    {
        CLogCapture log;
        CMediaFileRegistry::startup();
        // The second call has to do nothing; otherwise the start events would appear twice in the
        // list below.
        CMediaFileRegistry::startup();
    }
    // Resetting runs the shutdown procedures, which is how the test triggers them. The second type
    // registered none and is passed over, so "stop 3" follows "stop 1".
    CMediaFileRegistry::resetForTesting();
    EXPECT_EQ(sEvents, (std::vector<std::string>{"start 1", "start 2", "start 3", "stop 1", "stop 3"}));
}

//----------------------------------------------------------------------------------------------------------------------
// File names

TEST_F(MediaFileRegistry, FileNamesSplitIntoBaseExtensionAndChannelSuffix)
{
    startStandIns();
    struct SCase
    {
        const char* mName;
        const char* mBase;
        const char* mExtension;
        const char* mSuffix;
        // All bits are set by default, so a case that names no filter leaves out no suffix set.
        UInt16 mFilter = 0xFFFF;
    };
    // A registered extension comes back in upper case, an unknown one as it was spelled: "WAV" but
    // "xyz". The suffix is looked for in what remains once the extension is off, behind an
    // underscore or a dot; "final" in "Intro.final.xyz" is no suffix and stays in the base.
    const SCase cases[] = {
        {"Drums_L.wav", "Drums", "WAV", "L"},
        {"Kick.R.xyz", "Kick", "xyz", "R"},
        {"Drums_L.xyz", "Drums", "xyz", "L"},
        // Mixed-case suffixes of the factory sets, in any case in the name, given as the set stores them.
        {"Pad_Ls.wav", "Pad", "WAV", "Ls"},
        {"Pad.RS.aif", "Pad", "AIF", "Rs"},
        {"Strings_lfe.aiff", "Strings", "AIFF", "LFE"},
        {"Room.Lc.bwf", "Room", "BWF", "Lc"},
        {"Take_3.wav", "Take", "WAV", "3"},
        // Only the sets of the filter's map.
        {"Pad_Ls.wav", "Pad_Ls", "WAV", "", 0x0002},
        {"Pad_L.wav", "Pad", "WAV", "L", 0x0306},
        // No suffix, no extension.
        {"Ambience.wav", "Ambience", "WAV", ""},
        {"Ambience", "Ambience", "", ""},
        {"Ambience_R", "Ambience", "", "R"},
        {"Intro.final.xyz", "Intro.final", "xyz", ""},
        // A name whose upper case is longer than itself is cut where it is spelled.
        {"Straße_L.wav", "Straße", "WAV", "L"},
        {"Straße.wav", "Straße", "WAV", ""},
    };
    for (const SCase& testCase : cases) {
        // The outputs start with a text no case expects, so an output that separateFilename leaves
        // untouched instead of emptying shows up as a failure.
        CString base("unset"), extension("unset"), suffix("unset");
        CMediaFileRegistry::separateFilename(CString(testCase.mName), &base, &extension, &suffix,
                                             testCase.mFilter);
        EXPECT_EQ(base.getUTF8String(), testCase.mBase) << testCase.mName;
        EXPECT_EQ(extension.getUTF8String(), testCase.mExtension) << testCase.mName;
        EXPECT_EQ(suffix.getUTF8String(), testCase.mSuffix) << testCase.mName;
    }
}

TEST_F(MediaFileRegistry, FileNameOutputsMayBeLeftOut)
{
    startStandIns();
    CString base, extension;
    CMediaFileRegistry::separateFilename(CString("Pad.aif"), &base, &extension, nullptr);
    EXPECT_EQ(base, CString("Pad"));
    EXPECT_EQ(extension, CString("AIF"));

    // Without a suffix output no suffix is looked for.
    CString leadBase;
    CMediaFileRegistry::separateFilename(CString("Lead.wav"), &leadBase, nullptr, nullptr);
    EXPECT_EQ(leadBase, CString("Lead"));
    // The "_L" stays in the base: a caller that does not ask for the suffix loses no part of the
    // name.
    CMediaFileRegistry::separateFilename(CString("Lead_L.wav"), &leadBase, nullptr, nullptr);
    EXPECT_EQ(leadBase, CString("Lead_L"));

    CString suffix;
    CMediaFileRegistry::separateFilename(CString("Kick.R.xyz"), nullptr, nullptr, &suffix);
    EXPECT_EQ(suffix, CString("R"));

    // At least one output is required; a call that could answer nothing is treated as a
    // programming error.
    EXPECT_DEATH(CMediaFileRegistry::separateFilename(CString("x.wav"), nullptr, nullptr, nullptr),
                 "ASRT.*separateFilename");
}

TEST_F(MediaFileRegistry, CustomExtensionsThatWouldBreakTheFileNameAreRefused)
{
    // Given as UTF-16 units with a length of 3, because a string literal would end at the zero and
    // arrive as a harmless "w".
    static const UInt16 kWithNUL[] = {'w', 0, 'v'};
    struct SCase
    {
        CString mCustom;
        const char* mExpected;
        bool mLogged;
    };
    // An inner dot is accepted, a leading dot or a slash is not. An empty extension is a valid
    // choice and stays empty; it does not fall back to "wav".
    const SCase cases[] = {
        {CString("bwf"), "bwf", false},
        {CString("tar.gz"), "tar.gz", false},
        {CString(""), "", false},
        {CString("../x"), "wav", true},
        {CString("a/b"), "wav", true},
        {CString(".wav"), "wav", true},
        {CString(kWithNUL, 3), "wav", true},
    };
    for (const SCase& testCase : cases) {
        CLogCapture log;
        CString checked = CMediaFileRegistry::checkCustomFileExtension(testCase.mCustom, CString("wav"));
        std::string text = log.take();
        EXPECT_EQ(checked.getUTF8String(), testCase.mExpected) << testCase.mCustom.getUTF8String();
        // The log has to name the function exactly when the extension was replaced, so an accepted
        // one that logs fails as well as a refused one that stays silent.
        EXPECT_EQ(text.find("checkCustomFileExtension") != std::string::npos, testCase.mLogged) << text;
    }
}
