// One set of tag values, written by our writers into every form that carries tags, must come back the same
// here and in the peer that reads the form (mutagen, exiftool for the RIFF lists). The values sit under the
// FLAC comment family's items wherever the registry links the form's item to them, so that writing and
// reading both go through the equivalences the media start-up sets up; under the form's own item where no
// link exists. The title holds characters outside Latin 1, the artist and comment only Latin 1 ones, so the
// ID3v1 block shows what it keeps and what it gives up.
#include "ConformanceSupport.h"

#include "library/CMetadataResolver.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "media/mp3/SMP3MediaFileSettings.h"
#include "media/wave/WAVEMediaFileSettings.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"

#include <array>

using namespace conformance;

namespace {

enum EField : UInt32 { kTitle, kArtist, kAlbum, kYear, kTrack, kGenre, kComment, kPicture, kFieldCount };

const char* const kFieldNames[kFieldCount] = {"title", "artist", "album",   "year",
                                              "track", "genre",  "comment", "picture"};

// The set of values (the picture is made by ffmpeg at test time).
const std::string kValues[kFieldCount] = {"Ærø – 東京", "Zoë Ångström", "Brindlewood Sessions", "2024",
                                          "3 of 12",    "Jazz",         "Café au lait",         ""};

// The item each field is asked for when the form's item is linked to it.
constexpr UInt32 kHubItems[kFieldCount] = {'FLTi', 'FLAr', 'FLAl', 'FLYe', 'FLTr', 'FLGe', 'FLCo', 'APIC'};

// The ID3v1 block holds ISO Latin 1 in 30 bytes a field, "?" for what Latin 1 lacks, a track number
// without the total and the genre by its number.
const std::string kID3v1Title = "Ærø ? ??";

enum ETagPeer { kMutagen, kExifTool };

using Texts = std::vector<std::pair<EField, std::string>>;
using Items = std::array<UInt32, kFieldCount>;

struct STagForm
{
    // Names the form in failure messages.
    const char* mName;
    const char* mWriteInfo;
    UInt32 mCodecID;
    UInt8 mBits;
    const char* mFileName;
    CData (*mFileSettings)();
    // The form's item for each field; 0 where the form holds no such field.
    Items mItems;
    // Texts read back here that differ from the set on purpose.
    Texts mReadBack;
    ETagPeer mPeer;
    // Lines the peer must print.
    std::vector<std::string> mPeerLines;
    // Read back through the form's own items: the same file also carries the ID3 chunk, which the
    // equivalences would find first.
    bool mOwnItems = false;
    // The file ends in a 128-byte ID3v1 block.
    bool mID3v1Block = false;
};

CData sWAVEID3v22()
{
    SWAVEMediaFileSettings settings;
    settings.mID3v2TagsVersion = 0;
    return settings.getData();
}

CData sWAVEID3v23()
{
    return SWAVEMediaFileSettings().getData();
}

CData sAIFFID3v22()
{
    SAIFFMediaFileSettings settings;
    settings.mID3v2TagsVersion = 0;
    return settings.getData();
}

CData sAIFFID3v23()
{
    return SAIFFMediaFileSettings().getData();
}

CData sMP3ID3v22()
{
    SMP3MediaFileSettings settings;
    settings.mID3v2Version = 0;
    return settings.getData();
}

CData sMP3ID3v23()
{
    return SMP3MediaFileSettings().getData();
}

CData sMP3ID3v1Only()
{
    SMP3MediaFileSettings settings;
    settings.mWriteID3v2 = false;
    return settings.getData();
}

CData sNoSettings()
{
    return CData();
}

std::string sLine(const char* key, const std::string& value)
{
    return std::string(key) + value;
}

// What mutagen prints for the ID3v2 frames of the set (it shows a year as TDRC, an ID3v2.2 picture as
// APIC).
std::vector<std::string> sMutagenID3Lines()
{
    return {sLine("TIT2=", kValues[kTitle]),
            sLine("TPE1=", kValues[kArtist]),
            sLine("TALB=", kValues[kAlbum]),
            sLine("TDRC=", kValues[kYear]),
            "TRCK=3/12",
            sLine("TCON=", kValues[kGenre]),
            sLine("COMM==eng=", kValues[kComment])};
}

constexpr Items kID3Items = {'TIT2', 'TPE1', 'TALB', 'TYER', 'TRCK', 'TCON', 'COMM', 'APIC'};
const Texts kID3ReadBack = {{kTrack, "3/12"}};

std::vector<STagForm> sForms()
{
    std::vector<std::string> vorbisLines = {
        sLine("TITLE=", kValues[kTitle]), sLine("ARTIST=", kValues[kArtist]),
        sLine("ALBUM=", kValues[kAlbum]), sLine("TRACKNUMBER=", kValues[kTrack]),
        sLine("GENRE=", kValues[kGenre]), sLine("COMMENT=", kValues[kComment])};
    std::vector<std::string> flacLines = vorbisLines;
    flacLines.push_back(sLine("YEAR=", kValues[kYear]));
    vorbisLines.push_back(sLine("DATE=", kValues[kYear]));
    return {
        {"WAVE ID3v2.3 chunk", "WAVE", 'NONE', 16, "id3v23.wav", sWAVEID3v23, kID3Items, kID3ReadBack,
         kMutagen, sMutagenID3Lines()},
        {"WAVE ID3v2.2 chunk", "WAVE", 'NONE', 16, "id3v22.wav", sWAVEID3v22, kID3Items, kID3ReadBack,
         kMutagen, sMutagenID3Lines()},
        {"AIFF ID3v2.3 chunk", "AIFF", 'NONE', 16, "id3v23.aif", sAIFFID3v23, kID3Items, kID3ReadBack,
         kMutagen, sMutagenID3Lines()},
        {"AIFF ID3v2.2 chunk", "AIFF", 'NONE', 16, "id3v22.aif", sAIFFID3v22, kID3Items, kID3ReadBack,
         kMutagen, sMutagenID3Lines()},
        {"MP3 ID3v2.3 and ID3v1", "MP3", 'LAME', 16, "id3v23.mp3", sMP3ID3v23, kID3Items, kID3ReadBack,
         kMutagen, sMutagenID3Lines(), false, true},
        {"MP3 ID3v2.2 and ID3v1", "MP3", 'LAME', 16, "id3v22.mp3", sMP3ID3v22, kID3Items, kID3ReadBack,
         kMutagen, sMutagenID3Lines(), false, true},
        // Only what the block holds; mutagen reads it as ISO Latin 1.
        {"MP3 ID3v1 alone",
         "MP3",
         'LAME',
         16,
         "id3v1.mp3",
         sMP3ID3v1Only,
         {'TIT2', 'TPE1', 'TALB', 'TYER', 'TRCK', 'TCON', 'COMM', 0},
         // The block's genre number reaches the FLAC item as the genre's name.
         {{kTitle, kID3v1Title}, {kTrack, "3"}},
         kMutagen,
         {sLine("TIT2=", kID3v1Title), sLine("TPE1=", kValues[kArtist]), sLine("TALB=", kValues[kAlbum]),
          sLine("TDRC=", kValues[kYear]), "TRCK=3", sLine("TCON=", kValues[kGenre]),
          sLine("COMM=ID3v1 Comment=eng=", kValues[kComment])},
         false,
         true},
        {"MPEG-4 'ilst'",
         "MPEG 4 Audio",
         'alac',
         16,
         "ilst.m4a",
         sNoSettings,
         {'M4Ti', 'M4Ar', 'M4Al', 'M4Yr', 'M4Tr', 'M4Ge', 'M4Co', 'M4Cv'},
         {},
         kMutagen,
         {sLine("©nam=", kValues[kTitle]), sLine("©ART=", kValues[kArtist]), sLine("©alb=", kValues[kAlbum]),
          sLine("©day=", kValues[kYear]), "trkn=(3, 12)", sLine("©gen=", kValues[kGenre]),
          sLine("©cmt=", kValues[kComment])}},
        {"FLAC comments",
         "FLAC",
         'FLAC',
         16,
         "comments.flac",
         sNoSettings,
         {'FLTi', 'FLAr', 'FLAl', 'FLYe', 'FLTr', 'FLGe', 'FLCo', 0},
         {},
         kMutagen,
         flacLines},
        {"Ogg FLAC comments",
         "Ogg",
         'FLAC',
         16,
         "flac.ogg",
         sNoSettings,
         {'FLTi', 'FLAr', 'FLAl', 'FLYe', 'FLTr', 'FLGe', 'FLCo', 0},
         {},
         kMutagen,
         flacLines},
        {"Ogg Vorbis comments",
         "Ogg",
         'Vorb',
         32,
         "vorbis.ogg",
         sNoSettings,
         {'VoTi', 'VoAr', 'VoAl', 'VoDa', 'VoTr', 'VoGe', 'VoCo', 0},
         {},
         kMutagen,
         vorbisLines},
        // RIFF INFO holds no track; its product is the album.
        {"WAVE INFO",
         "WAVE",
         'NONE',
         16,
         "info.wav",
         sWAVEID3v23,
         {'INAM', 'IART', 'IPRD', 'ICRD', 0, 'IGNR', 'ICMT', 0},
         {},
         kExifTool,
         {sLine("Title: ", kValues[kTitle]), sLine("Artist: ", kValues[kArtist]),
          sLine("Product: ", kValues[kAlbum]), sLine("DateCreated: ", kValues[kYear]),
          sLine("Genre: ", kValues[kGenre]), sLine("Comment: ", kValues[kComment])},
         true},
        // The extension's description and originator.
        {"Broadcast WAVE 'bext'",
         "Broadcast WAVE",
         'NONE',
         16,
         "bext.wav",
         sNoSettings,
         {0, 'BEOr', 0, 0, 0, 0, 'BEDe', 0},
         {},
         kExifTool,
         {sLine("Description: ", kValues[kComment]), sLine("Originator: ", kValues[kArtist])},
         true},
    };
}

const CMetadataRegistry& sRegistry()
{
    return CHYMetadataRegistry::getSharedRegistry();
}

// Whether the registry links the form's item to the field's item.
bool sLinked(UInt32 hubItemID, UInt32 itemID)
{
    if (hubItemID == itemID)
        return true;
    TPtrArray<const SEquivalentMetadataItemInfo*> equivalents = sRegistry().getEquivalents(hubItemID);
    for (UInt32 i = 0; i < equivalents.getCount(); i++)
        if (equivalents[i]->mItem->getItemID() == itemID)
            return true;
    return false;
}

CData sCommentBody(const std::string& text)
{
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString("eng"), CString(), CString(text.c_str()));
    CData body = SID3TagComments::getFrameData(*comments);
    SID3TagComments::destroy(comments);
    return body;
}

