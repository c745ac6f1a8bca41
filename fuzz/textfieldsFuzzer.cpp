// Text the interface reads from outside: comma- and tab-delimited lines of exported lists, timecodes,
// clock texts, amounts, hexadecimal, geometry texts and paths. Every reader must take any text, and a
// delimited line's fields, written back with quotes, must read as the same fields.
#include "FuzzSupport.h"

#include "views/StringAdditions.h"

#include <QString>
#include <QStringList>

#include <cstdlib>

using namespace StringAdditions;

namespace {

// The fields written as a quoting writer puts them: each quoted, its quotes doubled.
QString quotedLine(const QStringList& fields, QChar separator)
{
    QStringList quoted;
    for (QString field : fields)
        quoted.append("\"" + field.replace("\"", "\"\"") + "\"");
    return quoted.join(separator);
}

void checkRoundTrip(const QStringList& fields, QChar separator)
{
    QStringList reread = separator == u',' ? csvComponents(quotedLine(fields, separator))
                                           : tabDelimitedComponents(quotedLine(fields, separator));
    // A field of one space before a separator reads as empty, quoted or not.
    QStringList expected = fields;
    for (qsizetype i = 0; i + 1 < expected.size(); ++i)
        if (expected[i] == u" ")
            expected[i].clear();
    if (reread != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    QStringList fields = csvComponents(text);
    if (fields.isEmpty())
        std::abort();
    checkRoundTrip(fields, u',');
    checkRoundTrip(tabDelimitedComponents(text), u'\t');

    double fps = size > 0 ? double(data[0] % 64) : 25.0;
    fuzz::sUse(seconds(text));
    fuzz::sUse(frameCountFromTimeCodeWithFPS(text, fps));
    fuzz::sUse(timeIntervalFromTimeCodeWithFPS(text, fps));
    fuzz::sUse(currencyValueInCents(text));
    fuzz::sUse(valueAsHexString(text));
    fuzz::sUse(isValidEmailAddress(text, 1));
    fuzz::sUse(stringByAddingValue(text, 1).size());
    fuzz::sUse(pointFromString(text).x());
    fuzz::sUse(sizeFromString(text).width());
    fuzz::sUse(rectFromString(text).height());
    fuzz::sUse(stringByDeletingFirstPathComponents(text, firstPathComponent(text)).size());
    fuzz::sUse(startsWithPathComponents(text, text));
    // The texts written from what was read are well formed.
    double secondsRead = timeIntervalFromTimeCodeWithFPS(text, fps);
    if (timecodeStringForTimeInterval(secondsRead, fps).split(u':').size() != 4 ||
        timecodeStringForFrameCount(frameCountFromTimeCodeWithFPS(text, fps), fps).split(u':').size() != 4)
        std::abort();
    return 0;
}
