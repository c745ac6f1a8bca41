/*
 * Checks the one-line summaries that a settings record gives for its parts. A table pairs a line
 * number and a change with the expected text; each row starts from a default record, applies its
 * change and compares the line. The fixture first replaces the media layer's table of services
 * with one that knows a single file type, so the audio line does not depend on what is installed,
 * and puts the former state back at the end. Folders, applications and naming options are set up
 * before the table, since its rows refer to them.
 */
#include "ProcessSettingsTestSupport.h"

#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/MediaFormatServices.h"
#include "processing/plugins/CNotFoundAudioPlugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

class ProcessSettingsDescription : public CProcessSettingsTest
{
protected:
    void SetUp() override
    {
        CProcessSettingsTest::SetUp();
        // Other tests of this program may have started the media layer: its table is put back afterwards.
        mHadServices = CMediaFormatServices::isInstalled();
        mSavedServices = CMediaFormatServices::getServices();
        SMediaFormatServices services;
        services.mGetFileTypeNameForID = [](UInt32 fileType) {
            return (fileType == 'WAVE') ? CString("WAVE") : CString("Unknown");
        };
        CMediaFormatServices::setServices(services);
    }
    void TearDown() override
    {
        // Putting an empty saved table back would leave services installed where there were none,
        // so that state is restored by a reset. Both happen before the base's teardown, in the
        // reverse order of SetUp.
        if (mHadServices)
            CMediaFormatServices::setServices(mSavedServices);
        else
            CMediaFormatServices::resetForTesting();
        CProcessSettingsTest::TearDown();
    }

    bool mHadServices = false;
    SMediaFormatServices mSavedServices;
};

} // namespace

