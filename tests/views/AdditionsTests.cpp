/*
 * Checks the window, tab, font and image helpers of the interface together with the modal window
 * controller and the notification observer. Widgets are real ones, driven by simulated clicks and
 * keys, and a modal run is answered by a callback set beforehand. Encoded pictures are examined
 * from outside, by exiftool and by a small reader of JPEG tables, rather than decoded by the code
 * under test. The observer tests work on a notification center of their own and compare what
 * arrived with what was posted.
 */
#include "../CommandOutput.h"
#include "../WidgetTestSupport.h"
#include "views/HYNotificationObserver.h"
#include "views/HYWindow.h"
#include "views/HYWindowController.h"
#include "views/InterfaceAdditions.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fstream>

using namespace InterfaceAdditions;

namespace {

// A settings window with a field, OK and Cancel.
struct SSettingsWindow
{
    SSettingsWindow() : mWindow(new HYWindow()), mController(mWindow)
    {
        mWindow->setObjectName("settingsWindow");
        QVBoxLayout* layout = new QVBoxLayout(mWindow);
        mField = new QLineEdit(mWindow);
        mField->setObjectName("valueField");
        layout->addWidget(mField);
        mCancel = new QPushButton("Cancel", mWindow);
        mCancel->setObjectName("cancelButton");
        mOK = new QPushButton("OK", mWindow);
        mOK->setObjectName("okButton");
        layout->addWidget(mCancel);
        layout->addWidget(mOK);
        mController.setOKButton(mOK);
        mController.setCancelButton(mCancel);
    }
    // The field and both buttons are children of the window and are deleted with it. Members are
    // destroyed after this body, so the controller goes after the window.
    ~SSettingsWindow() { delete mWindow; }

    // Must stay declared before mController, which is constructed from it: members are initialised
    // in the order of their declaration.
    HYWindow* mWindow;
    HYWindowController mController;
    QLineEdit* mField;
    QPushButton* mOK;
    QPushButton* mCancel;
};

class AdditionsTests : public uitest::WidgetTest
{
};

TEST_F(AdditionsTests, ASettingsWindowRunsModallyAndAnswersOKZeroAndCancelOne)
{
    enum EAnswer { kClickOK, kClickCancel, kReturn, kEscape, kClose };
    const struct
    {
        const char* mName;
        EAnswer mAnswer;
        int mResult;
    } cases[] = {{"ok", kClickOK, 0},
                 {"cancel", kClickCancel, 1},
                 {"return", kReturn, 0},
                 {"escape", kEscape, 1},
                 {"close", kClose, 1}};
    // Return has to act like OK and give 0; Escape and closing the window have to act like Cancel
    // and give 1. Each case builds a new window, so no state carries over.
    for (const auto& answerCase : cases) {
        SCOPED_TRACE(answerCase.mName);
        SSettingsWindow settings;
        // Set inside the callback and checked after the run; it starts as false, so a run that
        // never calls the callback fails too. The distance adds both axes: 5 pixels across and 3
        // down make 8, which still passes.
        bool centred = false;
        // Set before the run starts, since the run returns only once the dialog has been answered.
        // The lambda refers to locals of this pass, and the next pass replaces it before running
        // its own window.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            ASSERT_EQ(dialog, settings.mWindow);
            QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // Within the window frame's margins, which are known only once it is shown.
            centred = (dialog->frameGeometry().center() - screen.center()).manhattanLength() <= 8;
            EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
            uitest::saveGrab(dialog, answerCase.mName);
            switch (answerCase.mAnswer) {
            case kClickOK:
                QTest::mouseClick(settings.mOK, Qt::LeftButton);
                break;
            case kClickCancel:
                QTest::mouseClick(settings.mCancel, Qt::LeftButton);
                break;
            // Keys go to the field that has the focus, as a person types them.
            case kReturn:
                QTest::keyClick(settings.mField, Qt::Key_Return);
                break;
            case kEscape:
                QTest::keyClick(settings.mField, Qt::Key_Escape);
                break;
            case kClose:
                dialog->close();
                break;
            }
        });
        EXPECT_EQ(settings.mController.runModalAndReturnClickedButtonTag(), answerCase.mResult);
        EXPECT_TRUE(centred);
        // After the answer the window is hidden but still exists; it is deleted when settings goes
        // out of scope.
        EXPECT_FALSE(settings.mWindow->isVisible());
    }
}

