// Album artwork that iTunes keeps beside its library: one ".itc" file per track in the "Album Artwork"
// folder of the music folder, under "Cache" or "Download", in folders named after the last three digits
// of the track's persistent ID. The file is a head followed by blocks; each block holds one image of the
// album at some size, and the largest image is the one taken.
//
// The files come from outside, so every length and offset is checked against the bytes that are there:
// a damaged file gives no artwork and never a read outside the file or a walk that does not end.
#pragma once

#include "framework/CFolderX.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CMediaAsset;

// The longest image data of the blocks of an artwork file's contents; empty when there is none. The walk
// starts after the head (the big-endian length at byte 0) and stops at a block shorter than 12 bytes or
// running past the end. A block's image data starts at the big-endian offset at its byte 8 and runs to
// its end; an offset below 12 or past the block's end gives none. Of equally long images the first wins.
CData getITunesArtworkImageData(const CData& fileContents);

// The folders below the artwork root and the file name of a track's artwork: the library's persistent
// ID L, then the values of the ID P's last, second-to-last and third-to-last hexadecimal digits, each as
// two decimal digits ("00" to "15"), then "L-P.itc". False when an ID is not made of letters and digits
// only, or P ends in fewer than three hexadecimal digits: such an ID can't name a file of the cache.
bool getITunesArtworkPathComponents(const CString& libraryPersistentID, const CString& persistentID,
                                    TArray<CString>& components);

// Sets the image on the asset by its first file's type: MPEG-4 cover art for 'MP4 ' files, an ID3
// front-cover picture with no description for 'MP3 ' files. False (nothing set) for other types and for
// data that is neither PNG nor JPEG.
bool setITunesArtworkOnAsset(CMediaAsset& asset, const CData& imageData);
