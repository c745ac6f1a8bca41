// From a tag editor sheet to a converted file: what a person sets, keeps or removes in a sheet over assets
// is what the written files carry, read back by mutagen, exiftool and ffprobe.
#include "../LogCapture.h"
#include "../WidgetTestSupport.h"
#include "../jobs/processor/ProcessorRunSupport.h"
#include "media/CMP4MetadataItems.h"
#include "media/mp4/CMP4MediaFile.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/id3/ID3TagFrameRecords.h"
#include "views/MetadataPictureSheets.h"
#include "views/MetadataUIHelper.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using namespace processortest;

namespace {

void sSetEnglishComment(CMetadataValueStorage* storage, const char* description, const char* text)
{
    SID3TagComments* comments = nullptr;
    SID3TagComments::create(comments, CString("eng"), CString(description), CString(text));
    CID3TagCommentsMetadataItem::setComments(*comments, TPtrArray<CMetadataValueStorage*>(storage, false));
    SID3TagComments::destroy(comments);
}

// The sheets' window; every edit reaches the storages the sheet was opened over.
class SheetListener : public MetadataUIHelperListener
{
public:
    QWidget mWindow;

    QWidget* metadataUIHelperParentWindow(MetadataUIHelper*) override { return &mWindow; }
    void metadataUIHelperShowingSheet(MetadataUIHelper*) override {}
    void metadataUIHelperHidingSheet(MetadataUIHelper*) override {}
    void metadataUIHelperMetadataEditsPending(MetadataUIHelper* helper,
                                              const TPtrArray<CMetadataValueStorage*>& storages) override
    {
        helper->applyMetadataEditsToMetadataValueStorages(storages);
    }
};

class MetadataSheetsThroughFiles : public ProcessorRunFixture
{
protected:
    void SetUp() override
    {
        ProcessorRunFixture::SetUp();
        if (CMediaFileRegistry::getWriteFileInfoForType(kMP4FileType) == nullptr) {
            // Other tests of this program empty the registry: bring the file type back.
            registerMP4FileType();
            CLogCapture log;
            CMediaFileRegistry::startup();
        }
        mToneNames.clear();
        mListener.mWindow.resize(500, 300);
        mListener.mWindow.show();
        mHelper.setListener(&mListener);
    }
    void TearDown() override
    {
        mListener.mWindow.close();
        ProcessorRunFixture::TearDown();
    }

    // A short tone made by sox as lib/<name>, an asset of the library.
    CMediaAsset* addToneAsset(const std::string& name)
    {
        sRun("sox -D -n -r 44100 -e signed -b 16 -c 2 " + sQuoted(pathOf("lib/" + name)) +
             " synth 0.3 sine 440");
        mToneNames.push_back(name.substr(0, name.rfind('.')));
        return addIdentifiedAsset(name);
    }

    // An image of one colour saved in the test's folder, in the format; answers its path.
    std::string saveImage(const std::string& name, const QColor& color, const char* format) const
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(color);
        const std::string path = pathOf(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), format)) << path;
        return path;
    }

    TPtrArray<CMetadataValueStorage*> assetStorages() const
    {
        TPtrArray<CMetadataValueStorage*> storages;
        for (UInt32 i = 0; i < mAssets.getCount(); ++i)
            storages.add(mAssets[i]);
        return storages;
    }

    // Opens the sheet of the item over every asset through the value cell's button, lets the test fill
    // it, and ends it with the button.
    void editInSheet(const CMetadataItem& item, const std::function<void(MetadataEditSheet*)>& fill,
                     QPushButton* (MetadataEditSheet::*button)() const)
    {
        QStyledItemDelegate* cell = mHelper.dataCellForMetadataItem(&item);
        ASSERT_NE(cell, nullptr);
        mHelper.setupDataCell(cell, item, nullptr, assetStorages(), false, 0);
        mHelper.buttonClicked(cell);
        MetadataEditSheet* sheet = mHelper.sheetForMetadataItemID(item.getItemID());
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(uitest::pumpUntil([sheet] { return sheet->isVisible(); }));
        fill(sheet);
        (sheet->*button)()->click();
        ASSERT_TRUE(uitest::pumpUntil([sheet] { return !sheet->isVisible(); }));
    }

    // Converts every asset with the asset's own metadata written; the outputs' paths, in asset order.
    std::vector<std::string> convert(UInt32 fileType, UInt32 codec, const char* extension)
    {
        mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
        mSettings.mFileMediaInfo.setFileTypeID(fileType);
        CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID(codec);
        track->setBits(16);
        track->setSampleRate(0);
        track->setChannelMap(0);
        mSettings.mMetadataOptions = 3;
        for (const auto& entry : std::filesystem::directory_iterator(pathOf("out")))
            std::filesystem::remove(entry.path());
        mProcessor.reset();
        CLogCapture capture;
        run();
        std::vector<std::string> outputs;
        for (const std::string& name : mToneNames) {
            std::string path = out(name + extension);
            EXPECT_TRUE(std::filesystem::exists(path)) << path << "\n" << capture.take();
            outputs.push_back(path);
        }
        return outputs;
    }

    SheetListener mListener;
    MetadataUIHelper mHelper;
    std::vector<std::string> mToneNames;
};