TEST_F(AdditionsTests, OffsettingAWindowKeepsItsTopOrRightEdge)
{
    const struct
    {
        bool mHeight;
        double mOffset;
    } cases[] = {{true, 40}, {true, -30}, {false, 50}, {false, -20}};
    for (const auto& offset : cases) {
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        window.show();
        // Read after the window is shown, so that any placement done on showing is not taken for
        // an effect of the offset.
        QRect before = window.geometry();
        if (offset.mHeight) {
            offsetHeight(&window, offset.mOffset, true, false);
            EXPECT_EQ(window.geometry().top(), before.top());
            // With a height of 200, an offset of 40 gives 240 and one of -30 gives 170, while the
            // top stays in place.
            EXPECT_EQ(window.geometry().height(), before.height() + int(offset.mOffset));
            EXPECT_EQ(window.geometry().width(), before.width());
        } else {
            offsetWidth(&window, offset.mOffset, false, false);
            // The right edge of a QRect is left + width - 1, here 100 + 300 - 1 = 399. Widening by
            // 50 must therefore move the left edge to 50.
            EXPECT_EQ(window.geometry().right(), before.right());
            EXPECT_EQ(window.geometry().width(), before.width() + int(offset.mOffset));
            EXPECT_EQ(window.geometry().height(), before.height());
        }
    }
}

TEST_F(AdditionsTests, TabsAreFoundAndRemovedByIdentifier)
{
    QTabWidget tabs;
    for (const char* identifier : {"general", "format", "naming"}) {
        QWidget* page = new QWidget();
        // The identifier is a dynamic property of the page widget, so a page without it could not
        // be told apart by the lookups below.
        page->setProperty("identifier", QString(identifier));
        tabs.addTab(page, identifier);
    }
    tabs.setCurrentIndex(1);
    EXPECT_EQ(indexOfSelectedTab(&tabs), 1);
    EXPECT_EQ(tabViewItemForIdentifier(&tabs, "naming"), tabs.widget(2));
    EXPECT_EQ(tabViewItemForIdentifier(&tabs, "unknown"), nullptr);

    // An unknown identifier is not an error: the lookup gives null and the removal leaves the tabs
    // alone.
    removeTabViewItemWithIdentifier(&tabs, "unknown");
    EXPECT_EQ(tabs.count(), 3);
    removeTabViewItemWithIdentifier(&tabs, "general");
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabViewItemForIdentifier(&tabs, "general"), nullptr);
}

TEST_F(AdditionsTests, BoldAndItalicFonts)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_TRUE(boldFont(font).bold());
    QFont italic = italicFont(font);
    EXPECT_TRUE(italic.italic());
    // An italic font is its own italic form.
    EXPECT_EQ(italicFont(italic), italic);
    // Only the slant may change; family and size have to be those of the font passed in.
    EXPECT_EQ(italic.family(), font.family());
    EXPECT_EQ(italic.pointSizeF(), font.pointSizeF());
}

// libjpeg writes quality 1.0 as quantisation tables of ones alone.
bool sQuantisationTablesAreAllOnes(const QByteArray& jpeg)
{
    int tables = 0;
    // Looks for the marker FF DB, which begins a segment of quantisation tables; a file may hold
    // one or more of them.
    for (qsizetype i = 0; i + 4 < jpeg.size(); i++) {
        if ((uchar(jpeg[i]) != 0xFF) || (uchar(jpeg[i + 1]) != 0xDB))
            continue;
        // The length is big-endian and counts its own two bytes but not the marker, so the segment
        // ends before i + 2 + length.
        qsizetype length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        // Each table takes 65 bytes, one for its precision and number and 64 for its values. A
        // segment with one table has length 2 + 65 = 67 and is passed once; with two tables it has
        // 132 and is passed twice.
        for (qsizetype j = i + 4; j < i + 2 + length; j += 65) {
            if ((uchar(jpeg[j]) >> 4) != 0)
                return false; // 16-bit tables are not written for 8-bit pictures
            for (qsizetype k = 1; k <= 64; k++)
                if (uchar(jpeg[j + k]) != 1)
                    return false;
            tables++;
        }
        // Together with the i++ of the loop this lands on the last byte of the segment, so a
        // marker directly behind it is still found.
        i += length;
    }
    // Data without a table does not count as full quality, so an empty result fails as well.
    return tables > 0;
}

