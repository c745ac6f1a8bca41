// The atom tree over hand-made files: header forms, sizes that lie, lazy loading and conversion, nesting
// limits, and writing built atoms.
#include "media/mp4/CAtom.h"

#include "../../TemporaryFolder.h"
#include "MP4Fixtures.h"
#include "media/files/CMediaFile.h"

#include <gtest/gtest.h>

using namespace mp4test;

namespace {

// Checks that raw bytes written to a temporary file become a tree of atoms, and that atoms built
// in memory become the right bytes. Each test gets a fresh list from SetUp, adds any container
// rules before calling readAtoms, then inspects the atoms found. File contents are fetched later,
// through getData, so the file object has to outlive the read. Conversion is observed through a
// swap procedure that reverses four bytes and counts its calls.
class AtomTree : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        mList = createAtomList();
    }
    void TearDown() override
    {
        destroyAtomList(mList);
        CTestFolderFixture::TearDown();
    }

    // Writes the bytes to one fixed name and keeps the open-file object in mFile, because getData
    // may need it after readAtoms has returned. Building the string from a range keeps the zero
    // bytes that fill most headers. A second call replaces both the file and the object, so the
    // earlier reference dies.
    CFileX& fileOf(const Bytes& bytes)
    {
        makeFile("atoms", std::string(bytes.begin(), bytes.end()));
        mFile = std::make_unique<CFileX>(CURLX(CString(pathOf("atoms")), false, 0));
        return *mFile;
    }

    SAtomList* mList = nullptr;
    std::unique_ptr<CFileX> mFile;
};

// Builds the long header form: a 32-bit size of 1, the type, then a 64-bit size that counts the 16
// header bytes too. Five contents bytes therefore give a size of 21.
Bytes sLargeSizeAtom(const std::string& type, const Bytes& contents)
{
    Bytes bytes;
    put32(bytes, 1);
    putType(bytes, type);
    put64(bytes, contents.size() + 16);
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    return bytes;
}

// Shared by the whole file and also raised by the writing test, so a test that checks the count
// must zero it first.
int sSwapCalls = 0;
// Swaps the first 32-bit word and counts its calls.
void sCountingSwap(void* bytes, UInt32 length, SInt32)
{
    sSwapCalls++;
    // Reversing four bytes undoes itself, so a conversion run twice would show up as the original
    // bytes. Shorter contents are counted but left unchanged.
    if (length >= 4) {
        auto* b = static_cast<UInt8*>(bytes);
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
}

} // namespace

TEST_F(AtomTree, ReadsTheHeaderFormsAndCutsWhatRunsPastTheFile)
{
    // The final atom is 11 bytes long, which puts the low byte of its size field 8 from the end.
    // Setting it to 108 means an 8-byte header plus 100 bytes of contents.
    Bytes bytes =
        concat({atom("ftyp", Bytes(4, 1)), sLargeSizeAtom("wide", Bytes(5, 2)), atom("last", Bytes(3, 3))});
    // The last atom claims 100 contents bytes; 3 are there.
    bytes[bytes.size() - 8] = 108;
    ASSERT_EQ(readAtoms(*mList, fileOf(bytes), kAtomByteOrderBigEndian), kNoError);
    ASSERT_EQ(getNumAtoms(*mList), 3u);
    CAtom* wide = getAtomAtIndex(*mList, 1);
    EXPECT_EQ(wide->getType(), UInt32('wide'));
    // The first atom takes 8 + 4 = 12 bytes and the long header 16, so the offset points at the
    // contents, not at the atom's start.
    EXPECT_EQ(wide->getOffset(), 12u + 16u);
    EXPECT_EQ(wide->getSize(), 5u);
    CAtom* last = getAtomOfType(*mList, 'last');
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getSize(), 3u);
    ASSERT_NE(last->getData(), nullptr);
    EXPECT_EQ(last->getData()[2], 3);
}

