/*
 * Opens the FLAC, MP3, Vorbis and AAC settings windows on an in-memory track and checks what the
 * controls show, how they move one another and which record is left on the track. The usual path
 * is to build the track with useTrack, put a record on it, open the window with runModal and read
 * the record back afterwards. Expectations inside the callback concern the open window, those
 * after it the stored record. The callback has to close the window, because the procedure returns
 * only then. No audio is encoded, and the closing test of nearestBitRateIndex needs no window.
 */
#include "CodecSettingsTestSupport.h"
#include "media/codecs/CAACAudioCodecEncodingSettings.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/flac/FLACAudioCodecSettings.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/lame/SLAMEAudioCodecSettings.h"
#include "media/vorbis/CVorbisAudioCodec.h"
#include "media/vorbis/VorbisAudioCodecSettings.h"
#include "panels/CodecSettingsWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <array>

using namespace panelstest;

namespace {

using codecsettingstest::choose;
using codecsettingstest::Procedure;
using Entry = ShowCodecSettingsWindowProc SSettingsWindowHooks::*;

// Holds the one file description that a test works on. track() and context() hand out pointers
// into mInfo, so they are valid only after useTrack and until the next call of it; the tests ask
// for them anew each time instead of keeping them.
class CodecSettingsWindowsTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the media library, then the hooks through which the
        // entries are reached.
        uitest::WidgetTest::SetUp();
        startMediaWithPanels();
        installCodecSettingsWindowHooks();
    }

    // Replaces the whole file description, and with it any settings stored on the previous track.
    // The sample rate matters to the tests because the MP3 and Vorbis windows list different bit
    // rates for different rates.
    void useTrack(UInt32 fileType, UInt32 codec, Float32 rate, UInt16 channelMap = 2)
    {
        mInfo = makeFileMediaInfo(fileType, codec, 16, rate, channelMap);
    }
    CAudioTrackMediaInfo* track() const { return mInfo->getAudioTrackMediaInfoAtIndex(0); }
    SCodecSettingsWindowContext context() const { return {mInfo.get(), track()}; }

    // The window type decides what the wait accepts as the open window: a concrete class also
    // checks that the right window came up, while QWidget takes any modal one and leaves the cast
    // to the callback.
    template <typename Window> void runModal(Procedure procedure, const std::function<void(Window*)>& act)
    {
        codecsettingstest::runModal<Window>(procedure, context(), act);
    }

    std::unique_ptr<CFileMediaInfo> mInfo;
};

// The texts in list order, so a test can look at the first and the last item.
QStringList items(const QComboBox* popUp)
{
    QStringList result;
    for (int index = 0; index < popUp->count(); ++index)
        result << popUp->itemText(index);
    return result;
}

// Builds a record from literal bytes, for older record versions and for contents that must pass
// through unchanged.
CData sBytes(std::initializer_list<UInt8> bytes)
{
    std::vector<UInt8> data(bytes);
    return CData(data.data(), UInt32(data.size()));
}

// The first byte of a record is its version in the four formats tested here. An empty record gives
// 0, which is the newest version of none of them, so a comparison with the expected version fails
// if nothing was stored.
UInt8 sVersion(const CData& record)
{
    return record.getLength() > 0 ? static_cast<const UInt8*>(record.getBytePtr())[0] : 0;
}

//----------------------------------------------------------------------------------------------------------------------
// The four entries

struct SEntryCase
{
    const char* mName;
    // A pointer to a member of the hook table, so the test can read whichever entry is installed
    // and call it as the engine would.
    Entry mEntry;
    // The procedure that the entry is expected to hold; the modal run calls it directly.
    Procedure mProcedure;
    UInt32 mFileType;
    UInt32 mCodec;
    CData mDefaults; // what mode 0 stores for a track without settings
    // Checked separately from the record's contents, so that a failure shows at once whether the
    // version is the part that is wrong.
    UInt8 mNewestVersion;
    CData mStored;         // a record of another choice, possibly in an older version
    CData mStoredAsNewest; // that record in the newest version
    // Changes a control of the shown window, then cancels.
    std::function<void(QWidget*)> mChangeAndCancel;
};