// A comment set over two assets reaches both MP3 files in English; a sheet over differing comments whose
// text was left alone changes only the description, and each file keeps its own text.
TEST_F(MetadataSheetsThroughFiles, CommentsReachEveryMP3InEnglish)
{
    struct SCase
    {
        const char* mName;
        std::vector<const char*> mOwnTexts;
        const char* mDescription;
        const char* mText; // null: the field is left showing the multiple-values text
        std::vector<const char*> mWrittenTexts;
    };
    const SCase cases[] = {
        {"one comment for both",
         {nullptr, nullptr},
         "Notes",
         "Shared words",
         {"Shared words", "Shared words"}},
        {"only the description changed",
         {"first text", "second text"},
         "Changed",
         nullptr,
         {"first text", "second text"}},
    };
    CID3TagCommentsMetadataItem item;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        TearDown();
        SetUp();
        for (size_t i = 0; i < test.mOwnTexts.size(); ++i) {
            CMediaAsset* asset = addToneAsset("tone" + std::to_string(i) + ".wav");
            if (test.mOwnTexts[i] != nullptr)
                sSetEnglishComment(asset, "Old", test.mOwnTexts[i]);
        }
        editInSheet(
            item,
            [&](MetadataEditSheet* sheet) {
                auto* comments = static_cast<ID3CommentsWindow*>(sheet);
                comments->descriptionTextField()->setText(test.mDescription);
                if (test.mText != nullptr) {
                    comments->commentTextField()->setText(test.mText);
                } else {
                    ASSERT_EQ(comments->commentTextField()->text(), MetadataEditSheet::multipleValuesText());
                }
            },
            &MetadataEditSheet::okButton);
        std::vector<std::string> outputs = convert('MP3 ', 'LAME', ".mp3");
        ASSERT_EQ(outputs.size(), test.mWrittenTexts.size());
        for (size_t i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE(outputs[i]);
            // mutagen prints a comment frame as COMM=<description>=<language>=<text>.
            std::string inspected = sRun("mutagen-inspect " + sQuoted(outputs[i]));
            EXPECT_NE(
                inspected.find(std::string("COMM=") + test.mDescription + "=eng=" + test.mWrittenTexts[i]),
                std::string::npos)
                << inspected;
            EXPECT_EQ(inspected.find("MULTIPLE VALUES"), std::string::npos) << inspected;
            EXPECT_EQ(inspected.find("<multiple values>"), std::string::npos) << inspected;
            // exiftool names an English comment "Comment" and one in another language "Comment-<language>".
            std::string exif = sRun("exiftool -a -G1 -s " + sQuoted(outputs[i]));
            std::string english =
                sRun("exiftool -s3 -ID3v2_3:Comment -ID3v2_4:Comment " + sQuoted(outputs[i]));
            EXPECT_EQ(english, std::string("(") + test.mDescription + ") " + test.mWrittenTexts[i] + "\n")
                << exif;
            EXPECT_EQ(exif.find("Comment-"), std::string::npos) << exif;
        }
    }
}

// A JPEG taken into the cover-art sheet is the cover of the M4A file written from the asset.
TEST_F(MetadataSheetsThroughFiles, ACoverFromTheSheetIsTheM4ACover)
{
    addToneAsset("cover.wav");
    const std::string jpeg = saveImage("cover.jpg", QColor(200, 40, 40), "JPEG");
    CMP4CoverArtMetadataItem item;
    editInSheet(
        item,
        [&](MetadataEditSheet* sheet) {
            auto* cover = static_cast<MetadataPictureSheet*>(sheet);
            ASSERT_TRUE(cover->imageView()->takeImageFile(QString::fromStdString(jpeg)));
            cover->imageStorageTypePopUpButton()->setCurrentIndex(0);
        },
        &MetadataEditSheet::okButton);
    std::vector<std::string> outputs = convert(kMP4FileType, 'alac', ".m4a");
    ASSERT_EQ(outputs.size(), 1U);
    std::string streams =
        sRun("ffprobe -v error -show_entries stream=codec_name:stream_disposition=attached_pic "
             "-of default=nw=1 " +
             sQuoted(outputs[0]));
    EXPECT_NE(streams.find("codec_name=mjpeg"), std::string::npos) << streams;
    EXPECT_NE(streams.find("attached_pic=1"), std::string::npos) << streams;
}

// A picture the asset had is written; once the sheet removed it, the file has no picture frame.
TEST_F(MetadataSheetsThroughFiles, ARemovedPictureLeavesNoPictureFrame)
{
    CMediaAsset* asset = addToneAsset("picture.wav");
    const std::string png = saveImage("picture.png", Qt::blue, "PNG");
    CID3TagAttachedPictureMetadataItem item;
    editInSheet(
        item,
        [&](MetadataEditSheet* sheet) {
            auto* picture = static_cast<ID3AttachedPictureWindow*>(sheet);
            ASSERT_TRUE(picture->imageView()->takeImageFile(QString::fromStdString(png)));
            picture->pictureTypePopUpButton()->setCurrentIndex(3);
            picture->imageStorageTypePopUpButton()->setCurrentIndex(1);
        },
        &MetadataEditSheet::okButton);
    ASSERT_TRUE(asset->hasValue('APIC'));
    std::string before = sRun("mutagen-inspect " + sQuoted(convert('MP3 ', 'LAME', ".mp3")[0]));
    EXPECT_NE(before.find("APIC"), std::string::npos) << before;

    editInSheet(
        item, [](MetadataEditSheet*) {}, &MetadataEditSheet::removeButton);
    std::string output = convert('MP3 ', 'LAME', ".mp3")[0];
    std::string after = sRun("mutagen-inspect " + sQuoted(output));
    EXPECT_EQ(after.find("APIC"), std::string::npos) << after;
    std::string streams =
        sRun("ffprobe -v error -show_entries stream=codec_type -of default=nw=1 " + sQuoted(output));
    EXPECT_EQ(streams.find("video"), std::string::npos) << streams;
}

} // namespace
