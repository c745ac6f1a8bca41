// Comma-separated text as the lists export it: one line per record, fields separated by ",", lines ended by a
// line feed, UTF-8 without a byte-order mark. A field is written bare unless it holds a comma, a double quote
// or a line break (CR or LF); then it stands between double quotes with every inner double quote doubled, so
// that every reader of the format gets the field back whole instead of a row split at the line break.
#pragma once

#include "toolbox/ResultCodes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class CFileX;

namespace CommaSeparatedText {

// One field as the line holds it.
QByteArray field(const QString& text);
// The fields joined by ",", then a line feed.
QByteArray line(const QStringList& fields);
// Writes the line to the open file; 0 or the write's error.
ResultCode writeLine(CFileX& file, const QStringList& fields);

} // namespace CommaSeparatedText