// Takes every entry through the modes in turn: mode 1 must not touch the record, mode 0 must fill
// an empty one, and a cancelled window must store the record it read in its newest form. The table
// gives each codec its own records and its own way of changing the window before the cancel.
TEST_F(CodecSettingsWindowsTest, EachEntryKeepsModeOneStoresTheNewestDefaultsAndReStoresTheRecordOnCancel)
{
    // The defaults are written out field by field, so the test pins the values themselves. A field
    // left to the constructor would follow a change there without anyone noticing.
    SFLACAudioCodecSettings flacDefaults;
    flacDefaults.mLooseMidSideStereo = false;
    flacDefaults.mExhaustiveModelSearch = false;
    flacDefaults.mMidSideStereo = true;
    flacDefaults.mCompressionLevel = 5;
    flacDefaults.mBlockSize = 4608;
    flacDefaults.mMaxLPCOrder = 8;
    flacDefaults.mMaxResidualPartitionOrder = 3;
    flacDefaults.mMinResidualPartitionOrder = 3;
    SFLACAudioCodecSettings flacStored;
    // Preset 2 differs from the defaults at level 5, so a cancel that stored the defaults instead
    // of the record would be seen.
    flacStored.applyCompressionLevel(2);
    flacStored.mCompressionLevel = 2;

    SLAMEAudioCodecSettings lameDefaults;
    lameDefaults.mAllowSampleRateAdjustment = true;
    lameDefaults.mMinimumStrictlyEnforced = false;
    lameDefaults.mCopyrighted = false;
    lameDefaults.mOriginal = false;
    lameDefaults.mStrictISOCompliance = false;
    lameDefaults.mMethod = 2;
    lameDefaults.mStereoMode = 0;
    lameDefaults.mQuality = 5;
    lameDefaults.mBitRate = 128;
    // A limit of 0 means that there is none, which is why this record needs no separate flags for
    // the minimum and the maximum.
    lameDefaults.mMinimumBitRate = 0;
    lameDefaults.mMaximumBitRate = 0;
    // A constant rate in joint stereo, away from the default variable method and stereo mode 0.
    SLAMEAudioCodecSettings lameStored;
    lameStored.mMethod = 0;
    lameStored.mBitRate = 192;
    lameStored.mStereoMode = 3;

    SVorbisAudioCodecSettings vorbisDefaults;
    vorbisDefaults.mUseMinBitRate = false;
    vorbisDefaults.mUseMaxBitRate = false;
    vorbisDefaults.mUseQuality = 1;
    vorbisDefaults.mNominalBitRate = 128000;
    // The limits are switched off by their flags yet still carry rates, which are part of the
    // record and are compared too.
    vorbisDefaults.mMinBitRate = 6000;
    vorbisDefaults.mMaxBitRate = 250000;
    vorbisDefaults.mQuality = 0.5f;
    // Version 1: quality mode 0 (managed), nominal 96000, quality 0.25.
    const CData vorbisVersion1 = sBytes({1, 0, 0, 0, 0, 0x01, 0x77, 0x00, 0x3E, 0x80, 0x00, 0x00});

    CAACAudioCodecEncodingSettings aacDefaults;
    aacDefaults.mBitRateControlMode = 3;
    // The rate -1 is what the pop-up item "Recommended" stores.
    aacDefaults.mBitRate = -1;
    aacDefaults.mQuality = 127;
    // Version 1: mode 0, quality 64, bit rate 128000.
    const CData aacVersion1 = sBytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0x01, 0xF4, 0x00, 0, 0, 0, 0});

    const SEntryCase cases[] = {
        {"FLAC", &SSettingsWindowHooks::mShowFLACEncoderSettings, showFLACAudioCodecSettings, 'FLAC', 'FLAC',
         flacDefaults.getData(), 1, flacStored.getData(), flacStored.getData(),
         [](QWidget* w) {
             // The callback receives a plain QWidget. The cast holds because the row's own
             // procedure opened the window.
             auto* window = static_cast<FLACAudioCodecSettingsWindow*>(w);
             window->mPresetSlider->setValue(8);
             window->mDoMidSideCheckBox->click();
             // This row cancels by the button and the MP3 row by the Escape key, so both ways out
             // of a window are tried.
             window->mCancelButton->click();
         }},
        {"MP3", &SSettingsWindowHooks::mShowLAMESettings, showLAMEAudioCodecSettings, 'MP3 ', 'LAME',
         lameDefaults.getData(), 4, lameStored.getData(), lameStored.getData(),
         [](QWidget* w) {
             auto* window = static_cast<LAMEAudioCodecSettingsWindow*>(w);
             choose(window->mMethodPopUpButton, 2);
             window->mQualitySlider->setValue(0);
             QTest::keyClick(window, Qt::Key_Escape);
         }},
        {"Vorbis", &SSettingsWindowHooks::mShowVorbisSettings, showVorbisAudioCodecSettings, 'OGG ', 'Vorb',
         vorbisDefaults.getData(), 2, vorbisVersion1, SVorbisAudioCodecSettings(vorbisVersion1).getData(),
         [](QWidget* w) {
             auto* window = static_cast<VorbisAudioCodecSettingsWindow*>(w);
             // The stored record encodes to a managed rate, so the click on row 1 really changes
             // the mode before the cancel.
             window->mEncodeBasedOnMatrix->cellAtRow(1)->click();
             window->mQualitySlider->setValue(9);
             window->mCancelButton->click();
         }},
        {"AAC-LC", &SSettingsWindowHooks::mShowAACSettings, showAACAudioCodecSettings, 'MP4 ', 'mp4a',
         aacDefaults.getData(), 2, aacVersion1, CAACAudioCodecEncodingSettings(aacVersion1).getData(),
         [](QWidget* w) {
             auto* window = static_cast<AACAudioCodecSettingsWindow*>(w);
             // Low Complexity and Low Delay share one window class, and the object name is what
             // tells the two apart.
             EXPECT_EQ(window->objectName(), "AACLCAudioCodecUI");
             choose(window->bitrateControlModePopUpButton, 3);
             window->qualitySlider->setValue(10);
             QTest::keyClick(window, Qt::Key_Escape);
         }},
        {"AAC-LD", &SSettingsWindowHooks::mShowAACSettings, showAACAudioCodecSettings, 'MP4 ', 'aacl',
         aacDefaults.getData(), 2, aacVersion1, CAACAudioCodecEncodingSettings(aacVersion1).getData(),
         [](QWidget* w) {
             auto* window = static_cast<AACAudioCodecSettingsWindow*>(w);
             EXPECT_EQ(window->objectName(), "AACLDAudioCodecUI");
             choose(window->bitrateControlModePopUpButton, 2);
             window->mCancelButton->click();
         }},
    };
    // The leading 9 is not the newest version of any entry, so a mode that read this record and
    // wrote it back in its own version would change the bytes.
    const CData untouched = sBytes({9, 8, 7});
    for (const SEntryCase& c : cases) {
        SCOPED_TRACE(c.mName);
        useTrack(c.mFileType, c.mCodec, 44100);
        // An assertion, because the calls below go through this entry and would prove nothing
        // about the procedure if another one were installed.
        ASSERT_EQ(CSettingsWindowHooks::getHooks().*c.mEntry, c.mProcedure);

        // Mode 1 leaves the track alone, through the engine's forwarder too.
        track()->setCodecSettings(untouched);
        (CSettingsWindowHooks::getHooks().*c.mEntry)(context(), 1);
        // Compares the bytes themselves: mode 1 must neither fill in defaults nor bring the record
        // to a newer version.
        EXPECT_EQ(track()->getCodecSettings(), untouched);

        // Mode 0 on a track without settings: the defaults, in the newest version.
        track()->setCodecSettings(CData());
        (CSettingsWindowHooks::getHooks().*c.mEntry)(context(), kShowSettingsWindowDefaults);
        // Together with the version check this shows that the defaults mode stores a complete
        // record and not just a marker.
        EXPECT_EQ(track()->getCodecSettings(), c.mDefaults);
        EXPECT_EQ(sVersion(track()->getCodecSettings()), c.mNewestVersion);

        // Cancel stores the record read, brought to the newest version, whatever was changed.
        track()->setCodecSettings(c.mStored);
        // Any modal window is accepted here, since the row's callback knows the class it has to
        // cast to.
        runModal<QWidget>(c.mProcedure, [&](QWidget* window) { c.mChangeAndCancel(window); });
        // For Vorbis and AAC the stored record is of version 1 and the expected one of version 2,
        // so cancelling rewrites an old record without changing its choices. For FLAC and MP3 both
        // are the same bytes.
        EXPECT_EQ(track()->getCodecSettings(), c.mStoredAsNewest);
        EXPECT_EQ(sVersion(track()->getCodecSettings()), c.mNewestVersion);
    }
}

