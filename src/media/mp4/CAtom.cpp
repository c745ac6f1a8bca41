/*
 * Walks atom headers into a tree, loads contents on demand and writes built trees out. readAtoms
 * goes through the top level, and sNewReadAtom makes each atom plain or a container, whose
 * constructor walks its own children the same way. All of them share one file and its position, so
 * each walk seeks to the next header itself after making a child. mCurrentOrder records which byte
 * order the loaded contents are in, and both getData and write convert only when it differs from
 * the order they need.
 */
#include "media/mp4/CAtom.h"

#include "media/files/CMediaFile.h"
#include "toolbox/Assertion.h"

#include <limits>

namespace {

UInt32 sSwap32(UInt32 value)
{
    return __builtin_bswap32(value);
}

UInt64 sSwap64(UInt64 value)
{
    return __builtin_bswap64(value);
}

// Size and type of the atom at the file's position, and the header's length. At the end of the file the
// read's 'OSSt' -39.
ResultCode sReadHeader(CFileX& file, SInt32 order, UInt32& type, UInt64& totalSize, UInt64& headerLength)
{
    UInt64 start = file.getPos();
    UInt32 words[2];
    ResultCode result = file.readData(words, sizeof(words));
    if (result != kNoError)
        return result;
    UInt32 size = (order == kAtomByteOrderHost) ? words[0] : sSwap32(words[0]);
    type = (order == kAtomByteOrderHost) ? words[1] : sSwap32(words[1]);
    totalSize = size;
    if (size == 1) {
        UInt64 largeSize;
        result = file.readData(&largeSize, sizeof(largeSize));
        if (result != kNoError)
            return result;
        totalSize = (order == kAtomByteOrderHost) ? largeSize : sSwap64(largeSize);
    }
    // 8 for the short form, 16 when a size field of 1 is followed by the 64-bit size. The total
    // counts the header too, so callers check that it is no smaller than this length before they
    // subtract.
    headerLength = file.getPos() - start;
    return kNoError;
}

const SAtomContainerInfo* sFindContainerInfo(UInt32 parentType, UInt32 type,
                                             const TIArray<SAtomContainerInfo>& infos)
{
    for (UInt32 index = 0; index < infos.getCount(); index++) {
        const SAtomContainerInfo& info = infos[index];
        // The first match wins, so a '****' entry added before one for a specific parent hides it,
        // along with its skip.
        if ((info.mType == type) && ((info.mParentType == '****') || (info.mParentType == parentType)))
            return &info;
    }
    return nullptr;
}

CAtom* sNewReadAtom(UInt32 parentType, UInt32 type, UInt64 contentsSize, CFileX* file, SInt32 order,
                    UInt64 contentsOffset, const TIArray<SAtomContainerInfo>& infos, UInt32 depth)
{
    // Past the depth a declared container is only an atom: nothing outside can nest without end.
    const SAtomContainerInfo* info =
        (depth < kAtomMaxNestingDepth) ? sFindContainerInfo(parentType, type, infos) : nullptr;
    // readAtoms starts at depth 0 and each container hands its own depth on, so one made from
    // depth 15 carries 16 and its children are all plain atoms.
    if (info != nullptr)
        return new CAtomContainer(type, contentsSize, file, order, contentsOffset, info->mSkip, infos,
                                  depth + 1);
    return new CAtom(type, contentsSize, file, order, contentsOffset);
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// CAtom

CAtom::CAtom(UInt32 type, AtomSwapProc swapProc)
    : mCurrentOrder(kAtomByteOrderHost), mFileOrder(kAtomByteOrderHost), mSwapProc(swapProc), mType(type)
{
}

CAtom::CAtom(UInt32 type, UInt64 contentsSize, CFileX* file, SInt32 fileByteOrder, UInt64 contentsOffset)
    : mCurrentOrder(fileByteOrder), mFileOrder(fileByteOrder), mFile(file), mType(type),
      mContentsOffset(contentsOffset), mContentsSize(contentsSize)
{
}

CAtom::~CAtom() = default;

void CAtom::setSwapProc(AtomSwapProc swapProc)
{
    // May be installed after loading: getData tests the order on each call and converts once there
    // is a procedure. Until then it returns the bytes in file order.
    mSwapProc = swapProc;
}

void CAtom::appendData(const CData& data)
{
    // Created on the first append, so a built atom without data holds no contents and write gives
    // its 8-byte header alone.
    if (!mContents)
        mContents = std::make_unique<CData>();
    mContents->appendData(data);
    mContentsSize = mContents->getLength();
}

UInt64 CAtom::getSize() const
{
    return mContentsSize;
}

UInt32 CAtom::getContentsLength() const
{
    return mContents ? mContents->getLength() : 0;
}

UInt8* CAtom::getData()
{
    if (!mContents) {
        // Contents are cut to the file when read, so this is bounded by the file; a CData can't hold more
        // than 4 GiB, and no atom that a reader loads is anywhere near that.
        if ((mFile == nullptr) || (mContentsSize > std::numeric_limits<UInt32>::max()))
            return nullptr;
        // This moves the shared file position, so code that reads the same file must seek again
        // after getData.
        if (mFile->setPos(0, SInt64(mContentsOffset)) != kNoError)
            return nullptr;
        auto contents = std::make_unique<CData>(UInt32(mContentsSize));
        if ((mContentsSize != 0) &&
            (mFile->readData(contents->getMutableBytePtr(), mContentsSize) != kNoError))
            return nullptr;
        // Kept only after the whole read succeeded: a failed load leaves the atom unloaded, and
        // the next call tries again.
        mContents = std::move(contents);
    }
    UInt8* bytes = static_cast<UInt8*>(mContents->getMutableBytePtr());
    // The order test makes the swap happen once; a second swap would turn the fields back.
    if ((mCurrentOrder != kAtomByteOrderHost) && (mSwapProc != nullptr)) {
        mSwapProc(bytes, mContents->getLength(), kAtomByteOrderHost);
        mCurrentOrder = kAtomByteOrderHost;
    }
    return bytes;
}

ResultCode CAtom::write(CMediaFile& file, SInt32 targetOrder)
{
    // getSize is virtual, so a container's header already counts the write children that follow
    // it. Contents of 100 bytes give 108, and the sum has to fit the 32-bit field.
    UInt32 words[2] = {UInt32(getSize() + 8), mType};
    if (targetOrder != kAtomByteOrderHost) {
        words[0] = sSwap32(words[0]);
        words[1] = sSwap32(words[1]);
    }
    ResultCode result = file.write(&words[0], 4);
    if (result == kNoError)
        result = file.write(&words[1], 4);
    if ((result == kNoError) && mContents) {
        if ((targetOrder != mCurrentOrder) && (mSwapProc != nullptr)) {
            // Swaps the atom's own bytes, not a copy: a pointer got from getData earlier now sees
            // fields in the target order, until another getData call converts them back.
            mSwapProc(mContents->getMutableBytePtr(), mContents->getLength(), targetOrder);
            mCurrentOrder = targetOrder;
        }
        result = file.writeData(*mContents);
    }
    return result;
}

ResultCode writeAtom(CMediaFile& file, SInt32 order, UInt32 type, const CData& bytes)
{
    UInt32 words[2] = {bytes.getLength() + 8, type};
    if (order != kAtomByteOrderHost) {
        words[0] = sSwap32(words[0]);
        words[1] = sSwap32(words[1]);
    }
    ResultCode result = file.write(&words[0], 4);
    if (result == kNoError)
        result = file.write(&words[1], 4);
    if (result == kNoError)
        result = file.writeData(bytes);
    return result;
}

//----------------------------------------------------------------------------------------------------------------------
// CAtomContainer

CAtomContainer::CAtomContainer(UInt32 type, AtomSwapProc swapProc) : CAtom(type, swapProc) {}

// The base atom gets only the skipped bytes, cut to the contents, so getData on a container loads
// its own fields and not its children.
CAtomContainer::CAtomContainer(UInt32 type, UInt64 contentsSize, CFileX* file, SInt32 fileByteOrder,
                               UInt64 contentsOffset, UInt32 skip, const TIArray<SAtomContainerInfo>& infos,
                               UInt32 depth)
    : CAtom(type, std::min<UInt64>(skip, contentsSize), file, fileByteOrder, contentsOffset)
{
    // Without room for one 8-byte header after the skip there are no children. The check also
    // keeps the subtraction for the remaining bytes from going below zero.
    if (contentsSize < UInt64(skip) + 8)
        return;
    const UInt64 childrenStart = contentsOffset + skip;
    const UInt64 remaining = contentsSize - skip;
    UInt64 start = childrenStart;
    if (file->setPos(0, SInt64(start)) != kNoError)
        return;
    for (;;) {
        UInt32 childType;
        UInt64 totalSize, headerLength;
        if (sReadHeader(*file, fileByteOrder, childType, totalSize, headerLength) != kNoError)
            return;
        UInt64 position = start + headerLength;
        // Size 0 ("to the end") and sizes below the header end the list: reading them again would loop.
        if (totalSize < headerLength)
            return;
        // The loop makes sure of 8 bytes only, but a header with a 64-bit size takes 16. With 8
        // remaining, used would be 16 and the subtraction below would wrap.
        UInt64 used = position - childrenStart;
        if (used > remaining)
            return;
        UInt64 childSize = totalSize - headerLength;
        // Cuts a child to its parent: with 100 bytes remaining, a first child that claims 500
        // after its 8-byte header gets 92.
        if (childSize > remaining - used)
            childSize = remaining - used;
        mReadAtoms.add(sNewReadAtom(type, childType, childSize, file, fileByteOrder, position, infos, depth));
        UInt64 next = position + childSize;
        // Needed because a child that is itself a container has moved the file position while
        // reading its own children.
        if (file->setPos(0, SInt64(next)) != kNoError)
            return;
        // Stops when no further header fits: of 100 bytes, a child ending at 92 leaves room for
        // one more, a child ending at 93 does not.
        if (next - childrenStart + 8 > remaining)
            return;
        start = next;
    }
}

CAtomContainer::~CAtomContainer() = default;

void CAtomContainer::addAtom(CAtom* atom)
{
    // Goes to the write list only; the count and the lookups below see just the children read from
    // the file.
    mWriteAtoms.add(atom);
}

UInt32 CAtomContainer::getNumAtoms() const
{
    return mReadAtoms.getCount();
}

CAtom* CAtomContainer::getAtomAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mReadAtoms.getCount()))
        return nullptr;
    return &mReadAtoms[index];
}

