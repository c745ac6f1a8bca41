/*
 * Converts values both ways between the toolbox and the platform's property lists, walking nested
 * ones recursively. Reading picks a conversion by the platform value's type tag and writing by the
 * toolbox value's kind; in both directions dictionaries and arrays of dictionaries lead back into
 * the dictionary conversion. A value with no counterpart is skipped instead of failing the whole
 * conversion, so a result can hold fewer entries than its source. While writing, each new value
 * goes into its container and is then released, which leaves the container as its owner.
 */
#include "toolbox/CCoreFoundation.h"

using platform::CPLArray;
using platform::CPLBoolean;
using platform::CPLData;
using platform::CPLDictionary;
using platform::CPLNumber;
using platform::CPLString;
using platform::CPLValue;
using platform::EPLType;

static CString sStringOf(const std::u16string &text) {
  return CString(reinterpret_cast<const UInt16 *>(text.data()),
                 UInt32(text.size()));
}

// The index must be below the array's count, as it is in every caller. Callers skip a null item,
// so a raw array converts to an empty result and its pointers are not taken for platform values.
static const CPLValue *sItemOf(const CPLArray &array, UInt32 index) {
  // Raw arrays hold no platform values.
  return array.isRetaining()
             ? static_cast<const CPLValue *>(array.getValueAtIndex(index))
             : nullptr;
}

CData CCoreFoundation::getData(const CPLData *data) {
  if (data == nullptr)
    return CData();
  return CData(data->getBytes(), UInt32(data->getLength()));
}

TNArray<CData> CCoreFoundation::getDataArray(const CPLArray *array) {
  TNArray<CData> result;
  for (UInt32 i = 0; (array != nullptr) && (i < array->getCount()); i++) {
    const CPLValue *item = sItemOf(*array, i);
    // The type is checked before the downcast. Skipped items leave no gap: data, string, data
    // gives two items, so positions in the result need not match those in the array.
    if ((item != nullptr) && (item->getType() == EPLType::kData))
      result.add(getData(static_cast<const CPLData *>(item)));
  }
  return result;
}

TNArray<CString> CCoreFoundation::getStringArray(const CPLArray *array) {
  TNArray<CString> result;
  for (UInt32 i = 0; (array != nullptr) && (i < array->getCount()); i++) {
    const CPLValue *item = sItemOf(*array, i);
    if ((item != nullptr) && (item->getType() == EPLType::kString))
      result.add(sStringOf(static_cast<const CPLString *>(item)->getText()));
  }
  return result;
}

TNArray<CDictionary>
CCoreFoundation::getDictionaryArray(const CPLArray *array) {
  TNArray<CDictionary> result;
  for (UInt32 i = 0; (array != nullptr) && (i < array->getCount()); i++) {
    const CPLValue *item = sItemOf(*array, i);
    if ((item != nullptr) && (item->getType() == EPLType::kDictionary))
      result.add(getDictionary(static_cast<const CPLDictionary *>(item)));
  }
  return result;
}

// The getter's type chooses the overload of set, so a number keeps its width: an SInt16 is stored
// as an SInt16. No kind here is unsigned, so a UInt32 written by createDictionaryRef comes back as
// an SInt64.
static void sSetNumber(CDictionary &dictionary, const CString &key,
                       const CPLNumber &number) {
  switch (number.getKind()) {
  case CPLNumber::EKind::kSInt8:
    dictionary.set(key, number.getSInt8());
    break;
  case CPLNumber::EKind::kSInt16:
    dictionary.set(key, number.getSInt16());
    break;
  case CPLNumber::EKind::kSInt32:
    dictionary.set(key, number.getSInt32());
    break;
  case CPLNumber::EKind::kSInt64:
    dictionary.set(key, number.getSInt64());
    break;
  case CPLNumber::EKind::kFloat32:
    dictionary.set(key, number.getFloat32());
    break;
  case CPLNumber::EKind::kFloat64:
    dictionary.set(key, number.getFloat64());
    break;
  }
}

CDictionary CCoreFoundation::getDictionary(const CPLDictionary *dictionary) {
  CDictionary result;
  // Only a retaining dictionary is sure to hold platform values; the casts below would be wrong on
  // raw pointers.
  if ((dictionary == nullptr) || !dictionary->isRetaining())
    return result;
  for (const CPLDictionary::SEntry &entry : dictionary->getEntries()) {
    CString key = sStringOf(entry.mKey->getText());
    const CPLValue *value = static_cast<const CPLValue *>(entry.mValue);
    if (value == nullptr)
      continue;
    switch (value->getType()) {
    case EPLType::kBoolean:
      // Compared by identity with the shared true object, so a boolean that is any other object
      // reads as false.
      result.set(key, value == CPLBoolean::getTrue());
      break;
    case EPLType::kData:
      result.set(key, getData(static_cast<const CPLData *>(value)));
      break;
    case EPLType::kDictionary:
      result.set(key, getDictionary(static_cast<const CPLDictionary *>(value)));
      break;
    case EPLType::kString:
      result.set(key,
                 sStringOf(static_cast<const CPLString *>(value)->getText()));
      break;
    case EPLType::kNumber:
      sSetNumber(result, key, *static_cast<const CPLNumber *>(value));
      break;
    case EPLType::kArray: {
      // The first item tells the kind of array; empty arrays have none and are
      // left out.
      const CPLArray *array = static_cast<const CPLArray *>(value);
      // The choice holds for the whole array: string, dictionary, string is read as two strings,
      // and an array that starts with a number is dropped even if strings follow.
      const CPLValue *first =
          (array->getCount() > 0) ? sItemOf(*array, 0) : nullptr;
      if ((first != nullptr) && (first->getType() == EPLType::kDictionary))
        result.set(key, static_cast<const TArray<CDictionary> &>(
                            getDictionaryArray(array)));
      else if ((first != nullptr) && (first->getType() == EPLType::kString))
        result.set(key,
                   static_cast<const TArray<CString> &>(getStringArray(array)));
      break;
    }
    default:
      break;
    }
  }
  return result;
}