std::string sCommentText(const CData& body)
{
    if (body.isEmpty())
        return std::string();
    SID3TagComments* comments = nullptr;
    SID3TagComments::createFromFrameData(comments, body);
    std::string text = comments->mText.getUTF8String();
    SID3TagComments::destroy(comments);
    return text;
}

// A file's media info that reads the file's bytes as the asset holding it would: an ID3 picture is stored
// as a reference to its frame in the file.
class CFileMediaInfoWithBytes : public CFileMediaInfo
{
public:
    explicit CFileMediaInfoWithBytes(const std::string& path)
        : CFileMediaInfo(nullptr), mBytes(readFileBytes(path))
    {
    }
    CData getFileData(UInt64 offset, UInt32 length) const override
    {
        if ((offset > mBytes.size()) || (length > mBytes.size() - offset))
            return CData();
        return CData(mBytes.data() + offset, length);
    }

private:
    std::vector<UInt8> mBytes;
};

class TagRoundTrip : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/conformance-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        {
            CLogCapture log;
            ensureMediaLayer();
        }
        std::string cover = mFolder + "/cover.png";
        peerOutput({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=4x4", "-frames:v", "1",
                    cover});
        std::vector<UInt8> png = readFileBytes(cover);
        ASSERT_GT(png.size(), 8u);
        mCover = CData(png.data(), UInt32(png.size()));
        fillValues();
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    void fillValues();
    void checkForm(const STagForm& form);
    void checkReadBack(const STagForm& form, const std::string& path);
    void checkPeer(const STagForm& form, const std::string& path);

    std::string mFolder;
    CData mCover;
    // The set under the FLAC family's items, the picture under the ID3 item, and under the forms' own
    // items where the registry links none of them to those.
    CMetadataMap mValues;
};

