// Grouping of the importer's identified files into assets. Split multichannel recordings come as one mono
// file per channel with a common base name and a channel suffix (Rain.L.wav, Rain.R.wav); the files of a
// library arrive sorted, so the files of one set arrive one after another. They are collected while the
// base name stays the same, and every complete set becomes one asset whose files stand in the set's
// channel order; every other file becomes an asset of its own. Each asset made is reported to the
// listener through the progress event.
#pragma once

#include "jobs/importer/ImportRecords.h"

// With a file: the grouping owns the file info and the metadata from here on. Without one (both null),
// when the library's file list is exhausted: every pending file is made into assets.
void groupImportedFile(SImporterState& state, ImportLibraryRecord& record, CFileMediaInfo* fileMediaInfo,
                       CMediaFileMetadata* metadata);
