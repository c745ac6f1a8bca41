// The process-settings panel on real widgets in a host window: the pages a user sees, which controls are
// enabled for which settings, what each change writes into the host's record and which change code the
// host hears, the open-with and naming pop-ups with the program-wide lists behind them, the display state,
// and the keyboard.
#include "ProcessSettingsPanelTestSupport.h"
#include "framework/CEventRegistry.h"
#include "library/CMediaAsset.h"
#include "media/mp3/CMP3MediaFile.h"
#include "panels/PanelTexts.h"
#include "views/HYConstrainedViews.h"
#include "views/HYPathControl.h"
#include "views/InterfaceAdditions.h"
#include "views/MenuAdditions.h"
#include "views/RadioButtonGroup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <cstdint>

using namespace processsettingstest;
using Panel = MediaAssetProcessSettingsViewController;

namespace {

// Reads the dynamic property "identifier" from each page in tab order, so comparing the result
// with a list checks the order of the pages as well as which ones exist. A page without the
// property gives an empty string.
QStringList sPageIdentifiers(const QTabWidget* tabs)
{
    QStringList identifiers;
    for (int i = 0; i < tabs->count(); i++)
        identifiers << tabs->widget(i)->property("identifier").toString();
    return identifiers;
}

// Gives an empty string when nothing is selected, so a pop-up without a choice makes a comparison
// fail instead of stopping the test run on a null pointer.
QString sSelectedTitle(const HYPopUpButton* popUp)
{
    return popUp->selectedItem() != nullptr ? popUp->selectedItem()->text() : QString();
}

// Chooses the output type in the file-type pop-up, as a person does.
void sChooseFileType(Panel& panel, const QString& name)
{
    // The pop-up belongs to the panel's file format helper, not to the panel, so the change goes
    // through the helper before the host hears of it.
    HYPopUpButton* popUp = panel.mAudioProMediaFileFormatUIHelper->mFileTypePopUpButton;
    for (QAction* item : popUp->itemArray())
        if (item->text() == name) {
            // Triggering the action runs the connected handlers, which setting the selected index
            // from code might not do. The return follows at once, so neither the loop nor the item
            // is used again after the change.
            item->trigger();
            return;
        }
    // This failure does not end the test. The message lists the titles that are on offer, which
    // shows whether the type is missing or only named differently.
    ADD_FAILURE() << "no file type " << name.toStdString() << " in "
                  << panelstest::titles(popUp).join("|").toStdString();
}

// The type must be one the registry can write, because the entry is dereferenced unchecked. The
// test that goes through a table of types asserts this first.
QString sTypeName(UInt32 fileType)
{
    return toQString(CMediaFileRegistry::getWriteFileInfoForType(fileType)->mName);
}

// Stand-ins for selected assets: the panel only counts them, and the array never owns what it holds.
CMediaAsset* sFakeAsset(std::uintptr_t n)
{
    // Different numbers give different addresses that are not null as long as n is at least 1: 1
    // gives address 16 and 2 gives address 32. No object lives there, so nothing may dereference
    // the result.
    return reinterpret_cast<CMediaAsset*>(n * 16);
}

} // namespace

using ProcessSettingsPanel = ProcessSettingsPanelTest;

// Each case needs its own host because the options are given at construction. The two option bits
// work independently: bit 0 shows the copy button, and bit 1 adds 128 to the category mask, so 17
// becomes 145. Option 3 does both.
TEST_F(ProcessSettingsPanel, ThreePagesAreLeftAndTheOptionsDecideTheCopyButtonAndTheMetadataCategories)
{
    struct SCase
    {
        UInt32 mOptions;
        bool mCopyButtonShown;
        UInt32 mMask;
    };
    for (const SCase& c :
         {SCase{0, false, 17}, SCase{1, true, 17}, SCase{3, true, 145}, SCase{2, false, 145}}) {
        SCOPED_TRACE(c.mOptions);
        SHost host(c.mOptions);
        Panel& panel = host.panel();
        EXPECT_EQ(sPageIdentifiers(panel.mMainTabView), (QStringList{"general", "audioPro", "metadata"}));
        EXPECT_EQ(panel.mMainTabView->currentWidget()->property("identifier").toString(), "audioPro");
        // isHidden reads the button's own flag. isVisible would also be false for a button on a
        // page that is not in front, and the audio page is in front here.
        EXPECT_EQ(!panel.mMetadataCopyFromSelectionButton->isHidden(), c.mCopyButtonShown);
        EXPECT_EQ(panel.metadataCategoryMask(), c.mMask);
        // isVisibleTo asks whether the control would show if the panel's view were shown, so the
        // answer does not depend on the state of the host window.
        EXPECT_FALSE(panel.mAudioProDitheringPopUpButton->isVisibleTo(panel.view()));
        EXPECT_FALSE(panel.mAudioProDitheringTitleTextField->isVisibleTo(panel.view()));
        EXPECT_NE(panel.metadataOutlineViewContainer(), nullptr);
        EXPECT_TRUE(host.takeCodes().empty()) << "setting up is no change";
    }
}

TEST_F(ProcessSettingsPanel, CopyFromSelectionIsEnabledByExactlyOneSelectedAsset)
{
    // Option 1 is the one that shows the copy button, as the options test establishes.
    SHost host(1);
    Panel& panel = host.panel();
    EXPECT_FALSE(panel.mMetadataCopyFromSelectionButton->isEnabled());
    CMediaAssetArray none;
    CMediaAssetArray one;
    one.add(sFakeAsset(1));
    CMediaAssetArray two;
    two.add(sFakeAsset(1)).add(sFakeAsset(2));
    // The order makes the button go on, off, on and off again, so a state left over from the
    // previous selection would be noticed. An empty array and a null pointer must both disable it.
    for (const auto& [selection, enabled] : std::vector<std::pair<const CMediaAssetArray*, bool>>{
             {&one, true}, {&two, false}, {&one, true}, {&none, false}, {nullptr, false}}) {
        // The second argument stays the same two-element array throughout, so the button can only
        // be following the first one.
        panel.setSelectedMediaAssets(selection, &two);
        // In a failure message 99 stands for the null selection, which has no count to print.
        EXPECT_EQ(panel.mMetadataCopyFromSelectionButton->isEnabled(), enabled)
            << (selection != nullptr ? selection->getCount() : 99);
        // The pointers are compared: the panel hands back the very array it was given, and null
        // comes back as null.
        EXPECT_EQ(panel.selectedMediaAssets(), selection);
    }
}

