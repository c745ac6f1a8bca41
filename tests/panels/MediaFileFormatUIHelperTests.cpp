/*
 * Tests the helper behind a file-format panel, whose pop-ups for file type, codec, bits, rate and
 * channels edit a CFileMediaInfo and its one audio track. Each test hands an info to
 * setupWithFileMediaInfo, acts on the pop-ups or the other-rate sheet as a user would, then checks
 * three places for agreement: the widgets, the track and the change count in mWindow.mChanges.
 * Most cases use a test file type whose single codec has switchable permissions. That codec lives
 * for the whole process, so SetUp puts its flags back before each test. Menus that are already
 * built follow a flag change only after informFileMediaInfoChanged.
 */
#include "PanelsTestSupport.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/mp3/SMP3MediaFileSettings.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTimer>

using namespace panelstest;

namespace {

constexpr UInt32 kPCM = 'NONE';
constexpr UInt32 kTestType = 'ZTST';
constexpr UInt32 kNoCodecType = 'ZNON';

// A writable type of the test's own whose one codec offers what each case needs; its name sorts after the
// program's types. And one without codecs, which the file-type pop-up lists but does not offer.
CAudioCodecEncodingSettings* sTestCodec()
{
    // The static initializer runs once per process, so the two types are registered a single time
    // however many fixtures call this. The returned settings object is shared, and a flag changed
    // in one test is still changed for the next caller.
    static CAudioCodecEncodingSettings* codec = [] {
        // The returned info is ignored, so no codec is ever added to this type; that is what makes
        // its item disabled.
        CMediaFileRegistry::registerWriteMediaFile(kNoCodecType, CString("ZZ No Codecs"), nullptr, nullptr,
                                                   nullptr);
        CMediaFileWriteInfo* info = CMediaFileRegistry::registerWriteMediaFile(kTestType, CString("ZZ Test"),
                                                                               nullptr, nullptr, nullptr);
        CAudioCodecEncodingSettings* settings = info->addAudioCodec(kPCM, true);
        settings->addStandardBits();
        settings->addMonoStereoChannelMaps();
        // Tests rely on these values: they appear in this order in the rate menu, and 48000, the
        // highest, is where 96000 lands once high rates are forbidden.
        for (Float32 rate : {22050.0f, 44100.0f, 48000.0f})
            settings->addSampleRate(rate);
        return settings;
    }();
    return codec;
}

// Initialised by position in the constants below, so the order of the members matters: swapping
// two of them would compile and quietly change what the tests allow.
struct SCodecFlags
{
    bool mUnchangedRate, mOther, mPull, mHigh, mUnchangedBits, mUnchangedChannels;
};

// Overwrites all six permissions of the shared codec. A helper that has already built its menus
// has to be told through informFileMediaInfoChanged before the items match the new flags.
void sSetFlags(const SCodecFlags& flags)
{
    CAudioCodecEncodingSettings* codec = sTestCodec();
    codec->mAllowUnchangedSampleRate = flags.mUnchangedRate;
    codec->mAllowOtherSampleRate = flags.mOther;
    codec->mAllowPullUpPullDownSampleRates = flags.mPull;
    codec->mAllowHighSampleRates = flags.mHigh;
    codec->mAllowUnchangedBits = flags.mUnchangedBits;
    codec->mAllowUnchangedChannels = flags.mUnchangedChannels;
}

constexpr SCodecFlags kAllFlags{true, true, true, true, true, true};
// Free rates and high rates are off, while unchanged and pull rates stay on. A rate found in no
// item then has no "Other" item to fall back on.
constexpr SCodecFlags kNoOtherRate{true, false, true, false, true, true};

class MediaFileFormatUIHelperTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        startMediaWithPanels();
        sTestCodec();
        // Needed for each test because the codec outlives the fixture; without it, flags cleared
        // by an earlier test would leak into this one.
        sSetFlags(kAllFlags);
    }

    // Points the helper at a fresh 16-bit stereo info of the test type. With panel false, the
    // owner's permissions for unchanged bits, rate and channels are off, but pull rates stay on.
    // It may be called repeatedly in one test; each call replaces the info and fetches the track
    // again.
    void setUpTestType(Float32 rate, bool panel = true)
    {
        mInfo = makeFileMediaInfo(kTestType, kPCM, 16, rate, 2);
        mTrack = mInfo->getAudioTrackMediaInfoAtIndex(0);
        mWindow.mHelper.setupWithFileMediaInfo(mInfo.get(), panel, panel, true, panel);
    }

    HYPopUpButton* rates() { return mWindow.mHelper.mSampleRatePopUpButton; }
    QString rateText() { return mWindow.mHelper.mSampleRateTextField->text(); }

    // Owned here, while the helper is given only the raw pointer. Being declared before mWindow,
    // it is destroyed after it, so the helper never outlives the info it was set up with.
    std::unique_ptr<CFileMediaInfo> mInfo;
    // Belongs to mInfo and dangles once mInfo is replaced, so it has to be fetched again after
    // every new info.
    CAudioTrackMediaInfo* mTrack = nullptr;
    SFormatWindow mWindow;
};

