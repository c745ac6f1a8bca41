/*
 * Drives the colour window through its controller and checks three things together: the rows and
 * pop-up on screen, the current colour set in the registry, and the views that repaint from it.
 * The fixture owns one registry that the controller edits, so a test acts on a row, a preset or
 * the menu item and then reads the result back from the registry. Window classes reach the same
 * registry through a static pointer, which has to be set before the controller is built and
 * cleared before the registry goes away. Sheets and the colour chooser stay open while the test
 * runs on, so the tests pump events until the expected state appears.
 */
#include "../KeyboardWalk.h"
#include "../WidgetTestSupport.h"
#include "panels/ColorWindowController.h"
#include "toolbox/CColorRegistry.h"
#include "views/CAudioWaveformChannelGUIElement.h"
#include "views/CPresenter.h"
#include "views/HYAudioWaveformOverviewView.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

using Element = CAudioWaveformChannelGUIElement;

// The registry as the application builds it: the window background, the waveform's group and its
// factory sets, with the application's set current.
class ColorWindow : public uitest::WidgetTest
{
protected:
    // The order matters: the registry gets its colours and a current set before the controller is
    // built, because the controller makes its rows and picks its preset from what the registry
    // holds then.
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mRegistry.addApplicationColors();
        Element::addFactoryColorSets(mRegistry, 40);
        HYWindow::setColorRegistry(&mRegistry);
        selectFactorySet(CColorRegistry::kApplicationFactoryColorSetID);
        mMenuItem = std::make_unique<QAction>();
        mController = std::make_unique<ColorWindowController>(mRegistry, mMenuItem.get());
    }
    // Tears down in reverse: the controller refers to both the registry and the menu item, so it
    // goes first. The static pointers are then cleared, since the registry they would point at
    // dies with the fixture.
    void TearDown() override
    {
        mController.reset();
        HYWindow::setColorRegistry(nullptr);
        Element::setColorRegistry(nullptr);
        uitest::WidgetTest::TearDown();
    }

    // Asks for the factory sets too (true) and looks for a matching ID. User sets have no factory
    // ID, so the optional is tested before it is read. With no match the current set simply stays
    // as it was.
    void selectFactorySet(UInt32 factoryID)
    {
        TNArray<CColorSet> sets = mRegistry.getColorSets(true);
        for (UInt32 i = 0; i < sets.getCount(); i++)
            if (sets.getAt(i).getFactoryID().hasValue() && (*sets.getAt(i).getFactoryID() == factoryID))
                mRegistry.setCurrentColorSet(sets.getAt(i));
    }

    // Finds a row by both IDs, since a colour ID is read together with its group. Returns null
    // when there is no such row; most callers use the result directly, so they must ask for a pair
    // the registry holds.
    ColorRegistryColorView* row(UInt32 groupID, UInt32 colorID) const
    {
        for (ColorRegistryColorView* view : mController->colorRegistryColorViews())
            if ((view->colorGroupID() == groupID) && (view->colorID() == colorID))
                return view;
        return nullptr;
    }

    // The fallback is black with zero alpha, so a colour missing from the current set shows up as
    // alpha 0 and fails the opacity checks instead of passing unnoticed.
    CColor current(UInt32 groupID, UInt32 colorID)
    {
        return mRegistry.getCurrentColorSet().getColor(groupID, colorID,
                                                       CColor(CColor::kModelRGB, 0.f, 0.f, 0.f, 0.f));
    }

    // Which action items are enabled, by tag 1, 2, 3.
    std::vector<bool> enabledActions() const
    {
        return {mController->presetActionItem(1)->isEnabled(), mController->presetActionItem(2)->isEnabled(),
                mController->presetActionItem(3)->isEnabled()};
    }

    // Picks a colour through the row's well and the toolkit's chooser, as a person would.
    void chooseInWell(ColorRegistryColorView* view, const QColor& color)
    {
        // The click opens the chooser without blocking, so the helper pumps until the row has a
        // dialog. A failed assertion here leaves this helper but does not stop the calling test;
        // the checks that follow in the test then fail as well.
        QTest::mouseClick(view->colorWell(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return view->colorDialog() != nullptr; }));
        view->colorDialog()->setCurrentColor(color);
        view->colorDialog()->accept();
    }

    // Declared first and so destroyed last, after the menu item and controller that are used with
    // it.
    CColorRegistry mRegistry;
    std::unique_ptr<QAction> mMenuItem;
    std::unique_ptr<ColorWindowController> mController;
};

} // namespace

