#pragma once

// Addresses of the objects that exist right now, by kind. Data that names an object by its
// address (a drag inside the application) is checked here before the address is used, so a
// stale or forged address is refused instead of dereferenced.

namespace LiveObjects {

enum class Kind { kMediaAsset, kMediaAssetSet };

void add(Kind kind, const void* object);
void remove(Kind kind, const void* object);
bool contains(Kind kind, const void* object);

} // namespace LiveObjects
