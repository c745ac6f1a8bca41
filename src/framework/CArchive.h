// The archive file: one CDictionaryX stored as a binary property list ("bplist00"). Every document file
// of the program (the media database, the sessions) is one.
//
// Writing streams: a value goes to the file when it is set into a dictionary or array of the archive, and
// a container's own object is written when the container is attached to its parent, so a container always
// follows its contents and the root comes last. Only the object offsets and the references of the
// containers still open are kept in memory. Equal strings are written once.
//
// Reading maps the whole file, decodes all strings at open and decodes dictionaries and arrays only when
// they are asked for. Containers taken from a read archive are immutable (their first change through
// CDictionaryX turns them into platform-backed copies) and keep the archive's bytes alive. Every offset,
// reference, count and marker is checked against the file, and a container that contains itself is
// refused, so a damaged or foreign file reads as defaults and empty containers instead of leaving its
// bytes.
#pragma once

#include "framework/CArchiveStream.h"
#include "framework/CDictionaryX.h"

class CArchive
{
public:
    // A read archive over a file or over bytes in memory; nothing is read until openReadArchive.
    explicit CArchive(const CFile& file);
    explicit CArchive(CData* data);
    // A write archive to a file (created or emptied) or appending to bytes. References are
    // referenceWidthMinusOne + 1 bytes wide, 1 to 4; opening refuses any other width. The media database
    // writes 4-byte references, the session files 3-byte ones. reserved does not reach the file.
    CArchive(const CFile& file, UInt32 reserved, UInt32 referenceWidthMinusOne);
    CArchive(CData* data, UInt32 reserved, UInt32 referenceWidthMinusOne);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive();

    // Reads and checks the archive, decodes all strings and the root dictionary. kArchiveUnknownFormatError
    // for a file too short for a header ("checking format size", logged), with another header (not
    // logged) or with a damaged trailer or root; kArchiveNotBigEnoughError for one too short for a trailer
    // ("getting trailer", logged); a file's opening error unchanged.
    [[nodiscard]] ResultCode openReadArchive();

    // Opens the file for writing and writes the header.
    [[nodiscard]] ResultCode openWriteArchive();
    // Writes the root dictionary, the offset table and the trailer, and closes the file. Returns the first
    // failure of the whole write, including one of a setter before (a setter returns nothing), or when
    // there were more objects than the reference width can number.
    [[nodiscard]] ResultCode closeWriteArchive();

    // Read: the decoded root. Write: the dictionary whose entries make the root.
    CDictionaryX& getRootDictionary() { return *mRootDictionary; }
    // Read: the damage met so far in the containers decoded from the file (see CArchiveStream); 0 for a
    // whole file, however much of it was read.
    UInt64 getDamageCount() const;
    // Read: the objects of the file that no chain of references from the root reaches, which every
    // archive we write names; 0 for a whole file. Walks the file's containers once.
    UInt64 countUnreachedObjects() const;
    // New empty containers bound to this write archive; attach them to a parent before closing.
    CArrayX newArray() const;
    CDictionaryX newDictionary() const;

    // The dictionary as the bytes of a binary property list, made in memory: references as wide as the
    // document needs, keys written once, string values each time. For small documents.
    static CData getPropertyListData(const CDictionaryX& dictionary);

private:
    CArchiveStream* mStream;
    CDictionaryX* mRootDictionary;
};