// The AAC entry serves several codecs by their identifiers, so it has to recognise the ones that
// are not its own and return before it reads or writes their record.
TEST_F(CodecSettingsWindowsTest, TheAACEntryLeavesOtherCodecsAloneInEveryMode)
{
    const CData stored = sBytes({1, 2, 3, 4});
    for (UInt32 codec : {UInt32('alac'), UInt32('LAME'), UInt32('FLAC'), UInt32('Vorb')}) {
        useTrack('MP4 ', codec, 44100);
        for (UInt32 mode : {0u, 1u, 2u}) {
            track()->setCodecSettings(stored);
            // No callback waits here to close a window, so a modal window opened by mistake would
            // keep this call from returning.
            CSettingsWindowHooks::showAACSettings(context(), mode);
            EXPECT_EQ(track()->getCodecSettings(), stored) << codec << " mode " << mode;
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
}

// The Low Delay window exists for stored settings only: no writer encodes it, while MPEG-4 offers Low
// Complexity.
TEST_F(CodecSettingsWindowsTest, NoFileTypeOffersAACLowDelayForEncoding)
{
    // Without any registered writer the loop below would pass without having looked at anything.
    ASSERT_GT(CMediaFileRegistry::getWriteFileInfoCount(), 0u);
    for (UInt32 index = 0; index < CMediaFileRegistry::getWriteFileInfoCount(); ++index)
        EXPECT_EQ(
            CMediaFileRegistry::getWriteFileInfoAtIndex(index)->getAudioCodecEncodingSettingsForID('aacl'),
            nullptr)
            << index;
    // The counterpart to the loop: MPEG-4 does answer for Low Complexity, so the null results for
    // Low Delay do not come from a lookup that finds nothing at all.
    CMediaFileWriteInfo* mp4 = CMediaFileRegistry::getWriteFileInfoForType('MP4 ');
    ASSERT_NE(mp4, nullptr);
    EXPECT_NE(mp4->getAudioCodecEncodingSettingsForID('mp4a'), nullptr);
}

//----------------------------------------------------------------------------------------------------------------------
// FLAC

struct SFLACControls
{
    bool mAdaptive, mExhaustive, mMidSide;
    UInt32 mBlockSize;
    // The maximum stands before the minimum, and the braced values in the tests follow that order:
    // {..., 12, 6, 0} means LPC order 12 and partition orders from 0 to 6.
    int mLPC, mMaxPartition, mMinPartition;
};

// Takes the state of the controls as one value for comparison. The block size comes from the
// item's data and would be 0 if no item were selected.
SFLACControls sControls(const FLACAudioCodecSettingsWindow* window)
{
    return {window->mDoAdaptiveMidSideCheckBox->isChecked(),
            window->mDoExhaustiveModelSearchCheckBox->isChecked(),
            window->mDoMidSideCheckBox->isChecked(),
            window->mBlockSizePopUpButton->currentData().toUInt(),
            window->mLinearPredictionConstantOrderSlider->value(),
            window->mMaximumResidualPartionOrderSlider->value(),
            window->mMinimumResidualPartionOrderSlider->value()};
}

// Uses expectations and not assertions, so one failing preset reports every control that is off.
// The level serves only to mark the failure message.
void sExpectControls(const FLACAudioCodecSettingsWindow* window, const SFLACControls& expected, int level)
{
    SCOPED_TRACE(level);
    const SFLACControls shown = sControls(window);
    EXPECT_EQ(shown.mAdaptive, expected.mAdaptive);
    EXPECT_EQ(shown.mExhaustive, expected.mExhaustive);
    EXPECT_EQ(shown.mMidSide, expected.mMidSide);
    EXPECT_EQ(shown.mBlockSize, expected.mBlockSize);
    EXPECT_EQ(shown.mLPC, expected.mLPC);
    EXPECT_EQ(shown.mMaxPartition, expected.mMaxPartition);
    EXPECT_EQ(shown.mMinPartition, expected.mMinPartition);
}

// Follows one window through stored values, presets, arrow keys and manual changes, then checks
// that the record combines the last state of all of them.
TEST_F(CodecSettingsWindowsTest, FLACPresetSetsEveryParameterAndThePartitionOrdersStayOrdered)
{
    useTrack('FLAC', 'FLAC', 44100);
    // A record whose parameters are not its level's preset: the window shows them as stored.
    SFLACAudioCodecSettings stored;
    // Only these two fields leave the defaults, so the window opens at level 5 with parameters
    // that level 5 would not give.
    stored.mMaxLPCOrder = 4;
    stored.mBlockSize = 2304;
    track()->setCodecSettings(stored.getData());
    runModal<FLACAudioCodecSettingsWindow>(
        showFLACAudioCodecSettings, [](FLACAudioCodecSettingsWindow* window) {
            EXPECT_EQ(window->mPresetSlider->value(), 5);
            // LPC order 4 and blocks of 2304 are the stored values; applying the preset on opening
            // would show 8 and 4608 instead.
            sExpectControls(window, {false, false, true, 2304, 4, 3, 3}, 5);

            struct SPresetCase
            {
                int mLevel;
                SFLACControls mControls;
            };
            // The list starts at 8 because the slider already stands at 5: setting the same value
            // again emits no change, and the controls would keep the stored parameters. It ends at
            // 4 so that one arrow step leads to 5.
            const SPresetCase presets[] = {
                {8, {false, true, true, 4608, 12, 6, 0}},
                {5, {false, false, true, 4608, 8, 3, 3}},
                {0, {false, false, false, 1152, 0, 2, 2}},
                {4, {true, false, false, 4608, 8, 3, 3}},
            };
            for (const SPresetCase& preset : presets) {
                window->mPresetSlider->setValue(preset.mLevel);
                sExpectControls(window, preset.mControls, preset.mLevel);
            }
            uitest::saveGrab(window, "flac-level-4");

            // The arrows move the preset one level: 4 → 5.
            window->mPresetSlider->setFocus();
            // Sends a real key to the focused slider, which shows that the preset is applied for
            // keyboard use as well as for setValue.
            QTest::keyClick(window->mPresetSlider, Qt::Key_Right);
            EXPECT_EQ(window->mPresetSlider->value(), 5);
            sExpectControls(window, {false, false, true, 4608, 8, 3, 3}, 5);

            // Raising the minimum above the maximum drags the maximum; lowering the maximum drags the
            // minimum.
            window->mMinimumResidualPartionOrderSlider->setValue(6);
            // Both orders stood at 3 from the preset, so a minimum of 6 has to take the maximum
            // along.
            EXPECT_EQ(window->mMaximumResidualPartionOrderSlider->value(), 6);
            window->mMaximumResidualPartionOrderSlider->setValue(2);
            // The reverse: from 6 and 6, a maximum of 2 pulls the minimum down to 2.
            EXPECT_EQ(window->mMinimumResidualPartionOrderSlider->value(), 2);
            window->mMaximumResidualPartionOrderSlider->setValue(7);
            // Raising the maximum leaves the order intact, so the minimum has no reason to move.
            // The window now holds 2 to 7, which is what OK must store.
            EXPECT_EQ(window->mMinimumResidualPartionOrderSlider->value(), 2);

            // Manual changes after the preset; the level stored stays the slider's.
            window->mLinearPredictionConstantOrderSlider->setFocus();
            // One step up from the preset's order of 8 gives the 9 expected in the record.
            QTest::keyClick(window->mLinearPredictionConstantOrderSlider, Qt::Key_Right);
            window->mDoExhaustiveModelSearchCheckBox->click();
            window->mBlockSizePopUpButton->setCurrentIndex(
                window->mBlockSizePopUpButton->findData(QVariant::fromValue(UInt32(1152))));
            // Return has to act as the OK button; otherwise the window would stay open and the
            // procedure would not come back.
            QTest::keyClick(window, Qt::Key_Return);
        });
    // The fields not named here keep their defaults, so the comparison also shows that the window
    // left the rest of the record alone.
    SFLACAudioCodecSettings expected;
    expected.mCompressionLevel = 5;
    expected.mMaxLPCOrder = 9;
    expected.mExhaustiveModelSearch = true;
    expected.mBlockSize = 1152;
    expected.mMinResidualPartitionOrder = 2;
    expected.mMaxResidualPartitionOrder = 7;
    EXPECT_EQ(SFLACAudioCodecSettings(track()->getCodecSettings()), expected);
}

// Before, OK stored the sliders' tops (12 and 8) for orders above their ranges that nobody had touched.
TEST_F(CodecSettingsWindowsTest, FLACKeepsStoredOrdersAboveTheSlidersUntilTheyAreMoved)
{
    struct SCase
    {
        const char* mName;
        std::function<void(FLACAudioCodecSettingsWindow*)> mAct;
        // The orders expected in the record after OK, not the positions of the sliders, which
        // cannot go as high.
        UInt32 mLPC, mMinPartition, mMaxPartition;
    };
    const SCase cases[] = {
        {"untouched", [](FLACAudioCodecSettingsWindow*) {}, 20, 10, 12},
        {"LPC moved",
         [](FLACAudioCodecSettingsWindow* window) {
             // The slider stands at its top of 12, so one step to the left gives 11. The stored 20
             // is given up once the slider moves.
             window->mLinearPredictionConstantOrderSlider->setFocus();
             QTest::keyClick(window->mLinearPredictionConstantOrderSlider, Qt::Key_Left);
         },
         11, 10, 12},
        {"maximum lowered, dragging the minimum",
         [](FLACAudioCodecSettingsWindow* window) {
             // The minimum's slider stands at 8, above the new maximum of 5, so it is dragged and
             // its stored order of 10 is replaced as well. The LPC order was not touched and stays
             // 20.
             window->mMaximumResidualPartionOrderSlider->setValue(5);
         },
         20, 5, 5},
        {"minimum moved alone",
         [](FLACAudioCodecSettingsWindow* window) {
             // A minimum of 2 does not conflict with the maximum, so the maximum's slider does not
             // move and its stored 12 survives.
             window->mMinimumResidualPartionOrderSlider->setValue(2);
         },
         20, 2, 12},
        {"a preset", [](FLACAudioCodecSettingsWindow* window) { window->mPresetSlider->setValue(8); }, 12, 0,
         6},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        useTrack('FLAC', 'FLAC', 44100);
        SFLACAudioCodecSettings stored;
        // The three orders lie above the sliders' tops, 20 against 12 for the LPC order and 10 and
        // 12 against 8 for the partitions, so each one tests the keeping of an order that the
        // slider cannot show.
        stored.mMaxLPCOrder = 20;
        stored.mMinResidualPartitionOrder = 10;
        stored.mMaxResidualPartitionOrder = 12;
        track()->setCodecSettings(stored.getData());
        runModal<FLACAudioCodecSettingsWindow>(
            showFLACAudioCodecSettings, [&](FLACAudioCodecSettingsWindow* window) {
                // The sliders stand at their tops; the numbers beside them are the stored orders.
                EXPECT_EQ(window->mLinearPredictionConstantOrderSlider->value(), 12);
                // The label beside a slider is found by the slider's own name with "Value" added.
                // It must show the real order, or a person would take the slider's 12 for the
                // stored value.
                EXPECT_EQ(window->findChild<QLabel*>("mLinearPredictionConstantOrderSliderValue")->text(),
                          "20");
                EXPECT_EQ(window->findChild<QLabel*>("mMaximumResidualPartionOrderSliderValue")->text(),
                          "12");
                if (std::string(c.mName) == "untouched") {
                    uitest::saveGrab(window, "orders-beyond-the-sliders");
                    const QSize first = window->size();
                    // The second picture shows whether the longer numbers still fit at the
                    // smallest size; the first size is restored before the case goes on.
                    window->resize(window->minimumSizeHint());
                    uitest::saveGrab(window, "orders-beyond-the-sliders-small");
                    window->resize(first);
                }
                c.mAct(window);
                window->mOKButton->click();
            });
        // The constructor reads the record back, so the orders are checked as a later reader of
        // the record gets them.
        const SFLACAudioCodecSettings after(track()->getCodecSettings());
        EXPECT_EQ(after.mMaxLPCOrder, c.mLPC);
        EXPECT_EQ(after.mMinResidualPartitionOrder, c.mMinPartition);
        EXPECT_EQ(after.mMaxResidualPartitionOrder, c.mMaxPartition);
    }
}

// Adaptive switching is between the mid-side and left-right forms: it does nothing without mid-side.
TEST_F(CodecSettingsWindowsTest, FLACAdaptiveMidSideIsOfferedOnlyWithMidSide)
{
    useTrack('FLAC', 'FLAC', 44100);
    runModal<FLACAudioCodecSettingsWindow>(showFLACAudioCodecSettings,
                                           [](FLACAudioCodecSettingsWindow* window) {
                                               // The track has no settings, so the window opens on
                                               // the defaults, which have mid-side on; the adaptive
                                               // box is therefore available at first.
                                               EXPECT_TRUE(window->mDoMidSideCheckBox->isChecked());
                                               EXPECT_TRUE(window->mDoAdaptiveMidSideCheckBox->isEnabled());
                                               window->mDoMidSideCheckBox->click();
                                               // Only the availability is tested after this click,
                                               // since the adaptive box keeps its own tick.
                                               EXPECT_FALSE(window->mDoAdaptiveMidSideCheckBox->isEnabled());
                                               // Level 1's preset asks for adaptive switching without
                                               // mid-side: shown, but not offered.
                                               window->mPresetSlider->setValue(1);
                                               EXPECT_TRUE(window->mDoAdaptiveMidSideCheckBox->isChecked());
                                               EXPECT_FALSE(window->mDoAdaptiveMidSideCheckBox->isEnabled());
                                               window->mPresetSlider->setValue(2);
                                               // Level 2 switches mid-side on again, so the preset
                                               // has to update the availability just as a click on
                                               // the box does.
                                               EXPECT_TRUE(window->mDoAdaptiveMidSideCheckBox->isEnabled());
                                               window->mCancelButton->click();
                                           });
}

//----------------------------------------------------------------------------------------------------------------------
// MP3

TEST_F(CodecSettingsWindowsTest, MP3MethodEnablesTheControlsOfThatMethod)
{
    struct SCase
    {
        // The same number serves as the pop-up's index and as the stored method: 0 constant, 1
        // average, 2 variable.
        int mMethod;
        // Whether the stored record carries that limit; the window ticks the matching box from it.
        bool mMinimumOn, mMaximumOn;
        // Enabled: bit rate, minimum box, minimum pop-up, strictly enforced, maximum box, maximum pop-up,
        // quality.
        std::array<bool, 7> mEnabled;
    };
    // With the variable and constant methods the limits are stored but their controls are
    // disabled. With the average method each pop-up follows its own box, and the strict
    // enforcement goes with the minimum's box.
    const SCase cases[] = {
        {2, true, true, {false, false, false, false, false, false, true}},
        {0, true, true, {true, false, false, false, false, false, false}},
        {1, true, false, {true, true, true, true, true, false, false}},
        {1, false, true, {true, true, false, false, true, true, false}},
    };
    useTrack('MP3 ', 'LAME', 44100);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mMethod);
        SLAMEAudioCodecSettings stored;
        stored.mMethod = UInt32(c.mMethod);
        // The window has no separate flag to read for a limit: 0 leaves the box unticked, and any
        // other rate ticks it.
        stored.mMinimumBitRate = c.mMinimumOn ? 64 : 0;
        stored.mMaximumBitRate = c.mMaximumOn ? 256 : 0;
        track()->setCodecSettings(stored.getData());
        runModal<LAMEAudioCodecSettingsWindow>(
            showLAMEAudioCodecSettings, [&](LAMEAudioCodecSettingsWindow* window) {
                // A lambda and not a value, because the same seven controls are read again after
                // the method has been changed.
                auto enabled = [&] {
                    return std::array<bool, 7>{window->mBitratePopUpButton->isEnabled(),
                                               window->mBitrateMinimumEnabledCheckBox->isEnabled(),
                                               window->mBitrateMinimumPopUpButton->isEnabled(),
                                               window->mBitrateMinimumStrictlyEnforcedCheckBox->isEnabled(),
                                               window->mBitrateMaximumEnabledCheckBox->isEnabled(),
                                               window->mBitrateMaximumPopUpButton->isEnabled(),
                                               window->mQualitySlider->isEnabled()};
                };
                // First the state on opening, which comes from the record and not from a person's
                // choice.
                EXPECT_EQ(enabled(), c.mEnabled);
                // The same when a person picks the method after another one.
                choose(window->mMethodPopUpButton, (c.mMethod + 1) % 3);
                // The detour goes through the next method, 2 to 0 to 2 for example, so controls
                // that the other method switched have to be switched back.
                choose(window->mMethodPopUpButton, c.mMethod);
                EXPECT_EQ(enabled(), c.mEnabled);
                if (c.mMethod == 1) {
                    // The boxes switch their pop-ups.
                    window->mBitrateMinimumEnabledCheckBox->click();
                    // The click inverted the box, so its pop-up must be enabled exactly when the
                    // record had no minimum.
                    EXPECT_EQ(window->mBitrateMinimumPopUpButton->isEnabled(), !c.mMinimumOn);
                    // Strict enforcement means something only with a minimum, so it follows the
                    // same box.
                    EXPECT_EQ(window->mBitrateMinimumStrictlyEnforcedCheckBox->isEnabled(), !c.mMinimumOn);
                    window->mBitrateMaximumEnabledCheckBox->click();
                    EXPECT_EQ(window->mBitrateMaximumPopUpButton->isEnabled(), !c.mMaximumOn);
                }
                window->mOKButton->click();
            });
        SLAMEAudioCodecSettings after(track()->getCodecSettings());
        EXPECT_EQ(after.mMethod, UInt32(c.mMethod));
        // Unticking a box stores no limit; ticking one stores its pop-up's rate.
        const bool minimumOn = c.mMethod == 1 ? !c.mMinimumOn : c.mMinimumOn;
        // Only the average case clicked its boxes and expects the opposite of what was stored. The
        // other methods must keep the limits in the record although they show them disabled, so
        // that a return to the average method finds them again.
        const bool maximumOn = c.mMethod == 1 ? !c.mMaximumOn : c.mMaximumOn;
        // Just the presence of a limit is compared here; the rates themselves are the subject of
        // the next test.
        EXPECT_EQ(after.mMinimumBitRate != 0, minimumOn);
        EXPECT_EQ(after.mMaximumBitRate != 0, maximumOn);
    }
}