TEST_F(ProcessSettingsDescription, EachLineSummarisesItsPartOfTheSettings)
{
    CFolderX output = makeFolder("Out Folder");
    CFolderX gone = makeFolder("Gone");
    // The folder is made first and then removed, so its path is well formed but leads nowhere.
    std::filesystem::remove(gone.getPath().getUTF8String());
    CFolderX* editor = addApplication("Sound Editor.app");
    // Only the ending is cut from the shown name: ".app" also occurs inside ".apple", and that one
    // has to stay.
    CFolderX* oddName = addApplication("My.apple.app");
    CFolderX* removedApplication = addApplication("Removed.app");
    std::filesystem::remove(removedApplication->getPath().getUTF8String());

    CNamingOption first;
    first.setName(CString("By Take"));
    CNamingOption second;
    second.setName(CString("By Scene"));
    // Options 1 to 3 are built in, so the registered ones count from 4: option 5 is index 5 - 4 =
    // 1, By Scene, while 6 gives index 2, past the two entries, and reads Unknown.
    CNamingOptionsRegistry::setNamingOptions({first, second});

    using Change = std::function<void(CMediaAssetProcessSettings&)>;
    struct SCase
    {
        UInt32 mLine;
        Change mChange;
        std::string mExpected;
    };
    // Sets no channel count, so the Stereo in the expected text comes from the track's default.
    // The split option adds its phrase for 0 and 1 and nothing for 2.
    auto stereoWave = [](CMediaAssetProcessSettings& s, SInt32 splitOption) {
        s.mFileMediaInfo.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = s.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBits(24);
        track->setSampleRate(48000.0f);
        s.mSplitAudioFileOption = splitOption;
    };
    const SCase cases[] = {
        {0, [](auto& s) { s.mDestFolderOption = 0; }, "Destination same as source file(s) location"},
        {0, [&](auto& s) { s.mDestFolder = output; }, output.getPath().getUTF8String()},
        {0, [&](auto& s) { s.mDestFolder = gone; }, "Destination not valid"},
        {1, [](auto& s) { s.mRetainStructure = true; }, "Retain original folder structure"},
        {1, [](auto&) {}, "Place all files in the same folder"},
        {2, [](auto&) {}, "Original filename (change extension)"},
        {2, [](auto& s) { s.mNamingOption = 2; }, "Original filename (add extension)"},
        {2, [](auto& s) { s.mNamingOption = 3; }, "Original filename (no change)"},
        {2, [](auto& s) { s.mNamingOption = 5; }, "By Scene"},
        {2, [](auto& s) { s.mNamingOption = 6; }, "Unknown"},
        {2, [](auto& s) { s.mNamingOption = 0; }, "Unknown"},
        {3, [](auto&) {}, "Limit filenames to 255 characters"},
        {3, [](auto& s) { s.mLimitFilenameLength = true; }, "Limit filenames to 31 characters"},
        {4, [&](auto& s) { s.mOpenWithApp = editor; }, "Sound Editor"},
        {4, [&](auto& s) { s.mOpenWithApp = oddName; }, "My.apple"},
        {4, [&](auto& s) { s.mOpenWithApp = removedApplication; }, "No open with application"},
        {4, [](auto& s) { s.mOpenWithApp = nullptr; }, "No open with application"},
        {5, [](auto&) {}, "Export entire content"},
        {5, [](auto& s) { s.mExportPortionOption = 1; }, "Export specified portion"},
        {5, [](auto& s) { s.mExportPortionOption = 2; }, "Export Regions"},
        {5, [](auto& s) { s.mExportPortionOption = 3; }, "Export Loops"},
        {6, [](auto&) {}, "No audio settings"},
        {6, [&](auto& s) { stereoWave(s, 0); },
         "WAVE, 'NONE', 24 bits, 48.000 kHz, Stereo, create interleaved files"},
        {6, [&](auto& s) { stereoWave(s, 1); },
         "WAVE, 'NONE', 24 bits, 48.000 kHz, Stereo, create split files"},
        {6, [&](auto& s) { stereoWave(s, 2); }, "WAVE, 'NONE', 24 bits, 48.000 kHz, Stereo"},
        {7, [](auto&) {}, "Normalizing Off"},
        {7, [](auto& s) { s.mNormalizeEnabled = true; }, "Normalizing Active"},
        {8, [](auto&) {}, "No video settings"},
        {8, [](auto& s) { s.mRetainVideoTracks = true; }, "Retain video tracks"},
        {9, [](auto&) {}, "No Dithering"},
        {9, [](auto& s) { s.mDitheringOption = 1; }, ""},
        {10, [](auto&) {}, "Force Sample Rate Off"},
        {10,
         [](auto& s) {
             // The option chooses the word, 1 for post-SRC, and the rate is shown in kHz with
             // three decimals, 48000 as 48.000. The row after this one sets only the flag and so
             // shows the defaults, option 0 and 44100.
             s.mForceSampleRateEnabled = true;
             s.mForceSampleRateOption = 1;
             s.mForceSampleRateSampleRate = 48000.0f;
         },
         "Force Sample Rate post-SRC to 48.000 kHz"},
        {10, [](auto& s) { s.mForceSampleRateEnabled = true; }, "Force Sample Rate pre-SRC to 44.100 kHz"},
        {11, [](auto&) {}, "No plugins, Extend for Tails"},
        {11, [](auto& s) { s.mExtendAudioForTails = false; }, "No plugins"},
        {11,
         [](auto& s) {
             // Plug-ins that cannot be found are still listed, by name and in pipeline order.
             s.mAudioPipeline.add(new CNotFoundAudioPlugin('XyZw', CString("Reverb")));
             s.mAudioPipeline.add(new CNotFoundAudioPlugin('XyZw', CString("Delay")));
         },
         "Reverb, Delay, Extend for Tails"},
        {12, [](auto&) {}, "Produce metadata"},
        {12, [](auto& s) { s.mMetadataOptions = 0; }, "No metadata"},
        {13, [](auto&) {}, ""},
        {1000, [](auto&) {}, ""},
    };
    for (const SCase& testCase : cases) {
        // A fresh record per row keeps one change from showing in the next.
        CMediaAssetProcessSettings settings;
        testCase.mChange(settings);
        EXPECT_EQ(settings.getDescription(testCase.mLine).getUTF8String(), testCase.mExpected)
            << "line " << testCase.mLine;
    }
}
