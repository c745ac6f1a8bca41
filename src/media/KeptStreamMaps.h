// What walking a file's frames or pages found (a stream map: where they lie, where they play, what was
// lost), kept for the run by the file's identity (device, inode, size, modification time, and which of its
// bytes the stream is), so that identification, the record check and every reader of one file ask it of
// one walk instead of walking the file again at each open. A file saved over since, or replaced by another
// at its path, has another identity and is walked anew. A file's times are only as fine as its file
// system stamps them (a second, two on FAT cards, a clock tick on ext4): one written over at its size within
// the tick it was walked in keeps its identity, so a map is kept only when the file's times were older than
// the walk by more than that; a file written just before is walked again at each open until it has settled.
// The most recently used maps are kept, as many as a bound on their bytes allows: a conversion asks of one
// file after another, and a window shows a few files at once. The bound is on bytes, not on maps: the map of
// a long file walked frame by frame holds megabytes, that of an intact file's header a few hundred bytes,
// and an import identifies thousands of those.
//
// Each format keeps its own type of map under its own kind; a kind is only ever kept with that type.
// Maps are kept whole and never changed after: a reader that learns more keeps a new map in place of the
// old. Files are identified and read on worker threads as well as the main one, so every call is safe from
// any thread.
#pragma once

#include "media/codecs/AudioCodecCallbacks.h"

#include <memory>

enum class EStreamMapKind : UInt32 {
    kFLAC,
    kOggFLAC,
    kMPEGAudio,
    kOggVorbis,
};

// The bound on the bytes of the maps kept, of every kind together. The map kept last stays even where it
// alone is larger: its reader holds it anyway, and a file that large would otherwise be walked again at
// every open.
inline constexpr size_t kMostKeptStreamMapBytes = size_t(64) << 20;
// What keeping a map costs beyond the map's own bytes (its entry and index), counted against the bound.
inline constexpr size_t kKeptStreamMapEntryBytes = 256;

// The margin a file's times must be older than the identity's taking by for a map of it to be kept: the
// coarsest stamps (FAT's two seconds) where the times have no fraction, else a tenth of a second (the clock
// ticks file systems stamp by are a few milliseconds).
inline constexpr SInt64 kWholeSecondTimesMargin = 2'000'000'000;
inline constexpr SInt64 kFineTimesMargin = 100'000'000;
// Whether no write after the identity was taken could leave the file's times as the identity has them.
bool isSettledStreamIdentity(const SAudioStreamIdentity& identity);

// The map kept of the kind for the stream; none when none is kept.
std::shared_ptr<const void> findKeptStreamMap(const SAudioStreamIdentity& identity, EStreamMapKind kind);
// Keeps the map for the stream in place of any of its kind kept before (nothing when the stream's identity
// hasn't settled, or on a job's worker whose stop was asked for: the map stays its reader's alone), forgetting the least recently
// used ones while the kept maps' bytes are more than the bound. `mapBytes` is what the map holds, its
// vectors' storage included.
void keepStreamMap(const SAudioStreamIdentity& identity, EStreamMapKind kind, std::shared_ptr<const void> map,
                   size_t mapBytes);
// The bytes the kept maps count against the bound, their entries' included.
size_t getKeptStreamMapBytes();

template <typename TMap>
std::shared_ptr<const TMap> findKeptStreamMap(const SAudioStreamIdentity& identity, EStreamMapKind kind)
{
    return std::static_pointer_cast<const TMap>(findKeptStreamMap(identity, kind));
}
