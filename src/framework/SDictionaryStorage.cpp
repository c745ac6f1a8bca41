#include "framework/SDictionaryStorage.h"

// Holders over archives come with the archive file; until then a holder always owns its dictionary.

SDictionaryStorage* SDictionaryStorage::create()
{
    return new SDictionaryStorage{new CDictionaryX(), nullptr, nullptr};
}

SDictionaryStorage* SDictionaryStorage::createWithCopy(const CDictionaryX& dictionary)
{
    return new SDictionaryStorage{new CDictionaryX(dictionary), nullptr, nullptr};
}

void SDictionaryStorage::dispose()
{
    delete mDictionary;
    delete this;
}

CDictionaryX& SDictionaryStorage::getDictionary()
{
    return *mDictionary;
}

CArrayX SDictionaryStorage::newArray() const
{
    return CArrayX();
}

CDictionaryX SDictionaryStorage::newDictionary() const
{
    return CDictionaryX();
}