CAtom* CAtomContainer::getAtomOfType(UInt32 type) const
{
    // Gives the first child of the type, direct children only; repeated types have to be walked by
    // index.
    for (UInt32 index = 0; index < mReadAtoms.getCount(); index++) {
        if (mReadAtoms[index].getType() == type)
            return &mReadAtoms[index];
    }
    return nullptr;
}

UInt64 CAtomContainer::getSize() const
{
    UInt64 size = CAtom::getSize();
    // Each child adds its own full size and 8 for its header: own contents of 4 with children of
    // 10 and 20 make 4 + 18 + 28 = 50.
    for (UInt32 index = 0; index < mWriteAtoms.getCount(); index++)
        size += mWriteAtoms[index]->getSize() + 8;
    return size;
}

ResultCode CAtomContainer::write(CMediaFile& file, SInt32 targetOrder)
{
    // The header and own contents come first, then the children in the order they were added. A
    // failure stops the loop, and what was written before it stays in the file.
    ResultCode result = CAtom::write(file, targetOrder);
    for (UInt32 index = 0; (result == kNoError) && (index < mWriteAtoms.getCount()); index++)
        result = mWriteAtoms[index]->write(file, targetOrder);
    return result;
}

//----------------------------------------------------------------------------------------------------------------------
// SAtomList