void TagRoundTrip::fillValues()
{
    for (UInt32 field = 0; field < kPicture; field++)
        mValues.setString(kHubItems[field], CString(kValues[field].c_str()));
    SID3TagAttachedPicture* picture = nullptr;
    SID3TagAttachedPicture::create(picture, 'PNG ', mCover, 3, CString());
    mValues.setData('APIC', SID3TagAttachedPicture::getFrameData(*picture, kID3TagVersionIndexID3v23));
    SID3TagAttachedPicture::destroy(picture);
    for (const STagForm& form : sForms())
        for (UInt32 field = 0; field < kPicture; field++) {
            UInt32 itemID = form.mItems[field];
            if ((itemID == 0) || sLinked(kHubItems[field], itemID))
                continue;
            if (itemID == 'COMM')
                mValues.setData(itemID, sCommentBody(kValues[field]));
            else
                mValues.setString(itemID, CString(kValues[field].c_str()));
        }
}

void TagRoundTrip::checkReadBack(const STagForm& form, const std::string& path)
{
    CFileMediaInfoWithBytes info(path);
    ASSERT_TRUE(identify(path, info)) << "not identified";
    CMetadataResolver read(nullptr, &sRegistry(), &info);
    for (UInt32 field = 0; field < kFieldCount; field++) {
        UInt32 itemID = form.mItems[field];
        if (itemID == 0)
            continue;
        bool throughLink = !form.mOwnItems && sLinked(kHubItems[field], itemID);
        UInt32 askedID = throughLink ? kHubItems[field] : itemID;
        SCOPED_TRACE(std::string(kFieldNames[field]) + " asked as '" +
                     CString::forOSType(askedID, false).getUTF8String() + "'");
        if (field == kPicture) {
            SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getPicture(read);
            EXPECT_EQ(picture->mImageType, UInt32('PNG '));
            EXPECT_TRUE(picture->mImageData == mCover)
                << "picture of " << picture->mImageData.getLength() << " bytes for " << mCover.getLength();
            SID3TagAttachedPicture::destroy(picture);
            continue;
        }
        std::string expected = kValues[field];
        for (const auto& [changed, text] : form.mReadBack)
            if (changed == field)
                expected = text;
        std::string text = (askedID == 'COMM') ? sCommentText(read.getData(askedID))
                                               : read.getString(askedID).getUTF8String();
        EXPECT_EQ(text, expected);
    }
    if (form.mID3v1Block) {
        std::vector<UInt8> bytes = readFileBytes(path);
        ASSERT_GE(bytes.size(), 128u);
        EXPECT_EQ(std::string(bytes.end() - 128, bytes.end() - 125), "TAG") << "no ID3v1 block at the end";
    }
}

