#include "views/CommaSeparatedText.h"

#include "framework/CFileX.h"

namespace CommaSeparatedText {

// Turns lists of texts into comma-separated lines, quoting a field only when it needs it, and
// hands each finished line to the file in one write.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const bool quoted =
        bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r');
    if (!quoted)
        return bytes;
    // Inner quotes are doubled before the outer ones are added, which must stay single.
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

QByteArray line(const QStringList& fields)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            bytes += ',';
        bytes += field(fields[i]);
    }
    bytes += '\n';
    return bytes;
}

ResultCode writeLine(CFileX& file, const QStringList& fields)
{
    const QByteArray bytes = line(fields);
    return file.write(bytes.constData(), UInt64(bytes.size()));
}

} // namespace CommaSeparatedText
