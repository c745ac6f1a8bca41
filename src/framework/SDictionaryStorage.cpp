/*
 * Hands out one root dictionary through getDictionary(), whether it is owned or belongs to an
 * archive. Each factory fills one of the three pointers and leaves the others null, and the
 * remaining methods choose by testing them.
 */
#include "framework/SDictionaryStorage.h"

#include "framework/CArchive.h"

SDictionaryStorage* SDictionaryStorage::create()
{
    return new SDictionaryStorage{new CDictionaryX(), nullptr, nullptr};
}

SDictionaryStorage* SDictionaryStorage::createWithCopy(const CDictionaryX& dictionary)
{
    return new SDictionaryStorage{new CDictionaryX(dictionary), nullptr, nullptr};
}

SDictionaryStorage* SDictionaryStorage::createForReadArchive(CArchive* archive)
{
    return new SDictionaryStorage{nullptr, archive, nullptr};
}

SDictionaryStorage* SDictionaryStorage::createForWriteArchive(CArchive* archive)
{
    return new SDictionaryStorage{nullptr, nullptr, archive};
}

void SDictionaryStorage::dispose()
{
    // Null for a holder over an archive, where the delete does nothing. The holder must not be
    // used afterwards.
    delete mDictionary;
    delete this;
}

CDictionaryX& SDictionaryStorage::getDictionary()
{
    if (mReadArchive != nullptr)
        return mReadArchive->getRootDictionary();
    if (mWriteArchive != nullptr)
        return mWriteArchive->getRootDictionary();
    return *mDictionary;
}

CArrayX SDictionaryStorage::newArray() const
{
    // A holder over a read archive gets plain containers too.
    return (mWriteArchive != nullptr) ? mWriteArchive->newArray() : CArrayX();
}

CDictionaryX SDictionaryStorage::newDictionary() const
{
    return (mWriteArchive != nullptr) ? mWriteArchive->newDictionary() : CDictionaryX();
}
