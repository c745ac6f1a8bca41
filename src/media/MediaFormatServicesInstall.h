// What the media layer supplies to the metadata items of the library below it (library/
// MediaFormatServices.h). The media file registry's start-up installs the table after the registries are
// filled, before the application's metadata set-up runs.
#pragma once

#include "library/CMetadataRegistry.h"

// The converter between an ID3 attached picture and MP4 cover art, by the found item: 'APIC' gives the
// 'M4Cv' item data of the provider's picture; any other item (the 'M4Cv' side) gives the ID3v2.3 frame
// body of the provider's cover art as a front cover (picture type 3) without description.
CData convertID3PictureAndMP4CoverArt(UInt32 foundItemID, const CMetadataValueProvider& provider);

// The converters between an ID3 comment and the comment texts of the other families. A text becomes the
// 'COMM' body {"eng", no description, text} (empty data for an empty text). A 'COMM' body gives its text;
// a comment whose description starts with "iTun" holds iTunes' machine data (volume, gapless offsets)
// and gives the empty text.
CData convertTextToID3Comment(UInt32 foundItemID, const CMetadataValueProvider& provider);
CString convertID3CommentToText(UInt32 foundItemID, const CMetadataValueProvider& provider);

// Installs the media layer's table: the codec registry's decoder names, the media file registry's file
// type and video codec names, the picture converter and the comment converters. A file type no format
// registered (one named by a database from elsewhere) and a video codec of such a type are "Unknown": the
// table never reaches the registry's fatal check for a type without a read info.
void installMediaFormatServices();

// The entries of the table for the media file registry's names.
CString getMediaFileTypeNameOrUnknown(UInt32 fileTypeID);
CString getMediaFileVideoCodecNameOrUnknown(UInt32 readInfoSelector, UInt32 codecID);