// The three bit-rate pop-ups of the MP3 and Vorbis windows stay ordered by index, whichever a person moves.
TEST_F(CodecSettingsWindowsTest, MP3AndVorbisKeepMinimumAtMostRateAtMostMaximumByIndex)
{
    struct SCase
    {
        const char* mName;
        int mChanged; // 0 the rate, 1 the minimum, 2 the maximum
        // An index into the pop-up's list, not a rate, so the same cases serve both windows
        // although their lists differ.
        int mIndex;
        std::array<int, 3> mExpected; // rate, minimum, maximum
    };
    // Opened at rate 5, minimum 3, maximum 8.
    const SCase cases[] = {
        {"rate below the minimum lowers it", 0, 1, {1, 1, 8}},
        {"rate above the maximum raises it", 0, 10, {10, 3, 10}},
        {"rate between moves nothing", 0, 6, {6, 3, 8}},
        {"minimum above the rate and maximum raises both", 1, 9, {9, 9, 9}},
        {"minimum above the rate raises it", 1, 6, {6, 6, 8}},
        {"minimum below moves nothing", 1, 0, {5, 0, 8}},
        {"maximum below the rate and minimum lowers both", 2, 2, {2, 2, 2}},
        {"maximum below the rate lowers it", 2, 4, {4, 3, 4}},
        {"maximum above moves nothing", 2, 12, {5, 3, 12}},
    };

    // Each window opens on a record whose three rates sit at the indexes 5, 3 and 8 of its list.
    struct SWindow
    {
        const char* mName;
        Procedure mProcedure;
        UInt32 mFileType, mCodec;
        // Chosen so that the window opens at the indexes 5, 3 and 8, from which all the cases are
        // counted.
        CData mStored;
        std::array<QComboBox*, 3> (*mPopUps)(QWidget* window);
        // The stored rate, minimum and maximum, and the rates of the list's items, in bit/s.
        std::array<UInt32, 3> (*mStoredRates)(const CData& record);
        // Plain function pointers, so the lambdas in the table capture nothing. The listed rates
        // must come in the order of the pop-up's items, since an item's index is used to look up
        // its rate.
        std::vector<UInt32> (*mListedRates)(const CAudioTrackMediaInfo& track);
    };
    // MP3 at 44100 Hz lists 32, 40, 48, 56, 64, 80, 96, 112, 128 … kbit/s.
    SLAMEAudioCodecSettings lame;
    // The average method is the one in which the MP3 window works with all three rates.
    lame.mMethod = 1;
    // In the list above, 80 is at index 5, 56 at index 3 and 128 at index 8.
    lame.mBitRate = 80;
    lame.mMinimumBitRate = 56;
    lame.mMaximumBitRate = 128;
    // Vorbis at 44100 Hz stereo lists 45, 48, 50, 56, 64, 80, 84, 90, 96, 100 … kbit/s.
    SVorbisAudioCodecSettings vorbis;
    // A managed rate with both limits on, so that the three Vorbis pop-ups are all in use.
    vorbis.mUseQuality = 0;
    vorbis.mUseMinBitRate = true;
    vorbis.mUseMaxBitRate = true;
    // The Vorbis record holds bit/s where the MP3 record holds kbit/s: 80000 is at index 5, 56000
    // at index 3 and 96000 at index 8.
    vorbis.mNominalBitRate = 80000;
    vorbis.mMinBitRate = 56000;
    vorbis.mMaxBitRate = 96000;
    const SWindow windows[] = {
        {"MP3", showLAMEAudioCodecSettings, 'MP3 ', 'LAME', lame.getData(),
         [](QWidget* w) {
             auto* window = static_cast<LAMEAudioCodecSettingsWindow*>(w);
             // The array keeps the order rate, minimum, maximum, which mChanged and the expected
             // indexes rely on.
             return std::array<QComboBox*, 3>{window->mBitratePopUpButton, window->mBitrateMinimumPopUpButton,
                                              window->mBitrateMaximumPopUpButton};
         },
         [](const CData& record) {
             SLAMEAudioCodecSettings stored(record);
             // Multiplied by 1000 to reach the unit of the listed rates.
             return std::array<UInt32, 3>{stored.mBitRate * 1000, stored.mMinimumBitRate * 1000,
                                          stored.mMaximumBitRate * 1000};
         },
         [](const CAudioTrackMediaInfo& track) {
             std::vector<UInt32> rates;
             const TPtrArray<const CMediaInfoBitrateInfo*> list = CLAMEAudioCodec::getBitRateMenuItems(track);
             for (UInt32 index = 0; index < list.getCount(); ++index)
                 rates.push_back(list[index]->mBitsPerSecond);
             return rates;
         }},
        {"Vorbis", showVorbisAudioCodecSettings, 'OGG ', 'Vorb', vorbis.getData(),
         [](QWidget* w) {
             auto* window = static_cast<VorbisAudioCodecSettingsWindow*>(w);
             return std::array<QComboBox*, 3>{window->mAverageBitratePopUpButton,
                                              window->mAverageBitrateMinimumPopUpButton,
                                              window->mAverageBitrateMaximumPopUpButton};
         },
         [](const CData& record) {
             SVorbisAudioCodecSettings stored(record);
             return std::array<UInt32, 3>{stored.mNominalBitRate, stored.mMinBitRate, stored.mMaxBitRate};
         },
         [](const CAudioTrackMediaInfo& track) {
             std::vector<UInt32> rates;
             const auto list = CVorbisAudioCodec::getBitRangeMenuItems(track);
             for (UInt32 index = 0; index < list.getCount(); ++index)
                 rates.push_back(list[index]->mBitRate);
             return rates;
         }},
    };
    for (const SWindow& w : windows) {
        useTrack(w.mFileType, w.mCodec, 44100);
        // Taken once per window from the same track that the window is opened on, because the list
        // depends on the sample rate and the channels.
        const std::vector<UInt32> listed = w.mListedRates(*track());
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(w.mName) + ": " + c.mName);
            // Puts the starting record back, as OK in the previous case has overwritten it.
            track()->setCodecSettings(w.mStored);
            runModal<QWidget>(w.mProcedure, [&](QWidget* window) {
                const std::array<QComboBox*, 3> popUps = w.mPopUps(window);
                // Checks the starting point first; with other indexes the expected moves would not
                // follow from the case.
                EXPECT_EQ((std::array<int, 3>{popUps[0]->currentIndex(), popUps[1]->currentIndex(),
                                              popUps[2]->currentIndex()}),
                          (std::array<int, 3>{5, 3, 8}));
                // One pop-up is changed as a person would do it, and the window has to move the
                // other two where the order requires it.
                choose(popUps[c.mChanged], c.mIndex);
                EXPECT_EQ((std::array<int, 3>{popUps[0]->currentIndex(), popUps[1]->currentIndex(),
                                              popUps[2]->currentIndex()}),
                          c.mExpected);
                // The windows share a base class that owns the OK button, so one cast serves both.
                static_cast<CodecSettingsWindow*>(window)->mOKButton->click();
            });
            // Translates the expected indexes into rates. For "rate below the minimum lowers it"
            // the indexes are 1, 1 and 8, so the MP3 record must hold 40, 40 and 128 kbit/s.
            EXPECT_EQ(w.mStoredRates(track()->getCodecSettings()),
                      (std::array<UInt32, 3>{listed[c.mExpected[0]], listed[c.mExpected[1]],
                                             listed[c.mExpected[2]]}));
        }
    }
}

