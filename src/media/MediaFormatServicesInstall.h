// What the media layer supplies to the metadata items of the library below it (library/
// MediaFormatServices.h). The media layer's start-up list (MediaStartup.h) installs the table after its
// registries are filled and before the application's metadata set-up runs.
#pragma once

#include "library/CMetadataRegistry.h"

// The converter between an ID3 attached picture and MP4 cover art, by the found item: 'APIC' gives the
// 'M4Cv' item data of the provider's picture; any other item (the 'M4Cv' side) gives the ID3v2.3 frame
// body of the provider's cover art as a front cover (picture type 3) without description.
CData convertID3PictureAndMP4CoverArt(UInt32 foundItemID, const CMetadataValueProvider& provider);

// Installs the media layer's table: the codec registry's decoder names and the picture converter. The
// file type and video codec names are not supplied yet: their entries stay empty and answer the table's
// defaults.
void installMediaFormatServices();