TEST_F(ProcessSettingsPanel, TheDestinationOptionEnablesTheSetPathButtonAndTheStructureCheckBox)
{
    SHost host;
    Panel& panel = host.panel();
    // The sequence 0, 1, 0 tests both directions of the switch, enabling as well as disabling.
    for (SInt32 option : {0, 1, 0}) {
        host.mSettings.mDestFolderOption = option;
        // The flag is set opposite to the enabled state: checked while the box is disabled,
        // unchecked while it is enabled. This shows that a disabled box still displays the stored
        // value and that its state is not taken from that value.
        host.mSettings.mRetainStructure = option == 0;
        panel.updateUI();
        EXPECT_EQ(panel.mGeneralDestinationSetPathButton->isEnabled(), option == 1);
        EXPECT_EQ(panel.mGeneralRetainOriginalFolderStructureCheckBox->isEnabled(), option == 1);
        EXPECT_EQ(panel.mGeneralRetainOriginalFolderStructureCheckBox->isChecked(), option == 0);
        EXPECT_EQ(panel.mGeneralDestinationMatrix->indexOfSelectedButton(), option);
    }
    // The user switches to "next to the sources" with the radio button.
    host.mSettings.mDestFolderOption = 1;
    // The loop ended with option 0, where the "same" radio button is already selected. Showing
    // option 1 first makes the click below a real change.
    panel.updateUI();
    panel.mGeneralDestinationSameRadioButton->click();
    EXPECT_EQ(host.mSettings.mDestFolderOption, 0);
    EXPECT_FALSE(panel.mGeneralDestinationSetPathButton->isEnabled());
    // A single code is expected for the whole test up to here, so the updateUI calls above must
    // not have told the host anything.
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{1});
}

TEST_F(ProcessSettingsPanel, AudioPageEnablingFollowsTheSettingsAndTheOutputType)
{
    struct SCase
    {
        const char* mName;
        UInt32 mType;
        SInt32 mSplit;
        bool mRetainVideo;
        bool mForced;
        // Expected:
        bool mRetainVideoEnabled;
        // The position the pop-up shows, which can differ from the stored option: with video
        // retained it is 0 even when 1 is stored.
        int mSplitIndex;
        bool mSplitEnabled;
        bool mForcedEnabled;
        // Needs both a type that allows a forced rate and the flag being on. The AIFF and FLAC
        // rows each take away one of the two.
        bool mForcedSettingsEnabled;
    };
    // Retaining video and splitting exclude each other. For the video type only a stored split of
    // 1 disables the retain box; 0 and 2 leave it enabled. Retained video in turn pins the pop-up
    // to item 0 and disables it. With split 1 and retain video both stored, both controls are
    // therefore disabled.
    const SCase cases[] = {
        {"video type, interleaved", kVideoType, 0, false, false, true, 0, true, false, false},
        {"video type, split", kVideoType, 1, false, false, false, 1, true, false, false},
        {"video type, split as source", kVideoType, 2, false, false, true, 2, true, false, false},
        {"video type, retain video", kVideoType, 1, true, false, false, 0, false, false, false},
        {"video type, retain video, interleaved", kVideoType, 0, true, false, true, 0, false, false, false},
        {"AIFF, forced rate on", 'AIFF', 0, false, true, false, 0, true, true, true},
        {"AIFF, forced rate off", 'AIFF', 0, false, false, false, 0, true, true, false},
        {"FLAC keeps a stored forced rate off the button", 'FLAC', 0, false, true, false, 0, true, false,
         false},
    };
    // One host serves all the cases, so updateUI must also undo whatever state the previous case
    // left in the controls.
    SHost host;
    Panel& panel = host.panel();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        setOutputType(host.mSettings, c.mType);
        host.mSettings.mSplitAudioFileOption = c.mSplit;
        host.mSettings.mRetainVideoTracks = c.mRetainVideo;
        host.mSettings.mForceSampleRateEnabled = c.mForced;
        panel.updateUI();
        EXPECT_EQ(panel.mAudioProRetainVideoTracksCheckBox->isEnabled(), c.mRetainVideoEnabled);
        EXPECT_EQ(panel.mAudioProRetainVideoTracksCheckBox->isChecked(), c.mRetainVideo);
        EXPECT_EQ(panel.mAudioProFormatPopUpButton->indexOfSelectedItem(), c.mSplitIndex);
        // Every stored choice has its item: the pop-up is never blank.
        EXPECT_EQ(panel.mAudioProFormatPopUpButton->text(),
                  panel.mAudioProFormatPopUpButton->itemArray().value(c.mSplitIndex)->text());
        // Two empty texts would pass the comparison above, so the text is also required not to be
        // empty.
        EXPECT_FALSE(panel.mAudioProFormatPopUpButton->text().isEmpty());
        EXPECT_EQ(panel.mAudioProFormatPopUpButton->isEnabled(), c.mSplitEnabled);
        EXPECT_EQ(panel.mAudioProForceSampleRateCheckBox->isEnabled(), c.mForcedEnabled);
        EXPECT_EQ(panel.mAudioProForceSampleRateCheckBox->isChecked(), c.mForced);
        EXPECT_EQ(panel.mAudioProForceSampleRateSettingsButton->isEnabled(), c.mForcedSettingsEnabled);
    }
    // The type is still FLAC from the last case, so this also shows that normalising is available
    // for a type that has no forced rate.
    for (bool normalise : {true, false}) {
        host.mSettings.mNormalizeEnabled = normalise;
        panel.updateUI();
        EXPECT_EQ(panel.mAudioProNormalizeCheckBox->isChecked(), normalise);
        EXPECT_EQ(panel.mAudioProNormalizeSettingsButton->isEnabled(), normalise);
    }
}

