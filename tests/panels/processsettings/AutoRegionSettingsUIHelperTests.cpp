// The automatic-region block: what it shows of a record, its enabling, typed levels and durations, the
// fade pop-ups, collecting without some controls, and the names imported from a TAB-separated file.
#include "SheetTestSupport.h"
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "jobs/settings/CProcessSubSettings.h"
#include "panels/AutoRegionSettingsUIHelper.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>

#include <fstream>

using namespace processsettingstest;
using namespace processsheets;
using AutoRegionSettingsBlock = ProcessSettingsPanelTest;

namespace {

// The block in a window of its own, set up on a record.
struct SBlock
{
    // Members are destroyed in reverse order, so the helper goes before the window that holds the
    // controls it points to. Keep the window first.
    QWidget mWindow;
    AutoRegionSettingsUIHelper mHelper;
    CAutoRegionSettings mSettings;

    // Only builds the view. The record is not handed over until setUp, so a test can alter it in
    // between.
    SBlock()
    {
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mHelper.makeView(&mWindow));
    }
    // Call it once the record holds what the test needs, because the controls are filled from it
    // here. The helper gets the record's address and may write to it: the first test finds the
    // rate passed here in the record's pre-roll duration.
    void setUp(Float32 rate = 44100.0f)
    {
        mHelper.setupUIWithSettings(&mSettings, rate,
                                    CAudioDisplaySettings::getTimeInfoFlagsForUnits(
                                        CAudioDisplaySettings::getDefaultHUnits(), false));
        mWindow.show();
    }
};

// Binary mode keeps CR and LF exactly as given, which the line-splitting cases depend on. The
// stream is a temporary that closes at the end of its statement, so the contents are on disk
// before the path is returned.
std::string sWriteFile(const std::string& folder, const std::string& name, const std::string& contents)
{
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
}

// Copies the names into standard strings, so that a whole list is compared in one expectation and
// printed readably when it differs.
std::vector<std::string> sNames(const TNArray<CString>& names)
{
    std::vector<std::string> result;
    for (UInt32 i = 0; i < names.getCount(); ++i)
        result.push_back(names.getAt(i).getUTF8String());
    return result;
}

} // namespace