TEST_F(ColorWindow, ListsEveryGroupsColoursInOrderWithTheirTitles)
{
    const std::vector<ColorRegistryColorView*>& rows = mController->colorRegistryColorViews();
    // One window background row plus the 18 waveform colours listed below.
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[0]->colorGroupID(), UInt32('WIND'));
    EXPECT_EQ(rows[0]->label()->text(), QStringLiteral("Background:"));
    // The expected order is not the numeric order of the codes: 'Loop' comes before 'LooL'
    // although 'L' sorts below 'p'. A change that sorts rows by ID would fail here.
    const UInt32 waveformIDs[] = {'Back', 'Fade', 'FadL', 'FadN', 'Grid', 'Lege', 'Loop', 'LooL', 'LooN',
                                  'Mark', 'MarN', 'Play', 'Regn', 'RegL', 'RegN', 'Sele', 'View', 'Wave'};
    // Row 0 belongs to the window group, so waveform colour i sits in row i + 1. That is why
    // 'Loop', at index 6, is row 7 further down.
    for (size_t i = 0; i < std::size(waveformIDs); i++) {
        EXPECT_EQ(rows[i + 1]->colorGroupID(), UInt32('PAEW')) << i;
        EXPECT_EQ(rows[i + 1]->colorID(), waveformIDs[i]) << i;
        EXPECT_TRUE(rows[i + 1]->label()->text().endsWith(':')) << i;
    }
    EXPECT_EQ(rows[7]->label()->text(), QStringLiteral("Loop:"));
    // Headings above their rows, rows top to bottom in order.
    mController->window()->show();
    // The layout needs a turn of the event loop before positions mean anything. Note that y() is
    // relative to the parent widget, so the comparisons below count on headings and rows sharing
    // one.
    uitest::pumpFor(0.05);
    QLabel* windowHeading = mController->window()->findChild<QLabel*>(QStringLiteral("headingWIND"));
    QLabel* waveformHeading = mController->window()->findChild<QLabel*>(QStringLiteral("headingPAEW"));
    ASSERT_NE(windowHeading, nullptr);
    ASSERT_NE(waveformHeading, nullptr);
    EXPECT_EQ(waveformHeading->text(), QStringLiteral("Waveform"));
    EXPECT_LT(windowHeading->y(), rows[0]->y());
    EXPECT_LT(rows[0]->y(), waveformHeading->y());
    EXPECT_LT(waveformHeading->y(), rows[1]->y());
    for (size_t i = 1; i < rows.size(); i++)
        EXPECT_LT(rows[i - 1]->y(), rows[i]->y()) << i;
    EXPECT_EQ(mController->presetPopUpButton()->currentText(), QStringLiteral("Default"));
    uitest::saveGrab(mController->window(), "window");
}