// Showing the record does not correct it. updateUI only displays 0 for the stored split 1 and the
// stored dithering 2, and the next change on the page writes the displayed values back, which is
// when both fields become 0.
TEST_F(ProcessSettingsPanel, WithRetainedVideoTheNextAudioChangeStoresInterleavedFilesAndNoDithering)
{
    SHost host(1, kVideoType);
    Panel& panel = host.panel();
    host.mSettings.mSplitAudioFileOption = 1;
    host.mSettings.mRetainVideoTracks = true;
    // From a preset or an older session.
    host.mSettings.mDitheringOption = 2;
    panel.updateUI();
    EXPECT_EQ(panel.mAudioProFormatPopUpButton->indexOfSelectedItem(), 0);
    EXPECT_FALSE(panel.mAudioProFormatPopUpButton->isEnabled());
    // The dithering pop-up is not visible on the page, so a user could not clear a stored value by
    // hand.
    EXPECT_EQ(panel.mAudioProDitheringPopUpButton->indexOfSelectedItem(), 0);

    // Any audio control will do here, because a click collects the whole page and not just the
    // field of the clicked control.
    panel.mAudioProNormalizeCheckBox->click();
    EXPECT_TRUE(host.mSettings.mNormalizeEnabled);
    EXPECT_EQ(host.mSettings.mSplitAudioFileOption, 0);
    EXPECT_EQ(host.mSettings.mDitheringOption, 0u);
    EXPECT_TRUE(host.mSettings.mRetainVideoTracks);
    // takeCodes also empties the list, so each later check sees only the codes that came after the
    // previous call.
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{1});

    // Retain video off: the split pop-up comes back, and choosing "split" disables retain video.
    panel.mAudioProRetainVideoTracksCheckBox->click();
    EXPECT_FALSE(host.mSettings.mRetainVideoTracks);
    EXPECT_TRUE(panel.mAudioProFormatPopUpButton->isEnabled());
    panelstest::SFormatWindow::choose(panel.mAudioProFormatPopUpButton, 1);
    EXPECT_EQ(host.mSettings.mSplitAudioFileOption, 1);
    EXPECT_FALSE(panel.mAudioProRetainVideoTracksCheckBox->isEnabled());
    // One code is for switching retain video off and one for choosing the split item.
    EXPECT_EQ(host.takeCodes(), (std::vector<UInt32>{1, 1}));
    // The default of new settings can be chosen again.
    panelstest::SFormatWindow::choose(panel.mAudioProFormatPopUpButton, 2);
    // Item 2 stores the "split as source" value. Unlike the plain split it does not exclude
    // retained video, so the check box becomes available again.
    EXPECT_EQ(host.mSettings.mSplitAudioFileOption, CMediaAssetProcessSettings::kSplitWhenSourceIsSplit);
    EXPECT_TRUE(panel.mAudioProRetainVideoTracksCheckBox->isEnabled());
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{1});
}

// Both flags are stored as on before the type changes, so each one the new type lacks has to be
// switched off by the change itself. Going from the video type to FLAC clears both, while going to
// AIFF keeps the forced rate and clears only the retained video.
TEST_F(ProcessSettingsPanel, ChangingTheOutputTypeTurnsOffWhatTheNewTypeCannotDoBeforeTheHostHears)
{
    struct SCase
    {
        UInt32 mType;
        bool mKeepsForcedRate;
        bool mKeepsVideo;
    };
    const SCase cases[] = {
        {'AIFF', true, false},
        {'.snd', true, false},
        {'Sd2f', true, false},
        {'WAVE', true, false},
        {'BWF ', true, false},
        {'FLAC', false, false},
        {CMP3MediaFile::kFileType, false, false},
        {'MP4 ', false, false},
        {'OGG ', false, false},
        {kVideoType, false, true},
    };
    for (const SCase& c : cases) {
        ASSERT_NE(CMediaFileRegistry::getWriteFileInfoForType(c.mType), nullptr) << c.mType;
        SCOPED_TRACE(sTypeName(c.mType).toStdString());
        // Start from a type that has both, as far as the registry offers: the video type has video, AIFF
        // forced rate; both flags are stored on.
        SHost host(1, c.mType == kVideoType ? 'AIFF' : kVideoType);
        host.mSettings.mRetainVideoTracks = true;
        host.mSettings.mForceSampleRateEnabled = true;
        // The flags were written straight into the record, so the controls must be brought in line
        // before the type is chosen. Otherwise a later collection of the page could write the old
        // control states back.
        host.panel().updateUI();
        sChooseFileType(host.panel(), sTypeName(c.mType));
        ASSERT_EQ(host.mSettings.mFileMediaInfo.getFileTypeID(), c.mType);
        // This must be an ASSERT, since back() on an empty list is undefined.
        ASSERT_FALSE(host.mNotices.empty());
        // The flags are read from the notice and not from the host's record, because what matters
        // is what the host was told. Taking the last notice keeps the test valid however many come
        // before it.
        const SHost::SNotice& last = host.mNotices.back();
        // A change of the file type has code 2, whereas the plain check boxes and pop-ups of the
        // panel send 1.
        EXPECT_EQ(last.mCode, 2u);
        EXPECT_EQ(last.mSettings.mForceSampleRateEnabled, c.mKeepsForcedRate);
        EXPECT_EQ(last.mSettings.mRetainVideoTracks, c.mKeepsVideo);
        EXPECT_EQ(host.panel().mAudioProForceSampleRateCheckBox->isEnabled(), c.mKeepsForcedRate);
        EXPECT_EQ(host.panel().mAudioProRetainVideoTracksCheckBox->isEnabled(), c.mType == kVideoType);
    }
}

