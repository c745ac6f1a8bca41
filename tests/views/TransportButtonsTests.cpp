/*
 * Checks which images the transport buttons show and which procedures their presses run. The image
 * cases hold factories that make a button, set its state and enabled flag in a chosen order, and
 * leave the test to compare the two image names. Further tests cover state kept while disabled and
 * images set from outside. The press tests send mouse events to the winding buttons and record the
 * calls of the down and up procedures, which must pair up even when the release falls outside or
 * the button is disabled while held.
 */
#include "../WidgetTestSupport.h"
#include "views/HYTransportButtons.h"

#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One case: a button made, its state and enabled flag set in an order, the two images it must show.
struct SImageCase
{
    const char* mName;
    // Returns a new button that the caller must own. Making it is put off until the call because
    // the table of cases is filled during static initialization, when there is no QApplication
    // yet, and Qt needs one before any widget is made.
    std::function<HYImageButton*(bool enabled)> mMakeAndSet;
    bool mEnabled;
    const char* mImage;
    // The image paired with mImage. In the disabled cases it is the same name, except for the loop
    // button, which keeps its "Down" image.
    const char* mAlternate;
};

// For buttons whose images depend on the enabled flag alone.
template <typename Button> std::function<HYImageButton*(bool)> sEnabledOnly()
{
    return [](bool enabled) {
        auto* button = new Button;
        button->setEnabled(enabled);
        return button;
    };
}

// stateLast picks the order: true sets the enabled flag and then the state, false the other way
// round. Either order must end with the same images.
std::function<HYImageButton*(bool)> sPlayPause(int state, bool stateLast)
{
    // Captures by copy, since the returned function outlives the parameters.
    return [=](bool enabled) {
        auto* button = new HYPlayPauseButton;
        if (stateLast)
            button->setEnabled(enabled);
        button->setPlayState(HYPlayPauseButton::PlayState(state));
        if (!stateLast)
            button->setEnabled(enabled);
        return button;
    };
}

std::function<HYImageButton*(bool)> sBin(bool adding)
{
    return [=](bool enabled) {
        auto* button = new HYBinToggleButton;
        button->setIsAddingToBin(adding);
        button->setEnabled(enabled);
        return button;
    };
}

// The state is a plain number here: 0 is off, 1 all and 2 one, as the image names in the cases
// show.
std::function<HYImageButton*(bool)> sLoop(int state)
{
    return [=](bool enabled) {
        auto* button = new HYLoopButton;
        button->setLoopState(HYLoopButton::LoopState(state));
        button->setEnabled(enabled);
        return button;
    };
}

// A disabled play button shows the inactive play image whatever its state. With sPlayPause(1,
// true) and false, the button is disabled first and then given state 1, and must still not turn to
// a pause image. The loop button ignores the flag: state 2 gives "LoopButtonActiveOne" both
// enabled and disabled.
const SImageCase kImageCases[] = {
    {"fwd enabled", sEnabledOnly<HYFwdButton>(), true, "FwdButtonActive", "FwdButtonActiveDown"},
    {"fwd disabled", sEnabledOnly<HYFwdButton>(), false, "FwdButtonInactive", "FwdButtonInactive"},
    {"rew enabled", sEnabledOnly<HYRewButton>(), true, "RewButtonActive", "RewButtonActiveDown"},
    {"rew disabled", sEnabledOnly<HYRewButton>(), false, "RewButtonInactive", "RewButtonInactive"},
    {"new set enabled", sEnabledOnly<HYNewSetButton>(), true, "CreateSetButtonActive",
     "CreateSetButtonActiveDown"},
    {"new set disabled", sEnabledOnly<HYNewSetButton>(), false, "CreateSetButtonInactive",
     "CreateSetButtonInactive"},
    {"edit enabled", sEnabledOnly<HYWaveformEditButton>(), true, "EditButtonActive", "EditButtonActiveDown"},
    {"edit disabled", sEnabledOnly<HYWaveformEditButton>(), false, "EditButtonInactive",
     "EditButtonInactive"},
    {"play enabled, state 0", sPlayPause(0, true), true, "PlayButtonActive", "PlayButtonActiveDown"},
    {"play enabled, state 1", sPlayPause(1, true), true, "PauseButtonActive", "PauseButtonActiveDown"},
    {"play disabled, then state 1", sPlayPause(1, true), false, "PlayButtonInactive", "PlayButtonInactive"},
    {"play state 1, then disabled", sPlayPause(1, false), false, "PlayButtonInactive", "PlayButtonInactive"},
    {"play disabled, state 0", sPlayPause(0, false), false, "PlayButtonInactive", "PlayButtonInactive"},
    {"bin adding enabled", sBin(true), true, "TagButtonActive", "TagButtonActiveDown"},
    {"bin adding disabled", sBin(true), false, "TagButtonInactive", "TagButtonInactive"},
    {"bin removing enabled", sBin(false), true, "UntagButtonActive", "UntagButtonActiveDown"},
    {"bin removing disabled", sBin(false), false, "UntagButtonInactive", "UntagButtonInactive"},
    {"loop off enabled", sLoop(0), true, "LoopButtonActiveOff", "LoopButtonActiveOffDown"},
    {"loop off disabled", sLoop(0), false, "LoopButtonActiveOff", "LoopButtonActiveOffDown"},
    {"loop all disabled", sLoop(1), false, "LoopButtonActiveAll", "LoopButtonActiveAllDown"},
    {"loop one enabled", sLoop(2), true, "LoopButtonActiveOne", "LoopButtonActiveOneDown"},
    {"loop one disabled", sLoop(2), false, "LoopButtonActiveOne", "LoopButtonActiveOneDown"},
};

