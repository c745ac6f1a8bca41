/*
 * Puts data on the clipboard through Qt, then reads it back through the platform pasteboard calls,
 * checking both flavour identifiers and bytes. Plain text goes first, then a table of MIME types,
 * all under one application object.
 */
#include "platform/Clipboard.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>
#include <vector>

namespace {

using platform::kGeneralPasteboardName;

// What other programs put on the system clipboard is seen under the identifiers of the common MIME types,
// and under the MIME type itself otherwise.
TEST(Clipboard, ReadsWhatOtherProgramsPut)
{
    // Has to exist before QGuiApplication::clipboard() is used, and lives until the test ends.
    platform::CHeadlessApplication application("platform_tests",
                                               platform::CHeadlessApplication::kKindGraphical);
    QGuiApplication::clipboard()->setText(QStringLiteral("caf\u00e9"));
    std::vector<std::vector<std::string>> items;
    ASSERT_EQ(platform::getPasteboardItemFlavours(kGeneralPasteboardName, items), platform::kPasteboardNoErr);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_FALSE(items[0].empty());
    EXPECT_EQ(items[0][0], "public.utf8-plain-text");
    EXPECT_TRUE(platform::typeConformsTo(items[0][0], "public.plain-text"));
    std::string data;
    ASSERT_EQ(platform::copyPasteboardFlavourData(kGeneralPasteboardName, 0, items[0][0], data),
              platform::kPasteboardNoErr);
    // U+00E9 comes back as the two UTF-8 bytes C3 A9, so data holds five bytes for four
    // characters.
    EXPECT_EQ(data, "caf\xC3\xA9");

    struct SCase
    {
        const char* format;
        const char* flavour;
    } cases[] = {
        {"text/html", "public.html"},
        {"image/png", "public.png"},
        {"application/x-other-program", "application/x-other-program"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.format);
        // The clipboard takes ownership in setMimeData(), so each case allocates a new object and
        // doesn't delete it.
        QMimeData* mimeData = new QMimeData;
        mimeData->setData(QString::fromLatin1(c.format), QByteArray("bytes"));
        QGuiApplication::clipboard()->setMimeData(mimeData);
        ASSERT_EQ(platform::getPasteboardItemFlavours(kGeneralPasteboardName, items),
                  platform::kPasteboardNoErr);
        // Compares the whole list, one item with one flavour, so entries left in items from the
        // previous case would fail here.
        EXPECT_EQ(items, (std::vector<std::vector<std::string>>{{c.flavour}}));
        ASSERT_EQ(platform::copyPasteboardFlavourData(kGeneralPasteboardName, 0, c.flavour, data),
                  platform::kPasteboardNoErr);
        EXPECT_EQ(data, "bytes");
    }
}

} // namespace
