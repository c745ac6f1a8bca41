// Stored files written object by object, for what the program's own writer never makes: arrays that mix
// kinds, one dictionary named many times, nesting thousands of levels deep. The objects are binary
// property-list objects (the archive format of the database); keys are written once.
#pragma once

#include "../BinaryPropertyListBuilder.h"

#include "framework/CArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace storedtest {

class CStoredFileBuilder
{
public:
    // References of two bytes: room for 65,536 objects.
    CStoredFileBuilder() : mBuilder(kReferenceSize) {}

    UInt64 string(const std::string& text)
    {
        auto found = mStrings.find(text);
        if (found != mStrings.end())
            return found->second;
        Bytes object = sMarkerAndCount(0x50, text.size());
        object.insert(object.end(), text.begin(), text.end());
        return mStrings[text] = mBuilder.add(object);
    }
    UInt64 integer(UInt64 value)
    {
        Bytes object = {0x13};
        sAppendBigEndian(object, value, 8);
        return mBuilder.add(object);
    }
    UInt64 real(double value)
    {
        UInt64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        Bytes object = {0x23};
        sAppendBigEndian(object, bits, 8);
        return mBuilder.add(object);
    }
    UInt64 boolean(bool value) { return mBuilder.add({UInt8(value ? 0x09 : 0x08)}); }
    UInt64 array(const std::vector<UInt64>& items)
    {
        Bytes object = sMarkerAndCount(0xA0, items.size());
        for (UInt64 item : items)
            sAppendBigEndian(object, item, kReferenceSize);
        return mBuilder.add(object);
    }
    UInt64 dictionary(const std::vector<std::pair<std::string, UInt64>>& entries)
    {
        std::vector<UInt64> keys;
        for (const auto& entry : entries)
            keys.push_back(string(entry.first));
        Bytes object = sMarkerAndCount(0xD0, entries.size());
        for (UInt64 key : keys)
            sAppendBigEndian(object, key, kReferenceSize);
        for (const auto& entry : entries)
            sAppendBigEndian(object, entry.second, kReferenceSize);
        return mBuilder.add(object);
    }
    Bytes build(UInt64 top) const { return mBuilder.build(top); }
    // The file read as the archive the database reads.
    std::unique_ptr<CArchive> read(UInt64 top)
    {
        Bytes bytes = build(top);
        mData = CData(bytes.data(), UInt32(bytes.size()));
        auto archive = std::make_unique<CArchive>(&mData);
        EXPECT_EQ(archive->openReadArchive(), kNoError);
        return archive;
    }

private:
    static constexpr UInt32 kReferenceSize = 2;

    static Bytes sMarkerAndCount(UInt8 marker, size_t count)
    {
        if (count < 15)
            return {UInt8(marker | count)};
        Bytes object = {UInt8(marker | 0x0F), 0x12};
        sAppendBigEndian(object, count, 4);
        return object;
    }

    CBinaryPropertyListBuilder mBuilder;
    std::map<std::string, UInt64> mStrings;
    CData mData;
};

} // namespace storedtest