// Checks the filled controls against literal values and then collects them into a fresh record, so
// both directions of the conversion are covered.
TEST_F(AutoRegionSettingsBlock, TheDefaultsAndTheSliderRanges)
{
    SBlock block;
    // A rate of 1 differs from the one given to setUp, so the 48000 found afterwards can only come
    // from the setup.
    block.mSettings.setSampleRate(1.0f);
    block.setUp(48000.0f);
    AutoRegionSettingsUIHelper& h = block.mHelper;
    EXPECT_EQ(block.mSettings.mPreRollDur.getSampleRate(), 48000.0f);
    // Decibels and percent show one level: -20 dB is 10^(-20/20) = 0.1, hence 10.0%. At the
    // slider's minimum the level is 0, whose logarithm has no finite value, hence the infinity
    // sign.
    EXPECT_EQ(h.mThresholdDBTextField->text(), "-20.0dB");
    EXPECT_EQ(h.mThresholdPercentTextField->text(), "10.0%");
    EXPECT_EQ(h.mThresholdSliderMinTextField->text(), QString::fromUtf8("-∞dB / 0.0%"));
    EXPECT_EQ(h.mThresholdSliderMaxTextField->text(), "0.0dB / 100.0%");
    // One row per duration: its slider, the two range labels, the field, then the slider's maximum
    // and the default value, both in seconds.
    const struct
    {
        QSlider* mSlider;
        QLabel* mMinimum;
        QLabel* mMaximum;
        QLineEdit* mField;
        double mMaximumSeconds;
        double mSeconds;
    } rows[] = {
        {h.mPreRollSlider, h.mPreRollSliderMinTextField, h.mPreRollSliderMaxTextField, h.mPreRollTextField, 3,
         0.5},
        {h.mFadeInSlider, h.mFadeInSliderMinTextField, h.mFadeInSliderMaxTextField, h.mFadeInTextField, 5, 1},
        {h.mPostRollSlider, h.mPostRollSliderMinTextField, h.mPostRollSliderMaxTextField,
         h.mPostRollTextField, 3, 0.5},
        {h.mFadeOutSlider, h.mFadeOutSliderMinTextField, h.mFadeOutSliderMaxTextField, h.mFadeOutTextField, 5,
         1},
        {h.mMinimumSilenceDurationSlider, h.mMinimumSilenceDurationSliderMinTextField,
         h.mMinimumSilenceDurationSliderMaxTextField, h.mMinimumSilenceDurationTextField, 20, 1},
    };
    // The time texts are made for 48000, the rate given to setUp. Fade-in, for example, must stand
    // at 1 second on a slider from 0 to 5, with the field and both labels agreeing.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mSlider->objectName().toStdString());
        EXPECT_DOUBLE_EQ(realSliderMaximum(row.mSlider), row.mMaximumSeconds);
        EXPECT_DOUBLE_EQ(realSliderValue(row.mSlider), row.mSeconds);
        EXPECT_EQ(row.mMinimum->text(), timeTextOf(0, 48000));
        EXPECT_EQ(row.mMaximum->text(), timeTextOf(row.mMaximumSeconds, 48000));
        EXPECT_EQ(row.mField->text(), timeTextOf(row.mSeconds, 48000));
    }
    EXPECT_EQ(h.mFadeInPopUpButton->selectedItem()->text(), "Linear");
    EXPECT_EQ(h.mFadeOutPopUpButton->selectedItem()->text(), "Linear");
    // Row 1 builds names from parts and row 0 takes imported ones, as the enabling test shows by
    // clicking row 0.
    EXPECT_EQ(h.mRegionNamingMatrix->selectedRow(), 1);
    EXPECT_EQ(h.mRegionNamingAutoNamePrefixTextField->text(), "Region ");
    EXPECT_EQ(h.mRegionNamingImportTextField->text(), "0 names");
    uitest::saveGrab(&block.mWindow, "defaults");
    expectTabReachesEveryControl(&block.mWindow, h.mCreateRegionsCheckBox);

    // Confirmed unchanged, the record stays as it was.
    CAutoRegionSettings collected;
    // Set to false on both sides, so the comparison does not depend on the field's default but
    // still fails if collecting turns it on.
    collected.mDisplayResults = false;
    h.collectUIToSettings(&collected);
    CAutoRegionSettings expected;
    expected.mDisplayResults = false;
    EXPECT_TRUE(collected == expected);
}

TEST_F(AutoRegionSettingsBlock, EnablingFollowsCreateTheFadesTheNamingAndTheHost)
{
    SBlock block;
    block.setUp();
    AutoRegionSettingsUIHelper& h = block.mHelper;
    // A selection of the controls that follow the Create box, not the full set. Both fades must be
    // on by default, or the fade controls listed here would already be disabled.
    const std::vector<QWidget*> detection = {h.mReplaceCurrentRegionsCheckBox,
                                             h.mPreRollSlider,
                                             h.mPreRollTextField,
                                             h.mThresholdSlider,
                                             h.mThresholdDBTextField,
                                             h.mPostRollSlider,
                                             h.mMinimumSilenceDurationTextField,
                                             h.mFadeInCheckBox,
                                             h.mFadeOutCheckBox,
                                             h.mFadeInSlider,
                                             h.mFadeOutPopUpButton};
    for (QWidget* widget : detection)
        EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();

    // Create off: only it and the naming controls stay.
    h.mCreateRegionsCheckBox->click();
    for (QWidget* widget : detection)
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    EXPECT_TRUE(h.mCreateRegionsCheckBox->isEnabled());
    EXPECT_TRUE(h.mRegionNamingAutoNamePrefixMatrix->isEnabled());
    uitest::saveGrab(&block.mWindow, "create-off");
    // Create goes on again, since the fade checks below need the fade controls enabled to begin
    // with.
    h.mCreateRegionsCheckBox->click();

    // A fade off takes its slider, labels, field and pop-up.
    h.mFadeInCheckBox->click();
    for (QWidget* widget : std::initializer_list<QWidget*>{h.mFadeInSlider, h.mFadeInSliderMinTextField,
                                                           h.mFadeInTextField, h.mFadeInPopUpButton})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    // The other fade must not be affected; each box governs its own controls.
    EXPECT_TRUE(h.mFadeOutSlider->isEnabled());

    // Imported names: the file controls on, the parts off; the parts' fields follow their rows.
    EXPECT_FALSE(h.mRegionNamingImportChooseFileButton->isEnabled());
    // With the default choices the prefix takes a typed text and the content does not, so only the
    // prefix's field is open.
    EXPECT_TRUE(h.mRegionNamingAutoNamePrefixTextField->isEnabled());
    EXPECT_FALSE(h.mRegionNamingAutoNameContentTextField->isEnabled());
    h.mRegionNamingMatrix->button(0)->click();
    EXPECT_TRUE(h.mRegionNamingImportChooseFileButton->isEnabled());
    EXPECT_TRUE(h.mRegionNamingImportTextField->isEnabled());
    EXPECT_FALSE(h.mRegionNamingAutoNamePrefixMatrix->isEnabled());
    EXPECT_FALSE(h.mRegionNamingAutoNamePrefixTextField->isEnabled());
    uitest::saveGrab(&block.mWindow, "imported");

    // The host disables the block: everything but the naming matrix.
    h.setEnabled(false);
    // The choose button and the fade-out slider were enabled just before, so finding them disabled
    // here is the effect of the host's call and not of an earlier click.
    EXPECT_FALSE(h.mCreateRegionsCheckBox->isEnabled());
    EXPECT_FALSE(h.mRegionNamingImportChooseFileButton->isEnabled());
    EXPECT_FALSE(h.mFadeOutSlider->isEnabled());
    EXPECT_TRUE(h.mRegionNamingMatrix->button(0)->isEnabled());
    EXPECT_TRUE(h.mRegionNamingMatrix->button(1)->isEnabled());
}

