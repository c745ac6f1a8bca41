// The 'ilst' atom a writer fills with iTunes-style items: each item is a container of the item's type
// holding one 'data' atom (version 0, 24-bit flags saying how the value reads, a 4-byte locale of 0, then
// the value). The container owns every atom it makes, so a tree that holds it stays whole until it goes.
#pragma once

#include "media/mp4/CAtom.h"

class CMetadataAtomContainer : public CAtomContainer
{
public:
    // Flags of the 'data' atom: the value's kind.
    enum : UInt32 {
        kDataFlagsBinary = 0,
        kDataFlagsUTF8 = 1,
        kDataFlagsJPEG = 13,
        kDataFlagsPNG = 14,
        kDataFlagsInteger = 21,
    };

    CMetadataAtomContainer();
    ~CMetadataAtomContainer() override;

    // The text's UTF-8 bytes, without terminator, with flags 1.
    void addStringItem(UInt32 atomType, const CString& text);
    void addDataItem(UInt32 atomType, UInt32 flags, const CData& bytes);

private:
    TPtrArray<CAtom*> mDataAtoms;
    TPtrArray<CAtomContainer*> mItemAtoms;
};
