/*
 * Converts between text and numbers, paths, delimited fields, clock times, timecodes, money and
 * geometry, and wraps or draws text for a font. The functions keep no data between calls apart
 * from the C library's random generator, which randomCharactersOfLength seeds. The time, money and
 * geometry readers split their text, check the count of pieces, and hand the pieces to
 * leadingInteger or leadingDouble, which give 0 for a piece without a number. toUnsigned64 stands
 * before the casts from double to unsigned, which are undefined outside the type's range. The
 * timecode and geometry writers produce the forms that the matching readers split again, so a
 * change of form has to be made on both sides.
 */
#include "views/StringAdditions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

// The integer at the start of the text after white space, with an optional sign, as far as its digits go;
// 0 without digits, held to the ends of the type on overflow.
int64_t leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    uint64_t value = 0;
    // A negative number may have a magnitude one larger than a positive one, because int64_t
    // reaches from -2^63 to 2^63 - 1.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit) {
            value = limit;
            break;
        }
    }
    // The negation is done unsigned, so a magnitude of 2^63 becomes the lowest int64_t without a
    // signed overflow.
    return negative ? int64_t(0 - value) : int64_t(value);
}

// The number at the start of the text after white space, in the C form whatever the locale; 0 without one.
double leadingDouble(const QString& text)
{
    std::string ascii;
    // from_chars skips no white space and reads plain char, so the text is trimmed first and
    // copied up to its first non-ASCII character.
    for (QChar c : text.trimmed()) {
        if (c.unicode() >= 0x80)
            break;
        ascii.push_back(char(c.unicode()));
    }
    const char* begin = ascii.c_str();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
    if (!ascii.empty() && ascii[0] == '+')
        ++begin;
    // from_chars leaves the value untouched when it finds no number or one outside double's range,
    // so this 0 is then the result.
    double value = 0;
    std::from_chars(begin, ascii.c_str() + ascii.size(), value);
    return value;
}

// A double as an unsigned 64-bit value: truncated, negative and not-a-number give 0, too large the maximum.
uint64_t toUnsigned64(double value)
{
    // Written as a negation because every comparison with not-a-number is false; value <= 0 would
    // let it through to the cast.
    if (!(value > 0))
        return 0;
    // The constant is 2^64, the first double too large for the type; the maximum itself, 2^64 - 1,
    // has no exact double.
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(value);
}