TEST_F(MediaFileFormatUIHelperTest, ListsFileTypesInRegistryOrderAndOffersOnlyThoseWithCodecs)
{
    setUpTestType(44100);
    HYPopUpButton* types = mWindow.mHelper.mFileTypePopUpButton;
    // Positions in this list are used as plain numbers in other tests, such as 4 for MP3 and 10
    // for "ZZ Test". A new writable type would shift them.
    EXPECT_EQ(titles(types), (QStringList{"AIFF", "AU", "Broadcast WAVE", "FLAC", "MP3", "MPEG 4 Audio",
                                          "Ogg", "Sound Designer II", "WAVE", "ZZ No Codecs", "ZZ Test"}));
    for (QAction* item : types->itemArray())
        EXPECT_EQ(item->isEnabled(), item->text() != "ZZ No Codecs") << item->text().toStdString();
    EXPECT_EQ(types->selectedItem()->text(), "ZZ Test");
    // The test type registers no settings window; the program's nine always do (the engine's forwarders).
    EXPECT_FALSE(mWindow.mHelper.mFileTypeSettingsButton->isEnabled());
    // Stops at 8, the last of the program's own types; 9 is the disabled item without codecs.
    for (int index = 0; index < 9; ++index) {
        SFormatWindow::choose(types, index);
        EXPECT_TRUE(mWindow.mHelper.mFileTypeSettingsButton->isEnabled()) << index;
        EXPECT_EQ(mInfo->getFileTypeID(), mWindow.mHelper.currentFileInfo()->mFileType);
        CAudioCodecEncodingSettings* codec = mWindow.mHelper.currentAudioCodecEncodingSettings();
        EXPECT_EQ(mWindow.mHelper.mCodecSettingsButton->isEnabled(), codec->mShowSettingsProc != nullptr);
        // The encoders with windows (LAME, FLAC, Vorbis) register the engine's forwarders.
        if (index == 3 || index == 4 || index == 6) {
            // Indexes 3, 4 and 6 are FLAC, MP3 and Ogg. The comparison above would also pass with
            // a disabled button and no procedure, so these three are pinned to enabled.
            EXPECT_TRUE(mWindow.mHelper.mCodecSettingsButton->isEnabled()) << index;
        }
    }
    uitest::saveGrab(&mWindow.mWindow, "types");
}