TEST_F(ColorWindow, AChosenColourKeepsTheOpacityTheColourHasNow)
{
    // 'Sele' is 70 % opaque in the first variant and 50 % in the second; the row was made under the
    // first.
    ColorRegistryColorView* selection = row('PAEW', 'Sele');
    ASSERT_NE(selection, nullptr);
    // Switches the set behind the existing row, so a row that remembered its opacity from
    // construction would still hold 0.7 here.
    selectFactorySet('Pre2');
    mController->presetSelected(mController->presetPopUpButton()->findText(QStringLiteral("Dark")));
    ASSERT_NEAR(current('PAEW', 'Sele').getAlpha(), 0.5f, 1e-4);

    QColor chosen = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    chooseInWell(selection, chosen);
    CColor stored = current('PAEW', 'Sele');
    // The channels get a looser tolerance than alpha: 0.01 is about two and a half 8-bit steps
    // (1/255 is roughly 0.004), which absorbs rounding on the way through the chooser.
    EXPECT_NEAR(stored.getRed(), 0.2f, 0.01);
    EXPECT_NEAR(stored.getGreen(), 0.4f, 0.01);
    EXPECT_NEAR(stored.getBlue(), 0.6f, 0.01);
    EXPECT_NEAR(stored.getAlpha(), 0.5f, 1e-4);
    // The well shows the stored colour, and a colour no set has leaves the pop-up on the placeholder.
    EXPECT_NEAR(selection->colorWell()->color().alphaF(), 0.5, 0.01);
    EXPECT_EQ(mController->presetPopUpButton()->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(enabledActions(), (std::vector<bool>{true, true, false}));

    // An opaque colour chosen at half opacity stays opaque.
    chooseInWell(row('PAEW', 'Wave'), QColor::fromRgbF(1.0f, 0.0f, 0.0f, 0.5f));
    // This check complements the one on 'Sele'. There the chooser's alpha and the current alpha
    // were both 0.5, which rules out the old 0.7 but not the chooser as the source; here the
    // chooser says 0.5 and the stored 1.0 has to win.
    EXPECT_NEAR(current('PAEW', 'Wave').getAlpha(), 1.0f, 1e-4);
}

TEST_F(ColorWindow, PresetsFollowTheCurrentColours)
{
    // A factory set: selected, all three actions off.
    mController->presetSelected(mController->presetPopUpButton()->findText(QStringLiteral("Default")));
    EXPECT_EQ(mController->presetPopUpButton()->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(enabledActions(), (std::vector<bool>{false, false, false}));

    // The placeholder item carries no set.
    row('PAEW', 'Grid')->colorChanged(QColor(10, 20, 30));
    ASSERT_EQ(mController->presetPopUpButton()->currentText(), QStringLiteral("Custom"));
    CColor grid = current('PAEW', 'Grid');
    mController->presetSelected(0);
    // Compared exactly, without a tolerance: choosing the placeholder must not write to the
    // registry at all.
    EXPECT_EQ(current('PAEW', 'Grid').getRed(), grid.getRed());

    // A created preset becomes the match: selected, and only removing it is offered.
    mController->window()->show();
    // Returns with the sheet still open, which lets the test type into it; the preset exists once
    // Return has confirmed the name.
    mController->createPreset();
    QDialog* sheet = CPresenter::getSheet(mController->window());
    ASSERT_EQ(sheet, mController->presetNameWindow());
    QTest::keyClicks(mController->presetNameWindow()->presetNameTextField(), "Studio");
    QTest::keyClick(mController->presetNameWindow()->presetNameTextField(), Qt::Key_Return);
    ASSERT_TRUE(
        uitest::pumpUntil([&] { return mController->presetPopUpButton()->currentText() == "Studio"; }));
    EXPECT_EQ(enabledActions(), (std::vector<bool>{false, false, true}));

    // The update sheet offers the user presets only; confirming stores the current colours in it.
    row('PAEW', 'Grid')->colorChanged(QColor(200, 20, 30));
    // The colour change above broke the match with "Studio", so the pop-up can come back to that
    // name only if the update really stores the new colours.
    mController->updatePreset();
    ASSERT_EQ(CPresenter::getSheet(mController->window()), mController->selectPresetWindow());
    QListWidget* list = mController->selectPresetWindow()->presetsTableView();
    // One entry, although the registry also holds the factory sets.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Studio"));
    uitest::saveGrab(mController->selectPresetWindow(), "update-sheet");
    // No row is clicked first: confirming the sheet just as it opened has to update its single
    // preset.
    mController->selectPresetWindow()->accept();
    ASSERT_TRUE(
        uitest::pumpUntil([&] { return mController->presetPopUpButton()->currentText() == "Studio"; }));

    // Removing it leaves the colours as they are, matching no set any more.
    mController->removePreset();
    EXPECT_EQ(mRegistry.getColorSets(false).getCount(), 0u);
    EXPECT_EQ(mController->presetPopUpButton()->currentText(), QStringLiteral("Custom"));
    // 200 / 255 is about 0.784, the red from the last change; going back to a factory set on
    // removal would lose it.
    EXPECT_NEAR(current('PAEW', 'Grid').getRed(), 200 / 255.0f, 0.01);
}

// Tab reaches every control of the window (the preset pop-ups and each colour's well) and of its two
// preset sheets, and Shift+Tab goes round the same way back.
TEST_F(ColorWindow, TabReachesEveryControlOfTheWindowAndItsSheets)
{
    mController->window()->show();
    uitest::pumpFor(0.05);
    QWidget* start = mController->presetPopUpButton();
    // The helper returns the names of the controls Tab missed, so a failure prints which ones they
    // are.
    EXPECT_EQ(uitest::unreachedByTab(start), std::vector<std::string>{});
    const std::vector<std::string> walk = uitest::keyboardWalk(start, Qt::Key_Tab);
    EXPECT_EQ(uitest::keyboardWalk(start, Qt::Key_Backtab), uitest::backwards(walk));
    uitest::saveGrab(mController->window(), "walked");

    mController->createPreset();
    ASSERT_EQ(CPresenter::getSheet(mController->window()), mController->presetNameWindow());
    // The sheet is registered with the presenter before it is necessarily on screen, and focus
    // moves only between visible widgets, so the walk waits for it to show.
    ASSERT_TRUE(uitest::pumpUntil([&] { return mController->presetNameWindow()->isVisible(); }));
    uitest::pumpFor(0.05);
    QTest::keyClicks(mController->presetNameWindow()->presetNameTextField(), "Studio");
    EXPECT_EQ(uitest::unreachedByTab(mController->presetNameWindow()->presetNameTextField()),
              std::vector<std::string>{});
    // Sent to whichever widget has the focus, because the walk may have ended somewhere other than
    // the name field. Escape closes the sheet without making a preset.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(mController->window()); }));
    mController->createPreset();
    // Opened again and confirmed this time, because the update sheet below needs a user preset to
    // list. setText replaces whatever the cancelled round left, where typing could add to it.
    mController->presetNameWindow()->presetNameTextField()->setText("Studio");
    QTest::keyClick(mController->presetNameWindow()->presetNameTextField(), Qt::Key_Return);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(mController->window()); }));

    mController->updatePreset();
    ASSERT_EQ(CPresenter::getSheet(mController->window()), mController->selectPresetWindow());
    ASSERT_TRUE(uitest::pumpUntil([&] { return mController->selectPresetWindow()->isVisible(); }));
    uitest::pumpFor(0.05);
    QWidget* list = mController->selectPresetWindow()->presetsTableView();
    EXPECT_EQ(uitest::unreachedByTab(list), std::vector<std::string>{});
    uitest::saveGrab(mController->selectPresetWindow(), "update-sheet-walked");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(mController->window()); }));
}

