// Conversions between the toolbox values and the platform's property-list
// values (platform/PropertyList.h), mostly for preferences, which the platform
// keeps as property lists. Everything is copied. The create functions return a
// new platform value whose reference belongs to the caller, who releases it.
#pragma once

#include "platform/PropertyList.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CDictionary.h"
#include "toolbox/CFilesystemPath.h"
#include "toolbox/CString.h"

class CCoreFoundation {
public:
  // Platform to toolbox. A null value gives an empty one; array items of
  // another type are left out.
  static CData getData(const platform::CPLData *data);
  static TNArray<CData> getDataArray(const platform::CPLArray *array);
  static TNArray<CString> getStringArray(const platform::CPLArray *array);
  static TNArray<CDictionary>
  getDictionaryArray(const platform::CPLArray *array);
  // Every entry by its platform type: booleans, data, dictionaries, strings,
  // integers by their byte size (SInt8 to SInt64), Float32 and Float64, and
  // non-empty arrays of dictionaries or of strings. Empty arrays, dates and
  // arrays of other items are left out.
  static CDictionary getDictionary(const platform::CPLDictionary *dictionary);

  // Toolbox to platform.
  static platform::CPLString *createStringRef(const CString &string);
  static platform::CPLString *createStringRef(const CFilesystemPath &path);
  static platform::CPLData *createDataRef(const CData &data);
  static platform::CPLArray *createArrayRef(const TArray<CString> &array);
  static platform::CPLArray *createArrayRef(const TArray<CDictionary> &array);
  // Every pair in iteration order; unsigned integers become SInt64 numbers (so
  // a UInt64 above the SInt64 range reads back negative) and item references
  // are left out.
  static platform::CPLDictionary *
  createDictionaryRef(const CDictionary &dictionary);
};