// Every entry must reach the slider, both threshold fields and finally the collected record,
// whichever field it was typed in.
TEST_F(AutoRegionSettingsBlock, TypedThresholdsAndDurations)
{
    SBlock block;
    block.setUp();
    AutoRegionSettingsUIHelper& h = block.mHelper;
    const struct
    {
        QLineEdit* mField;
        const char* mText;
        // The linear level expected on the slider. Typed "-6" gives 10^(-6/20) = 0.501187, shown
        // as 50.1%, and 25% gives 20*log10(0.25) = -12.04, shown as -12.0dB. A percent sign counts
        // as percent even in the decibel field, text that is no number gives 0, and 250 is cut to
        // 1.
        float mThreshold;
        const char* mDecibels;
        const char* mPercent;
    } cases[] = {
        {h.mThresholdDBTextField, "-6", 0.501187f, "-6.0dB", "50.1%"},
        {h.mThresholdPercentTextField, "25", 0.25f, "-12.0dB", "25.0%"},
        {h.mThresholdDBTextField, "50%", 0.5f, "-6.0dB", "50.0%"},
        {h.mThresholdDBTextField, "unknown", 0.0f, "-∞dB", "0.0%"},
        {h.mThresholdPercentTextField, "250", 1.0f, "0.0dB", "100.0%"},
    };
    // The cases share one block and run in order. Each expects a level different from the one
    // before, so an entry that was ignored would be noticed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText);
        type(c.mField, c.mText);
        // A QSlider holds whole positions, so the level is compared with a tolerance and not
        // exactly.
        EXPECT_NEAR(realSliderValue(h.mThresholdSlider), c.mThreshold, 1e-4);
        EXPECT_EQ(h.mThresholdDBTextField->text(), QString::fromUtf8(c.mDecibels));
        EXPECT_EQ(h.mThresholdPercentTextField->text(), c.mPercent);
    }
    // The slider moved by a person rewrites both fields.
    h.mThresholdSlider->setValue(0);
    EXPECT_EQ(h.mThresholdDBTextField->text(), QString::fromUtf8("-∞dB"));
    EXPECT_EQ(h.mThresholdPercentTextField->text(), "0.0%");

    // Each duration field moves its slider, clamped to the slider's range, and is rewritten from it.
    const struct
    {
        QLineEdit* mField;
        QSlider* mSlider;
        double mTyped;
        // What the slider and the rewritten field must show. A pre-roll of 7 seconds ends at the
        // slider's 3 and a fade-out of 9 at its 5, while 15 seconds of silence fits within 20.
        double mShown;
    } durations[] = {
        {h.mPreRollTextField, h.mPreRollSlider, 2, 2},
        {h.mPreRollTextField, h.mPreRollSlider, 7, 3},
        {h.mFadeInTextField, h.mFadeInSlider, 4, 4},
        {h.mPostRollTextField, h.mPostRollSlider, 1, 1},
        {h.mFadeOutTextField, h.mFadeOutSlider, 9, 5},
        {h.mMinimumSilenceDurationTextField, h.mMinimumSilenceDurationSlider, 15, 15},
    };
    for (const auto& d : durations) {
        SCOPED_TRACE(d.mField->objectName().toStdString() + " " + std::to_string(d.mTyped));
        type(d.mField, timeTextOf(d.mTyped));
        EXPECT_NEAR(realSliderValue(d.mSlider), d.mShown, 1e-3);
        EXPECT_EQ(d.mField->text(), timeTextOf(d.mShown));
    }
    // The threshold is 0 from the slider move above, and the pre-roll is 3 from the second of its
    // two entries, the clamped one.
    h.collectUIToSettings(&block.mSettings);
    EXPECT_NEAR(block.mSettings.mThreshold, 0.0f, 1e-6);
    EXPECT_NEAR(block.mSettings.mPreRollDur.getSecondCount(), 3.0f, 1e-3);
    EXPECT_NEAR(block.mSettings.mMinSilenceDur.getSecondCount(), 15.0f, 1e-3);
}