TEST_F(MediaFileFormatUIHelperTest, ChoosingTheCurrentTypeTellsNobodyAndANewTypeTellsOnceWithItsDefaults)
{
    setUpTestType(12345);
    // A four-byte marker: its length tells whether the codec settings were left alone or replaced.
    mTrack->setCodecSettings(CData("junk", 4));
    // Index 10 is "ZZ Test", the type already selected, so neither the change count nor the marker
    // may move.
    SFormatWindow::choose(mWindow.mHelper.mFileTypePopUpButton, 10);
    EXPECT_EQ(mWindow.mChanges, 0);
    EXPECT_EQ(mTrack->getCodecSettings().getLength(), 4u);

    SFormatWindow::choose(mWindow.mHelper.mFileTypePopUpButton, 4);
    EXPECT_EQ(mWindow.mChanges, 1);
    EXPECT_EQ(mInfo->getFileTypeID(), UInt32('MP3 '));
    // The MP3 window's procedure stored its defaults in the newest version.
    EXPECT_EQ(mInfo->getFileSettings(), SMP3MediaFileSettings().getData());
    // Codec, bits, rate and channels were rebuilt for the MP3 codecs and the track follows them.
    CAudioCodecEncodingSettings* codec = mWindow.mHelper.currentAudioCodecEncodingSettings();
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(mTrack->getCodecTypeID(), codec->mCodecID);
    EXPECT_EQ(mWindow.mHelper.mCodecPopUpButton->selectedItem()->text().toStdString(),
              codec->mName.getUTF8String());
    EXPECT_NE(mTrack->getCodecSettings().getLength(), 4u);
    // Two outcomes are right, depending on the codec. If it takes free rates, the "Other" item
    // must be selected; if not, the track's rate must be the tag of the selected item.
    EXPECT_EQ(MenuAdditions::tag(rates()->selectedItem()), codec->mAllowOtherSampleRate
                                                               ? MediaFileFormatUIHelper::kOtherSampleRateTag
                                                               : qint64(mTrack->getSampleRate()));
}