// Code 0 marks changes that only affect the display, such as the chosen page, and code 1 marks
// changes to the settings. An empty list means the host must hear nothing at all.
TEST_F(ProcessSettingsPanel, EachChangeTellsTheHostItsCode)
{
    struct SCase
    {
        const char* mName;
        std::function<void(Panel&)> mAction;
        std::vector<UInt32> mCodes;
    };
    // A lambda in the table captures this by reference, so it has to be declared before the table
    // and live as long as the cases run.
    const CString folder = CString(mFolder + "/picked");
    std::filesystem::create_directories(mFolder + "/picked");
    // The actions rely on a fresh panel. It opens on the audio page, so selecting index 0 is a
    // real change; a tab widget does not report the selection of the page that is already current.
    const std::vector<SCase> cases = {
        {"a page chosen", [](Panel& p) { p.mMainTabView->setCurrentIndex(0); }, {0}},
        {"the metadata list's display", [](Panel& p) { p.metadataOutlineViewUIUpdated(); }, {0}},
        {"the metadata list's values", [](Panel& p) { p.metadataOutlineViewMetadataUpdated(); }, {1}},
        {"limit length", [](Panel& p) { p.mGeneralLimitFilenameLengthCheckBox->click(); }, {1}},
        {"retain structure", [](Panel& p) { p.mGeneralRetainOriginalFolderStructureCheckBox->click(); }, {1}},
        {"naming",
         [](Panel& p) { panelstest::SFormatWindow::choose(p.mGeneralNamingOptionPopUpButton, 2); },
         {1}},
        {"normalise", [](Panel& p) { p.mAudioProNormalizeCheckBox->click(); }, {1}},
        {"forced rate", [](Panel& p) { p.mAudioProForceSampleRateCheckBox->click(); }, {1}},
        {"produce metadata", [](Panel& p) { p.mMetadataProduceMetadataCheckBox->click(); }, {1}},
        {"a location picked in the path control",
         [&](Panel& p) {
             p.mGeneralDestinationPathControl->chooseURL(QUrl::fromLocalFile(toQString(folder)));
         },
         {1}},
        {"a settings button without its sheet",
         [](Panel& p) {
             // Passing null takes the sheet away, so the enabled button has nothing to open and
             // nothing may be written or reported.
             p.setSettingsSheet(Panel::kNormalizeSheet, nullptr);
             p.mAudioProNormalizeSettingsButton->click();
         },
         {}},
        {"the droplet item, its dialog cancelled",
         [](Panel& p) {
             // The answerer stands in for the user and rejects the dialog as it comes up. It is
             // taken away again right after the trigger so that it does not answer dialogs of
             // later cases.
             CPresenter::setScriptedAnswerer([](QDialog* dialog) { dialog->reject(); });
             p.createDropletMenuItem->trigger();
             CPresenter::setScriptedAnswerer(nullptr);
         },
         {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SHost host;
        // The settings button is enabled only while normalising is on, and click() on a disabled
        // button does nothing. Without this line the case with the missing sheet would pass
        // without testing anything.
        host.mSettings.mNormalizeEnabled = true;
        host.panel().updateUI();
        // Throws away any codes from the preparation, so that only those of the action are
        // compared.
        host.takeCodes();
        c.mAction(host.panel());
        EXPECT_EQ(host.takeCodes(), c.mCodes);
    }
}

TEST_F(ProcessSettingsPanel, ControlsWriteTheirFieldsAndUpdateUIShowsThem)
{
    SHost host;
    Panel& panel = host.panel();
    panel.mGeneralLimitFilenameLengthCheckBox->click();
    EXPECT_TRUE(host.mSettings.mLimitFilenameLength);
    panelstest::SFormatWindow::choose(panel.mGeneralNamingOptionPopUpButton, 2);
    // The naming field counts from 1 while the pop-up counts from 0, so item 2 is stored as 3.
    EXPECT_EQ(host.mSettings.mNamingOption, 3);
    panel.mAudioProForceSampleRateCheckBox->click();
    EXPECT_TRUE(host.mSettings.mForceSampleRateEnabled);
    EXPECT_TRUE(panel.mAudioProForceSampleRateSettingsButton->isEnabled());
    panel.mMetadataProduceMetadataCheckBox->click();
    // One check box stands for the whole options field: unchecking stores 0 and checking stores 3.
    // The first click unchecks, so the box has to start out checked.
    EXPECT_EQ(host.mSettings.mMetadataOptions, 0u);
    panel.mMetadataProduceMetadataCheckBox->click();
    EXPECT_EQ(host.mSettings.mMetadataOptions, 3u);

    // A path control pick also switches to "into the folder".
    host.mSettings.mDestFolderOption = 0;
    panel.updateUI();
    std::filesystem::create_directories(mFolder + "/out");
    panel.mGeneralDestinationPathControl->chooseURL(
        QUrl::fromLocalFile(QString::fromStdString(mFolder + "/out")));
    EXPECT_EQ(host.mSettings.mDestFolderOption, 1);
    EXPECT_EQ(host.mSettings.mDestFolder.getPath(), CString(mFolder + "/out"));
    EXPECT_TRUE(panel.mGeneralDestinationSetPathButton->isEnabled());

    // The program's record shown back: every general control.
    host.mSettings.mLimitFilenameLength = false;
    host.mSettings.mNamingOption = 2;
    host.mSettings.mMetadataOptions = 0;
    panel.updateUI();
    EXPECT_FALSE(panel.mGeneralLimitFilenameLengthCheckBox->isChecked());
    // The same offset the other way round: the stored 2 selects item 1.
    EXPECT_EQ(panel.mGeneralNamingOptionPopUpButton->indexOfSelectedItem(), 1);
    EXPECT_FALSE(panel.mMetadataProduceMetadataCheckBox->isChecked());
    // The destination was not changed in the record after the pick, so updateUI must still show
    // the picked folder.
    EXPECT_EQ(panel.mGeneralDestinationPathControl->url(),
              QUrl::fromLocalFile(QString::fromStdString(mFolder + "/out")));
}

TEST_F(ProcessSettingsPanel, AFolderChosenWithTheSetPathButtonReachesTheHost)
{
    const std::string chosen = mFolder + "/chosen";
    std::filesystem::create_directories(chosen);
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        SHost host;
        // The button is enabled only with option 1, and a click on a disabled button would never
        // bring up the chooser.
        host.mSettings.mDestFolderOption = 1;
        host.mSettings.mDestFolder = makeFolder("before");
        host.panel().updateUI();
        bool asked = false;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(dialog);
            // An ASSERT inside the lambda leaves only the lambda and not the test. The flag
            // "asked" then stays false, so the wait further down fails and ends the test there.
            ASSERT_NE(chooser, nullptr);
            asked = true;
            EXPECT_EQ(chooser->windowTitle(), "Choose the Destination Folder");
            EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
            if (!confirm) {
                dialog->reject();
                return;
            }
            const QUrl url = QUrl::fromLocalFile(QString::fromStdString(chosen));
            chooser->selectUrl(url);
            chooser->setDirectoryUrl(url);
            chooser->selectFile(QString::fromStdString(chosen));
            // QFileDialog declares its accept as protected, while the one in QDialog is public.
            // The function is virtual, so the call through the base class still runs the file
            // dialog's own version, which checks the selection.
            static_cast<QDialog*>(chooser)->accept();
        });
        host.panel().mGeneralDestinationSetPathButton->click();
        // The events have to be pumped until the dialog has been answered and its sheet is gone,
        // because the result may reach the panel only after click() has returned.
        ASSERT_TRUE(uitest::pumpUntil([&] { return asked && !CPresenter::hasSheet(&host.mWindow); }));
        if (confirm) {
            EXPECT_EQ(host.mSettings.mDestFolder.getPath(), CString(chosen));
            EXPECT_EQ(host.panel().mGeneralDestinationPathControl->url(),
                      QUrl::fromLocalFile(QString::fromStdString(chosen)));
            // Exactly one notice is expected, and the ASSERT also protects the access to element 0
            // below. The folder is checked in the notice too, so it must be in the settings by the
            // time the host is told.
            ASSERT_EQ(host.mNotices.size(), 1u);
            EXPECT_EQ(host.mNotices[0].mCode, 1u);
            EXPECT_EQ(host.mNotices[0].mSettings.mDestFolder.getPath(), CString(chosen));
        } else {
            EXPECT_EQ(host.mSettings.mDestFolder.getPath(), CString(mFolder + "/before"));
            EXPECT_TRUE(host.mNotices.empty());
        }
        // The option must stay at 1 whether the chooser was confirmed or cancelled.
        EXPECT_EQ(host.mSettings.mDestFolderOption, 1);
    }
}