TEST_F(CodecSettingsWindowsTest, MP3RateTheFormatLacksKeepsTheFirstItemAndTheTopQualityStoresZero)
{
    // 22050 Hz is MPEG-2: 8 to 160 kbit/s, so 320 is not offered.
    useTrack('MP3 ', 'LAME', 22050);
    // The record asks for a constant rate that the list for this sample rate does not have, and
    // for quality 4.
    SLAMEAudioCodecSettings stored;
    stored.mMethod = 0;
    stored.mBitRate = 320;
    stored.mQuality = 4;
    track()->setCodecSettings(stored.getData());
    runModal<LAMEAudioCodecSettingsWindow>(
        showLAMEAudioCodecSettings, [](LAMEAudioCodecSettingsWindow* window) {
            EXPECT_EQ(items(window->mBitratePopUpButton).first(), "8 kbps");
            EXPECT_EQ(items(window->mBitratePopUpButton).last(), "160 kbps");
            // The selection stays on the first item, so the pop-up still has a valid item for OK
            // to store.
            EXPECT_EQ(window->mBitratePopUpButton->currentIndex(), 0);
            // The slider runs against the stored scale: 9 minus the stored quality 4 gives 5.
            EXPECT_EQ(window->mQualitySlider->value(), 5);
            window->mQualitySlider->setValue(9);
            window->mOKButton->click();
        });
    SLAMEAudioCodecSettings after(track()->getCodecSettings());
    // What OK stores is the item shown, 8 kbps, and no longer the 320 that could not be offered.
    EXPECT_EQ(after.mBitRate, 8u);
    // The slider's 9 gives 9 - 9 = 0, the best value on LAME's scale.
    EXPECT_EQ(after.mQuality, 0);
}