// Before, a depth a lossy codec imposed stayed once a lossless type was chosen (AAC's nominal 16 bits
// made FLAC cut 24-bit sources to 16), and "Unchanged" hid that AAC and MP3 write at most 48 kHz.
TEST_F(MediaFileFormatUIHelperTest, ChangingTypesKeepsUnchangedBitsAndNamesTheHighestRateKept)
{
    // One walk through a series of file types. A depth of 0 means "Unchanged", and mBitsAfter is
    // compared with both the track and the tag of the selected bit depth item.
    struct SCase
    {
        const char* mName;
        UInt8 mBits; // chosen before the types
        std::vector<QString> mTypes;
        UInt8 mBitsAfter;
        const char* mRateTitle;
    };
    // In the fourth row, 24 bits survive FLAC, MPEG 4 Audio imposes 16, and AIFF then ends at 0,
    // not at the earlier 24. The fifth row leaves out the lossy step and ends at 24.
    const SCase cases[] = {
        {"AAC, then FLAC", 0, {"MPEG 4 Audio", "FLAC"}, 0, "Unchanged"},
        {"MP3, then WAVE", 0, {"MP3", "WAVE"}, 0, "Unchanged"},
        {"Vorbis, then AIFF", 0, {"Ogg", "AIFF"}, 0, "Unchanged"},
        {"a chosen depth gives way to a lossy type's", 24, {"FLAC", "MPEG 4 Audio", "AIFF"}, 0, "Unchanged"},
        {"a chosen depth stays without a lossy type", 24, {"FLAC", "AIFF"}, 24, "Unchanged"},
        {"AAC", 0, {"MPEG 4 Audio"}, 16, "Unchanged, at most 48.000 kHz"},
        {"MP3", 0, {"FLAC", "MP3"}, 32, "Unchanged, at most 48.000 kHz"},
        {"Vorbis keeps high rates", 0, {"Ogg"}, 32, "Unchanged"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case starts again from WAVE with rate and channels unchanged, so nothing carries
        // over from the previous row.
        mInfo = makeFileMediaInfo('WAVE', kPCM, c.mBits, 0, 0);
        mTrack = mInfo->getAudioTrackMediaInfoAtIndex(0);
        mWindow.mHelper.setupWithFileMediaInfo(mInfo.get(), true, true, true, true);
        for (const QString& type : c.mTypes) {
            const int index = titles(mWindow.mHelper.mFileTypePopUpButton).indexOf(type);
            // indexOf gives -1 for a missing title; stopping here keeps that from being used as a
            // menu index.
            ASSERT_GE(index, 0) << type.toStdString();
            SFormatWindow::choose(mWindow.mHelper.mFileTypePopUpButton, index);
        }
        EXPECT_EQ(mTrack->getBits(), c.mBitsAfter);
        EXPECT_EQ(MenuAdditions::tag(mWindow.mHelper.mBitDepthPopUpButton->selectedItem()), c.mBitsAfter);
        // The stored rate stays 0 even where the title says "at most 48.000 kHz": the limit is
        // only named in the item, not written to the track.
        EXPECT_EQ(mTrack->getSampleRate(), 0.0f);
        EXPECT_EQ(rates()->selectedItem()->text().toStdString(), c.mRateTitle);
        if (c.mTypes.back() == "MPEG 4 Audio") {
            mWindow.mWindow.show();
            uitest::saveGrab(&mWindow.mWindow, "aac");
            mWindow.mWindow.resize(mWindow.mWindow.minimumSizeHint());
            uitest::saveGrab(&mWindow.mWindow, "aac-small");
        }
    }
}

TEST_F(MediaFileFormatUIHelperTest, ATypeNothingWritesShowsAndStoresTheFirstType)
{
    mInfo = makeFileMediaInfo('???\?', kPCM, 16, 44100, 2);
    mWindow.mHelper.setupWithFileMediaInfo(mInfo.get(), true, true, true, true);
    EXPECT_EQ(mWindow.mHelper.mFileTypePopUpButton->indexOfSelectedItem(), 0);
    // The fallback is written back into the info, not just displayed, so the pop-up and the stored
    // type cannot disagree.
    EXPECT_EQ(mInfo->getFileTypeID(), UInt32('AIFF'));
    EXPECT_EQ(mWindow.mHelper.currentFileInfo()->mFileType, UInt32('AIFF'));
}

TEST_F(MediaFileFormatUIHelperTest, TagsCarryBitsChannelMapsAndRatesWithTheSpecialCodes)
{
    setUpTestType(44100);
    // Tags are the values stored in the track, with 0 standing for "Unchanged" in the bit depth,
    // channel and rate pop-ups alike.
    EXPECT_EQ(tags(mWindow.mHelper.mBitDepthPopUpButton), (QList<qint64>{0, 8, 16, 24, 32}));
    EXPECT_EQ(tags(mWindow.mHelper.mChannelsPopUpButton), (QList<qint64>{0, 1, 2}));
    // Unchanged (with the source-relative rates in its submenu), the list, the pull submenus, Other.
    EXPECT_EQ(tags(rates()).first(), 0);
    EXPECT_EQ(tags(rates()).mid(2, 3), (QList<qint64>{22050, 44100, 48000}));
    EXPECT_EQ(tags(rates()).last(), MediaFileFormatUIHelper::kOtherSampleRateTag);
    EXPECT_EQ(MenuAdditions::tag(rates()->selectedItem()), 44100);

    // Every choice is made legal: the test codec's make-legal keeps rates above 65536 Hz only with high
    // rates allowed.
    sTestCodec()->mAllowHighSampleRates = false;
    // Set directly on the track, so nothing corrects it yet. The next choice in any pop-up tested
    // here also makes the rate legal: 96000 is above 65536 and becomes 48000.
    mTrack->setSampleRate(96000);
    SFormatWindow::choose(mWindow.mHelper.mBitDepthPopUpButton, 0);
    EXPECT_EQ(mTrack->getBits(), 0);
    EXPECT_EQ(mTrack->getSampleRate(), 48000.0f);
    // The bit depth choice has already repaired the rate, so it is spoiled again to show that the
    // channel pop-up repairs it too.
    mTrack->setSampleRate(96000);
    SFormatWindow::choose(mWindow.mHelper.mChannelsPopUpButton, 1);
    EXPECT_EQ(mTrack->getChannelMap(), 1);
    EXPECT_EQ(mTrack->getSampleRate(), 48000.0f);
    // One for each of the two choices; the direct calls to setSampleRate and the corrections add
    // none.
    EXPECT_EQ(mWindow.mChanges, 2);
}

// Every codec of every type the program writes offers each bit depth and channel entry once, by a name:
// "Unchanged" is the pop-up's own item, never a second, blank one among the codec's entries.
TEST_F(MediaFileFormatUIHelperTest, EveryCodecOffersEachEntryOnceByName)
{
    // The type without codecs needs no exception, since the inner loop simply does not run for it.
    for (UInt32 t = 0; t < CMediaFileRegistry::getWriteFileInfoCount(); t++) {
        CMediaFileWriteInfo* type = CMediaFileRegistry::getWriteFileInfoAtIndex(t);
        if (type->mFileType == kTestType)
            continue;
        for (UInt32 c = 0; c < type->getAudioCodecEncodingSettingsCount(); c++) {
            const UInt32 codec = type->getAudioCodecEncodingSettingsAtIndex(c)->mCodecID;
            SCOPED_TRACE(type->mName.getUTF8String() + " / " + CString::forOSType(codec, true).getUTF8String());
            std::unique_ptr<CFileMediaInfo> info = makeFileMediaInfo(type->mFileType, codec, 16, 44100, 2);
            // A new window for each codec, declared after the info so that it is destroyed first.
            SFormatWindow window;
            window.mHelper.setupWithFileMediaInfo(info.get(), true, true, true, true);
            for (HYPopUpButton* popUp : {window.mHelper.mBitDepthPopUpButton, window.mHelper.mChannelsPopUpButton}) {
                const QStringList names = titles(popUp);
                EXPECT_FALSE(names.contains(QString())) << names.join(" | ").toStdString();
                const QList<qint64> entries = tags(popUp);
                // A set drops duplicates, so the sizes differ if a tag occurs twice: 0, 8, 16, 16
                // would give 3 against 4.
                EXPECT_EQ(QSet<qint64>(entries.begin(), entries.end()).size(), entries.size())
                    << names.join(" | ").toStdString();
            }
        }
    }
}

TEST_F(MediaFileFormatUIHelperTest, ARateInNoItemSelectsOtherOrIsRewrittenToTheFirstItem)
{
    setUpTestType(12345);
    EXPECT_EQ(MenuAdditions::tag(rates()->selectedItem()), MediaFileFormatUIHelper::kOtherSampleRateTag);
    EXPECT_EQ(rateText().toStdString(), mTrack->getSampleRateAsString(true).getUTF8String());
    EXPECT_TRUE(rateText().contains("kHz")) << rateText().toStdString();
    EXPECT_EQ(mTrack->getSampleRate(), 12345.0f);

    sSetFlags(kNoOtherRate);
    // Rebuilds the menus under the new flags. With no "Other" item to hold 12345, the first item
    // is selected and its tag, 0, is written to the track.
    mWindow.mHelper.informFileMediaInfoChanged();
    EXPECT_EQ(rates()->indexOfSelectedItem(), 0);
    EXPECT_EQ(mTrack->getSampleRate(), Float32(MenuAdditions::tag(rates()->itemArray().first())));
    EXPECT_EQ(mTrack->getSampleRate(), 0.0f);
}

TEST_F(MediaFileFormatUIHelperTest, APullRateFromASubmenuSelectsTheHoldingItemAndShowsTheExactRate)
{
    setUpTestType(44100);
    QAction* holder = nullptr;
    QAction* pull = nullptr;
    // Submenu entries are not among the pop-up's own items, so both the entry and the top-level
    // item holding it are looked up. The tag 47952 is 48000 × 0.999.
    for (QAction* item : rates()->itemArray())
        if (item->menu() != nullptr)
            for (QAction* subitem : item->menu()->actions())
                if (MenuAdditions::tag(subitem) == 47952) {
                    holder = item;
                    pull = subitem;
                }
    ASSERT_NE(pull, nullptr);
    // Only a top-level item can show as the selection, so the holder is selected while the track
    // gets the exact rate of the entry.
    MenuAdditions::sendAction(pull);
    EXPECT_EQ(rates()->selectedItem(), holder);
    EXPECT_EQ(mTrack->getSampleRate(), 47952.0f);
    EXPECT_EQ(rateText().toStdString(), mTrack->getSampleRateAsString(true).getUTF8String());
    EXPECT_EQ(mWindow.mChanges, 1);
    // Rebuilding finds the rate in the submenu again.
    mWindow.mHelper.informFileMediaInfoChanged();
    EXPECT_EQ(rates()->selectedItem()->text(), holder->text());
}

TEST_F(MediaFileFormatUIHelperTest, TheRateFieldShowsPullRatesTheAdjustTextOrNothing)
{
    struct SCase
    {
        Float32 mRate;
        const char* mExpected; // null: the rate as the track formats it
    };
    // Rates whose item already says everything leave the field empty. 42336 is 44100 × 0.96 and
    // 48048 is 48000 × 1.001, both pull rates; 200000 is in no item and falls under "Other".
    const SCase cases[] = {
        {0, ""},
        {-1, "Source rate, adjusted"},
        {-2, "Source rate, adjusted"},
        {-3, "Source rate, adjusted"},
        {-4, "Source rate, adjusted"},
        {44100, ""},
        {42336, nullptr},
        {200000, nullptr},
        {48048, nullptr},
    };
    for (const SCase& c : cases) {
        setUpTestType(c.mRate);
        EXPECT_EQ(mTrack->getSampleRate(), c.mRate) << "codes and pull rates are kept as they are";
        const std::string expected =
            c.mExpected != nullptr ? c.mExpected : mTrack->getSampleRateAsString(true).getUTF8String();
        EXPECT_EQ(rateText().toStdString(), expected) << c.mRate;
    }
}

TEST_F(MediaFileFormatUIHelperTest, TheOtherRateSheetAcceptsOnlyRatesTheCodecCanTake)
{
    setUpTestType(44100);
    mWindow.mWindow.show();
    struct SCase
    {
        const char* mText;
        bool mHigh;
        bool mValid;
    };
    // Without high rates 65535 still passes and 96000 does not; with them, 65536 and 96000 both
    // pass. Text that is no number, zero and negative values fail.
    const SCase cases[] = {
        {"0", false, false},    {"-5", false, false},    {"abc", false, false}, {"1", false, true},
        {"65535", false, true}, {"96000", false, false}, {"96000", true, true}, {"65536", true, true},
    };
    QLineEdit* field = mWindow.mHelper.sampleRateOtherSampleRateTextField();
    for (const SCase& c : cases) {
        sTestCodec()->mAllowHighSampleRates = c.mHigh;
        // QLineEdit reports a change only when the text differs. "96000" comes twice in a row with
        // different flags, so without clearing, the second check would see the old result.
        field->clear();
        field->setText(c.mText);
        EXPECT_EQ(mWindow.mHelper.sampleRateOtherOKButton()->isEnabled(), c.mValid) << c.mText;
        // isHidden is used because the sheet is never opened here: isVisible would be false for
        // the message whether or not it applies.
        EXPECT_EQ(mWindow.mHelper.sampleRateOtherMessageTextField()->isHidden(), c.mValid) << c.mText;
    }
}

TEST_F(MediaFileFormatUIHelperTest, TheOtherRateSheetStoresItsRateOnOKAndChangesNothingOnCancel)
{
    setUpTestType(44100);
    mWindow.mWindow.show();
    QAction* other = rates()->itemArray().last();
    // Remembered because cancelling must leave this item selected, not "Other", which was the one
    // triggered.
    QAction* before = rates()->selectedItem();

    other->trigger();
    QDialog* sheet = mWindow.mHelper.sampleRateOtherSheet();
    ASSERT_TRUE(uitest::pumpUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(mWindow.mHelper.sampleRateOtherSampleRateTextField()->text(), "44100");
    mWindow.mHelper.sampleRateOtherSampleRateTextField()->setText("12345");
    uitest::saveGrab(sheet, "sheet");
    // Escape rejects a QDialog, so this is the cancel path; the typed 12345 must reach neither the
    // track nor the change count.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(mTrack->getSampleRate(), 44100.0f);
    EXPECT_EQ(rates()->selectedItem(), before);
    EXPECT_EQ(mWindow.mChanges, 0);

    other->trigger();
    ASSERT_TRUE(uitest::pumpUntil([&] { return sheet->isVisible(); }));
    mWindow.mHelper.sampleRateOtherSampleRateTextField()->setText("12345");
    mWindow.mHelper.sampleRateOtherOKButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(mTrack->getSampleRate(), 12345.0f);
    EXPECT_EQ(rates()->selectedItem(), other);
    EXPECT_EQ(rateText().toStdString(), mTrack->getSampleRateAsString(true).getUTF8String());
    // Still one in total, so the cancelled round before it added nothing.
    EXPECT_EQ(mWindow.mChanges, 1);
}

TEST_F(MediaFileFormatUIHelperTest, OwnersWithoutUnchangedItemsStillOfferPullRates)
{
    // The forced-rate sheet and the format-not-supported window set up with unchanged bits, rate and
    // channels off and pull rates on.
    setUpTestType(44100, false);
    EXPECT_FALSE(tags(mWindow.mHelper.mBitDepthPopUpButton).contains(0));
    EXPECT_FALSE(tags(mWindow.mHelper.mChannelsPopUpButton).contains(0));
    EXPECT_FALSE(tags(rates()).contains(0));
    // With "Unchanged" gone, the codec's lowest rate moves to the front.
    EXPECT_EQ(tags(rates()).first(), 22050);
    // Any submenu counts. The one under "Unchanged" cannot give a false hit, because the check
    // above has shown that item to be absent.
    bool hasPull = false;
    for (QAction* item : rates()->itemArray())
        hasPull |= item->menu() != nullptr;
    EXPECT_TRUE(hasPull);
    // The codec itself allows unchanged bits here, so the owner's refusal is enough to switch them
    // off.
    EXPECT_FALSE(mWindow.mHelper.allowUnchangedBits());
    EXPECT_TRUE(mWindow.mHelper.allowPullUpPullDownSampleRates());
}

TEST_F(MediaFileFormatUIHelperTest, ThePopUpsOpenWithSpaceAndMoveWithTheArrows)
{
    setUpTestType(44100);
    mWindow.mWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mWindow.mWindow));
    rates()->setFocus();
    QMenu* menu = rates()->popUpMenu();
    // Queued before Space is sent, so the keys are delivered even if opening the menu blocks in an
    // event loop of its own. The wait inside covers a menu that is not yet visible when the timer
    // fires.
    QTimer::singleShot(0, [&] {
        uitest::pumpUntil([&] { return menu->isVisible(); });
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Right);
        // Gives the submenu time to open after the Right key, before the active item is inspected.
        uitest::pumpFor(0.2);
        QList<QWidget*> open{menu};
        if (QAction* active = menu->activeAction(); active != nullptr && active->menu() != nullptr)
            open << active->menu();
        uitest::saveGrab(menu, "rate-menu");
        if (open.size() > 1)
            uitest::saveGrab(open.last(), "rate-submenu");
        EXPECT_EQ(open.size(), 2) << "four down from 44.1 kHz is the pull-up 4% submenu";
        // Closes from the inside out. If no submenu opened, both keys go to the main menu, so the
        // test still ends after the failed expectation.
        QTest::keyClick(open.last(), Qt::Key_Escape);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QTest::keyClick(rates(), Qt::Key_Space);
    uitest::pumpUntil([&] { return !menu->isVisible(); });
}

using MediaFileFormatUIHelperDeathTest = MediaFileFormatUIHelperTest;

// GoogleTest runs suites whose names end in DeathTest before the others, hence the alias. Each
// EXPECT_DEATH statement runs in a child process, so the helper here is never left half set up,
// and the empty pattern accepts any message. The cases are a null info, one track too many and
// none at all.
TEST_F(MediaFileFormatUIHelperDeathTest, WantsAnInfoWithExactlyOneAudioTrack)
{
    EXPECT_DEATH(mWindow.mHelper.setupWithFileMediaInfo(nullptr, true, true, true, true), "");
    auto info = makeFileMediaInfo(kTestType, kPCM, 16, 44100, 2);
    info->addAudioTrackMediaInfo();
    EXPECT_DEATH(mWindow.mHelper.setupWithFileMediaInfo(info.get(), true, true, true, true), "");
    info->removeAllAudioTrackMediaInfos();
    EXPECT_DEATH(mWindow.mHelper.setupWithFileMediaInfo(info.get(), true, true, true, true), "");
}

} // namespace