TEST_F(AutoRegionSettingsBlock, FadeTypesAndCollectingWithoutSomeControls)
{
    SBlock block;
    block.mSettings.mFadeInType = 2;
    // Starts with fade-out off so that the click further down turns it on.
    block.mSettings.mDoFadeOut = false;
    block.setUp();
    AutoRegionSettingsUIHelper& h = block.mHelper;
    EXPECT_EQ(MenuAdditions::tag(h.mFadeInPopUpButton->selectedItem()), qint64('FaI2'));
    EXPECT_EQ(h.mFadeInPopUpButton->selectedItem()->text(), "Logarithmic 2");
    // Chosen while the fade is still off; the last choice must survive switching the fade on and
    // be the one collected.
    panelstest::SFormatWindow::choose(h.mFadeOutPopUpButton, 0);
    panelstest::SFormatWindow::choose(h.mFadeOutPopUpButton, 1);
    h.mRegionNamingAutoNameSuffixTextField->setText("!");
    h.mRegionNamingAutoNameContentMatrix->button(1)->click();
    h.mFadeOutCheckBox->click();
    CAutoRegionSettings collected;
    h.collectUIToSettings(&collected);
    // 65537 is 0x10001, so the second choice is not collected as a bare 1, whereas fade-in type 2
    // comes back as plain 2.
    EXPECT_EQ(collected.mFadeOutType, 65537u);
    EXPECT_EQ(collected.mFadeInType, 2u);
    EXPECT_TRUE(collected.mDoFadeOut);
    EXPECT_EQ(collected.mContentType, 1);
    EXPECT_EQ(collected.mSuffixString, CString("!"));

    // A host without some controls: their fields are left as they were.
    h.mFadeOutCheckBox = nullptr;
    h.mThresholdSlider = nullptr;
    h.mRegionNamingAutoNameSuffixTextField = nullptr;
    h.mFadeOutPopUpButton = nullptr;
    h.updateUI();
    CAutoRegionSettings kept;
    // Each value differs from what the removed control would have given: the box was on, the level
    // was not 0.75, the suffix was "!" and the fade-out type was 0x10001. Any write would
    // therefore show.
    kept.mDoFadeOut = false;
    kept.mThreshold = 0.75f;
    kept.mSuffixString = CString("kept");
    kept.mFadeOutType = 0x10002;
    h.collectUIToSettings(&kept);
    EXPECT_FALSE(kept.mDoFadeOut);
    EXPECT_EQ(kept.mThreshold, 0.75f);
    EXPECT_EQ(kept.mSuffixString, CString("kept"));
    EXPECT_EQ(kept.mFadeOutType, 0x10002u);
    // The fade-in pop-up is still there, so its type is collected as usual next to the skipped
    // fields.
    EXPECT_EQ(kept.mFadeInType, 2u);
}

