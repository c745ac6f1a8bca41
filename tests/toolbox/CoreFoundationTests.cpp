/*
 * Checks the conversions that CCoreFoundation makes between reference-counted CPL objects and the
 * toolbox's value containers. The first test builds a CPL dictionary and reads it as a
 * CDictionary, the second sends a CDictionary out and back, and the third covers arrays, single
 * values and null input. Entries with no counterpart on the other side are dropped rather than
 * reported, so the tests check counts as well as values. References returned by the create
 * functions go to a TPLRef through sAdopt, or are given up through sSet.
 */
#include "toolbox/CCoreFoundation.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform;

namespace {

// Takes over the reference the caller already owns, without adding one, so the TPLRef's release
// balances the create. A borrowed pointer must not be passed here, since it would be released once
// too often.
template <typename T> TPLRef<T> sAdopt(T *value) {
  return TPLRef<T>::adopt(value);
}

// Uses up the caller's reference: the dictionary keeps the value alive after setValue, so the
// local reference can go. Pass a new object, or one retained for this call.
void sSet(CPLDictionary &dictionary, const char16_t *key, CPLValue *value) {
  dictionary.setValue(key, value);
  value->release();
}

TEST(CoreFoundation, PlatformDictionariesConvertByValueType) {
  TPLRef<CPLDictionary> nested = sAdopt(CPLDictionary::create(true));
  sSet(*nested, u"inner", CPLNumber::create(SInt8(-3)));
  TPLRef<CPLArray> dictionaries = sAdopt(CPLArray::create(true));
  dictionaries->append(nested.get());
  dictionaries->append(CPLBoolean::getTrue()); // not a dictionary: left out
  TPLRef<CPLArray> strings = sAdopt(CPLArray::create(true));
  TPLRef<CPLString> s1 = sAdopt(CPLString::create(u"s1"));
  strings->append(s1.get());

  TPLRef<CPLDictionary> source = sAdopt(CPLDictionary::create(true));
  // getTrue hands out a shared object that the test doesn't own, so it is retained first to
  // balance the release inside sSet.
  sSet(*source, u"bool", CPLBoolean::getTrue()->retain());
  sSet(*source, u"int32", CPLNumber::create(SInt32(300)));
  sSet(*source, u"int16", CPLNumber::create(SInt16(-2)));
  sSet(*source, u"float32", CPLNumber::create(1.5f));
  sSet(*source, u"double", CPLNumber::create(2.25));
  sSet(*source, u"string", CPLString::create(u"text \u00E9"));
  sSet(*source, u"data", CPLData::create("ab", 2));
  // An empty array has no element to show whether it holds strings or dictionaries, and it is
  // expected to be left out.
  sSet(*source, u"empty", CPLArray::create(true));
  sSet(*source, u"date", CPLDate::create(0));
  // These three are still owned by their TPLRefs, so they are set directly. Going through sSet
  // would release them a second time.
  source->setValue(u"nested", nested.get());
  source->setValue(u"dictionaries", dictionaries.get());
  source->setValue(u"strings", strings.get());

  CDictionary dictionary = CCoreFoundation::getDictionary(source.get());
  struct SCase {
    const char *key;
    SDictionaryValue::Kind kind;
  } cases[] = {
      {"bool", SDictionaryValue::kBool},
      {"int32", SDictionaryValue::kSInt32},
      {"int16", SDictionaryValue::kSInt16},
      {"float32", SDictionaryValue::kFloat32},
      {"double", SDictionaryValue::kFloat64},
      {"string", SDictionaryValue::kString},
      {"data", SDictionaryValue::kData},
      {"nested", SDictionaryValue::kDictionary},
      {"dictionaries", SDictionaryValue::kArrayOfDictionaries},
      {"strings", SDictionaryValue::kArrayOfStrings},
  };
  for (const SCase &c : cases) {
    // Fatal on purpose: the kind is only worth comparing once the key is known to be there.
    ASSERT_TRUE(dictionary.contains(c.key)) << c.key;
    EXPECT_EQ(dictionary.getValue(c.key).mKind, c.kind) << c.key;
  }
  // Twelve keys went in; "empty" and "date" are left out, which leaves ten.
  EXPECT_EQ(dictionary.getCount(), 10u);
  EXPECT_FALSE(dictionary.contains("empty"));
  EXPECT_FALSE(dictionary.contains("date"));

  EXPECT_TRUE(dictionary.getBool("bool"));
  EXPECT_EQ(dictionary.getSInt32("int32"), 300);
  EXPECT_EQ(dictionary.getFloat64("double"), 2.25);
  // The single UTF-16 unit 00E9 becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ(dictionary.getString("string").getUTF8String(), "text \xC3\xA9");
  EXPECT_EQ(dictionary.getData("data"), CData("ab", 2));
  EXPECT_EQ(dictionary.getDictionary("nested").getSInt8("inner"), -3);
  TArray<CDictionary> items = dictionary.getArrayOfDictionaries("dictionaries");
  // Two elements were appended, but the boolean is skipped, so the nested dictionary is the only
  // item.
  ASSERT_EQ(items.getCount(), 1u);
  EXPECT_EQ(items[0].getSInt8("inner"), -3);
  EXPECT_EQ(dictionary.getArrayOfStrings("strings")[0], CString("s1"));
}

TEST(CoreFoundation, ToolboxDictionariesConvertAndComeBackSigned) {
  // Only the address of this variable matters: it serves as a raw pointer entry, which has no CPL
  // form.
  int item = 0;
  CDictionary nested;
  nested.set("deep", true);
  CDictionary source;
  source.set("u16", UInt16(7));
  // All 64 bits are set, so the same bits read as a signed number give -1 on the way back.
  source.set("u64", std::numeric_limits<UInt64>::max());
  source.set("s8", SInt8(-1));
  source.set("f32", 0.5f);
  source.set("text", CString("t"));
  source.set("data", CData("x", 1));
  source.set("nested", nested);
  source.set("strings", TNArray<CString>{CString("a"), CString("b")});
  source.set("dictionaries", TNArray<CDictionary>{nested});
  source.set("reference", static_cast<CDictionary::ItemRef>(&item));

  TPLRef<CPLDictionary> platformDictionary =
      sAdopt(CCoreFoundation::createDictionaryRef(source));
  // Ten entries were set and the raw pointer is dropped, which leaves nine.
  EXPECT_EQ(platformDictionary->getCount(), 9u);
  EXPECT_FALSE(platformDictionary->containsKey(u"reference"));
  const CPLNumber *u16 =
      static_cast<const CPLNumber *>(platformDictionary->getValue(u"u16"));
  // The unsigned 16-bit value is widened to a signed 64-bit number. The original kind is therefore
  // lost, though 7 still reads back through getUInt16 below.
  EXPECT_EQ(u16->getKind(), CPLNumber::EKind::kSInt64);

  CDictionary back = CCoreFoundation::getDictionary(platformDictionary.get());
  EXPECT_EQ(back.getUInt16("u16"), 7);
  EXPECT_EQ(back.getValue("u16").mKind, SDictionaryValue::kSInt64);
  EXPECT_EQ(back.getSInt64("u64"), -1);
  EXPECT_EQ(back.getValue("s8").mKind, SDictionaryValue::kSInt8);
  EXPECT_EQ(back.getValue("f32").mKind, SDictionaryValue::kFloat32);
  EXPECT_EQ(back.getString("text"), CString("t"));
  EXPECT_EQ(back.getData("data"), CData("x", 1));
  EXPECT_TRUE(back.getDictionary("nested").getBool("deep"));
  EXPECT_EQ(back.getArrayOfStrings("strings").getCount(), 2u);
  EXPECT_EQ(back.getArrayOfStrings("strings")[1], CString("b"));
  EXPECT_TRUE(back.getArrayOfDictionaries("dictionaries")[0].getBool("deep"));
  EXPECT_FALSE(back.contains("reference"));
}

TEST(CoreFoundation, ArraysAndLeavesConvertBothWays) {
  // U+1F600 needs a surrogate pair in UTF-16 and four bytes in UTF-8, so a conversion that treats
  // each unit as a whole character would fail here.
  TPLRef<CPLArray> strings = sAdopt(CCoreFoundation::createArrayRef(
      TNArray<CString>{CString("x"), CString("\U0001F600")}));
  TNArray<CString> back = CCoreFoundation::getStringArray(strings.get());
  ASSERT_EQ(back.getCount(), 2u);
  EXPECT_EQ(back[1], CString("\U0001F600"));

  // The first byte is zero, so the length has to travel with the bytes; stopping at a terminator
  // would give empty data.
  TPLRef<CPLData> data =
      sAdopt(CCoreFoundation::createDataRef(CData("\x00\x01", 2)));
  TPLRef<CPLArray> dataArray = sAdopt(CPLArray::create(true));
  dataArray->append(data.get());
  dataArray->append(strings.get()); // not data: left out
  TNArray<CData> dataBack = CCoreFoundation::getDataArray(dataArray.get());
  ASSERT_EQ(dataBack.getCount(), 1u);
  EXPECT_EQ(dataBack[0], CData("\x00\x01", 2));

  // A null reference converts to an empty container, so callers get a usable result without
  // checking first.
  EXPECT_EQ(CCoreFoundation::getStringArray(nullptr).getCount(), 0u);
  EXPECT_EQ(CCoreFoundation::getDictionary(nullptr).getCount(), 0u);
  TPLRef<CPLString> path = sAdopt(
      CCoreFoundation::createStringRef(CFilesystemPath(CString("/tmp/a b"))));
  EXPECT_EQ(path->getText(), u"/tmp/a b");
}

} // namespace