//----------------------------------------------------------------------------------------------------------------------
// Vorbis

TEST_F(CodecSettingsWindowsTest, VorbisFormatWithoutBitRatesOpensInQualityModeAndKeepsTheStoredRates)
{
    // 96000 Hz lies in no band of the encoder: no managed bit rate.
    useTrack('OGG ', 'Vorb', 96000);
    // The record asks for a managed rate, which this sample rate does not allow, so the window has
    // to open in the other mode.
    SVorbisAudioCodecSettings stored;
    stored.mUseQuality = 0;
    stored.mUseMinBitRate = true;
    stored.mNominalBitRate = 70000;
    stored.mMinBitRate = 1000;
    stored.mMaxBitRate = 900000;
    track()->setCodecSettings(stored.getData());
    runModal<VorbisAudioCodecSettingsWindow>(
        showVorbisAudioCodecSettings, [](VorbisAudioCodecSettingsWindow* window) {
            // Row 1 is the quality mode. It is selected against the record, because row 0 is
            // disabled here.
            EXPECT_EQ(window->mEncodeBasedOnMatrix->selectedRow(), 1);
            EXPECT_FALSE(window->mEncodeBasedOnMatrix->cellAtRow(0)->isEnabled());
            // isHidden asks for the view's own state: the notice takes the place of the limits'
            // controls.
            EXPECT_FALSE(window->mAverageBitrateNotAvailableView->isHidden());
            EXPECT_TRUE(window->mAverageBitrateMinMaxView->isHidden());
            EXPECT_EQ(window->mAverageBitratePopUpButton->count(), 0);
            EXPECT_TRUE(window->mQualitySlider->isEnabled());
            uitest::saveGrab(window, "vorbis-no-bit-rates");
            window->mQualitySlider->setValue(7);
            window->mOKButton->click();
        });
    // Starts from the stored record so that the three rates are expected unchanged. The pop-ups
    // are empty, and storing from them would lose the rates.
    SVorbisAudioCodecSettings expected = stored;
    expected.mUseQuality = 1;
    // The slider's position is ten times the stored quality, so 7 gives 0.7.
    expected.mQuality = 0.7f;
    EXPECT_EQ(SVorbisAudioCodecSettings(track()->getCodecSettings()), expected);
}

// Before this, a rate inside the list that no item carried got no item, and OK read the item at -1.
TEST_F(CodecSettingsWindowsTest, VorbisShowsAndStoresTheNearestListedRate)
{
    struct SCase
    {
        // Written to the nominal rate, the minimum and the maximum alike.
        UInt32 mStored;
        UInt32 mShown; // and stored on OK
    };
    // At 44100 Hz stereo the list runs 45000 … 250000, with 128000 and 144000 neighbours.
    const SCase cases[] = {
        {128000, 128000}, {130000, 128000}, {140000, 144000}, {136000, 128000}, // a tie: the lower
        {6000, 45000},    {500000, 250000}, {0, 45000},
    };
    // The distance decides: 140000 is 12000 away from 128000 and 4000 from 144000, so the higher
    // one wins, while 136000 is 8000 from both. Rates outside the list end at its first or last
    // item.
    useTrack('OGG ', 'Vorb', 44100);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mStored);
        SVorbisAudioCodecSettings stored;
        stored.mUseQuality = 0;
        stored.mNominalBitRate = c.mStored;
        // With three equal rates the order of minimum, rate and maximum holds from the start, so
        // each pop-up shows its own nearest item and not one it was dragged to.
        stored.mMinBitRate = c.mStored;
        stored.mMaxBitRate = c.mStored;
        track()->setCodecSettings(stored.getData());
        runModal<VorbisAudioCodecSettingsWindow>(
            showVorbisAudioCodecSettings, [&](VorbisAudioCodecSettingsWindow* window) {
                EXPECT_TRUE(window->mAverageBitrateNotAvailableView->isHidden());
                EXPECT_FALSE(window->mAverageBitrateMinMaxView->isHidden());
                // Dividing by 1000.0 gives the number as the items write it, "128" for 128000.
                const QString shown = QString::number(c.mShown / 1000.0) + " kbps";
                EXPECT_EQ(window->mAverageBitratePopUpButton->currentText(), shown);
                EXPECT_EQ(window->mAverageBitrateMinimumPopUpButton->currentText(), shown);
                EXPECT_EQ(window->mAverageBitrateMaximumPopUpButton->currentText(), shown);
                window->mOKButton->click();
            });
        SVorbisAudioCodecSettings after(track()->getCodecSettings());
        // OK stores the rate of the item shown, so a stored 130000 becomes 128000 even though
        // nobody touched the pop-up.
        EXPECT_EQ(after.mNominalBitRate, c.mShown);
        EXPECT_EQ(after.mMinBitRate, c.mShown);
        EXPECT_EQ(after.mMaxBitRate, c.mShown);
    }
}

TEST_F(CodecSettingsWindowsTest, VorbisModeSwitchesTheControlsAndABoxLeftOnKeepsItsPopUpEnabled)
{
    useTrack('OGG ', 'Vorb', 44100);
    SVorbisAudioCodecSettings stored;
    // Quality mode with the minimum's box on and the maximum's off, so the two pop-ups start in
    // different states while both boxes are disabled.
    stored.mUseQuality = 1;
    stored.mUseMinBitRate = true;
    stored.mUseMaxBitRate = false;
    stored.mQuality = 0.3f;
    track()->setCodecSettings(stored.getData());
    runModal<VorbisAudioCodecSettingsWindow>(
        showVorbisAudioCodecSettings, [](VorbisAudioCodecSettingsWindow* window) {
            // The stored 0.3 appears as 3 on the slider.
            EXPECT_EQ(window->mQualitySlider->value(), 3);
            EXPECT_TRUE(window->mQualitySlider->isEnabled());
            EXPECT_TRUE(window->mQualitySliderLowestTextField->isEnabled());
            // The slider's value is written beside it, as the FLAC window's are, and follows the arrows.
            QLabel* value = window->findChild<QLabel*>("mQualitySliderValue");
            // The lines below dereference the label, so a missing one ends the callback here.
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->text(), "3");
            EXPECT_TRUE(value->isEnabled());
            window->mQualitySlider->setFocus();
            QTest::keyClick(window->mQualitySlider, Qt::Key_Right);
            EXPECT_EQ(value->text(), "4");
            // Steps back to 3, so the quality stored at the end must equal the one the test began
            // with.
            QTest::keyClick(window->mQualitySlider, Qt::Key_Left);
            EXPECT_EQ(value->text(), "3");
            uitest::saveGrab(window, "vorbis-quality-value");
            EXPECT_FALSE(window->mAverageBitratePopUpButton->isEnabled());
            // The mode switches the box, whereas the pop-up beside it goes by the box's tick
            // alone.
            EXPECT_FALSE(window->mAverageBitrateMinimumEnabledCheckBox->isEnabled());
            // The box left on shows its pop-up enabled, even in quality mode.
            EXPECT_TRUE(window->mAverageBitrateMinimumPopUpButton->isEnabled());
            EXPECT_FALSE(window->mAverageBitrateMaximumPopUpButton->isEnabled());

            // Switching to the average mode turns the availability round: the rate and the boxes
            // come on, and the slider with its labels goes off.
            window->mEncodeBasedOnMatrix->cellAtRow(0)->click();
            EXPECT_TRUE(window->mAverageBitratePopUpButton->isEnabled());
            EXPECT_TRUE(window->mAverageBitrateMaximumEnabledCheckBox->isEnabled());
            EXPECT_FALSE(window->mQualitySlider->isEnabled());
            EXPECT_FALSE(window->mQualitySliderHighestTextField->isEnabled());
            EXPECT_FALSE(value->isEnabled());
            // From here on each box is clicked once, which swaps the two limits; the record at the
            // end must show the maximum on and the minimum off.
            window->mAverageBitrateMaximumEnabledCheckBox->click();
            EXPECT_TRUE(window->mAverageBitrateMaximumPopUpButton->isEnabled());
            window->mAverageBitrateMinimumEnabledCheckBox->click();
            EXPECT_FALSE(window->mAverageBitrateMinimumPopUpButton->isEnabled());
            window->mOKButton->click();
        });
    SVorbisAudioCodecSettings after(track()->getCodecSettings());
    EXPECT_EQ(after.mUseQuality, 0u);
    EXPECT_FALSE(after.mUseMinBitRate);
    EXPECT_TRUE(after.mUseMaxBitRate);
    // An exact comparison of floats: the quality must come out as the same 0.3f although the
    // slider was moved, moved back and then disabled by the mode.
    EXPECT_EQ(after.mQuality, 0.3f);
}

