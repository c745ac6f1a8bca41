// A toolbox of text operations kept with the interface code: word wrapping for a font, joining, path
// components, comma- and tab-delimited lines, hexadecimal, clock and timecode texts, money in cents, a
// plain e-mail address check, random characters, vertically aligned drawing, and the text forms of
// points, sizes and rectangles. A character is one UTF-16 unit.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>

class QPainter;

namespace StringAdditions {

// The text's words (split at every single space) in lines no wider than the widths, measured for the font.
// A word wider than its line gets a line of its own; a text ending with one ends with an empty line.
QStringList stringsWrappedForFont(const QString& text, const QFont& font, double firstLineWidth,
                                  double followingLineWidths);

// The components joined with the separator between them.
QString stringWithComponents(const QStringList& components, const QString& separator);

// A path's components: "/" first for an absolute path, then the names between slashes (empty ones, from
// doubled or trailing slashes, are left out).
QStringList pathComponents(const QString& path);
// The path made of the components, absolute when the first is "/".
QString pathWithComponents(const QStringList& components);
// The first path component; "" for the empty text.
QString firstPathComponent(const QString& path);
// The path without its first component (an absolute path becomes relative).
QString stringByDeletingFirstPathComponent(const QString& path);
// When the path begins with the prefix (as text), the path without as many leading components as the
// prefix has; otherwise the path unchanged.
QString stringByDeletingFirstPathComponents(const QString& path, const QString& prefix);
// Whether the path's first components are those of the other path, one by one.
bool startsWithPathComponents(const QString& path, const QString& otherPath);

// "width x height".
QString stringWithSize(const QSizeF& size);
// A new random UUID, upper case, 8-4-4-4-12.
QString stringForNewUUID();
// The text with its trailing run of decimal digits replaced by their value plus n ("a9" + 1 gives "a10");
// a text without trailing digits gets the sum appended.
QString stringByAddingValue(const QString& text, int64_t n);

// A plain check: a domain of at least two labels, none empty, after the last "@". With mode 1 the last
// label must also be a known top-level name or two characters long.
bool isValidEmailAddress(const QString& text, unsigned mode);

// The fields of a comma-separated line: quotes group text holding separators and are dropped, a doubled
// quote inside quotes stands for one quote, a field of one space between separators is empty. The empty
// text gives one empty field.
QStringList csvComponents(const QString& line);
// The same with the tab character as separator.
QStringList tabDelimitedComponents(const QString& line);

// Reads "0"-"9" and upper-case "A"-"F" from the start; the first other character ends the reading.
uint64_t valueAsHexString(const QString& text);
// Lower-case hexadecimal, at least six digits; the digit count is not used.
QString hexStringForValue(uint64_t value, unsigned digitCount);
// Characters picked at random from the characters (seeded with the time in seconds); "" when they are empty.
QString randomCharactersOfLength(unsigned length, const QString& characters);

// Clock text of seconds. Format 1 "hh:mm:ss.ss", format 2 "hh:mm:ss" (rounded), format 4 a timecode at
// 24 frames per second; any other format "". A rounded seconds part of 60 carries into the minutes.
QString stringWithTime(double seconds, int format);
// "h:m:s" as seconds; any other field count gives 0.
double seconds(const QString& text);

// "hh:mm:ss:ff" of a frame count; the hours are not wrapped.
QString timecodeStringForFrameCount(uint64_t frameCount, double fps);
// "hh:mm:ss:ff" of seconds, the frames rounded (a full second of frames carries into the seconds), the
// hours wrapped after 24.
QString timecodeStringForTimeInterval(double seconds, double fps);
QString timecodeStringForTimeInterval(double seconds, double fps, const QString& delimiter);
// The frame count and the seconds of "h:m:s:f"; any other field count gives 0.
uint64_t frameCountFromTimeCodeWithFPS(const QString& timecode, double fps);
double timeIntervalFromTimeCodeWithFPS(const QString& timecode, double fps);

// "$12.05" (or "12.05") of 1205 cents.
QString currencyStringWithValueInCents(uint64_t cents, bool addDollarsign);
// Cents of "$12.05", "12.05" or "12"; "12.5" gives 1205 (the part after the point is read as cents).
uint64_t currencyValueInCents(const QString& text);

// The rectangle moved down for the vertical alignment: 2 by height - font size, 1 by half of it, any
// other value not at all; its height stays.
QRectF verticallyAlignedRect(const QRectF& rect, int verticalTextAlignment, double fontSize);
// Draws the text with the painter's font and pen into the rectangle moved so.
void drawInRect(const QString& text, QPainter& painter, const QRectF& rect, int verticalTextAlignment,
                double fontSize);

// Text forms of geometry: "{x,y}", "{w,h}", "{{x,y},{w,h}}"; text that is not of the form gives zero.
QString stringFromPoint(const QPointF& point);
QString stringFromSize(const QSizeF& size);
QString stringFromRect(const QRectF& rect);
QPointF pointFromString(const QString& text);
QSizeF sizeFromString(const QString& text);
QRectF rectFromString(const QString& text);

} // namespace StringAdditions