TEST_F(ProcessSettingsPanel, AnEmptyOpenWithListDisablesBothControlsUntilAnApplicationIsAdded)
{
    SHost host;
    Panel& panel = host.panel();
    // With no applications registered the pop-up holds a single placeholder item, which is no
    // choice, so both controls are disabled.
    EXPECT_EQ(panelstest::titles(panel.mGeneralOpenWithPopUpButton), QStringList{"No application available"});
    EXPECT_FALSE(panel.mGeneralOpenWithPopUpButton->isEnabled());
    EXPECT_FALSE(panel.mGeneralOpenWithCheckBox->isEnabled());
    EXPECT_FALSE(panel.mGeneralOpenWithCheckBox->isChecked());
    // Another general change never writes an application from the placeholder item.
    panel.mGeneralLimitFilenameLengthCheckBox->click();
    EXPECT_EQ(host.mSettings.mOpenWithApp, nullptr);

    // Set to off so that the click further down turns it on. It also makes the pop-up checks
    // before that click run with the box off.
    host.mSettings.mOpenWithEnabled = false;
    // The panel already exists when the application is added, and updateUI is not called. The
    // pop-up must therefore rebuild itself when the list changes.
    CFolderX* application = addApplication("Player.app");
    EXPECT_EQ(panelstest::titles(panel.mGeneralOpenWithPopUpButton), QStringList{"Player"});
    EXPECT_TRUE(panel.mGeneralOpenWithPopUpButton->isEnabled());
    EXPECT_TRUE(panel.mGeneralOpenWithCheckBox->isEnabled());
    // The pop-up stays enabled whatever the check box says.
    panel.updateUI();
    EXPECT_TRUE(panel.mGeneralOpenWithPopUpButton->isEnabled());
    panel.mGeneralOpenWithCheckBox->click();
    EXPECT_TRUE(host.mSettings.mOpenWithEnabled);
    // The pointers are compared, so the record must refer to the registered application itself and
    // not to a copy. The click stores the application along with the flag, although nobody touched
    // the pop-up.
    EXPECT_EQ(host.mSettings.mOpenWithApp, application);
}