TEST_F(AdditionsTests, ImagesEncodeAsJPEGAtFullQualityOrPNGAndNothingElse)
{
    // The sides differ so that width and height can't be swapped unnoticed.
    QImage image(9, 6, QImage::Format_RGBA8888);
    image.fill(QColor(10, 120, 230));
    uitest::ExtraResources folder(uitest::ResourceFiles{});
    const struct
    {
        const char* mType;
        const char* mFileType;
    } cases[] = {{"image/jpeg", "JPEG"}, {"image/png", "PNG"}};
    for (const auto& encoding : cases) {
        QByteArray data = dataForImageFormat(image, encoding.mType);
        ASSERT_FALSE(data.isEmpty()) << encoding.mType;
        std::string path = folder.getFolder() + "/encoded";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before exiftool reads it. Its name has no extension that could hint at the
        // type.
        std::ofstream(path, std::ios::binary).write(data.constData(), data.size());
        // The option -s3 prints bare values, one to a line in the order asked for.
        EXPECT_EQ(testcommand::sRun("exiftool -s3 -FileType -ImageSize '" + path + "'"),
                  std::string(encoding.mFileType) + "\n9x6\n");
    }
    EXPECT_TRUE(sQuantisationTablesAreAllOnes(dataForImageFormat(image, "image/jpeg")));
    EXPECT_TRUE(dataForImageFormat(image, "image/tiff").isEmpty());
    EXPECT_TRUE(dataForImageFormat(image, "").isEmpty());

    // 9x6 becomes exactly 20x3, so the proportions are not kept. The pixel at (19, 2) is the far
    // corner and shows that the picture fills the new size without a border.
    QImage resized = resizedImage(image, QSize(20, 3));
    EXPECT_EQ(resized.size(), QSize(20, 3));
    EXPECT_EQ(resized.pixelColor(19, 2).rgb(), QColor(10, 120, 230).rgb());
}

// Keeps the name and sender of each notification in order of arrival. Senders are kept as
// addresses for comparison and are never read through.
class CRecordingObserver : public HYNotificationObserver
{
public:
    void handleNotification(const CString& name, const void* sender, void*) override
    {
        mReceived.push_back({name.getUTF8String(), sender});
    }
    std::vector<std::pair<std::string, const void*>> mReceived;
};

TEST_F(AdditionsTests, ObserversAreFilteredBySenderAndAllRemovedByOneCall)
{
    // Declared before the observer and so destroyed after it, which lets the observer still
    // withdraw its registrations.
    CNotificationCenter center;
    // Only the addresses of these two matter; they stand for two different senders.
    int senderA = 0, senderB = 0;
    CRecordingObserver observer;
    observer.registerNotificationObserver(center, CString("fromA"), &senderA);
    observer.registerNotificationObserver(center, CString("any"));

    // Nothing may arrive from this one: the name matches, but the registration asks for senderA.
    // The one for "any" names no sender and accepts both.
    center.postNotification(CString("fromA"), &senderB, nullptr);
    center.postNotification(CString("fromA"), &senderA, nullptr);
    center.postNotification(CString("any"), &senderB, nullptr);
    EXPECT_EQ(observer.mReceived,
              (std::vector<std::pair<std::string, const void*>>{{"fromA", &senderA}, {"any", &senderB}}));

    observer.mReceived.clear();
    // Removal by name ends that registration alone, so of the next two notifications just "fromA"
    // arrives.
    observer.unregisterNotificationObserver(center, CString("any"));
    center.postNotification(CString("any"), &senderA, nullptr);
    center.postNotification(CString("fromA"), &senderA, nullptr);
    EXPECT_EQ(observer.mReceived.size(), 1u);

    observer.mReceived.clear();
    // Registered again so that two registrations exist when the call without a name has to drop
    // both.
    observer.registerNotificationObserver(center, CString("any"));
    observer.unregisterNotificationObserver(center);
    center.postNotification(CString("any"), &senderA, nullptr);
    center.postNotification(CString("fromA"), &senderA, nullptr);
    EXPECT_TRUE(observer.mReceived.empty());

    // An observer that goes away takes its registrations with it.
    {
        CRecordingObserver shortLived;
        shortLived.registerNotificationObserver(center, CString("any"));
    }
    // Has no expectation of its own: a registration left behind would make this call an observer
    // that no longer exists.
    center.postNotification(CString("any"), &senderA, nullptr);
}

} // namespace
