/*
 * Pins down a set of text helpers through tables of input and expected result: delimited lines,
 * hexadecimal, email addresses, clock and timecode texts, money, numbered names, wrapping, paths,
 * geometry and aligned drawing. Where a pair of functions reads and writes the same form, the
 * tests run values through both, and otherwise they fix what malformed input gives, which is
 * mostly zero or an empty text. The functions share no visible state, so the tests are independent
 * of each other. Many rows record a rule that can't be guessed from a function's name, so a
 * changed expectation means changed behaviour for callers.
 */
#include "../WidgetTestSupport.h"
#include "views/StringAdditions.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace StringAdditions;

namespace {

class StringAdditionsTests : public uitest::WidgetTest
{
};

TEST_F(StringAdditionsTests, DelimitedLinesSplitIntoFields)
{
    const struct
    {
        QString mLine;
        QStringList mFields;
    } cases[] = {
        {"a,\"b,c\",d", {"a", "b,c", "d"}},          // a quoted comma stays in its field
        {"a, ,b", {"a", "", "b"}},                   // one space between commas is an empty field
        {"a,b, ", {"a", "b", " "}},                  // ...but not at the end
        {"", {""}},                                  // the empty text is one empty field
        {"\"a \"\"b\"\" c\",d", {"a \"b\" c", "d"}}, // a doubled quote inside quotes is one quote
        {"a,\"\",b", {"a", "", "b"}},                // two quotes alone are an empty field
        {"\"\"\"\"", {"\""}},
        {"x\"y\"z,", {"xyz", ""}}, // quotes outside a quoted field are dropped
        {"  two  ,", {"  two  ", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mLine.toStdString());
        EXPECT_EQ(csvComponents(c.mLine), c.mFields);
        // The tab form follows the same rules with tabs; commas are then plain text.
        QString tabbed = c.mLine;
        // Swapping the separator in the line and in the expected fields reuses the whole table.
        // The quoted comma of the first row becomes a quoted tab, which must stay inside its field
        // as well.
        tabbed.replace(u',', u'\t');
        QStringList tabFields = c.mFields;
        for (QString& field : tabFields)
            field.replace(u',', u'\t');
        EXPECT_EQ(tabDelimitedComponents(tabbed), tabFields);
    }
    EXPECT_EQ(tabDelimitedComponents("a,b\tc"), (QStringList{"a,b", "c"}));
}

TEST_F(StringAdditionsTests, HexadecimalIsReadUpperCaseAndWrittenLowerCase)
{
    // Reading stops at the first character that isn't a digit or an upper-case A to F: "1f" gives
    // 1, and "0A9G1" gives 0xA9. Sixteen Fs fill all 64 bits.
    const struct
    {
        QString mText;
        uint64_t mValue;
    } reads[] = {{"1F", 31},      {"1f", 1}, {"", 0}, {"FFFFFFFFFFFFFFFF", UINT64_MAX},
                 {"0A9G1", 0xA9}, {"x1", 0}};
    for (const auto& c : reads)
        EXPECT_EQ(valueAsHexString(c.mText), c.mValue) << c.mText.toStdString();
    // With the argument 2 short values are padded to six digits, while a longer one such as
    // abcdef12 is written whole and not cut.
    const struct
    {
        uint64_t mValue;
        QString mText;
    } writes[] = {{31, "00001f"}, {0, "000000"}, {0xABCDEF12, "abcdef12"}};
    for (const auto& c : writes)
        EXPECT_EQ(hexStringForValue(c.mValue, 2), c.mText);
}

TEST_F(StringAdditionsTests, EmailAddressesAreCheckedInBothModes)
{
    // Mode 1 accepts fewer last labels than mode 0: "audio" and the upper-case "COM" pass in mode
    // 0 alone. The form of the domain counts in both, so an empty label or a single one fails
    // either way.
    const struct
    {
        QString mAddress;
        bool mMode0;
        bool mMode1;
    } cases[] = {
        {"someone@example.com", true, true},
        {"someone@example.museum", true, true},
        {"someone@example.de", true, true},
        {"someone@example.travel", true, true},
        {"someone@example.audio", true, false},
        {"someone@example.COM", true, false},   // the names are compared exactly
        {"someone@.example.com", false, false}, // an empty label
        {"someone@example.", false, false},
        {"someone@localhost", false, false}, // a single label
        {"no-at-sign.example.com", false, false},
        {"a@b@example.org", true, true}, // the domain follows the last "@"
        {"@example.org", true, true},    // what precedes it is not examined
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mAddress.toStdString());
        EXPECT_EQ(isValidEmailAddress(c.mAddress, 0), c.mMode0);
        EXPECT_EQ(isValidEmailAddress(c.mAddress, 1), c.mMode1);
        // A mode that isn't known answers like mode 0.
        EXPECT_EQ(isValidEmailAddress(c.mAddress, 7), c.mMode0);
    }
}

TEST_F(StringAdditionsTests, ClockTextsCarryARoundedSecondIntoTheMinutes)
{
    // Format 1 shows hundredths, 2 whole seconds and 4 frames; 0 and 3 give an empty text. The
    // value has to be rounded before it is split into fields: 59.999 rounds to 60.00 and shows as
    // one minute, where rounding the seconds alone would print "60.00". In format 4, 0.99 × 24 =
    // 23.76 frames round to 24, which is a full second.
    const struct
    {
        double mSeconds;
        int mFormat;
        QString mText;
    } cases[] = {
        {3723.5, 1, "01:02:03.50"},
        {59.999, 1, "00:01:00.00"},
        {3599.996, 1, "01:00:00.00"},
        {3723.5, 2, "01:02:04"},
        {59.6, 2, "00:01:00"},
        {3599.5, 2, "01:00:00"},
        {0.4, 2, "00:00:00"},
        {3725.5, 4, "01:02:05:12"}, // 12 frames at 24 per second
        {0.99, 4, "00:00:01:00"},
        {3723.5, 3, ""},
        {3723.5, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringWithTime(c.mSeconds, c.mFormat), c.mText) << c.mSeconds << " format " << c.mFormat;
}

TEST_F(StringAdditionsTests, TimecodesFromSecondsRoundTheFramesAndCarryAFullSecond)
{
    // The frames are the fraction of the second times the rate, rounded. When they reach the rate,
    // as 0.99 × 25 = 24.75 does after rounding, they become 0 and add a second, so the frame field
    // never shows 25 at 25 per second.
    const struct
    {
        double mSeconds;
        double mFps;
        QString mText;
    } cases[] = {
        {3725.5, 25, "01:02:05:13"},   // 12.5 frames round up
        {90000, 25, "01:00:00:00"},    // the hours wrap after a day
        {0.99, 24, "00:00:01:00"},     // 23.76 frames round to a full second
        {59.99, 25, "00:01:00:00"},    // ...which carries into the minutes
        {86399.99, 25, "00:00:00:00"}, // ...and the hours, which wrap
        {0.95, 25, "00:00:00:24"},     // 23.75 frames
        {1.5, 29.97, "00:00:01:15"},   // 14.985 frames
        {0, 25, "00:00:00:00"},        // the start
        {-3, 25, "00:00:00:00"},       // no negative timecodes
    };
    for (const auto& c : cases)
        EXPECT_EQ(timecodeStringForTimeInterval(c.mSeconds, c.mFps), c.mText)
            << c.mSeconds << " at " << c.mFps;
    // The optional last argument replaces all three colons, including the one before the frames.
    EXPECT_EQ(timecodeStringForTimeInterval(3725.5, 25, ";"), "01;02;05;13");
}

TEST_F(StringAdditionsTests, TimecodesFromFrameCountsAndBack)
{
    // 93137 frames at 25 are 3725 full seconds (93125 frames) and 12 frames over. Each row is also
    // read back, which works for 25 hours only because the hours aren't wrapped here, unlike in
    // the form made from seconds.
    const struct
    {
        uint64_t mFrames;
        double mFps;
        QString mText;
    } cases[] = {
        {90000, 25, "01:00:00:00"},   // one hour
        {2250000, 25, "25:00:00:00"}, // these hours are not wrapped
        {24, 25, "00:00:00:24"},      // frames only
        {93137, 25, "01:02:05:12"},   // every field
        {0, 30, "00:00:00:00"},       // the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText.toStdString());
        EXPECT_EQ(timecodeStringForFrameCount(c.mFrames, c.mFps), c.mText);
        EXPECT_EQ(frameCountFromTimeCodeWithFPS(c.mText, c.mFps), c.mFrames);
    }
    EXPECT_EQ(frameCountFromTimeCodeWithFPS("00:00:01:05", 29.97), 34u); // trunc(29.97) + 5
    // 3725 seconds plus 13 / 25 = 0.52. The 3725.5 seconds that give this same text don't come
    // back exactly, since a timecode holds whole frames.
    EXPECT_DOUBLE_EQ(timeIntervalFromTimeCodeWithFPS("01:02:05:13", 25), 3725.52);
    EXPECT_DOUBLE_EQ(timeIntervalFromTimeCodeWithFPS("00:00:01:12", 24), 1.5);
    // Exactly four fields are required. Three, five or none give zero, which a caller can't tell
    // from the timecode of the start.
    for (const QString& malformed : {QString("01:02:05"), QString("1:2:3:4:5"), QString("")}) {
        EXPECT_EQ(frameCountFromTimeCodeWithFPS(malformed, 25), 0u);
        EXPECT_EQ(timeIntervalFromTimeCodeWithFPS(malformed, 25), 0);
    }

    // A clock text needs exactly three fields, so "1:30" gives 0 and not ninety seconds. A field
    // that isn't a number counts as 0: "x:1:2.25" is 60 + 2.25.
    const struct
    {
        QString mText;
        double mSeconds;
    } clocks[] = {{"01:02:03.5", 3723.5}, {"0:0:7", 7}, {"1:30", 0}, {"1:2:3:4", 0}, {"x:1:2.25", 62.25}};
    for (const auto& c : clocks)
        EXPECT_DOUBLE_EQ(seconds(c.mText), c.mSeconds) << c.mText.toStdString();
}

TEST_F(StringAdditionsTests, MoneyInCentsBothWays)
{
    EXPECT_EQ(currencyStringWithValueInCents(1205, true), "$12.05");
    EXPECT_EQ(currencyStringWithValueInCents(1205, false), "12.05");
    // Amounts below one unit keep the leading zero and two digits for the cents.
    EXPECT_EQ(currencyStringWithValueInCents(7, false), "0.07");
    // What follows the point is read as a number of cents, not as a decimal fraction: "12.5" is
    // 1200 + 5, while "12.50" is 1200 + 50. A second dollar sign, a second point or a minus sign
    // makes the whole text 0.
    const struct
    {
        QString mText;
        uint64_t mCents;
    } cases[] = {{"12.05", 1205}, {"$12.05", 1205}, {"12.5", 1205}, {"12.50", 1250}, {"12", 1200},
                 {"$$12", 0},     {"1.2.3", 0},     {"3.456", 356}, {"-4", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(currencyValueInCents(c.mText), c.mCents) << c.mText.toStdString();
}

TEST_F(StringAdditionsTests, AddingAValueReplacesTheTrailingDigits)
{
    // Only the digits at the very end count, and a text without any counts as 0: "v2a" plus 1
    // gives "v2a1". The sum replaces those digits and may be negative, as 10 − 11 gives "x-1". The
    // Arabic-Indic digit is read as 3, but the result is written with an ordinary 4.
    const struct
    {
        QString mText;
        int64_t mN;
        QString mResult;
    } cases[] = {
        {"a9", 1, "a10"},
        {"Track 07", 3, "Track 10"},
        {"Track", 2, "Track2"},
        {"", 5, "5"},
        {"v2a", 1, "v2a1"},
        {"x10", -11, "x-1"},
        {QString::fromUtf8("n\u0663"), 1, "n4"}, // an Arabic-Indic three is a decimal digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringByAddingValue(c.mText, c.mN), c.mResult) << c.mText.toStdString();
}

TEST_F(StringAdditionsTests, ThreeWordsWrapToTwoLines)
{
    QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    double twoWords = metrics.horizontalAdvance("alpha beta");
    double threeWords = metrics.horizontalAdvance("alpha beta gamma");
    double gamma = metrics.horizontalAdvance("gamma");
    // Halfway between the widths of two and of three words, so two fit and three don't, whatever
    // font the machine has.
    double first = (twoWords + threeWords) / 2;

    // mFirst is the width of the first line, mFollowing that of the later ones. In the second row
    // all words fit the first line, so the following width of 1 has no effect. In the fourth the
    // width is exactly that of two words, which still counts as fitting. A single word that is too
    // wide comes back alone, without an empty line after it.
    const struct
    {
        QString mText;
        double mFirst;
        double mFollowing;
        QStringList mLines;
    } cases[] = {
        {"alpha beta gamma", first, first, {"alpha beta", "gamma"}},
        {"alpha beta gamma", threeWords + 1, 1, {"alpha beta gamma"}},
        // A word too wide for any line gets one of its own; ending with one leaves an empty line.
        {"alpha beta gamma", 1, 1, {"alpha", "beta", "gamma", ""}},
        {"alpha beta gamma", twoWords, gamma - 1, {"alpha beta", "gamma", ""}},
        {"alpha", 1, 1, {"alpha"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText.toStdString() + " " + std::to_string(c.mFirst));
        EXPECT_EQ(stringsWrappedForFont(c.mText, font, c.mFirst, c.mFollowing), c.mLines);
    }
}

TEST_F(StringAdditionsTests, PathComponentOperations)
{
    // A leading slash is a component of its own, so removing the first component of an absolute
    // path only makes it relative.
    EXPECT_EQ(firstPathComponent("/Music/Live/a.flac"), "/");
    EXPECT_EQ(firstPathComponent("Music/Live"), "Music");
    EXPECT_EQ(firstPathComponent(""), "");
    EXPECT_EQ(stringByDeletingFirstPathComponent("/Music/Live/a.flac"), "Music/Live/a.flac");
    EXPECT_EQ(stringByDeletingFirstPathComponent("Music/Live/a.flac"), "Live/a.flac");
    // The only component is removed, which leaves an empty text.
    EXPECT_EQ(stringByDeletingFirstPathComponent("a.flac"), "");

    // The two functions can disagree. For "/Musical/a.flac" and "/Music" the deletion goes by the
    // text prefix and takes off as many components as the prefix has, two, although
    // startsWithPathComponents says no. Where that matters, ask startsWithPathComponents first.
    const struct
    {
        QString mPath;
        QString mPrefix;
        QString mResult;
        bool mStartsWith;
    } cases[] = {
        {"/Music/Live/a.flac", "/Music", "Live/a.flac", true},
        {"/Music/Live/a.flac", "/Music/Live/", "a.flac", true},
        {"/Musical/a.flac", "/Music", "a.flac", false}, // a text prefix, yet not a component prefix
        {"/Other/a.flac", "/Music", "/Other/a.flac", false},
        {"Music/a.flac", "", "Music/a.flac", true}, // no components: a prefix of every path
        {"/Music", "/Music/Live", "/Music", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mPath.toStdString() + " " + c.mPrefix.toStdString());
        EXPECT_EQ(stringByDeletingFirstPathComponents(c.mPath, c.mPrefix), c.mResult);
        EXPECT_EQ(startsWithPathComponents(c.mPath, c.mPrefix), c.mStartsWith);
    }
    EXPECT_EQ(stringWithComponents({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(stringWithComponents({}, ", "), "");
}

TEST_F(StringAdditionsTests, GeometryTextsRoundTripAndMalformedTextGivesZero)
{
    EXPECT_EQ(stringFromPoint(QPointF(1.5, -2)), "{1.500000,-2.000000}");
    EXPECT_EQ(stringFromSize(QSizeF(640, 480)), "{640.000000,480.000000}");
    EXPECT_EQ(stringFromRect(QRectF(1, 2, 3, 4)), "{{1.000000,2.000000},{3.000000,4.000000}}");
    // Texts carry six decimals. 1.5 and -2 fit in them exactly, so the round trip can be compared
    // for equality; a value with more decimals would come back rounded.
    EXPECT_EQ(pointFromString(stringFromPoint(QPointF(1.5, -2))), QPointF(1.5, -2));
    EXPECT_EQ(sizeFromString("{640,480}"), QSizeF(640, 480));
    EXPECT_EQ(rectFromString(stringFromRect(QRectF(1, 2, 3, 4.25))), QRectF(1, 2, 3, 4.25));

    // Three numbers, no braces, nothing at all, and a rectangle lacking its last brace: each gives
    // the zero point and the zero size, which look the same as a valid "{0,0}".
    for (const QString& malformed :
         {QString("{1,2,3}"), QString("1,2"), QString(""), QString("{{1,2},{3,4}")}) {
        SCOPED_TRACE(malformed.toStdString());
        EXPECT_EQ(pointFromString(malformed), QPointF());
        EXPECT_EQ(sizeFromString(malformed), QSizeF(0, 0));
    }
    EXPECT_EQ(pointFromString("{a,b}"), QPointF());
    // A rectangle needs both inner pairs and balanced braces: a lone pair gives the empty
    // rectangle, and so does one brace too many.
    EXPECT_EQ(rectFromString("{1,2}"), QRectF());
    EXPECT_EQ(rectFromString("{{1,2},{3,4}}}"), QRectF());
    EXPECT_EQ(stringWithSize(QSizeF(640, 480)), "640 x 480");
}

TEST_F(StringAdditionsTests, UUIDsRandomCharactersAndAlignedDrawing)
{
    QString uuid = stringForNewUUID();
    // Five groups of 8, 4, 4, 4 and 12 digits, all upper case.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(uuid)
                    .hasMatch())
        << uuid.toStdString();
    EXPECT_NE(stringForNewUUID(), uuid);

    QString random = randomCharactersOfLength(40, "ab");
    EXPECT_EQ(random.size(), 40);
    EXPECT_TRUE(QRegularExpression("^[ab]+$").match(random).hasMatch());
    // With no characters to choose from the result is empty, whatever length is asked for.
    EXPECT_EQ(randomCharactersOfLength(5, ""), "");

    QRectF rect(10, 20, 100, 40);
    // With a text 12 high, 2 puts it at the bottom, 20 + 40 − 12 = 48, and 1 in the middle, 20 +
    // (40 − 12) / 2 = 34. Only the top edge moves; the height stays 40, so the result reaches
    // below the given rectangle. Other values leave it as it was.
    EXPECT_EQ(verticallyAlignedRect(rect, 2, 12), QRectF(10, 48, 100, 40));
    EXPECT_EQ(verticallyAlignedRect(rect, 1, 12), QRectF(10, 34, 100, 40));
    EXPECT_EQ(verticallyAlignedRect(rect, 0, 12), rect);
    EXPECT_EQ(verticallyAlignedRect(rect, 5, 12), rect);

    // Drawn at the bottom, the text's ink lies in the lower part of the rectangle.
    QImage image(120, 60, QImage::Format_ARGB32);
    // A white ground lets any dark pixel count as ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = QApplication::font();
    // The same 12 as the text height passed to drawInRect, so the drawn text matches the height
    // used for aligning it.
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    drawInRect("Label", painter, rect, 2, 12);
    painter.end();
    int topInk = image.height();
    // Goes down row by row and stops at the first one holding a pixel darker than mid grey, so
    // faint smoothing at the edges of the letters isn't counted.
    for (int y = 0; y < image.height() && topInk == image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                topInk = y;
                break;
            }
    // 48 is the top of the rectangle aligned to the bottom, as worked out above for the same
    // numbers.
    EXPECT_GE(topInk, 48);
}

} // namespace
