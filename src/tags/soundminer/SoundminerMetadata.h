// The Soundminer metadata family 'SNDM': the catalogue fields (description, category, keywords, CD and
// track titles, …) that sound-library tools keep in a block of keyed text records, carried by WAVE and AIFF
// files as the body of an 'SNDM' chunk. The block is only read: the program never writes one.
//
// Block: records packed from offset 0, each
//   0  4  record size, big-endian, counting this 12-byte header and the text
//   4  4  key: 0xA9 and three ASCII letters ("©des")
//   8  2  text length, big-endian; 0 ends the block
//  10  2  must be 0; anything else ends the block
//  12  n  the text, UTF-8
#pragma once

#include "library/CMetadataItem.h"

inline constexpr UInt32 kSoundminerFamilyID = 'SNDM';

// A string item of the family, named by getSoundminerMetadataItemName. A clone is a plain string item.
class CSoundminerStringMetadataItem : public CStringMetadataItem
{
public:
    explicit CSoundminerStringMetadataItem(UInt32 itemID);
    ~CSoundminerStringMetadataItem() override;
protected:
    bool showsStoredText() const override { return true; }
};

// "Soundminer".
CString getSoundminerMetadataFamilyName();
// The item's column title ("Track Title"), qualified "Track Title (Soundminer)"; empty for an ID outside
// the family.
CString getSoundminerMetadataItemName(UInt32 itemID, bool qualified);

// Stores the values of the block's records in the storage: the text of a known key under its item (a later
// record of the same key replacing an earlier one), 'SMBP' as the unsigned number its text starts with.
// The key ©bex is skipped; any other key is logged. Reading ends, keeping what was read, at a record whose
// size is below 12 or beyond the block, whose text length is 0 or more than the record holds, or whose
// bytes 10–11 are not 0; 12 or fewer bytes left over are ignored.
void parseSoundminerData(const CData& block, CMetadataValueStorage& storage);

// Registers the family (category 128) and its 15 items in the shared metadata registry. Called once from
// the media start-up list.
void registerSoundminerFamily();
