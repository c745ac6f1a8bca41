/*
 * Exercises window background colour, keyboard handler chaining and menu item validation on real
 * widgets. The fixture gives the window class a fresh colour registry before a test and withdraws
 * it afterwards, so colour state does not carry over between tests. Windows take their colour from
 * that registry when built, then follow its change notices. The key test reads its results from a
 * log shared by the handlers, and the menu test combines fixed answers from a window and an
 * optional controller.
 */
#include "../WidgetTestSupport.h"
#include "toolbox/CColorRegistry.h"
#include "toolbox/CDictionary.h"
#include "views/HYWindow.h"
#include "views/HYWindowController.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr UInt32 kWind = CColorRegistry::kWindowColorGroupID;
constexpr UInt32 kBackground = CColorRegistry::kWindowBackgroundColorID;

CColor sRGB(float red, float green, float blue, float alpha = 1.0f)
{
    return CColor(CColor::kModelRGB, red, green, blue, alpha);
}

// QColor equality is exact on its stored integer channels, so expected values are built from the
// colour's own float components instead of being typed in separately.
QColor sQColor(const CColor& color)
{
    return QColor::fromRgbF(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

// The window has no parent, so the caller must own it; the layout and label belong to the window
// and go with it.
HYWindow* sMakeWindow()
{
    HYWindow* window = new HYWindow();
    QVBoxLayout* layout = new QVBoxLayout(window);
    layout->addWidget(new QLabel("Content", window));
    window->resize(200, 120);
    return window;
}

class WindowTests : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mRegistry = std::make_unique<CColorRegistry>();
        // Only the group and ID are registered here. No colour is set, which is why a window built
        // straight after SetUp is clear.
        mRegistry->addColorGroup(kWind, 0).addColorID(kBackground);
        HYWindow::setColorRegistry(mRegistry.get());
    }
    void TearDown() override
    {
        // The window class gets a raw pointer, so it is detached before the registry is destroyed.
        HYWindow::setColorRegistry(nullptr);
        mRegistry.reset();
        uitest::WidgetTest::TearDown();
    }
    std::unique_ptr<CColorRegistry> mRegistry;
};

TEST_F(WindowTests, TheBackgroundIsTheRegistrysWindowColourElseClear)
{
    // No 'BGCo' in the current set: clear.
    std::unique_ptr<HYWindow> plain(sMakeWindow());
    EXPECT_EQ(plain->colorView()->color().alpha(), 0);

    mRegistry->getCurrentColorSet().setColor(kWind, kBackground, sRGB(0.2f, 0.4f, 0.6f));
    // Built after the colour was set, so this covers the lookup at creation and not the change
    // notice.
    std::unique_ptr<HYWindow> coloured(sMakeWindow());
    EXPECT_EQ(coloured->colorView()->color(), sQColor(sRGB(0.2f, 0.4f, 0.6f)));
    coloured->show();
    // The colour view lies behind the content and follows the window's size.
    coloured->resize(260, 150);
    EXPECT_EQ(coloured->colorView()->geometry(), coloured->rect());
    // The point (5, 5) falls in the layout's margin, where the label does not cover the colour
    // view.
    EXPECT_EQ(coloured->childAt(5, 5), coloured->colorView());
    QImage picture(QString::fromStdString(uitest::saveGrab(coloured.get(), "coloured")));
    // The saved image has 8 bits per channel, so both sides are reduced with rgb(), which also
    // ignores alpha: 0.2, 0.4, 0.6 become 51, 102, 153.
    EXPECT_EQ(picture.pixelColor(2, 2).rgb(), sQColor(sRGB(0.2f, 0.4f, 0.6f)).rgb());
}