//----------------------------------------------------------------------------------------------------------------------
// AAC

TEST_F(CodecSettingsWindowsTest, AACModesRetitleAndRelistTheBitRatesAndFindTheStoredRateAgain)
{
    useTrack('MP4 ', 'mp4a', 44100);
    CAACAudioCodecEncodingSettings stored;
    // Constant mode at 128000 gives a rate that the later modes have to find again in their own
    // lists.
    stored.mBitRateControlMode = 0;
    stored.mBitRate = 128000;
    stored.mQuality = 90;
    track()->setCodecSettings(stored.getData());
    runModal<AACAudioCodecSettingsWindow>(showAACAudioCodecSettings, [](AACAudioCodecSettingsWindow* window) {
        EXPECT_EQ(window->objectName(), "AACLCAudioCodecUI");
        EXPECT_EQ(window->qualitySlider->value(), 90);
        EXPECT_EQ(window->bitrateTitleTextField->text(), "Target Bit Rate:");
        EXPECT_EQ(window->bitratePopUpButton->currentText(), "128 kbps");
        uitest::saveGrab(window, "aac-lc-constant");

        struct SModeCase
        {
            int mMode;
            const char* mTitle;
            // The item that must be current once the mode has been chosen, without a choice in the
            // bit-rate pop-up.
            const char* mSelected;
            int mCount;
        };
        // The variable mode comes first on purpose. Its list holds nothing but "Recommended", so
        // the 128 kbps found again in the modes after it cannot come from the pop-up and must have
        // been remembered.
        const SModeCase modes[] = {
            {3, "Target Bit Rate:", "Recommended", 1},
            {2, "Target Bit Rate Range:", "128 kbps - 145 kbps", 14},
            {1, "Target Bit Rate:", "128 kbps", 14},
            {0, "Target Bit Rate:", "128 kbps", 14},
        };
        for (const SModeCase& mode : modes) {
            SCOPED_TRACE(mode.mMode);
            choose(window->bitrateControlModePopUpButton, mode.mMode);
            // The title changes with the constrained mode, whose items are ranges and not single
            // rates.
            EXPECT_EQ(window->bitrateTitleTextField->text(), mode.mTitle);
            EXPECT_EQ(window->bitratePopUpButton->currentText(), mode.mSelected);
            EXPECT_EQ(window->bitratePopUpButton->count(), mode.mCount);
            EXPECT_EQ(window->bitratePopUpButton->itemText(0), "Recommended");
            if (mode.mMode == 2)
                uitest::saveGrab(window, "aac-lc-constrained");
        }
        // Leaves the window in the variable mode, so OK has to store the mode's own rate and not
        // the remembered 128000.
        choose(window->bitrateControlModePopUpButton, 3);
        uitest::saveGrab(window, "aac-lc-variable");
        window->mOKButton->click();
    });
    CAACAudioCodecEncodingSettings after(track()->getCodecSettings());
    EXPECT_EQ(after.mBitRateControlMode, 3);
    // "Recommended" is the only item of the variable mode and stands for -1.
    EXPECT_EQ(after.mBitRate, -1);
    // The quality was never touched, so it must pass through all the mode changes as it was
    // stored.
    EXPECT_EQ(after.mQuality, 90u);
}

// Before, the quality slider stayed enabled in the modes that encode to the bit rate, and nothing said
// that the constant mode makes an average-rate stream.
TEST_F(CodecSettingsWindowsTest, AACQualityIsEnabledOnlyWhereTheEncoderWorksToIt)
{
    struct SCase
    {
        int mMode;
        const char* mRate; // chosen in the bit-rate pop-up; null: the mode's first item
        // Whether the quality slider and the labels at its ends are enabled.
        bool mQuality;
        // Whether the note about the average rate is shown.
        bool mNote;
    };
    // The constrained mode appears with both kinds of rate, because there the choice of the rate
    // decides: a range switches the quality off, and "Recommended" leaves the encoder to work to
    // the quality. The constant and average modes show the note, the other two do not.
    const SCase cases[] = {
        {0, "128 kbps", false, true},    {0, "Recommended", false, true},
        {1, "96 kbps", false, true},     {2, "128 kbps - 145 kbps", false, false},
        {2, "Recommended", true, false}, {3, nullptr, true, false},
    };
    // No record is stored, so the window opens on the defaults.
    useTrack('MP4 ', 'mp4a', 44100);
    runModal<AACAudioCodecSettingsWindow>(
        showAACAudioCodecSettings, [&](AACAudioCodecSettingsWindow* window) {
            // Opens in the variable mode of the defaults.
            EXPECT_TRUE(window->qualitySlider->isEnabled());
            EXPECT_TRUE(window->averageBitRateNoteTextField->isHidden());
            for (const SCase& c : cases) {
                SCOPED_TRACE(std::to_string(c.mMode) + " " + (c.mRate != nullptr ? c.mRate : ""));
                // The mode is chosen before the rate, as it fills the list in which the rate is
                // then looked up.
                choose(window->bitrateControlModePopUpButton, c.mMode);
                if (c.mRate != nullptr) {
                    const int index = window->bitratePopUpButton->findText(c.mRate);
                    ASSERT_GE(index, 0);
                    choose(window->bitratePopUpButton, index);
                }
                // The labels at the slider's ends are tested with it, since an enabled label
                // beside a disabled slider would look as if the quality could be set.
                for (QWidget* control : std::initializer_list<QWidget*>{
                         window->qualitySlider, window->qualitySliderLowestTextField,
                         window->qualitySliderHighestTextField})
                    EXPECT_EQ(control->isEnabled(), c.mQuality) << control->objectName().toStdString();
                // isVisible is true only for a widget that is really on screen, which works here
                // because the window is open.
                EXPECT_EQ(window->averageBitRateNoteTextField->isVisible(), c.mNote);
            }
            choose(window->bitrateControlModePopUpButton, 0);
            // The note is read whole, at the window's first size and at its smallest.
            QLabel* note = window->averageBitRateNoteTextField;
            uitest::saveGrab(window, "constant-note");
            // heightForWidth gives the height the wrapped text needs at the present width; a label
            // lower than that would cut off its last lines.
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
            // A narrower window wraps the note into more lines, so the same check is made again at
            // the smallest size.
            window->resize(window->minimumSizeHint());
            uitest::saveGrab(window, "constant-note-small");
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
            choose(window->bitrateControlModePopUpButton, 3);
            uitest::saveGrab(window, "variable-small");
            window->mOKButton->click();
        });
}