TEST_F(ProcessSettingsPanel, OpenWithItemsAreTheApplicationsNamesWithIconsAtTheMenuFontSize)
{
    struct SCase
    {
        const char* mPath;
        const char* mTitle;
    };
    // The title is the last path component without its ".app" ending. "Twice.app.app" loses both
    // endings, while "my.apple" keeps its name because ".app" is not at its end.
    const SCase cases[] = {
        {"a/Editor.app", "Editor"}, {"b/audacious", "audacious"}, {"c/Twice.app.app", "Twice"},
        {"d/my.apple", "my.apple"}, {"e/Mixer.app", "Mixer"},
    };
    QStringList expected;
    for (const SCase& c : cases) {
        // The applications are registered before the host exists, so this covers the first filling
        // of the pop-up. The items must keep the order in which they were added.
        addApplication(c.mPath);
        expected << c.mTitle;
    }
    SHost host;
    Panel& panel = host.panel();
    EXPECT_EQ(panelstest::titles(panel.mGeneralOpenWithPopUpButton), expected);
    // QFontInfo gives the size of the font really in use, which can differ from the requested one.
    // The same number serves as the side of the square icons.
    const int side = QFontInfo(QApplication::font("QMenu")).pointSize();
    for (QAction* item : panel.mGeneralOpenWithPopUpButton->itemArray()) {
        ASSERT_FALSE(item->icon().isNull()) << item->text().toStdString();
        // value(0) returns an invalid size when the list is empty, so an icon without sizes fails
        // the comparison instead of causing an invalid access.
        EXPECT_EQ(item->icon().availableSizes().value(0), QSize(side, side)) << item->text().toStdString();
    }

    // The stored application is found by its last path component; another with that name elsewhere counts.
    for (int i : {4, 1, 0}) {
        host.mSettings.mOpenWithApp = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(UInt32(i));
        panel.updateUI();
        EXPECT_EQ(panel.mGeneralOpenWithPopUpButton->indexOfSelectedItem(), i);
    }
    panelstest::SFormatWindow::choose(panel.mGeneralOpenWithPopUpButton, 3);
    EXPECT_EQ(host.mSettings.mOpenWithApp, COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(3));

    // An application added elsewhere rebuilds the pop-up; the stored one stays chosen, and another change
    // of the page keeps it.
    CFolderX* stored = host.mSettings.mOpenWithApp;
    addApplication("f/Latecomer");
    EXPECT_EQ(sSelectedTitle(panel.mGeneralOpenWithPopUpButton), "my.apple");
    panel.mGeneralLimitFilenameLengthCheckBox->click();
    // The paths are compared and not the pointers, so the check holds whichever object for that
    // application the page stored after the rebuild.
    EXPECT_EQ(host.mSettings.mOpenWithApp->getPath(), stored->getPath());
}

TEST_F(ProcessSettingsPanel, NamingPopUpHasTheFixedItemsThenTheRegistrysAndFollowsItsChanges)
{
    auto option = [](const char* name) {
        CNamingOption naming;
        naming.setName(CString(name));
        return naming;
    };
    CNamingOptionsRegistry::setNamingOptions({option("Date first"), option("Project")});
    SHost host;
    Panel& panel = host.panel();
    const QStringList fixed{"Original name, extension changed", "Original name, extension added",
                            "Original name unchanged"};
    EXPECT_EQ(panelstest::titles(panel.mGeneralNamingOptionPopUpButton),
              (fixed + QStringList{"Date first", "Project"}));
    // The three fixed items take the values 1 to 3, so 5 means the second option of the registry,
    // item 4 of the pop-up.
    host.mSettings.mNamingOption = 5;
    panel.updateUI();
    EXPECT_EQ(sSelectedTitle(panel.mGeneralNamingOptionPopUpButton), "Project");

    // 'NORU' rebuilds: the field now names another option, then none.
    CNamingOptionsRegistry::setNamingOptions({option("Renamed"), option("Other")});
    EXPECT_EQ(panelstest::titles(panel.mGeneralNamingOptionPopUpButton),
              (fixed + QStringList{"Renamed", "Other"}));
    // The field stores a position and not a name. It is still 5, which now leads to "Other".
    EXPECT_EQ(sSelectedTitle(panel.mGeneralNamingOptionPopUpButton), "Other");
    CNamingOptionsRegistry::setNamingOptions({option("Only")});
    // With one registered option the pop-up has four items, so the stored 5 points past the end
    // and nothing is selected.
    EXPECT_EQ(panel.mGeneralNamingOptionPopUpButton->indexOfSelectedItem(), -1);
    // Another change of the page does not store an option that does not exist.
    panel.mGeneralLimitFilenameLengthCheckBox->click();
    // With index -1, the usual rule of index plus 1 would store 0. The field must be left alone
    // when nothing is selected, so 5 stays.
    EXPECT_EQ(host.mSettings.mNamingOption, 5);
    EXPECT_TRUE(host.mSettings.mLimitFilenameLength);
}

TEST_F(ProcessSettingsPanel, DisplayStateKeepsThePageAndPassesTheSubDictionariesThrough)
{
    SHost host;
    Panel& panel = host.panel();
    // Moves to the last page first, so that going to the first one through the dictionary is a
    // visible change.
    panel.mMainTabView->setCurrentIndex(2);
    CDictionaryX list;
    list.setSInt32(CString("columnWidth"), 120);
    CDictionaryX given;
    // The stored page number counts from 1: 1 is index 0, and index 2 is saved as 3 further down.
    given.setSInt32(CString("tabSelected"), 1);
    given.setDictionary(CString("metadataOutlineView"), list);
    panel.setUISettings(given);
    EXPECT_EQ(panel.mMainTabView->currentIndex(), 0);

    CDictionaryX state = panel.UISettings();
    EXPECT_EQ(state.getSInt32(CString("tabSelected")), 1);
    // The given dictionary had no entry for the format helper, so the panel must add this one
    // itself when it saves its state.
    EXPECT_TRUE(state.containsKey(CString("fileFormatUIHelper")));
    EXPECT_EQ(state.getDictionary(CString("metadataOutlineView")).getSInt32(CString("columnWidth")), 120);

    panel.mMainTabView->setCurrentIndex(2);
    EXPECT_EQ(panel.UISettings().getSInt32(CString("tabSelected")), 3);
    // An empty dictionary, or a page that is no longer there, keeps the page.
    for (SInt32 tab : {0, 4, -7}) {
        CDictionaryX stale;
        if (tab != 0)
            stale.setSInt32(CString("tabSelected"), tab);
        panel.setUISettings(stale);
        EXPECT_EQ(panel.mMainTabView->currentIndex(), 2) << tab;
    }
    // The dictionaries given last had no entry for the metadata list. They replace the one kept
    // before and are not merged with it, so the earlier column width is gone.
    EXPECT_FALSE(
        panel.UISettings().getDictionary(CString("metadataOutlineView")).containsKey(CString("columnWidth")));
}

