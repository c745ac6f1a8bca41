// Where a persistent object's document lives while it reads or writes itself: a dictionary the holder owns,
// or the root of an archive being read or written. At most one of the three is set; the archives stay with
// their owner. The same object code thus writes into a plain dictionary, streams into an archive or reads
// from one.
#pragma once

#include "framework/CDictionaryX.h"

class CArchive;

struct SDictionaryStorage
{
    // A new holder owning a new empty dictionary, or a copy of one.
    static SDictionaryStorage* create();
    static SDictionaryStorage* createWithCopy(const CDictionaryX& dictionary);
    // A new holder over an opened archive, which stays with its owner.
    static SDictionaryStorage* createForReadArchive(CArchive* archive);
    static SDictionaryStorage* createForWriteArchive(CArchive* archive);
    // Deletes the holder and its owned dictionary.
    void dispose();

    // The read archive's root, else the write archive's root, else the owned dictionary.
    CDictionaryX& getDictionary();
    // New empty containers for the document: bound to the write archive when there is one, so that their
    // values stream into it; otherwise platform-backed.
    CArrayX newArray() const;
    CDictionaryX newDictionary() const;

    CDictionaryX* mDictionary;
    CArchive* mReadArchive;
    CArchive* mWriteArchive;
};
