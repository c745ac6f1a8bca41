/*
 * Writes object pointers as text behind a process id and a per-run token, and reads them back only
 * when both match. Decoding checks form and origin, not whether the objects still exist, so an
 * address must not be dereferenced before that is known.
 */
#include "views/InProcessDragData.h"

#include <QCoreApplication>
#include <QList>
#include <QRandomGenerator>

namespace {

quint64 runToken()
{
    // Drawn on first use and then kept, so encoding and decoding compare the same value throughout
    // the run.
    static const quint64 sToken = QRandomGenerator::system()->generate64();
    return sToken;
}

QByteArray hex(quint64 value)
{
    return QByteArray::number(value, 16);
}

bool readHex(const QByteArray& field, quint64& value)
{
    // Sixteen hexadecimal digits fill 64 bits. Empty fields come from doubled or trailing spaces
    // and make the payload damaged.
    if (field.isEmpty() || field.size() > 16)
        return false;
    bool ok = false;
    value = field.toULongLong(&ok, 16);
    return ok;
}

} // namespace

QByteArray InProcessDragData::encode(const std::vector<const void*>& objects)
{
    QByteArray data = hex(static_cast<quint64>(QCoreApplication::applicationPid())) + ' ' + hex(runToken());
    for (const void* object : objects)
        data += ' ' + hex(reinterpret_cast<quintptr>(object));
    return data;
}

std::optional<std::vector<const void*>> InProcessDragData::decodeAddresses(const QByteArray& data)
{
    const QList<QByteArray> fields = data.split(' ');
    quint64 pid = 0;
    quint64 token = 0;
    // Two fields alone are valid: an empty list of objects decodes to an empty vector, not to
    // nullopt.
    if (fields.size() < 2 || !readHex(fields[0], pid) || !readHex(fields[1], token))
        return std::nullopt;
    if (pid != static_cast<quint64>(QCoreApplication::applicationPid()) || token != runToken())
        return std::nullopt;
    std::vector<const void*> addresses;
    addresses.reserve(static_cast<size_t>(fields.size() - 2));
    for (qsizetype i = 2; i < fields.size(); i++) {
        quint64 address = 0;
        if (!readHex(fields[i], address))
            return std::nullopt;
        addresses.push_back(reinterpret_cast<const void*>(static_cast<quintptr>(address)));
    }
    return addresses;
}
