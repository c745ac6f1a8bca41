/*
 * Compares what the inspector's panes show for audio assets with values obtained another way: from
 * ffprobe, stat and date, or from tags the test itself has set. Each test makes a library, adds
 * assets whose audio comes from sox or lame commands, selects them in the inspector and reads the
 * text fields of a pane. Shown texts are turned back into numbers where a tool reports a raw
 * number. The external programs must be installed, and stat and date must understand the GNU
 * options.
 */
#include "MediaInfoTestSupport.h"

#include "library/CMediaInfo.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "views/MenuAdditions.h"

#include <QRegularExpression>

#include <cmath>

#include <map>
#include <sstream>

using namespace mediainfotest;

namespace {

// ffprobe's view of a file's first audio stream and of the file: "key=value" lines.
std::map<std::string, std::string> sProbe(const std::string& path)
{
    // Only stream entries are asked for, so duration and bit_rate are those of the audio stream.
    // The quotes keep a path with spaces in one piece; the path itself must hold no single quote.
    std::string output = testcommand::sRun(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=codec_name,sample_rate,channels,bits_per_sample,bits_per_raw_sample,bit_rate,duration "
        "-of default=noprint_wrappers=1 '" +
        path + "'");
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    std::string line;
    // Each line is split at its first '=', so a value may contain more of them, and a line without
    // one is skipped. A key that ffprobe does not print stays absent, and reading it with [] then
    // gives an empty string.
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// The leading number of a text ("44.100 kHz" → 44.1).
double sNumber(const QString& text)
{
    // The pattern knows no sign, so -1 can only mean that the text holds no number.
    QRegularExpressionMatch match = QRegularExpression(QStringLiteral("[0-9]+(\\.[0-9]+)?")).match(text);
    return match.hasMatch() ? match.captured(0).toDouble() : -1;
}

// Seconds of a duration text: "[[h:]m:]s.fff" with any number of parts.
double sSeconds(const QString& text)
{
    // Each further part multiplies what came before by 60: "1:02:03.5" goes 1, 62, 3723.5. An
    // empty text or a part that is no number counts as 0.
    double seconds = 0;
    for (const QString& part : text.trimmed().split(':'))
        seconds = seconds * 60 + part.toDouble();
    return seconds;
}

class MediaInfoFieldValueTests : public InspectorTest
{
};

} // namespace

TEST_F(MediaInfoFieldValueTests, TrackPaneValuesAgreeWithFFprobe)
{
    const struct
    {
        const char* mName;
        // The {} is where sox and lame expect the path of the output file.
        const char* mCommand;
        // What the codec field shows and what ffprobe names it: uncompressed audio has the codec "None".
        const char* mCodec;
        const char* mProbeCodec;
        // Only these files have their bit rate compared, since a FLAC's rate changes with its
        // content.
        bool mConstantBitRate;
    } files[] = {
        {"tone.wav", "sox -n -r 44100 -c 2 -b 16 {} synth 0.75 sine 440", "none", "pcm_s16le", true},
        {"tone.flac", "sox -n -r 48000 -c 1 -b 24 {} synth 1.6 sine 300", "flac", "flac", false},
        {"tone.mp3",
         "sox -n -r 44100 -c 2 -b 16 -t wav - synth 1.2 sine 500 | lame --quiet -b 128 --cbr - {}", "mp3",
         "mp3", true},
    };
    CMediaAssetLibrary* library = makeLibrary("Lib");
    for (const auto& file : files) {
        SCOPED_TRACE(file.mName);
        CMediaAsset* asset = identifiedAsset(library, file.mName, file.mCommand);
        std::map<std::string, std::string> probe = sProbe(pathOf(std::string("Lib/") + file.mName));
        // Dropping the last pass's inspector keeps its selection and chosen pane from reaching the
        // next file. The view and pane pointers of that pass must not be used after this.
        mController.reset();
        MediaInfosViewController& inspector = controller();
        inspector.setMediaInfos(infos({asset}));
        MediaInfoMediaAssetsView* view = inspector.mediaInfoMediaAssetsView();
        choosePane(view, "Audio Track 1");
        MediaInfoMediaAssetsAudioTrackPaneView* pane = view->mediaInfoMediaAssetsAudioTrackPaneView();

        // The codec is looked for as a lower-case part of the shown text, so its capitals and the
        // words around it do not matter.
        std::string codec = pane->codecTypeTextField()->text().toLower().toStdString();
        EXPECT_NE(codec.find(file.mCodec), std::string::npos) << codec;
        EXPECT_EQ(probe["codec_name"], file.mProbeCodec);
        // "44.100 kHz" becomes 44.1 and then 44100; the comparison allows for the rounding of that
        // product.
        EXPECT_DOUBLE_EQ(sNumber(pane->sampleRateTextField()->text()) * 1000,
                         std::stod(probe["sample_rate"]));
        EXPECT_EQ(pane->channelsTextField()->text().toStdString(),
                  probe["channels"] == "1" ? "Mono" : "Stereo");
        // The raw depth is preferred because ffprobe has no useful bits_per_sample for FLAC, while
        // for PCM the raw depth is missing and bits_per_sample holds the number.
        std::string bits = probe["bits_per_raw_sample"] != "N/A" && !probe["bits_per_raw_sample"].empty()
                               ? probe["bits_per_raw_sample"]
                               : probe["bits_per_sample"];
        // MP3 stores no sample depth, so there is nothing to compare.
        if (std::string(file.mCodec) != "mp3") {
            EXPECT_EQ(pane->bitDepthTextField()->text().toStdString(), bits);
        }
        // Rounded to whole seconds, as the duration column shows them.
        EXPECT_EQ(sSeconds(pane->durationTextField()->text()), std::round(std::stod(probe["duration"])))
            << pane->durationTextField()->text().toStdString() << " / " << probe["duration"];
        if (file.mConstantBitRate) {
            // The expected text comes from the application's own formatter, so this checks the
            // number and not the wording. The conversion throws on "N/A", so ffprobe must report a
            // rate for each file marked as constant.
            EXPECT_EQ(pane->bitrateTextField()->text().toStdString(),
                      sUTF8(CMediaInfo::sBitRateToString(UInt32(std::stoul(probe["bit_rate"])), true)));
        }
        view->show();
        uitest::saveGrab(view, file.mName);
    }
}

TEST_F(MediaInfoFieldValueTests, GeneralPaneSizesAndDatesAgreeWithStat)
{
    CMediaAssetLibrary* library = makeLibrary("Lib");
    CMediaAsset* a = identifiedAsset(library, "a.wav", "sox -n -r 8000 -c 1 -b 16 {} synth 0.3 sine 440");
    CMediaAsset* b = identifiedAsset(library, "b.wav", "sox -n -r 8000 -c 1 -b 16 {} synth 0.6 sine 440");
    MediaInfosViewController& inspector = controller();
    MediaInfoMediaAssetsGeneralPaneView* pane =
        inspector.mediaInfoMediaAssetsView()->mediaInfoMediaAssetsGeneralPaneView();

    inspector.setMediaInfos(infos({a}));
    // The size in KiB with two decimals.
    double size = std::stod(testcommand::sRun("stat -c %s '" + pathOf("Lib/a.wav") + "'"));
    QString shownSize = pane->dataForkSizeTextField()->text();
    EXPECT_TRUE(shownSize.endsWith("KiB")) << shownSize.toStdString();
    // Half a unit of the second decimal is the most that rounding can take away: 4844 bytes are
    // 4.7305 KiB and show as 4.73.
    EXPECT_NEAR(sNumber(shownSize), size / 1024, 0.005) << shownSize.toStdString();
    EXPECT_EQ(pane->resourceForkSizeTextField()->text().toStdString(), "0 bytes");
    EXPECT_EQ(pane->filenamesTextField()->text().toStdString(), "a.wav");
    EXPECT_FALSE(pane->fileTypeTextField()->text().isEmpty());
    // The modification date as the file system gives it, to the minute.
    std::string modified = testcommand::sRun("date -r '" + pathOf("Lib/a.wav") + "' '+%b %-d, %Y %-I:%M%P'");
    // Command output ends in a newline that the field does not have. If nothing but newlines came
    // back, npos + 1 wraps to 0 and the text becomes empty.
    modified.erase(modified.find_last_not_of("\n") + 1);
    EXPECT_EQ(pane->modificationDateTextField()->text().toStdString(), modified);
    // The birth time in seconds, which stat gives as 0 where it is unknown; the creation date is
    // then left unchecked.
    std::string created = testcommand::sRun("stat -c %W '" + pathOf("Lib/a.wav") + "'");
    created.erase(created.find_last_not_of("\n") + 1);
    if (std::stol(created) > 0) {
        created = testcommand::sRun("date -d @" + created + " '+%b %-d, %Y %-I:%M%P'");
        created.erase(created.find_last_not_of("\n") + 1);
        EXPECT_EQ(pane->creationDateTextField()->text().toStdString(), created);
    }
    inspector.view()->show();
    uitest::saveGrab(inspector.view(), "one");

    // The two files differ in name, size and length, and the lengths differ even in whole seconds:
    // 0.3 rounds to 0 and 0.6 to 1.
    inspector.setMediaInfos(infos({a, b}));
    EXPECT_EQ(pane->dataForkSizeTextField()->text().toStdString(), "<multiple values>");
    EXPECT_EQ(pane->durationTextField()->text().toStdString(), "<multiple values>");
    EXPECT_EQ(pane->filenamesTextField()->text().toStdString(), "<multiple values>");
    uitest::saveGrab(inspector.view(), "two");
}

TEST_F(MediaInfoFieldValueTests, EachPaneOfATwoAssetSelection)
{
    CMediaAssetLibrary* library = makeLibrary("Takes");
    CMediaAsset* wave =
        identifiedAsset(library, "take 1.wav", "sox -n -r 44100 -c 2 -b 16 {} synth 2.2 sine 440");
    CMediaAsset* flac =
        identifiedAsset(library, "take 2.flac", "sox -n -r 44100 -c 2 -b 24 {} synth 3.4 pinknoise");
    // The titles differ while artist, comment, sample rate and channels agree, so both kinds of
    // row and field appear in one selection.
    wave->setString('TIT2', CString("First take"));
    flac->setString('TIT2', CString("Second take"));
    for (CMediaAsset* asset : {wave, flac}) {
        asset->setString('TPE1', CString("The Quartet"));
        asset->setString('FlFC', CString("keep"));
    }
    MediaInfosViewController& inspector = controller({kID3TagFamilyID});
    inspector.setMediaInfos(infos({wave, flac}));
    MediaInfoMediaAssetsView* view = inspector.mediaInfoMediaAssetsView();
    inspector.view()->show();
    // This pass only saves a picture of each pane; the values are checked afterwards.
    for (const std::string& pane : popUpTitles(view)) {
        SCOPED_TRACE(pane);
        choosePane(view, pane);
        uitest::pumpFor(0.05);
        uitest::saveGrab(inspector.view(), pane);
    }
    // Sorted by value, the items with values come first.
    view->mediaInfoMediaAssetsMetadataPaneView()->tableView()->sortByColumn(1, Qt::AscendingOrder);
    QAbstractItemModel* rows = view->mediaInfoMediaAssetsMetadataPaneView()->tableView()->model();
    // The differing titles leave the marker, whose '<' sorts ahead of the shared artist's "T".
    EXPECT_EQ(rows->data(rows->index(0, 1)).toString().toStdString(), "<multiple values>");
    EXPECT_EQ(rows->data(rows->index(1, 1)).toString().toStdString(), "The Quartet");
    uitest::saveGrab(inspector.view(), "metadata-sorted-by-value");

    // The shown values: agreed texts as they are, differing ones as the multiple-values text.
    choosePane(view, "Audio Track 1");
    MediaInfoMediaAssetsAudioTrackPaneView* audio = view->mediaInfoMediaAssetsAudioTrackPaneView();
    EXPECT_EQ(audio->sampleRateTextField()->text().toStdString(), "44.100 kHz");
    EXPECT_EQ(audio->channelsTextField()->text().toStdString(), "Stereo");
    // One file has 16 bits and the other 24.
    EXPECT_EQ(audio->bitDepthTextField()->text().toStdString(), "<multiple values>");
    choosePane(view, "General");
    EXPECT_EQ(view->mediaInfoMediaAssetsGeneralPaneView()->spotlightCommentsTextField()->text().toStdString(),
              "keep");
    EXPECT_EQ(view->mediaInfoMediaAssetsGeneralPaneView()->libraryTextField()->text().toStdString(), "Takes");
}