void TagRoundTrip::checkPeer(const STagForm& form, const std::string& path)
{
    std::vector<std::string> arguments =
        (form.mPeer == kMutagen) ? std::vector<std::string>{"mutagen-inspect", path}
                                 : std::vector<std::string>{"exiftool", "-S", "-charset", "RIFF=UTF8", path};
    const char* peer = (form.mPeer == kMutagen) ? "mutagen-inspect" : "exiftool";
    SPeerRun run = runPeer(arguments);
    ASSERT_EQ(run.mStatus, 0) << "peer " << peer << "\n" << run.mOutput;
    std::vector<std::string> lines;
    std::istringstream stream(run.mOutput);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    for (const std::string& expected : form.mPeerLines)
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
            << "peer " << peer << " lacks \"" << expected << "\"\n"
            << run.mOutput;
    if ((form.mPeer == kMutagen) && (form.mItems[kPicture] != 0)) {
        std::string bytes = std::to_string(mCover.getLength()) + " bytes";
        bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return ((line.rfind("APIC", 0) == 0) || (line.rfind("covr", 0) == 0)) &&
                   (line.find(bytes) != std::string::npos);
        });
        EXPECT_TRUE(found) << "peer " << peer << " shows no picture of " << bytes << "\n" << run.mOutput;
    }
}

void TagRoundTrip::checkForm(const STagForm& form)
{
    std::string path = mFolder + "/" + form.mFileName;
    CMetadataResolver resolver(nullptr, &sRegistry(), &mValues);
    SWriteRequest request;
    request.mWriteInfoName = form.mWriteInfo;
    request.mCodecID = form.mCodecID;
    request.mBits = form.mBits;
    request.mChannels = 2;
    request.mFrames = 4410;
    request.mFileSettings = form.mFileSettings();
    request.mMetadata = &resolver;
    request.mOptions = kMediaFileWriteTagMetadata;
    std::vector<double> samples = quantize(makeSignal(request.mFrames, 2, 44100), 16);
    std::string step;
    ResultCode written;
    {
        CLogCapture log;
        written = writeThroughRegistry(path, request, samples, step);
    }
    ASSERT_EQ(written, kNoError) << "writing failed at " << step;
    checkReadBack(form, path);
    checkPeer(form, path);
}

TEST_F(TagRoundTrip, EveryTagFormKeepsTheValuesHereAndInItsPeer)
{
    for (const STagForm& form : sForms()) {
        SCOPED_TRACE(std::string("form ") + form.mName + ", peer " +
                     ((form.mPeer == kMutagen) ? "mutagen-inspect" : "exiftool"));
        checkForm(form);
    }
}

} // namespace
