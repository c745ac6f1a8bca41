// Helpers shared by the library tests.
#pragma once

#include "framework/SDictionaryStorage.h"
#include "library/CMetadataItem.h"

// The dictionary an object writes of itself, through storage of its own.
template <typename T> CDictionaryX writeToNewDictionary(const T& object)
{
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CDictionaryX dictionary = object.writeToDictionary(*storage);
    storage->dispose();
    return dictionary;
}

// A data item of some tag family, for the behaviour the data kind shares with its subclasses (it can't be
// used in rules).
class CTestDataMetadataItem : public CDataMetadataItem
{
public:
    using CDataMetadataItem::CDataMetadataItem;
    UInt32 getDataTypeID() const override { return 'Test'; }
    CMetadataItem* clone() const override { return new CTestDataMetadataItem(*this); }
};