TEST_F(AtomTree, ShortFilesAndSizesBelowTheHeader)
{
    struct SCase
    {
        const char* mName;
        Bytes mBytes;
        ResultCode mResult;
        UInt32 mAtoms;
    };
    Bytes sizeZero = concat({atom("ftyp", Bytes(4, 0)), Bytes{0, 0, 0, 0, 'm', 'd', 'a', 't', 1, 2, 3}});
    Bytes sizeSeven = concat({atom("ftyp", Bytes(4, 0)), Bytes{0, 0, 0, 7, 'f', 'r', 'e', 'e', 0, 0}});
    Bytes wideTooSmall = concat({atom("ftyp", Bytes(4, 0)), sLargeSizeAtom("wide", Bytes(2, 0))});
    // The atom is 18 bytes long and its 64-bit size ends at index 15, 3 from the end. Writing 15
    // there makes the size one less than its own header.
    wideTooSmall[wideTooSmall.size() - 3] = 15;
    // A bad size stops the read with an error, yet the ftyp atom before it stays in the list,
    // hence a count of 1. A tail too short for a header is no error.
    const SCase cases[] = {
        {"fewer than 8 bytes", Bytes{0, 0, 0, 7, 'f', 'r', 'e'}, kNoError, 0},
        {"size 0 at the top", sizeZero, kAtomBadSizeError, 1},
        {"size below the header", sizeSeven, kAtomBadSizeError, 1},
        {"64-bit size below its header", wideTooSmall, kAtomBadSizeError, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The list would otherwise keep the previous case's atoms and spoil the count. TearDown
        // destroys the last one.
        destroyAtomList(mList);
        mList = createAtomList();
        EXPECT_EQ(readAtoms(*mList, fileOf(c.mBytes), kAtomByteOrderBigEndian), c.mResult);
        EXPECT_EQ(getNumAtoms(*mList), c.mAtoms);
        mFile.reset();
    }
}

TEST_F(AtomTree, ContainersReadTheirChildrenWithinTheirOwnBytes)
{
    // 'meta' has 4 bytes of its own; its second child claims more than the parent holds, its third has
    // size 0 and ends the list, so the fourth is never read.
    Bytes second = atom("two ", Bytes(6, 2));
    // The real size is 14. Claiming 200 runs past the end of meta, so the child is cut to the 6
    // contents bytes that are left.
    second[3] = 200;
    Bytes meta = atom("meta", concat({Bytes{9, 9, 9, 9}, atom("one ", Bytes(2, 1)), second}));
    Bytes moov = atom("moov", {atom("kid1", Bytes(1, 1)), Bytes{0, 0, 0, 0, 'z', 'e', 'r', 'o'},
                               atom("kid3", Bytes(1, 3))});
    // Rules must be in place before the read, since they decide which atoms are opened as
    // containers. The last argument is the number of the container's own bytes ahead of its first
    // child, and '****' accepts any parent.
    addContainerInfo(*mList, 0, 'moov', 0);
    addContainerInfo(*mList, '****', 'meta', 4);
    ASSERT_EQ(readAtoms(*mList, fileOf(concat({meta, moov})), kAtomByteOrderBigEndian), kNoError);
    auto* metaAtom = static_cast<CAtomContainer*>(getAtomOfType(*mList, 'meta'));
    ASSERT_TRUE(metaAtom->isContainer());
    // A container's size covers just its own 4 bytes; the children are not counted in it.
    EXPECT_EQ(metaAtom->getSize(), 4u);
    ASSERT_EQ(metaAtom->getNumAtoms(), 2u);
    EXPECT_EQ(metaAtom->getAtomAtIndex(1)->getSize(), 6u);
    auto* moovAtom = static_cast<CAtomContainer*>(getAtomOfType(*mList, 'moov'));
    ASSERT_TRUE(moovAtom->isContainer());
    // Inside a container a size of 0 ends the children quietly, whereas at the top level it gives
    // kAtomBadSizeError.
    ASSERT_EQ(moovAtom->getNumAtoms(), 1u);
    EXPECT_EQ(moovAtom->getAtomOfType('kid3'), nullptr);
}

TEST_F(AtomTree, NestingStopsAtItsDepth)
{
    // A box that contains itself, far deeper than the limit.
    Bytes nested = atom("deep", Bytes{1});
    for (int level = 0; level < 200; level++)
        nested = atom("deep", nested);
    addContainerInfo(*mList, '****', 'deep', 0);
    ASSERT_EQ(readAtoms(*mList, fileOf(nested), kAtomByteOrderBigEndian), kNoError);
    CAtom* atom = getAtomAtIndex(*mList, 0);
    UInt32 depth = 0;
    // The walk goes down until an atom was not opened as a container. With 201 boxes nested, it is
    // the limit that stops it, and the box there stays a plain atom.
    while (atom->isContainer()) {
        ASSERT_EQ(static_cast<CAtomContainer*>(atom)->getNumAtoms(), 1u);
        atom = static_cast<CAtomContainer*>(atom)->getAtomAtIndex(0);
        depth++;
    }
    EXPECT_EQ(depth, kAtomMaxNestingDepth);
}

TEST_F(AtomTree, GetDataLoadsAndConvertsOnce)
{
    ASSERT_EQ(readAtoms(*mList, fileOf(atom("word", Bytes{1, 2, 3, 4})), kAtomByteOrderBigEndian), kNoError);
    CAtom* word = getAtomAtIndex(*mList, 0);
    // Without a procedure the bytes come as they are.
    EXPECT_EQ(word->getData()[0], 1);
    // The procedure arrives after the bytes were loaded, so the next getData has to convert what
    // is already in memory: 1 2 3 4 becomes 4 3 2 1. A second conversion would bring back 1.
    word->setSwapProc(sCountingSwap);
    sSwapCalls = 0;
    EXPECT_EQ(word->getData()[0], 4);
    EXPECT_EQ(word->getData()[0], 4);
    EXPECT_EQ(sSwapCalls, 1);
}

TEST_F(AtomTree, BuiltAtomsWriteInTheTargetOrder)
{
    CMediaFile file(CFileX(CURLX(CString(pathOf("out")), false, 0)), CFileMediaInfo(nullptr));
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    CAtom word('word', sCountingSwap);
    word.appendData(CData(Bytes{4, 3, 2, 1}.data(), 4));
    CAtomContainer empty('cont');
    empty.appendData(CData(Bytes{7, 7}.data(), 2));
    CAtomContainer parent('moov');
    // The address of a local is passed in, and parent is declared after word, so parent is
    // destroyed first.
    parent.addAtom(&word);
    // An atom built in memory counts its child here: 8 header bytes plus 4 of contents.
    EXPECT_EQ(parent.getSize(), 12u);
    // Written twice: the second time the contents are already big-endian and stay so.
    ASSERT_EQ(word.write(file, kAtomByteOrderBigEndian), kNoError);
    ASSERT_EQ(word.write(file, kAtomByteOrderBigEndian), kNoError);
    ASSERT_EQ(empty.write(file, kAtomByteOrderBigEndian), kNoError);
    ASSERT_EQ(parent.write(file, kAtomByteOrderBigEndian), kNoError);
    ASSERT_EQ(writeAtom(file, kAtomByteOrderBigEndian, 'raw ', CData(Bytes{5}.data(), 1)), kNoError);
    // Closing comes before the file is read back, so the comparison sees everything that was
    // written.
    ASSERT_EQ(file.close(), kNoError);
    Bytes expected =
        concat({atom("word", Bytes{1, 2, 3, 4}), atom("word", Bytes{1, 2, 3, 4}), atom("cont", Bytes{7, 7}),
                atom("moov", {atom("word", Bytes{1, 2, 3, 4})}), atom("raw ", Bytes{5})});
    std::string written = contentsOf("out");
    EXPECT_EQ(Bytes(written.begin(), written.end()), expected);
    // The contents convert back for a caller that patches them after writing.
    EXPECT_EQ(word.getData()[0], 4);
}