TEST_F(AutoRegionSettingsBlock, NamesFilesReadIntoRowsAndNamesOfOnePosition)
{
    // Lines end at CR or LF, runs of them at once; TABs split fields, empty ones kept; NUL ends a line's
    // text.
    const struct
    {
        const char* mName;
        // A std::string and not a C string, because one case holds a NUL. That case gives its
        // length, 11, explicitly; otherwise the text would end at "ab".
        std::string mBytes;
        std::vector<std::vector<std::string>> mRows;
    } cases[] = {
        {"empty", "", {}},
        {"line ends only", "\r\n\n\r", {}},
        {"two and three fields", "a\tb\n\r\nc\td\te\r", {{"a", "b"}, {"c", "d", "e"}}},
        {"empty fields", "\t\tx\t", {{"", "", "x", ""}}},
        {"no final line end", "one", {{"one"}}},
        {"NUL in a line", std::string("ab\0cd\tef\ngh", 11), {{"ab"}, {"gh"}}},
    };
    // In the NUL case everything up to the line end is dropped, the TAB and "ef" included, and
    // reading goes on with "gh". Three TABs make four fields, and the blank line within a run of
    // line ends makes no row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        CRegionNameRows rows = parseRegionNameRows(c.mBytes.data(), c.mBytes.size());
        std::vector<std::vector<std::string>> read;
        for (UInt32 r = 0; r < rows.getCount(); ++r)
            read.push_back(sNames(rows.getAt(r)));
        EXPECT_EQ(read, c.mRows);
    }
    // The second line starts with a TAB, so its field 0 is empty and is left out of the names at
    // position 0; the repeated "A" is kept. At position 2 the first line is skipped because it has
    // only two fields.
    const std::string text = "A\tone\n\tB\ttwo\nA\tthree\t3\n\nC\t\tfour\n";
    CRegionNameRows rows = parseRegionNameRows(text.data(), text.size());
    EXPECT_EQ(sNames(regionNamesAtPosition(rows, 0)), (std::vector<std::string>{"A", "A", "C"}));
    EXPECT_EQ(sNames(regionNamesAtPosition(rows, 2)), (std::vector<std::string>{"two", "3", "four"}));
    // Both ends of the range give an empty list: -1 stands for no choice, and 3 lies past the
    // longest line, which has positions 0 to 2.
    EXPECT_TRUE(regionNamesAtPosition(rows, -1).isEmpty());
    EXPECT_TRUE(regionNamesAtPosition(rows, 3).isEmpty());
}