SAtomList* createAtomList()
{
    return new SAtomList;
}

void destroyAtomList(SAtomList*& list)
{
    delete list;
    list = nullptr;
}

void addContainerInfo(SAtomList& list, UInt32 parentType, UInt32 type, UInt32 skip)
{
    // Has to be called before readAtoms, which consults the table as it meets each atom; later
    // entries don't change atoms already made.
    list.mContainerInfos.add(new SAtomContainerInfo{parentType, type, skip});
}

ResultCode readAtoms(SAtomList& list, CFileX& file, SInt32 fileByteOrder)
{
    ResultCode result = file.isOpen() ? file.setPos(0, 0) : file.open(CFileX::kOpenModeRead);
    if (result != kNoError)
        return result;
    const UInt64 fileSize = file.getSize();
    if (fileSize < 8)
        return kNoError;
    UInt64 start = 0;
    for (;;) {
        UInt32 type;
        UInt64 totalSize, headerLength;
        result = sReadHeader(file, fileByteOrder, type, totalSize, headerLength);
        if (result != kNoError)
            return result;
        UInt64 position = start + headerLength;
        // A size field of 0 fails here too, as 0 is below the 8 bytes of its header.
        if (totalSize < headerLength)
            return kAtomBadSizeError;
        UInt64 contentsSize = totalSize - headerLength;
        UInt64 available = (fileSize > position) ? fileSize - position : 0;
        // In a file of 1000 bytes, an atom at 900 that claims 500 has its contents start at 908
        // and cut from 492 to 92.
        if (contentsSize > available)
            contentsSize = available;
        // Parent type 0 and depth 0 mark the top level. A container reads its whole subtree in
        // this call, hence the seek that follows.
        list.mAtoms.add(
            sNewReadAtom(0, type, contentsSize, &file, fileByteOrder, position, list.mContainerInfos, 0));
        start = position + contentsSize;
        result = file.setPos(0, SInt64(start));
        if (result != kNoError)
            return result;
        // Up to 7 stray bytes after the last atom are ignored and the read still succeeds.
        if (start + 8 > fileSize)
            return kNoError;
    }
}

UInt32 getNumAtoms(const SAtomList& list)
{
    return list.mAtoms.getCount();
}

CAtom* getAtomAtIndex(const SAtomList& list, UInt32 index)
{
    if (AssertFailIf(index >= list.mAtoms.getCount()))
        return nullptr;
    return &list.mAtoms[index];
}

CAtom* getAtomOfType(const SAtomList& list, UInt32 type)
{
    // Searches the top level alone; a nested atom is found through its container's getAtomOfType.
    for (UInt32 index = 0; index < list.mAtoms.getCount(); index++) {
        if (list.mAtoms[index].getType() == type)
            return &list.mAtoms[index];
    }
    return nullptr;
}