class TransportButtonsTest : public uitest::WidgetTest
{
};

TEST_F(TransportButtonsTest, ClassEnabledAndStatePickTheTwoImages)
{
    for (const SImageCase& imageCase : kImageCases) {
        SCOPED_TRACE(imageCase.mName);
        // Takes ownership of the button the factory made, so each case starts with a fresh one.
        std::unique_ptr<HYImageButton> button(imageCase.mMakeAndSet(imageCase.mEnabled));
        EXPECT_EQ(button->imageName().toStdString(), imageCase.mImage);
        EXPECT_EQ(button->alternateImageName().toStdString(), imageCase.mAlternate);
        // Every name is artwork we ship.
        EXPECT_FALSE(platform::findResource(std::string(imageCase.mImage) + ".png").empty());
        EXPECT_FALSE(platform::findResource(std::string(imageCase.mAlternate) + ".png").empty());
    }
}

TEST_F(TransportButtonsTest, EnablingAgainShowsTheStateKeptWhileDisabled)
{
    HYPlayPauseButton playPause;
    playPause.setEnabled(false);
    // The state changes while the button is disabled, so the image stays inactive. The state
    // itself must be stored, as enabling the button picks the pause images with no further call to
    // setPlayState.
    playPause.setPlayState(HYPlayPauseButton::kPlayStatePlaying);
    EXPECT_EQ(playPause.imageName(), "PlayButtonInactive");
    playPause.setEnabled(true);
    EXPECT_EQ(playPause.imageName(), "PauseButtonActive");
    EXPECT_EQ(playPause.alternateImageName(), "PauseButtonActiveDown");

    // A parent disabling the button is the same as the button's own setter.
    QWidget parent;
    // Owned by the parent, which deletes it at the end of the test.
    auto* fwd = new HYFwdButton(&parent);
    fwd->setEnabled(true);
    // No setter of the button runs here. Qt passes the change on to the child, so the image has to
    // follow that change and not just calls to setEnabled on the button.
    parent.setEnabled(false);
    EXPECT_EQ(fwd->imageName(), "FwdButtonInactive");
}