// Before this, a rate no item carried got no item, and OK read the item at -1.
TEST_F(CodecSettingsWindowsTest, AACShowsAndStoresTheNearestListedRate)
{
    struct SCase
    {
        UInt32 mCodec;
        // Placed in the record directly, since the pop-up offers no item for most of these rates.
        SInt32 mStored;
        const char* mShown;
        // A rate in bit/s, or -1 when the window falls back to "Recommended".
        SInt32 mStoredAfterOK;
    };
    // Constant mode at 44100 Hz: LC lists 64, 72, 80, 96, 112 … 320 kbit/s; LD 64, 80, 96 … 224, 320.
    const SCase cases[] = {
        {'mp4a', 100000, "96 kbps", 96000},   {'mp4a', 104000, "96 kbps", 96000}, // a tie: the lower
        {'mp4a', 106000, "112 kbps", 112000}, {'mp4a', 999999, "320 kbps", 320000},
        {'mp4a', 1000, "Recommended", -1},    {'aacl', 288000, "320 kbps", 320000},
        {'aacl', 256000, "224 kbps", 224000}, {'aacl', 72000, "64 kbps", 64000},
    };
    // The nearest item wins: 100000 is 4000 from 96000 and 12000 from 112000. "Recommended" takes
    // part with its rate of -1, which is why 1000 ends there and not at 64000. In the Low Delay
    // list, which has nothing between 224 and 320, 288000 is 64000 from one and 32000 from the
    // other.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mStored);
        useTrack('MP4 ', c.mCodec, 44100);
        CAACAudioCodecEncodingSettings stored;
        stored.mBitRateControlMode = 0;
        stored.mBitRate = c.mStored;
        track()->setCodecSettings(stored.getData());
        runModal<AACAudioCodecSettingsWindow>(
            showAACAudioCodecSettings, [&](AACAudioCodecSettingsWindow* window) {
                // The codec of the track selects the variant of the window, and with it the list
                // that the rate is matched against.
                EXPECT_EQ(window->objectName(),
                          c.mCodec == 'aacl' ? "AACLDAudioCodecUI" : "AACLCAudioCodecUI");
                EXPECT_EQ(window->bitratePopUpButton->currentText(), c.mShown);
                if (c.mCodec == 'aacl' && c.mStored == 288000)
                    uitest::saveGrab(window, "aac-ld-constant");
                window->mOKButton->click();
            });
        // The record must hold the rate of the item that was shown, so the window and the encoder
        // agree after OK.
        EXPECT_EQ(CAACAudioCodecEncodingSettings(track()->getCodecSettings()).mBitRate, c.mStoredAfterOK);
    }
}

//----------------------------------------------------------------------------------------------------------------------
// Keyboard

// Every enabled and shown control a person can act on.
QList<QWidget*> sControls(QWidget* window)
{
    // Goes through the children at all depths. isVisibleTo also leaves out a control whose parent
    // view is hidden, as the Vorbis limits are when there are no bit rates. The button class
    // covers check boxes, radio buttons and push buttons.
    QList<QWidget*> controls;
    for (QWidget* child : window->findChildren<QWidget*>())
        if ((qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child) ||
             qobject_cast<QSlider*>(child)) &&
            child->isVisibleTo(window) && child->isEnabled())
            controls << child;
    return controls;
}

// The widgets the Tab key reaches, going round once from the first control.
QSet<QWidget*> sTabWalk(QWidget* window, QWidget* first)
{
    // Follows the focus by pressing Tab as a person would, so it finds the order that the window
    // really has.
    QSet<QWidget*> reached;
    first->setFocus(Qt::TabFocusReason);
    // The limit of 100 steps ends the walk if the focus circles through some controls without ever
    // coming back to the first.
    for (int step = 0; step < 100; ++step) {
        QWidget* focused = window->focusWidget();
        // The walk is complete when it returns to the first control. At step 0 the focus is there
        // already, so the comparison starts with step 1.
        if (focused == nullptr || (step > 0 && focused == first))
            break;
        reached.insert(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return reached;
}

// Compares the controls that look usable with those that Tab reaches, then moves each enabled
// slider by one key. A mode switches other controls on and off, so the table opens the windows in
// several modes.
TEST_F(CodecSettingsWindowsTest, EveryWindowAndModeReachesEachControlByTabAndMovesSlidersByArrows)
{
    struct SCase
    {
        // Also names the picture taken of the window in that mode.
        const char* mName;
        Procedure mProcedure;
        UInt32 mFileType, mCodec;
        Float32 mRate;
        CData mStored;
    };
    SLAMEAudioCodecSettings lameAverage;
    // The average method with both limits enables the pop-ups and boxes that the other MP3 methods
    // switch off.
    lameAverage.mMethod = 1;
    lameAverage.mMinimumBitRate = 64;
    lameAverage.mMaximumBitRate = 256;
    SLAMEAudioCodecSettings lameConstant;
    lameConstant.mMethod = 0;
    SVorbisAudioCodecSettings vorbisAverage;
    // The managed mode with both limits on, so that both limit pop-ups belong to the walk.
    vorbisAverage.mUseQuality = 0;
    vorbisAverage.mUseMinBitRate = true;
    vorbisAverage.mUseMaxBitRate = true;
    CAACAudioCodecEncodingSettings aacConstrained;
    aacConstrained.mBitRateControlMode = 2;
    const SCase cases[] = {
        {"flac", showFLACAudioCodecSettings, 'FLAC', 'FLAC', 44100, CData()},
        {"mp3-variable", showLAMEAudioCodecSettings, 'MP3 ', 'LAME', 44100, CData()},
        {"mp3-average", showLAMEAudioCodecSettings, 'MP3 ', 'LAME', 44100, lameAverage.getData()},
        {"mp3-constant", showLAMEAudioCodecSettings, 'MP3 ', 'LAME', 44100, lameConstant.getData()},
        {"vorbis-quality", showVorbisAudioCodecSettings, 'OGG ', 'Vorb', 44100, CData()},
        {"vorbis-average", showVorbisAudioCodecSettings, 'OGG ', 'Vorb', 44100, vorbisAverage.getData()},
        {"aac-lc-variable", showAACAudioCodecSettings, 'MP4 ', 'mp4a', 44100, CData()},
        {"aac-lc-constrained", showAACAudioCodecSettings, 'MP4 ', 'mp4a', 44100, aacConstrained.getData()},
        {"aac-ld-constrained", showAACAudioCodecSettings, 'MP4 ', 'aacl', 48000, aacConstrained.getData()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        useTrack(c.mFileType, c.mCodec, c.mRate);
        track()->setCodecSettings(c.mStored);
        // Waits for the common base class, as the loop opens windows of all four kinds.
        runModal<CodecSettingsWindow>(c.mProcedure, [&](CodecSettingsWindow* window) {
            uitest::saveGrab(window, c.mName);
            const QList<QWidget*> controls = sControls(window);
            // The walk needs a first control to start from.
            ASSERT_FALSE(controls.isEmpty());
            // The walk runs before the sliders are moved, so it sees the window in the state that
            // the record gave it.
            const QSet<QWidget*> reached = sTabWalk(window, controls.first());
            for (QWidget* control : controls)
                EXPECT_TRUE(reached.contains(control))
                    << control->objectName().toStdString() << " " << control->metaObject()->className();
            for (QSlider* slider : window->findChildren<QSlider*>()) {
                // A disabled slider ignores keys, so there would be no step to check.
                if (!slider->isEnabled())
                    continue;
                slider->setFocus();
                const int before = slider->value();
                // A slider at its maximum cannot go further right, so it is tested one step down
                // instead: the AAC quality, for example, opens at 127 by default.
                const bool atTop = before == slider->maximum();
                QTest::keyClick(slider, atTop ? Qt::Key_Left : Qt::Key_Right);
                EXPECT_EQ(slider->value(), before + (atTop ? -1 : 1)) << slider->objectName().toStdString();
            }
            // Closes the window without OK; the record does not matter to this test.
            QTest::keyClick(window, Qt::Key_Escape);
        });
    }
}

// Tests the search behind the AAC and Vorbis pop-ups on plain lists, without a window or the media
// library.
TEST(NearestBitRateIndex, FindsTheEqualOrNearestRateAndTheLowerOnATie)
{
    struct SCase
    {
        std::vector<SInt64> mRates;
        SInt64 mRate;
        // The position in the list, or -1 when the list is empty and there is nothing to select.
        int mIndex;
    };
    // For the list -1, 64000, 96000 the rate 80000 is 16000 from both neighbours and takes the
    // lower one at index 1, while 80001 tips to index 2. A rate of -1 finds its equal at index 0.
    // Rates beyond the ends give the first or last index.
    const SCase cases[] = {
        {{}, 128000, -1},
        {{-1}, 128000, 0},
        {{-1, 64000, 96000}, 96000, 2},
        {{-1, 64000, 96000}, -1, 0},
        {{-1, 64000, 96000}, 80000, 1},
        {{-1, 64000, 96000}, 80001, 2},
        {{64000, 96000}, 0, 0},
        {{64000, 96000}, 1000000, 1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(nearestBitRateIndex(c.mRates, c.mRate), c.mIndex) << c.mRate;
}

} // namespace