CPLString *CCoreFoundation::createStringRef(const CString &string) {
  return CPLString::create(
      std::u16string_view(string.getUnicodeChars(), string.getLength()));
}

CPLString *CCoreFoundation::createStringRef(const CFilesystemPath &path) {
  return createStringRef(path.getString());
}

CPLData *CCoreFoundation::createDataRef(const CData &data) {
  return CPLData::create(data.getBytePtr(), data.getLength());
}

CPLArray *CCoreFoundation::createArrayRef(const TArray<CString> &array) {
  CPLArray *result = CPLArray::create(true, array.getCount());
  for (UInt32 i = 0; i < array.getCount(); i++) {
    CPLString *item = createStringRef(array[i]);
    result->append(item);
    // The array holds its own reference after append; this gives up the one from creation, without
    // which the item would never be freed.
    item->release();
  }
  return result;
}

CPLArray *CCoreFoundation::createArrayRef(const TArray<CDictionary> &array) {
  CPLArray *result = CPLArray::create(true, array.getCount());
  for (UInt32 i = 0; i < array.getCount(); i++) {
    CPLDictionary *item = createDictionaryRef(array[i]);
    result->append(item);
    item->release();
  }
  return result;
}

// Gives a value with one reference for the caller to release, or null for a kind that is not
// written. createDictionaryRef relies on this to release every value alike.
static CPLValue *sCreateValueRef(const SDictionaryValue &value) {
  switch (value.mKind) {
  case SDictionaryValue::kBool:
    // The boolean is a shared object, not a new one, so it is retained to balance the caller's
    // release.
    return CPLBoolean::get(value.mValue.mBool)->retain();
  case SDictionaryValue::kArrayOfDictionaries:
    return CCoreFoundation::createArrayRef(*value.mValue.mArrayOfDictionaries);
  case SDictionaryValue::kArrayOfStrings:
    return CCoreFoundation::createArrayRef(*value.mValue.mArrayOfStrings);
  case SDictionaryValue::kData:
    return CCoreFoundation::createDataRef(*value.mValue.mData);
  case SDictionaryValue::kDictionary:
    return CCoreFoundation::createDictionaryRef(*value.mValue.mDictionary);
  case SDictionaryValue::kString:
    return CCoreFoundation::createStringRef(*value.mValue.mString);
  case SDictionaryValue::kFloat32:
    return CPLNumber::create(value.mValue.mFloat32);
  case SDictionaryValue::kFloat64:
    return CPLNumber::create(value.mValue.mFloat64);
  case SDictionaryValue::kSInt8:
    return CPLNumber::create(value.mValue.mSInt8);
  case SDictionaryValue::kSInt16:
    return CPLNumber::create(value.mValue.mSInt16);
  case SDictionaryValue::kSInt32:
    return CPLNumber::create(value.mValue.mSInt32);
  case SDictionaryValue::kSInt64:
    return CPLNumber::create(value.mValue.mSInt64);
  case SDictionaryValue::kUInt8:
    // SInt64 holds every value of the three smaller unsigned types: the UInt32 4294967295 stays
    // positive, where an SInt32 would make it -1.
    return CPLNumber::create(SInt64(value.mValue.mUInt8));
  case SDictionaryValue::kUInt16:
    return CPLNumber::create(SInt64(value.mValue.mUInt16));
  case SDictionaryValue::kUInt32:
    return CPLNumber::create(SInt64(value.mValue.mUInt32));
  case SDictionaryValue::kUInt64:
    // The bits are kept: the largest UInt64 is stored as -1, and a cast back to UInt64 restores
    // it.
    return CPLNumber::create(SInt64(value.mValue.mUInt64));
  default:
    return nullptr;
  }
}

CPLDictionary *
CCoreFoundation::createDictionaryRef(const CDictionary &dictionary) {
  CPLDictionary *result = CPLDictionary::create(true, dictionary.getCount());
  for (CDictionaryIterator iterator = dictionary.getIterator();
       iterator.hasValue(); iterator.advance()) {
    CPLValue *value = sCreateValueRef(iterator.getValue());
    if (value == nullptr)
      continue;
    const CString &key = iterator.getKey();
    result->setValue(
        std::u16string_view(key.getUnicodeChars(), key.getLength()), value);
    value->release();
  }
  return result;
}
