// A preferences file edited by hand, with numbers of the right kind but outside what the program offers:
// each setting's owner reads its default (a list's double click does nothing, as it does on any action it
// doesn't know), the window shows the default entries (no blank pop-up, no slider at one end standing for a
// time the player uses), and OK stores values the program offers.
#include "PreferencesWindowTestSupport.h"
#include "app/PreferencesWindowController.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "library/CAudioDisplaySettings.h"
#include "processing/chain/ProcessingPreferences.h"
#include "processing/playback/PlaybackPreferences.h"
#include "views/HYMediaAssetsOutlineView.h"
#include "views/HYOutlineView.h"
#include "views/HYTableView.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <cmath>
#include <functional>
#include <string>

namespace {

using preferencestest::PreferencesWindowTest;

TEST_F(PreferencesWindowTest, HandEditedValuesOutOfRangeReadAndShowAsTheDefaults)
{
    struct SCase
    {
        const char* mKey;
        const char* mStored;                 // as the hand edit left it in the file
        std::function<Float64()> mOwnerRead; // what the program acts on
        const char* mControl;
        int mShown;       // pop-up index, or slider milliseconds
        Float64 mDefault; // what the owner reads and OK stores
    };
    const SCase cases[] = {
        {"importerErrorReportingMode", "<integer>7</integer>",
         [] { return Float64(CPreferences::getSInt32(kImporterErrorReportingModePref)); },
         "mGeneralImportErrorReportingPopUpButton", 2, 2},
        // The lists do nothing on a double-click action they don't know: it reads as that, not as the
        // default that plays or edits, and shows as "Does nothing".
        {"mediaFileBrowserDoubleClickAction", "<integer>-5</integer>",
         [] {
             const UInt32 action = HYMediaAssetsOutlineView::doubleClickAction();
             return Float64(((action == 1) || (action == 2)) ? action : 0);
         },
         "mGeneralEditingDoubleClickInAssetListPopUpButton", 0, 0},
        {"dataBrowserDoubleClickAction", "<integer>7</integer>",
         [] { return Float64((HYOutlineView::doubleClickAction() == 1) ? 1 : 0); },
         "mGeneralEditingDoubleClickInOtherListsPopUpButton", 0, 0},
        {"converterMakeFIlenamesConformToProtools", "<integer>42</integer>",
         [] { return Float64(CPreferences::getSInt32(kConverterSplitNamingSchemePref)); },
         "mGeneralProcessingSplitFilesNamingPopUpButton", 0, 0},
        {"coreAudioPlayerOutputUnitReadAheadBufferTimeSecs", "<real>1e9</real>",
         [] { return CPreferences::getDouble(kReadAheadTimePref); },
         "mGeneralPlaybackReadAheadBufferSizeSlider", 250, 0.25},
        {"converterInternalProcessingSampleRate", "<real>1e9</real>",
         [] { return Float64(CPreferences::getFloat(kConverterInternalProcessingSampleRatePref)); },
         "mGeneralProcessingSampleRatePopUpButton", 6, -20},
    };
    std::string body;
    for (const SCase& c : cases)
        body += std::string("<key>") + c.mKey + "</key>" + c.mStored;
    // Out of range too, and read once per process: whatever was read, the pop-up shows an entry.
    body += "<key>timeReferenceUnits</key><integer>99</integer>";
    writeDomainFile("", body);
    platform::discardPreferencesDomains();

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mKey);
        EXPECT_EQ(c.mOwnerRead(), c.mDefault);
    }

    show();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mKey);
        QWidget* control = window().findChild<QWidget*>(QString::fromUtf8(c.mControl));
        ASSERT_NE(control, nullptr);
        if (auto* popUp = qobject_cast<QComboBox*>(control)) {
            EXPECT_EQ(popUp->currentIndex(), c.mShown);
            EXPECT_FALSE(popUp->currentText().isEmpty());
        } else {
            EXPECT_EQ(static_cast<QSlider*>(control)->value(), c.mShown);
        }
    }
    EXPECT_EQ(window().mGeneralPlaybackReadAheadBufferSizeTextField->text(), QStringLiteral("0.25s"));
    EXPECT_GE(window().mGeneralDisplayTimeReferencePopUpButton->currentIndex(), 0);
    EXPECT_FALSE(window().mGeneralDisplayTimeReferencePopUpButton->currentText().isEmpty());
    window().mTabView->setCurrentIndex(0);
    uitest::saveGrab(&window(), "hand-edited-out-of-range");

    // OK stores the entries shown; read back from the file as it was written, with records that take any
    // number, so that nothing reads as a default by chance.
    window().closeWindowAndSaveChanges();
    platform::discardPreferencesDomains();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mKey);
        const SFloat64Pref raw{{c.mKey}, std::nan("")};
        EXPECT_EQ(CPreferences::getDouble(raw), c.mDefault);
    }
    const SUInt32Pref rawUnits{{"timeReferenceUnits"}, 99};
    EXPECT_GE(CPreferences::getSInt32(rawUnits), SInt32(CAudioDisplaySettings::kTimeUnitsClock));
    EXPECT_LE(CPreferences::getSInt32(rawUnits), SInt32(CAudioDisplaySettings::kTimeUnitsTimecode30));
}

} // namespace
