// Binary property lists ("bplist00") as the document layer's values. The platform layer reads and writes
// XML itself; the binary form has its one reader here in the toolbox, so a caller that may meet either
// form parses through createPropertyListFromAnyData.
#pragma once

#include "platform/PropertyList.h"

// Decodes a binary property list into values: dictionaries (string keys only), arrays, strings, integers
// (SInt64), reals (Float32 or Float64 by their width), booleans, data and dates, every container retaining
// and changeable. Each object is decoded once: an object named by several references is one shared value.
// A container that holds itself, directly or deeper down, nesting deeper than kMaxBinaryPropertyListDepth,
// and any object that can't be read (null, identifiers, sets, a non-string key, bytes beyond the objects)
// refuse the whole list: null, with platform::kPropertyListReadCorruptError in errorCode.
constexpr UInt32 kMaxBinaryPropertyListDepth = 512;
platform::CPLValue* createPropertyListFromBinaryData(const UInt8* bytes, UInt64 length, SInt64& errorCode);

// Binary lists by their header, anything else through the platform's XML reader.
platform::CPLValue* createPropertyListFromAnyData(const void* bytes, size_t length, SInt64& errorCode);
