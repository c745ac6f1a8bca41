#pragma once

#include "toolbox/LiveObjects.h"

#include <QByteArray>

#include <optional>
#include <vector>

// Drags between our own lists carry objects by address. The payload also carries the process id
// and a token made at random once per run, so a drop coming from another process (or another run)
// is refused, and every address is checked against the live objects before it is used.
namespace InProcessDragData {

// "<pid> <token> <address> <address> …", all in hexadecimal.
QByteArray encode(const std::vector<const void*>& objects);

// The addresses, or nothing when the payload is damaged or was not made by this run.
std::optional<std::vector<const void*>> decodeAddresses(const QByteArray& data);

// The objects of the payload that are still alive, in payload order; nothing when the payload is
// foreign or damaged. Addresses of objects that are gone are left out.
template <typename T> std::optional<std::vector<T*>> resolve(const QByteArray& data, LiveObjects::Kind kind)
{
    std::optional<std::vector<const void*>> addresses = decodeAddresses(data);
    if (!addresses)
        return std::nullopt;
    std::vector<T*> objects;
    objects.reserve(addresses->size());
    for (const void* address : *addresses)
        if (LiveObjects::contains(kind, address))
            objects.push_back(static_cast<T*>(const_cast<void*>(address)));
    return objects;
}

} // namespace InProcessDragData