// Goes through the line once, with inQuotes deciding whether a separator ends the field or belongs
// to it. With a comma, the line a,"b,c",d gives the three fields a / b,c / d. A quote may open or
// close anywhere in a field, and one that is never closed takes the rest of the line into the last
// field.
QStringList delimitedComponents(const QString& line, QChar separator)
{
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (c == u'"') {
            // Inside quotes a doubled quote is one quote of the text, as a CSV writer puts it.
            if (inQuotes && i + 1 < line.size() && line[i + 1] == u'"') {
                field += c;
                // Steps over the second quote of the pair, which would otherwise end the quoted
                // part.
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == separator && !inQuotes) {
            fields.append(field == u" " ? QString() : field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no separator after it, so it is added here, even when empty, and a single
    // space in it is kept.
    fields.append(field);
    return fields;
}

// Cuts the text at each brace and comma and keeps the empty pieces, so the place of a number in
// the list is fixed by the form. "{1,2}" gives 4 pieces with the numbers at 1 and 2;
// "{{1,2},{3,4}}" gives 10 with the numbers at 2, 3, 6 and 7. The readers below rely on these
// counts and places.
QStringList geometryPieces(const QString& text)
{
    QStringList pieces;
    QString piece;
    for (QChar c : text) {
        if (c == u'{' || c == u'}' || c == u',') {
            pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.append(piece);
    return pieces;
}

} // namespace

namespace StringAdditions {

// Fills lines greedily: it adds a word to the current line, measures the whole line, and goes back
// to the last fitting text when the line has become too wide. Measuring the joined line rather
// than adding up word widths takes the spaces and kerning into account.
QStringList stringsWrappedForFont(const QString& text, const QFont& font, double firstLineWidth,
                                  double followingLineWidths)
{
    const QFontMetricsF metrics(font);
    const QStringList words = text.split(u' ');
    QStringList lines;
    // split returns at least one element, even for an empty text, so first() has something to
    // return.
    QString current = words.first();
    for (qsizetype i = 1; i < words.size();) {
        QString lastFit = current;
        if (!current.isEmpty())
            current += u' ';
        current += words[i];
        // Only the first line has its own width; once a line is stored, the width for the
        // following ones applies.
        double limit = lines.isEmpty() ? firstLineWidth : followingLineWidths;
        if (metrics.horizontalAdvance(current) > limit) {
            if (!lastFit.isEmpty()) {
                // The word starts the next line: try it again there.
                lines.append(lastFit);
                // The index stays on the same word. With the line now empty, lastFit is empty on
                // the next round, so the word is then either kept or given its own line, and the
                // loop cannot repeat forever.
                current.clear();
                continue;
            }
            // The word alone is too wide: it gets a line of its own.
            lines.append(current);
            current.clear();
        }
        ++i;
    }
    // Stores the line still being filled; it is empty when the last word was too wide and has
    // already been stored.
    lines.append(current);
    return lines;
}

QString stringWithComponents(const QStringList& components, const QString& separator)
{
    return components.join(separator);
}

// The leading slash becomes a component because splitting with empty parts skipped would lose it:
// "/a//b/" gives "/", "a", "b", while "a/b" gives "a", "b".
QStringList pathComponents(const QString& path)
{
    QStringList components;
    if (path.startsWith(u'/'))
        components.append("/");
    components.append(path.split(u'/', Qt::SkipEmptyParts));
    return components;
}

QString pathWithComponents(const QStringList& components)
{
    // Joining "/" like any other component would double the slash: "/", "a", "b" has to become
    // "/a/b", not "//a/b".
    if (!components.isEmpty() && components.first() == u"/")
        return "/" + components.mid(1).join(u'/');
    return components.join(u'/');
}

QString firstPathComponent(const QString& path)
{
    QStringList components = pathComponents(path);
    return components.isEmpty() ? QString() : components.first();
}

// The root counts as a component, so "/a/b" gives "a/b" and it takes a second call to reach "b".
// An empty path stays empty.
QString stringByDeletingFirstPathComponent(const QString& path)
{
    return pathWithComponents(pathComponents(path).mid(1));
}

QString stringByDeletingFirstPathComponents(const QString& path, const QString& prefix)
{
    // The test compares characters, while the cut below counts components: "/a/b/c" with the
    // prefix "/a/b" loses three of them, the root included, and leaves "c".
    if (!path.startsWith(prefix))
        return path;
    return pathWithComponents(pathComponents(path).mid(pathComponents(prefix).size()));
}

// Compares whole components, so "/ab" does not start with "/a", although its text does. An empty
// other path has no components and matches any path.
bool startsWithPathComponents(const QString& path, const QString& otherPath)
{
    QStringList mine = pathComponents(path);
    QStringList theirs = pathComponents(otherPath);
    if (mine.size() < theirs.size())
        return false;
    for (qsizetype i = 0; i < theirs.size(); ++i)
        if (mine[i] != theirs[i])
            return false;
    return true;
}

QString stringWithSize(const QSizeF& size)
{
    // Fractions are cut, not rounded, and the values are held to 32 bits before the cast to fit
    // %u: 1920.7 by 1080 gives "1920 x 1080".
    return QString::asprintf("%u x %u", unsigned(std::min<uint64_t>(toUnsigned64(size.width()), UINT32_MAX)),
                             unsigned(std::min<uint64_t>(toUnsigned64(size.height()), UINT32_MAX)));
}

QString stringForNewUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString stringByAddingValue(const QString& text, int64_t n)
{
    qsizetype start = text.size();
    // isDigit accepts the decimal digits of other scripts too, which is why the values below come
    // from digitValue rather than from subtracting '0'.
    while (start > 0 && text[start - 1].isDigit())
        --start;
    // Unsigned arithmetic wraps instead of overflowing on a very long run of digits.
    uint64_t value = 0;
    for (qsizetype i = start; i < text.size(); ++i)
        value = value * 10 + uint64_t(text[i].digitValue());
    // The sum is printed as a plain signed number, so leading zeros are not kept and a negative n
    // can bring in a sign: "img007" plus 1 gives "img8", "a3" plus -5 gives "a-2".
    return text.left(start) + QString::number(int64_t(value + uint64_t(n)));
}

bool isValidEmailAddress(const QString& text, unsigned mode)
{
    static const std::array<const char*, 20> kTopLevelNames = {
        "aero", "asia", "biz",  "cat",    "com",  "coop", "edu", "gov", "info", "int",
        "jobs", "mil",  "mobi", "museum", "name", "net",  "org", "pro", "tel",  "travel"};
    QStringList parts = text.split(u'@');
    if (parts.size() < 2)
        return false;
    QStringList labels = parts.last().split(u'.');
    if (labels.size() < 2)
        return false;
    // split keeps empty labels, so a domain that begins or ends with a point or has two in a row
    // is refused here.
    for (const QString& label : labels)
        if (label.isEmpty())
            return false;
    if (mode != 1)
        return true;
    const QString& last = labels.last();
    if (last.size() == 2)
        return true;
    for (const char* name : kTopLevelNames)
        if (last == QLatin1String(name))
            return true;
    return false;
}

QStringList csvComponents(const QString& line)
{
    return delimitedComponents(line, u',');
}

QStringList tabDelimitedComponents(const QString& line)
{
    return delimitedComponents(line, u'\t');
}

// Builds the value digit by digit, so "1F" gives 1 * 16 + 15 = 31. Text without a leading digit
// gives 0, and beyond 16 significant digits the highest ones drop out of the 64 bits.
uint64_t valueAsHexString(const QString& text)
{
    uint64_t value = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            value = value * 16 + (c.unicode() - u'0');
        else if (c >= u'A' && c <= u'F')
            value = value * 16 + (c.unicode() - u'A' + 10);
        else
            break;
    }
    return value;
}

QString hexStringForValue(uint64_t value, unsigned)
{
    return QString::asprintf("%06llx", static_cast<unsigned long long>(value));
}

QString randomCharactersOfLength(unsigned length, const QString& characters)
{
    // Also keeps the modulo below from dividing by zero.
    if (characters.isEmpty())
        return QString();
    srandom(unsigned(time(nullptr)));
    QString result;
    result.reserve(length);
    for (unsigned i = 0; i < length; ++i)
        result += characters[qsizetype(uint64_t(random()) % uint64_t(characters.size()))];
    return result;
}

QString stringWithTime(double seconds, int format)
{
    // These are the minutes of the whole time, not of the hour; the format calls split off the
    // hours. 3661.5 seconds gives 61 minutes and 1.5 seconds, printed as "01:01:01.50" in format
    // 1.
    uint64_t minutes = std::min<uint64_t>(toUnsigned64(seconds / 60), UINT32_MAX);
    double s = seconds - double(minutes) * 60;
    switch (format) {
    case 1:
    case 2: {
        // The seconds are rounded as printed; a part that rounds to 60 is a minute more.
        s = format == 1 ? std::round(s * 100) / 100 : std::round(s);
        // With 119.996 seconds in format 1 the 59.996 left over rounds to 60, so the result is
        // "00:02:00.00" instead of "00:01:60.00".
        if (s >= 60) {
            s -= 60;
            minutes += 1;
        }
        return QString::asprintf(format == 1 ? "%02llu:%02llu:%05.2f" : "%02llu:%02llu:%02.0f",
                                 static_cast<unsigned long long>(minutes / 60),
                                 static_cast<unsigned long long>(minutes % 60), s);
    }
    case 4:
        return timecodeStringForTimeInterval(seconds, 24);
    default:
        return QString();
    }
}

// Only the last field may carry a fraction: "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5.
double seconds(const QString& text)
{
    QStringList fields = text.split(u':');
    if (fields.size() != 3)
        return 0;
    return double(leadingInteger(fields[0])) * 3600 + double(leadingInteger(fields[1])) * 60 +
           leadingDouble(fields[2]);
}

QString timecodeStringForFrameCount(uint64_t frameCount, double fps)
{
    uint64_t totalSeconds = fps > 0 ? toUnsigned64(double(frameCount) / fps) : 0;
    // The frames used up by the whole seconds, cut to a whole number for rates such as 29.97: 100
    // frames are 3 full seconds, which take 89 frames (89.91 cut), so 11 remain. A rate of 0
    // leaves all frames in the last field.
    uint64_t secondsInFrames = toUnsigned64(std::trunc(double(totalSeconds) * fps));
    // Double rounding on large counts could put the product above the frame count, and the
    // unsigned subtraction would then wrap to a huge number.
    uint64_t frames = secondsInFrames <= frameCount ? frameCount - secondsInFrames : 0;
    return QString::asprintf(
        "%02llu:%02llu:%02llu:%02llu", static_cast<unsigned long long>(totalSeconds / 3600),
        static_cast<unsigned long long>((totalSeconds / 60) % 60),
        static_cast<unsigned long long>(totalSeconds % 60), static_cast<unsigned long long>(frames));
}

QString timecodeStringForTimeInterval(double seconds, double fps)
{
    return timecodeStringForTimeInterval(seconds, fps, ":");
}

QString timecodeStringForTimeInterval(double seconds, double fps, const QString& delimiter)
{
    uint64_t whole = toUnsigned64(seconds);
    // At 24 frames per second, 1.99 seconds leaves 0.99 * 24 = 23.76, which rounds to 24 and so
    // becomes frame 0 of second 2.
    uint64_t frames = toUnsigned64(std::round((seconds - double(whole)) * fps));
    // Rounding can reach a full second of frames, which is the next second's frame 0.
    if (fps > 0 && double(frames) >= fps) {
        frames = 0;
        whole += 1;
    }
    // Wraps at a day's 86400 seconds, after the carry, so a time rounded up past 23:59:59 shows as
    // 00:00:00:00.
    whole %= 86400;
    return QString::asprintf("%02u", unsigned(whole / 3600)) + delimiter +
           QString::asprintf("%02u", unsigned((whole / 60) % 60)) + delimiter +
           QString::asprintf("%02u", unsigned(whole % 60)) + delimiter +
           QString::asprintf("%02llu", static_cast<unsigned long long>(frames));
}

uint64_t frameCountFromTimeCodeWithFPS(const QString& timecode, double fps)
{
    QStringList fields = timecode.split(u':');
    if (fields.size() != 4)
        return 0;
    double wholeSeconds = double(leadingInteger(fields[0])) * 3600 + double(leadingInteger(fields[1])) * 60 +
                          double(leadingInteger(fields[2]));
    // Cuts the product just as timecodeStringForFrameCount does, so that its text reads back to
    // the same count: "00:00:03:11" at 29.97 gives 89 + 11 = 100. A negative frame field counts as
    // 0.
    return uint64_t(std::max<int64_t>(leadingInteger(fields[3]), 0)) +
           toUnsigned64(std::trunc(wholeSeconds * fps));
}

double timeIntervalFromTimeCodeWithFPS(const QString& timecode, double fps)
{
    QStringList fields = timecode.split(u':');
    if (fields.size() != 4)
        return 0;
    // Here the frames become a fraction of a second: "0:0:2:12" at 24 gives 2.5. Without a
    // positive rate they are left out rather than divided by zero.
    return double(leadingInteger(fields[0])) * 3600 + double(leadingInteger(fields[1])) * 60 +
           double(leadingInteger(fields[2])) + (fps > 0 ? double(leadingInteger(fields[3])) / fps : 0);
}

QString currencyStringWithValueInCents(uint64_t cents, bool addDollarsign)
{
    return QString::asprintf(addDollarsign ? "$%llu.%02u" : "%llu.%02u",
                             static_cast<unsigned long long>(cents / 100), unsigned(cents % 100));
}

uint64_t currencyValueInCents(const QString& text)
{
    QString amount = text.startsWith(u'$') ? text.mid(1) : text;
    QStringList fields = amount.split(u'.');
    // A negative amount is no money in an unsigned count.
    auto wholeValue = [](const QString& field) {
        return uint64_t(std::max<int64_t>(leadingInteger(field), 0));
    };
    if (fields.size() == 1)
        return wholeValue(fields[0]) * 100;
    // An empty part reads as 0, so ".50" gives 50 cents. The modulo keeps the second part below
    // one dollar.
    if (fields.size() == 2)
        return wholeValue(fields[0]) * 100 + wholeValue(fields[1]) % 100;
    return 0;
}

QRectF verticallyAlignedRect(const QRectF& rect, int verticalTextAlignment, double fontSize)
{
    // The font size stands for the height of the text: in a rectangle 100 high with size 20,
    // alignment 2 moves down by 80 and alignment 1 by 40. A size larger than the rectangle gives a
    // negative offset and moves it up.
    double offset = 0;
    if (verticalTextAlignment == 2)
        offset = rect.height() - fontSize;
    else if (verticalTextAlignment == 1)
        offset = (rect.height() - fontSize) * 0.5;
    return rect.translated(0, offset);
}

void drawInRect(const QString& text, QPainter& painter, const QRectF& rect, int verticalTextAlignment,
                double fontSize)
{
    // The rectangle already carries the vertical shift, so the text has to be drawn from its top;
    // another vertical flag would align it twice.
    painter.drawText(verticallyAlignedRect(rect, verticalTextAlignment, fontSize),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

QString stringFromPoint(const QPointF& point)
{
    // asprintf writes a decimal point whatever the locale, with six decimals:
    // "{1.500000,2.000000}". A decimal comma would be taken for a separator by geometryPieces.
    return QString::asprintf("{%f,%f}", point.x(), point.y());
}

QString stringFromSize(const QSizeF& size)
{
    return QString::asprintf("{%f,%f}", size.width(), size.height());
}

QString stringFromRect(const QRectF& rect)
{
    return QString::asprintf("{{%f,%f},{%f,%f}}", rect.x(), rect.y(), rect.width(), rect.height());
}

QPointF pointFromString(const QString& text)
{
    QStringList pieces = geometryPieces(text);
    if (pieces.size() != 4)
        return QPointF();
    // The numbers pass through float, so a coordinate comes back with single precision.
    return QPointF(float(leadingDouble(pieces[1])), float(leadingDouble(pieces[2])));
}

QSizeF sizeFromString(const QString& text)
{
    QStringList pieces = geometryPieces(text);
    // The zeros are spelled out because a default QSizeF is -1 by -1, which means an invalid size.
    if (pieces.size() != 4)
        return QSizeF(0, 0);
    return QSizeF(float(leadingDouble(pieces[1])), float(leadingDouble(pieces[2])));
}

QRectF rectFromString(const QString& text)
{
    QStringList pieces = geometryPieces(text);
    if (pieces.size() != 10)
        return QRectF();
    // Places 4 and 5 are the empty pieces around the comma between the two inner pairs, so the
    // size starts at 6.
    return QRectF(float(leadingDouble(pieces[2])), float(leadingDouble(pieces[3])),
                  float(leadingDouble(pieces[6])), float(leadingDouble(pieces[7])));
}

} // namespace StringAdditions
