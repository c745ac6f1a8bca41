// The nested boxes of atom-based files (MPEG-4 and QuickTime): every atom is a size, a four-character type
// and contents; a container atom's contents are more atoms after a few fixed bytes of its own. A file is
// read into a top-level list (SAtomList) whose container table says which types nest; a writer builds a
// tree of fresh atoms and writes it out.
//
// Read atoms keep their contents on disk until getData asks for them, so a walk over the headers and a few
// small tables never loads the audio. Contents are converted between the file's byte order and the host's
// by a byte-swap procedure per atom type that the caller installs: callers read and fill the fixed fields
// as plain host-order numbers.
//
// Everything read is outside data: sizes are checked against the file and the parent, a size smaller than
// its header ends the list (at the top level it fails the read), and nesting stops at a fixed depth.
#pragma once

#include "framework/CFileX.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"

#include <memory>

class CMediaFile;

constexpr OSType kAtomErrorDomain = 'Atom';
// A top-level atom whose size is smaller than its header.
constexpr ResultCode kAtomBadSizeError = makeResultCode(kAtomErrorDomain, 0);

// Byte orders of atom contents: the host's (little-endian), in which callers read and fill fields, and the
// big-endian order of MPEG-4 files.
enum EAtomByteOrder : SInt32 {
    kAtomByteOrderBigEndian = 0,
    kAtomByteOrderHost = 1,
};

// Converts, in place, the fixed numeric fields of one atom type to the target order. It must stay within
// the length, convert nothing when the length is below the type's fixed part, and take a table's entry
// count in host order (before converting to big-endian, after converting to host).
using AtomSwapProc = void (*)(void* bytes, UInt32 length, SInt32 targetOrder);

// Container types nest only this deep; deeper atoms are read as plain atoms.
constexpr UInt32 kAtomMaxNestingDepth = 16;

// One declared container type: the parent it must sit in ('****' any, 0 the top level) and the bytes of its
// own before its first child.
struct SAtomContainerInfo
{
    UInt32 mParentType;
    UInt32 mType;
    UInt32 mSkip;
};

class CAtom
{
public:
    // For building: host order, no contents.
    CAtom(UInt32 type, AtomSwapProc swapProc = nullptr);
    // For reading: the contents stay in the file (not owned, kept open by the caller) until getData.
    CAtom(UInt32 type, UInt64 contentsSize, CFileX* file, SInt32 fileByteOrder, UInt64 contentsOffset);
    CAtom(const CAtom&) = delete;
    CAtom& operator=(const CAtom&) = delete;
    virtual ~CAtom();

    void setSwapProc(AtomSwapProc swapProc);
    // Appends bytes in the atom's current order (host order for built atoms).
    void appendData(const CData& data);

    UInt32 getType() const { return mType; }
    // The contents bytes, header excluded; a container adds its write children.
    virtual UInt64 getSize() const;
    UInt64 getOffset() const { return mContentsOffset; }
    // The contents in host order, loaded and converted on the first call; null when they can't be read.
    // The length is getContentsLength().
    UInt8* getData();
    // The contents size as far as getData holds it (0 before loading or when loading failed).
    UInt32 getContentsLength() const;

    // Header (32-bit size form) and contents in the target order; the first failing write's code, else 0.
    [[nodiscard]] virtual ResultCode write(CMediaFile& file, SInt32 targetOrder);
    virtual bool isContainer() const { return false; }

protected:
    SInt32 mCurrentOrder;
    SInt32 mFileOrder;
    AtomSwapProc mSwapProc = nullptr;
    std::unique_ptr<CData> mContents;
    CFileX* mFile = nullptr;
    UInt32 mType;
    UInt64 mContentsOffset = 0;
    UInt64 mContentsSize = 0;
};

// Writes one atom directly: size and type in the order, then the bytes as they are.
[[nodiscard]] ResultCode writeAtom(CMediaFile& file, SInt32 order, UInt32 type, const CData& bytes);

class CAtomContainer : public CAtom
{
public:
    CAtomContainer(UInt32 type, AtomSwapProc swapProc = nullptr);
    // Reads the children at once (headers only). Its own contents are the first `skip` bytes. Never fails:
    // a damaged child ends the list, the children read so far stay.
    CAtomContainer(UInt32 type, UInt64 contentsSize, CFileX* file, SInt32 fileByteOrder,
                   UInt64 contentsOffset, UInt32 skip, const TIArray<SAtomContainerInfo>& infos,
                   UInt32 depth = 1);
    ~CAtomContainer() override;

    // A child to write; not owned, kept alive by the caller until this container is written and gone.
    void addAtom(CAtom* atom);

    UInt32 getNumAtoms() const;
    // An index at or past the count is a fatal precondition (fall-back: none).
    CAtom* getAtomAtIndex(UInt32 index) const;
    CAtom* getAtomOfType(UInt32 type) const;

    // Own contents plus every write child with its header; read children are never written back.
    UInt64 getSize() const override;
    [[nodiscard]] ResultCode write(CMediaFile& file, SInt32 targetOrder) override;
    bool isContainer() const override { return true; }

private:
    TIArray<CAtom> mReadAtoms;
    TPtrArray<CAtom*> mWriteAtoms;
};

// The top level of one file.
struct SAtomList
{
    TIArray<CAtom> mAtoms;
    TIArray<SAtomContainerInfo> mContainerInfos;
};

SAtomList* createAtomList();
void destroyAtomList(SAtomList*& list);
void addContainerInfo(SAtomList& list, UInt32 parentType, UInt32 type, UInt32 skip);
// Opens the file for reading when it isn't open (it stays open) and reads the top-level atoms. A file
// below 8 bytes gives no atoms and 0; a top-level atom smaller than its header kAtomBadSizeError; a read
// or seek failure its code. Atoms read before a failure stay in the list.
[[nodiscard]] ResultCode readAtoms(SAtomList& list, CFileX& file, SInt32 fileByteOrder);
UInt32 getNumAtoms(const SAtomList& list);
CAtom* getAtomAtIndex(const SAtomList& list, UInt32 index);
CAtom* getAtomOfType(const SAtomList& list, UInt32 type);
