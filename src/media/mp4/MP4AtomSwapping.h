// The byte-swap procedures of the MPEG-4 atoms the reader and writer look into (see CAtom.h for their
// contract). Each converts the fixed numeric fields of its atom between big-endian and host order, stays
// within the length it is given and converts nothing below its atom's fixed part.
#pragma once

#include "media/mp4/CAtom.h"

namespace mp4swap {

void ftyp(void* bytes, UInt32 length, SInt32 targetOrder);
void mvhdVersion0(void* bytes, UInt32 length, SInt32 targetOrder);
void mvhdVersion1(void* bytes, UInt32 length, SInt32 targetOrder);
void tkhdVersion0(void* bytes, UInt32 length, SInt32 targetOrder);
void tkhdVersion1(void* bytes, UInt32 length, SInt32 targetOrder);
void mdhd(void* bytes, UInt32 length, SInt32 targetOrder);
void hdlr(void* bytes, UInt32 length, SInt32 targetOrder);
void smhd(void* bytes, UInt32 length, SInt32 targetOrder);
void dref(void* bytes, UInt32 length, SInt32 targetOrder);
void stsd(void* bytes, UInt32 length, SInt32 targetOrder);
void stts(void* bytes, UInt32 length, SInt32 targetOrder);
void stsc(void* bytes, UInt32 length, SInt32 targetOrder);
void stsz(void* bytes, UInt32 length, SInt32 targetOrder);
void stco(void* bytes, UInt32 length, SInt32 targetOrder);
void co64(void* bytes, UInt32 length, SInt32 targetOrder);
void data(void* bytes, UInt32 length, SInt32 targetOrder);

} // namespace mp4swap