TEST_F(ColorWindow, TheMenuItemSaysWhatItWillDoAndEveryViewFollowsAtOnce)
{
    EXPECT_EQ(mMenuItem->text(), QStringLiteral("Show &Colors"));
    mMenuItem->trigger();
    EXPECT_TRUE(mController->window()->isVisible());
    EXPECT_EQ(mMenuItem->text(), QStringLiteral("Hide &Colors"));
    // Closed through the window itself and not the menu item, so the item's text has to follow the
    // window's visibility and not just its own clicks.
    mController->window()->close();
    EXPECT_EQ(mMenuItem->text(), QStringLiteral("Show &Colors"));

    // A waveform view and a window repaint as soon as a colour changes.
    mMenuItem->trigger();
    HYAudioWaveformOverviewView::setColorRegistry(&mRegistry);
    // Counts paints and passes each event on to the real view, so the drawing code runs as usual.
    struct SCounting : HYAudioWaveformOverviewView
    {
        int mPaints = 0;
        void paintEvent(QPaintEvent* event) override
        {
            mPaints++;
            HYAudioWaveformOverviewView::paintEvent(event);
        }
    } view;
    view.resize(300, 80);
    view.show();
    // Waits for the first paint caused by showing the view, so that a later rise in the count can
    // be put down to the colour change.
    ASSERT_TRUE(uitest::pumpUntil([&] { return view.mPaints > 0; }));
    int paints = view.mPaints;
    QColor before = mController->window()->colorView()->color();
    row('WIND', 'BGCo')->colorChanged(QColor(250, 0, 0));
    // Read straight after the change with no pumping, so the window has to take its new background
    // within the call. The waveform repaint below may arrive through the event loop and is waited
    // for.
    EXPECT_NE(mController->window()->colorView()->color(), before);
    row('PAEW', 'Back')->colorChanged(QColor(0, 250, 0));
    EXPECT_TRUE(uitest::pumpUntil([&] { return view.mPaints > paints; }));
    // Clears the static pointer while the registry is still alive, before the local view and then
    // the fixture are destroyed.
    HYAudioWaveformOverviewView::setColorRegistry(nullptr);
}