TEST_F(TransportButtonsTest, ButtonsWhoseSettersNeverRanKeepTheirImages)
{
    // The order matters further down, where the loop button is fetched by its index, 3.
    std::vector<std::unique_ptr<HYImageButton>> buttons;
    buttons.emplace_back(new HYFwdButton);
    buttons.emplace_back(new HYRewButton);
    buttons.emplace_back(new HYPlayPauseButton);
    buttons.emplace_back(new HYLoopButton);
    buttons.emplace_back(new HYNewSetButton);
    buttons.emplace_back(new HYWaveformEditButton);
    buttons.emplace_back(new HYBinToggleButton);
    for (auto& button : buttons) {
        SCOPED_TRACE(button->metaObject()->className());
        // Names no button would pick by itself, so any update that replaces them shows up.
        button->setImageNames("FromTheWindow", "FromTheWindowDown");
        button->show();
        // Delivers the events that showing the button has queued; none of them may make the button
        // choose its own images.
        QApplication::processEvents();
        EXPECT_EQ(button->imageName(), "FromTheWindow");
        EXPECT_EQ(button->alternateImageName(), "FromTheWindowDown");
    }
    // The loop button takes no image from its enabled flag, nor a state that does not exist.
    auto* loop = static_cast<HYLoopButton*>(buttons[3].get());
    loop->setEnabled(false);
    // 3 is past the last state used in the image cases. The call must change neither the image nor
    // the state, which is still off.
    loop->setLoopState(HYLoopButton::LoopState(3));
    EXPECT_EQ(loop->imageName(), "FromTheWindow");
    EXPECT_EQ(loop->loopState(), HYLoopButton::kLoopStateOff);
}

struct SPressCase
{
    const char* mName;
    bool mEnabled;
    QPoint mRelease; // relative to the button's centre
    // The calls in order, joined by commas; empty when neither procedure may run.
    const char* mExpected;
    // Kept apart from the calls, because a release outside ends the press with an "up" but is no
    // click.
    bool mClicked;
};

TEST_F(TransportButtonsTest, WindingButtonsBracketEveryAcceptedPress)
{
    const SPressCase cases[] = {
        {"released inside", true, QPoint(0, 0), "down,up", true},
        {"released outside", true, QPoint(100, 100), "down,up", false},
        {"disabled", false, QPoint(0, 0), "", false},
    };
    for (bool forward : {true, false}) {
        for (const SPressCase& pressCase : cases) {
            SCOPED_TRACE(std::string(forward ? "fwd " : "rew ") + pressCase.mName);
            std::unique_ptr<HYWindingButton> button;
            if (forward)
                button = std::make_unique<HYFwdButton>();
            else
                button = std::make_unique<HYRewButton>();
            std::string calls;
            int clicks = 0;
            // The comma goes in front of every call but the first, so a repeated call would read
            // "down,down" and fail the comparison.
            button->setMouseDownProc([&] { calls += calls.empty() ? "down" : ",down"; });
            button->setMouseUpProc([&] { calls += calls.empty() ? "up" : ",up"; });
            QObject::connect(button.get(), &QAbstractButton::clicked, [&] { clicks++; });
            button->setEnabled(pressCase.mEnabled);
            button->show();
            QPoint centre = button->rect().center();
            QTest::mousePress(button.get(), Qt::LeftButton, {}, centre);
            // Looked at before the release, to show that "down" comes with the press itself and
            // not with the click.
            if (pressCase.mEnabled) {
                EXPECT_EQ(calls, "down") << "the press starts before it is tracked";
            }
            // An offset of 100 in both directions is meant to land outside the button; the release
            // is still sent to the button that was pressed.
            QTest::mouseRelease(button.get(), Qt::LeftButton, {}, centre + pressCase.mRelease);
            EXPECT_EQ(calls, pressCase.mExpected);
            EXPECT_EQ(clicks, pressCase.mClicked ? 1 : 0);
        }
    }
}

TEST_F(TransportButtonsTest, AWindingButtonDisabledWhileHeldEndsItsPressOnce)
{
    HYFwdButton button;
    int downs = 0;
    int ups = 0;
    button.setMouseDownProc([&] { downs++; });
    button.setMouseUpProc([&] { ups++; });
    button.setEnabled(true);
    button.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    // Disabling ends the press and runs the up procedure. The release that follows finds no press
    // to end, so ups stays at 1.
    button.setEnabled(false);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // An empty procedure stands for one that does nothing.
    button.setEnabled(true);
    button.setMouseDownProc(nullptr);
    // With no down procedure the press is still accepted and still ends with an up, which takes
    // ups from 1 to 2.
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(ups, 2);
}

} // namespace
