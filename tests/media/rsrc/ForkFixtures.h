// Resource forks and AppleDouble sidecars built by hand for the fork and Sound Designer II tests,
// independently of the classes under test.
#pragma once

#include "../../platform/AudioTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace audiotest;

struct SFixtureResource
{
    UInt32 mType;
    SInt16 mID;
    std::string mName; // "\x01" stands for no name (offset −1)
    std::string mData;
};

// A fork in the classic layout, built here independently of the class: data at 256, the map after it, one
// type entry per distinct type in order of first appearance.
inline std::vector<UInt8> sForkBytes(const std::vector<SFixtureResource>& resources)
{
    std::vector<UInt32> types;
    for (const auto& resource : resources)
        if (std::find(types.begin(), types.end(), resource.mType) == types.end())
            types.push_back(resource.mType);
    std::vector<UInt8> data, typeList, references, names;
    auto put16 = [](std::vector<UInt8>& bytes, UInt16 value) {
        bytes.push_back(UInt8(value >> 8));
        bytes.push_back(UInt8(value));
    };
    put16(typeList, UInt16(types.size() - 1));
    for (UInt32 type : types) {
        UInt16 count = 0;
        for (const auto& resource : resources)
            count += (resource.mType == type);
        appendBE32(typeList, type);
        put16(typeList, UInt16(count - 1));
        put16(typeList, UInt16(2 + 8 * types.size() + references.size()));
        for (const auto& resource : resources) {
            if (resource.mType != type)
                continue;
            put16(references, UInt16(resource.mID));
            if (resource.mName == "\x01")
                put16(references, 0xFFFF);
            else {
                put16(references, UInt16(names.size()));
                names.push_back(UInt8(resource.mName.size()));
                names.insert(names.end(), resource.mName.begin(), resource.mName.end());
            }
            appendBE32(references, UInt32(data.size()));
            appendBE32(references, 0);
            appendBE32(data, UInt32(resource.mData.size()));
            data.insert(data.end(), resource.mData.begin(), resource.mData.end());
        }
    }
    UInt32 mapLength = UInt32(28 + typeList.size() + references.size() + names.size());
    std::vector<UInt8> head;
    for (UInt32 word : {256u, UInt32(256 + data.size()), UInt32(data.size()), mapLength})
        appendBE32(head, word);
    std::vector<UInt8> fork = head;
    fork.resize(256, 0);
    fork.insert(fork.end(), data.begin(), data.end());
    fork.insert(fork.end(), head.begin(), head.end());
    fork.insert(fork.end(), 6, 0);
    put16(fork, 0);
    put16(fork, 28);
    put16(fork, UInt16(28 + typeList.size() + references.size()));
    fork.insert(fork.end(), typeList.begin(), typeList.end());
    fork.insert(fork.end(), references.begin(), references.end());
    fork.insert(fork.end(), names.begin(), names.end());
    return fork;
}

// An AppleDouble sidecar holding the fork: the file info entry (type 'Sd2f') and the fork after it.
inline std::vector<UInt8> sSidecarBytes(const std::vector<UInt8>& fork)
{
    std::vector<UInt8> sidecar;
    appendBE32(sidecar, 0x00051607);
    appendBE32(sidecar, 0x00020000);
    sidecar.insert(sidecar.end(), 16, 0);
    sidecar.push_back(0);
    sidecar.push_back(2);
    for (UInt32 word : {9u, 50u, 32u, 2u, 82u, UInt32(fork.size())})
        appendBE32(sidecar, word);
    appendBE32(sidecar, 'Sd2f');
    sidecar.resize(82, 0);
    sidecar.insert(sidecar.end(), fork.begin(), fork.end());
    return sidecar;
}