TEST_F(WindowTests, OnlyTheWindowBackgroundsChangeNoticeRecoloursEveryOpenWindow)
{
    std::unique_ptr<HYWindow> first(sMakeWindow()), second(sMakeWindow());
    first->show();
    second->show();

    // The checks follow without running the event loop, so the notice must reach both windows
    // before setColor returns.
    mRegistry->setColor(kWind, kBackground, sRGB(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(first->colorView()->color(), sQColor(sRGB(1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(second->colorView()->color(), sQColor(sRGB(1.0f, 0.0f, 0.0f)));
    uitest::saveGrab(first.get(), "red");

    // Another colour of the group, and the same colour of another registry, leave them alone.
    mRegistry->setColor(kWind, 'Othr', sRGB(0.0f, 0.0f, 1.0f));
    CColorRegistry other;
    other.addColorGroup(kWind, 0).addColorID(kBackground);
    // Group and ID match the window background here; only the sending registry differs, so windows
    // must filter on the sender too.
    other.setColor(kWind, kBackground, sRGB(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(first->colorView()->color(), sQColor(sRGB(1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(second->colorView()->color(), sQColor(sRGB(1.0f, 0.0f, 0.0f)));

    // A closed window no longer listens: the registry may outlive it.
    second.reset();
    // A registration left behind by the destroyed window would be called here on freed memory,
    // while the first window must still turn black.
    mRegistry->setColor(kWind, kBackground, sRGB(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(first->colorView()->color(), sQColor(sRGB(0.0f, 0.0f, 0.0f)));
}

TEST_F(WindowTests, AChangeNoticeWithoutItsColourIsAProgrammingError)
{
    // The statement runs in a child process, so the abort does not end the test run. Sender, group
    // and ID all match, so the notice passes the window's filters and fails only on the absent
    // colour.
    EXPECT_DEATH(
        {
            std::unique_ptr<HYWindow> window(sMakeWindow());
            CDictionary info;
            info.set(CColorRegistry::mGroupIDKey, kWind);
            info.set(CColorRegistry::mColorIDKey, kBackground);
            CNotificationCenter::getStandard().postNotification(CColorRegistry::mColorChangedNotificationName,
                                                                mRegistry.get(), &info);
        },
        "'ASRT'.*handleNotification");
}

// A handler that takes the keys it is given and records every key it sees.
class CRecordingKeyHandler : public HYKeyboardInputHandler
{
public:
    CRecordingKeyHandler(const char* name, std::vector<std::string>& log, std::vector<int> takes)
        : mName(name), mLog(log), mTakes(std::move(takes))
    {
    }
    bool handleKeyPress(QKeyEvent* event) override
    {
        // Logged before the decision, so keys the handler declines show up as well.
        mLog.push_back(mName + ":" + std::to_string(event->key()));
        return std::find(mTakes.begin(), mTakes.end(), event->key()) != mTakes.end();
    }
    std::string mName;
    // Held by reference so that several handlers write into one log in call order; the log must
    // outlive them.
    std::vector<std::string>& mLog;
    std::vector<int> mTakes;
};

TEST_F(WindowTests, KeysGoToTheNewestHandlerFirstAndWhatItLeavesToTheOneBefore)
{
    std::unique_ptr<HYWindow> window(sMakeWindow());
    window->show();
    std::vector<std::string> log;
    // Declared after the window and the log, so both handlers are destroyed while those still
    // exist.
    CRecordingKeyHandler a("A", log, {Qt::Key_A}), b("B", log, {Qt::Key_B});
    window->addKeyboardInputHandler(&a);
    window->addKeyboardInputHandler(&b);
    EXPECT_EQ(window->keyboardInputHandlerFirstResponder(), &b);
    EXPECT_EQ(b.nextKeyboardInputHandler(), &a);

    QTest::keyClick(window.get(), Qt::Key_B);
    QTest::keyClick(window.get(), Qt::Key_A);
    QTest::keyClick(window.get(), Qt::Key_C);
    // Key_A to Key_C are 65 to 67. B takes 66, so A never sees it; B declines 65 and A takes it;
    // both decline 67, so it is logged twice.
    EXPECT_EQ(log, (std::vector<std::string>{"B:66", "B:65", "A:65", "B:67", "A:67"}));

    // A handler that goes away leaves the chain.
    log.clear();
    {
        // Takes no keys, so if it stayed in the chain after this scope, the next key press would
        // reach a destroyed handler first.
        CRecordingKeyHandler c("C", log, {});
        window->addKeyboardInputHandler(&c);
    }
    QTest::keyClick(window.get(), Qt::Key_A);
    EXPECT_EQ(log, (std::vector<std::string>{"B:65", "A:65"}));
}

class CValidatingController : public HYWindowController
{
public:
    CValidatingController(HYWindow* window, bool answer) : HYWindowController(window), mAnswer(answer) {}
    bool validateMenuItem(QAction*) override { return mAnswer; }
    bool mAnswer;
};

class CValidatingWindow : public HYWindow
{
public:
    explicit CValidatingWindow(bool answer) : mAnswer(answer) {}
    bool mAnswer;

protected:
    // Supplies only the window's own answer; the test calls validateMenuItem, which combines it
    // with the controller's.
    bool validateOwnMenuItem(QAction*) override { return mAnswer; }
};

TEST_F(WindowTests, AControllersNoNeverDisablesWhatTheWindowEnables)
{
    // The expected result is the OR of both answers: a controller's no with a window's yes gives
    // enabled, and only two noes disable. Without a controller the window's answer stands alone
    // and mController is ignored.
    const struct
    {
        bool mHasController;
        bool mController;
        bool mWindow;
        bool mEnabled;
    } cases[] = {
        {true, false, true, true},  {true, true, false, true},    {true, false, false, false},
        {false, false, true, true}, {false, false, false, false},
    };
    QAction item("Item");
    for (const auto& validation : cases) {
        CValidatingWindow window(validation.mWindow);
        // Stays null in the rows without a controller. Otherwise passing the window to the
        // constructor is all that links the two, and the controller is destroyed before the
        // window.
        std::unique_ptr<CValidatingController> controller;
        if (validation.mHasController)
            controller = std::make_unique<CValidatingController>(&window, validation.mController);
        EXPECT_EQ(window.validateMenuItem(&item), validation.mEnabled)
            << validation.mHasController << validation.mController << validation.mWindow;
    }
}

} // namespace