// An event kind the panel does not know must come back as not handled, while one it follows
// returns 0.
TEST_F(ProcessSettingsPanel, EventsOtherThanTheTwoFollowedAreNotHandled)
{
    SHost host;
    CEvent other(kEventClassCustom, 'ZZZZ');
    EXPECT_EQ(host.panel().handleEvent(other), UInt64(kEventNotHandledResult));
    CEvent naming(kEventClassCustom, kNamingOptionsUpdatedEventKind);
    EXPECT_EQ(host.panel().handleEvent(naming), 0u);
    // Once the panel is gone nothing reaches it.
    host.mPanel.reset();
    // Both lists change after the panel is destroyed. There is nothing to compare here: a handler
    // that was still registered would run on a deleted panel, and the test relies on that showing
    // up as a crash.
    CNamingOptionsRegistry::setNamingOptions({});
    addApplication("Late.app");
}

TEST_F(ProcessSettingsPanel, EveryShownControlIsReachedWithTabAndThePagesLookRight)
{
    addApplication("Player.app");
    // Option 1 shows the copy button, while the registered application and destination option 1
    // enable further controls. More controls thus have to be reachable with Tab.
    SHost host(1);
    Panel& panel = host.panel();
    host.mSettings.mDestFolderOption = 1;
    host.mSettings.mDestFolder = makeFolder("Exports");
    panel.updateUI();
    const char* pages[] = {"general", "audioPro", "metadata"};
    for (const char* identifier : pages) {
        panel.mMainTabView->setCurrentWidget(
            InterfaceAdditions::tabViewItemForIdentifier(panel.mMainTabView, identifier));
        // Lets the page that has just come to the front lay itself out and paint before its
        // picture is saved.
        QApplication::processEvents();
        uitest::saveGrab(&host.mWindow, identifier);

        QList<QWidget*> expected;
        // The expected set is built from the widgets themselves, so a newly added control is
        // included without a change here. It only needs an object name; unnamed children, such as
        // the inner parts of Qt's own widgets, are skipped.
        for (QWidget* widget : panel.view()->findChildren<QWidget*>())
            if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
                !widget->objectName().isEmpty() && widget->objectName() != "mMainTabView")
                expected << widget;
        // With an empty set the loop at the end would check nothing and still pass.
        ASSERT_FALSE(expected.isEmpty());
        // Only an active window has a focus widget, and the loop below sends its key presses to
        // that widget.
        host.mWindow.activateWindow();
        panel.mMainPresetPopUpButton->setFocus();
        QSet<QWidget*> reached;
        // Sixty presses must be enough to go once round all the tab stops of a page. A page with
        // more stops would need a higher number.
        for (int i = 0; i < 60; i++) {
            // Recorded before the key press, so the control the round starts from counts as
            // reached too.
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* widget : expected)
            EXPECT_TRUE(reached.contains(widget)) << identifier << ": " << widget->objectName().toStdString();
    }
}

namespace {

// A settings sheet that shows the fields it was given and writes a mark back.
class SFakeSheet : public ProcessSettingsSheet
{
public:
    // The panel takes ownership of the sheet, so the test counts through pointers to its own
    // variables, which must outlive the calls.
    explicit SFakeSheet(int* setups, int* collects) : mSetups(setups), mCollects(collects) {}
    QDialog* window() override { return &mDialog; }
    void setupUIWithSettings(const CMediaAssetProcessSettings*) override { ++*mSetups; }
    void collectUIToSettings(CMediaAssetProcessSettings* settings) override
    {
        ++*mCollects;
        // The mark is a field that has nothing to do with most of the sheets. If it changes, the
        // change can only come from collecting the sheet.
        settings->mExportPortionOption = CMediaAssetProcessSettings::kExportLoops;
    }

private:
    QDialog mDialog;
    int* mSetups;
    int* mCollects;
};

} // namespace