TEST_F(AutoRegionSettingsBlock, ImportedNamesComeFromTheChosenFieldOfEveryLine)
{
    const std::string folder = makeTemporaryFolder();
    std::string thirty;
    for (int line = 1; line <= 30; ++line)
        thirty += "Take " + std::to_string(line) + "\tname " + std::to_string(line) + "\n";
    // Mixes line endings, a blank line, lines of two and three fields, an empty third field after
    // "Verse" and a repeated last line. Position 2 thus yields First, Last, Last.
    const std::string mixed = sWriteFile(folder, "mixed.txt",
                                         "a\tb\nIntro\tx\tFirst\r\nc\td\n\nVerse\ty\t\nOutro\tz\tLast\n"
                                         "Outro\tz\tLast\n");
    const std::string many = sWriteFile(folder, "thirty.txt", thirty);

    struct SCase
    {
        const char* mName;
        std::string mPath;
        int mPosition; // -1: none chosen; -2: Cancel
        // Left empty for the thirty-line file, which is checked by count and last name instead.
        std::vector<std::string> mNames;
    };
    const SCase cases[] = {
        {"position 2 of two- and three-field lines", mixed, 2, {"First", "Last", "Last"}},
        {"position 0", mixed, 0, {"a", "Intro", "c", "Verse", "Outro", "Outro"}},
        {"30 lines, all of them", many, 1, {}},
        {"OK with no position", mixed, -1, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SBlock block;
        block.mSettings.mRegionNamesArray = TNArray<CString>{CString("old")};
        // Method 0, imported names, enables the choose button. Qt ignores click() on a disabled
        // button, so no dialog would open without it.
        block.mSettings.mRegionNamingMethod = 0;
        block.setUp();
        int columns = -1;
        int rowCount = -1;
        int width = -1;
        // Answers both dialogs of one import, telling them apart by type: first the file chooser,
        // then the query window. It refers to locals of this pass, so each pass installs its own.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            if (auto* chooser = dynamic_cast<QFileDialog*>(dialog)) {
                chooser->selectFile(QString::fromStdString(c.mPath));
                // QFileDialog declares accept() protected while QDialog has it public. The call
                // goes through the base class and, being virtual, still runs the file dialog's own
                // version.
                static_cast<QDialog*>(chooser)->accept();
                return;
            }
            auto* query = dynamic_cast<ARSUIHRegionNamingImportQueryWindow*>(dialog);
            // A failed assertion returns from the lambda only, not from the test.
            ASSERT_NE(query, nullptr);
            columns = query->mTableView->columnCount();
            rowCount = query->mTableView->rowCount();
            width = query->mTableView->columnWidth(0);
            if (c.mPath == many)
                uitest::saveGrab(query, "query");
            // With no position chosen, OK still counts as an answer: the old name is replaced by
            // an empty list, unlike on Cancel.
            if (c.mPosition >= 0)
                query->mMatrix->button(c.mPosition)->click();
            query->mOKButton->click();
        });
        block.mHelper.mRegionNamingImportChooseFileButton->click();
        if (c.mPath == many) {
            // The table has 20 rows for 30 lines and 20 columns for lines of two fields, so its
            // size does not follow the file. The import must still take all 30 names.
            EXPECT_EQ(columns, 20);
            EXPECT_EQ(rowCount, 20);
            EXPECT_EQ(width, 155);
            // Asserted and not merely expected, because index 29 is read next.
            ASSERT_EQ(block.mHelper.regionNames().getCount(), 30u);
            EXPECT_EQ(block.mHelper.regionNames().getAt(29), CString("name 30"));
            EXPECT_EQ(block.mHelper.mRegionNamingImportTextField->text(), "30 names");
        } else {
            EXPECT_EQ(sNames(block.mHelper.regionNames()), c.mNames);
            EXPECT_EQ(block.mHelper.mRegionNamingImportTextField->text(),
                      QString("%1 names").arg(c.mNames.size()));
        }
        block.mHelper.collectUIToSettings(&block.mSettings);
        // Collecting must replace the record's names with the imported ones, even when the import
        // left none.
        EXPECT_EQ(block.mSettings.mRegionNamesArray.getCount(), block.mHelper.regionNames().getCount());
    }

    // An unreadable file, a cancelled chooser or a cancelled query window change nothing.
    SBlock block;
    block.mSettings.mRegionNamesArray = TNArray<CString>{CString("old")};
    block.setUp();
    CFileX missing = sFileAt(folder + "/missing.txt");
    // This path was never written. The import is called directly, so no chooser is involved.
    block.mHelper.importRegionNamesFromFile(missing);
    EXPECT_EQ(sNames(block.mHelper.regionNames()), std::vector<std::string>{"old"});
    // The first pass stops at the chooser; the second accepts the file and cancels in the query
    // window.
    for (bool cancelChooser : {true, false}) {
        SCOPED_TRACE(cancelChooser);
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            if (auto* chooser = dynamic_cast<QFileDialog*>(dialog)) {
                if (cancelChooser)
                    chooser->reject();
                else {
                    chooser->selectFile(QString::fromStdString(mixed));
                    static_cast<QDialog*>(chooser)->accept();
                }
                return;
            }
            auto* query = dynamic_cast<ARSUIHRegionNamingImportQueryWindow*>(dialog);
            ASSERT_NE(query, nullptr);
            // A position is chosen before cancelling, to show that a pending choice is dropped as
            // well.
            query->mMatrix->button(0)->click();
            query->mCancelButton->click();
        });
        // Called directly and not through the button, since this block keeps the default naming
        // method, under which the button is disabled.
        block.mHelper.chooseFile();
        EXPECT_EQ(sNames(block.mHelper.regionNames()), std::vector<std::string>{"old"});
    }
    removeTemporaryFolder(folder);
}
