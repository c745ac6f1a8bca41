/*
 * Turns values into items of an 'ilst' atom: addDataItem wraps the bytes in a 'data' atom inside a
 * container of the item's type, and addStringItem passes through it.
 */
#include "media/mp4/CMetadataAtomContainer.h"

#include "media/mp4/MP4AtomSwapping.h"

CMetadataAtomContainer::CMetadataAtomContainer() : CAtomContainer('ilst') {}

CMetadataAtomContainer::~CMetadataAtomContainer()
{
    // Containers only link their children, so both lists are deleted here.
    for (UInt32 index = 0; index < mItemAtoms.getCount(); index++)
        delete mItemAtoms[index];
    for (UInt32 index = 0; index < mDataAtoms.getCount(); index++)
        delete mDataAtoms[index];
}

void CMetadataAtomContainer::addStringItem(UInt32 atomType, const CString& text)
{
    addDataItem(atomType, kDataFlagsUTF8, text.getData(CString::kEncodingUTF8));
}

// Flags keep their low 24 bits: 21 becomes the bytes 00 00 00 15.
void CMetadataAtomContainer::addDataItem(UInt32 atomType, UInt32 flags, const CData& bytes)
{
    // Version and flags are bytes, big-endian as they stand; the swap procedure converts the locale.
    const UInt8 header[8] = {0, UInt8(flags >> 16), UInt8(flags >> 8), UInt8(flags), 0, 0, 0, 0};
    auto* data = new CAtom('data', mp4swap::data);
    mDataAtoms.add(data);
    data->appendData(CData(header, sizeof(header)));
    data->appendData(bytes);
    auto* item = new CAtomContainer(atomType);
    mItemAtoms.add(item);
    item->addAtom(data);
    addAtom(item);
}