// The sheet is filled once when it opens and collected only after OK; a cancelled sheet changes
// neither the record nor the host's list of codes. Normalising, forced rate and tails report code
// 2, the three export sheets code 1.
TEST_F(ProcessSettingsPanel, SettingsSheetsWriteOnlyAfterOKAndTellTheirCode)
{
    struct SCase
    {
        Panel::ESheet mSheet;
        std::function<void(Panel&)> mOpen;
        UInt32 mCode;
    };
    const std::vector<SCase> cases = {
        {Panel::kNormalizeSheet, [](Panel& p) { p.mAudioProNormalizeSettingsButton->click(); }, 2},
        {Panel::kForceSampleRateSheet, [](Panel& p) { p.mAudioProForceSampleRateSettingsButton->click(); },
         2},
        {Panel::kExtendAudioToKeepTailsSheet,
         [](Panel& p) { p.pluginsExtendAudioToKeepTailsSettings(nullptr); }, 2},
        {Panel::kExportSpecifiedPortionSheet,
         [](Panel& p) { p.portionExportSpecifiedPortionSettings(nullptr); }, 1},
        {Panel::kExportRegionsSheet, [](Panel& p) { p.portionExportRegionsSettings(nullptr); }, 1},
        {Panel::kExportLoopsSheet, [](Panel& p) { p.portionExportLoopsSettings(nullptr); }, 1},
    };
    for (const SCase& c : cases) {
        for (bool confirm : {false, true}) {
            SCOPED_TRACE(std::to_string(c.mSheet) + (confirm ? " OK" : " Cancel"));
            SHost host;
            // The first two cases go through buttons that are enabled only while their flags are
            // on. Without these lines their clicks would open nothing.
            host.mSettings.mNormalizeEnabled = true;
            host.mSettings.mForceSampleRateEnabled = true;
            host.panel().updateUI();
            int setups = 0;
            int collects = 0;
            host.panel().setSettingsSheet(c.mSheet, std::make_unique<SFakeSheet>(&setups, &collects));
            CPresenter::setScriptedAnswerer(
                [&](QDialog* dialog) { confirm ? dialog->accept() : dialog->reject(); });
            c.mOpen(host.panel());
            // The counters are checked straight after opening, without pumping events, so the
            // scripted answer must have been processed before the opening call returns.
            EXPECT_EQ(setups, 1);
            EXPECT_EQ(collects, confirm ? 1 : 0);
            // 3 is the value of kExportLoops, the mark the fake sheet writes. 0 is the untouched
            // value of a new record.
            EXPECT_EQ(host.mSettings.mExportPortionOption, confirm ? 3 : 0);
            EXPECT_EQ(host.takeCodes(), confirm ? std::vector<UInt32>{c.mCode} : std::vector<UInt32>{});
        }
    }
}

// The portion page is no longer in the tab view, but its controls still exist as members of the
// panel and must keep writing to the record.
TEST_F(ProcessSettingsPanel, TheRemovedPagesHandlersStillWriteTheirFields)
{
    SHost host;
    Panel& panel = host.panel();
    EXPECT_EQ(InterfaceAdditions::tabViewItemForIdentifier(panel.mMainTabView, "portion"), nullptr);

    panel.mPortionExportSelectionRadioButtons[2]->click();
    EXPECT_EQ(host.mSettings.mExportPortionOption, CMediaAssetProcessSettings::kExportRegions);
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{1});

    panelstest::SFormatWindow::choose(panel.mAudioNormalizePopUpButton, 1);
    // Stored counting from 1, like the naming option: item 1 becomes method 2.
    EXPECT_EQ(host.mSettings.mNormalizeSettings.mMethod, 2);
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{1});

    // The plug-in page's controls change the settings without telling the host.
    const bool tails = host.mSettings.mExtendAudioForTails;
    panel.mPluginsExtendAudioToKeepTailsCheckBox->setChecked(!tails);
    // setChecked does not emit clicked, so the handler is called directly with the check box as
    // its sender.
    panel.pluginsSettingChanged(panel.mPluginsExtendAudioToKeepTailsCheckBox);
    EXPECT_EQ(host.mSettings.mExtendAudioForTails, !tails);
    panel.mPluginsClearPipelineButton->click();
    // Covers both the tails box and the clear button, since no codes were taken between the two.
    EXPECT_TRUE(host.takeCodes().empty());

    // This second destination button writes the same field as the one on the general page, and it
    // does tell the host.
    panel.mGeneralProDestinationSameRadioButton->click();
    EXPECT_EQ(host.mSettings.mDestFolderOption, 0);
    EXPECT_EQ(host.takeCodes(), std::vector<UInt32>{1});
}

// The audio page as a person sees it once AAC is chosen for sources of any depth and rate: the depth AAC
// can't keep shows its nominal value, the rate the highest one AAC keeps; going on to FLAC, both are
// unchanged again.
TEST_F(ProcessSettingsPanel, TheAudioPageShowsWhatEachTypeKeepsOfTheSource)
{
    SHost host(1, 'WAVE');
    Panel& panel = host.panel();
    CAudioTrackMediaInfo* track = host.mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    // A depth and a rate of 0 mean "as in the source", which the pop-ups show as "Unchanged" for a
    // type that can keep them.
    track->setBits(0);
    track->setSampleRate(0);
    MediaFileFormatUIHelper* helper = panel.mAudioProMediaFileFormatUIHelper;
    // The track was changed directly in the record, so the helper has to be told before its
    // pop-ups match it.
    helper->informFileMediaInfoChanged();
    panel.mMainTabView->setCurrentWidget(
        InterfaceAdditions::tabViewItemForIdentifier(panel.mMainTabView, "audioPro"));

    sChooseFileType(panel, sTypeName('MP4 '));
    EXPECT_EQ(sSelectedTitle(helper->mBitDepthPopUpButton), "n/a");
    EXPECT_EQ(sSelectedTitle(helper->mSampleRatePopUpButton), "Unchanged, at most 48.000 kHz");
    QApplication::processEvents();
    uitest::saveGrab(&host.mWindow, "aac");
    const QSize first = host.mWindow.size();
    // The second picture shows the page at the smallest size the layout allows, where clipped or
    // overlapping controls would appear. The first size is restored afterwards.
    host.mWindow.resize(host.mWindow.minimumSizeHint());
    QApplication::processEvents();
    uitest::saveGrab(&host.mWindow, "aac-small");
    host.mWindow.resize(first);

    sChooseFileType(panel, sTypeName('FLAC'));
    EXPECT_EQ(sSelectedTitle(helper->mBitDepthPopUpButton), "Unchanged");
    EXPECT_EQ(sSelectedTitle(helper->mSampleRatePopUpButton), "Unchanged");
    // The limit of 48 kHz must not stay in the record as a real rate. After the way through AAC
    // both values have to be 0, or FLAC would convert the sources instead of keeping them as they
    // are.
    EXPECT_EQ(track->getBits(), 0);
    EXPECT_EQ(track->getSampleRate(), 0.0f);
}
