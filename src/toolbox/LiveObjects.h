#pragma once

#include <cstdint>

// Addresses of the objects that exist right now, by kind. Data that names an object by its
// address (a drag inside the application) is checked here before the address is used, so a
// stale or forged address is refused instead of dereferenced.
//
// Each object's life has a number of its own. An object held across a wait (a sheet, a question)
// is the same one afterwards only when the number is the same: another object of the kind may have
// been made at the address meanwhile.

namespace LiveObjects {

enum class Kind { kMediaAsset, kMediaAssetSet };

void add(Kind kind, const void* object);
void remove(Kind kind, const void* object);
bool contains(Kind kind, const void* object);
// The number of the life of the object living at the address: never 0, never given to another life; 0
// when nothing of the kind lives there.
uint64_t life(Kind kind, const void* object);

} // namespace LiveObjects
