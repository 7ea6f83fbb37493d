/*
 * Checks a growable pointer array and a string-keyed pointer map. Both hand back the pointers they
 * were given, and null doubles as the answer for a bad index or an unknown key. The map tests use
 * one or two buckets to make the chain order visible, because enumeration by index depends on it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ui/UiLib/Core/base/ui_ptr_array.h"
#include "ui/UiLib/Core/base/ui_string_ptr_map.h"

namespace UiLib {
namespace {

// Only the addresses of these variables matter, as three distinct pointers; their values are not
// read.
int a, b, c;

TEST(CUiPtrArray, IndexRules) {
  CUiPtrArray arr;
  EXPECT_TRUE(arr.IsEmpty());
  EXPECT_TRUE(arr.Add(&a));
  EXPECT_TRUE(arr.Add(nullptr));
  EXPECT_TRUE(arr.InsertAt(2, &b));  // index = size appends
  EXPECT_FALSE(arr.InsertAt(4, &c));
  EXPECT_FALSE(arr.InsertAt(-1, &c));
  EXPECT_TRUE(arr.InsertAt(0, &c));
  // The array now holds c, a, null and b: the insertion at 0 moved the rest up by one.
  ASSERT_EQ(arr.GetSize(), 4);
  EXPECT_EQ(arr[0], &c);
  EXPECT_EQ(arr.GetAt(3), &b);
  EXPECT_EQ(arr.GetAt(4), nullptr);
  EXPECT_EQ(arr.GetAt(-1), nullptr);
  EXPECT_EQ(arr.Find(&b), 3);
  // Null is an ordinary element that can be searched for, so a null from GetAt does not prove that
  // the index was out of range.
  EXPECT_EQ(arr.Find(nullptr), 2);
  EXPECT_FALSE(arr.Remove(4));
  EXPECT_TRUE(arr.Remove(0));
  EXPECT_EQ(arr[0], &a);
  CUiPtrArray copy(arr);
  arr.Empty();
  EXPECT_EQ(arr.GetSize(), 0);
  EXPECT_EQ(copy.GetSize(), 3);
  copy.Resize(2);
  EXPECT_EQ(copy.GetSize(), 2);
  // Resize does not keep the contents: this slot held &a before the call.
  EXPECT_EQ(copy[0], nullptr);
  EXPECT_THROW(CUiPtrArray(-1), std::length_error);
}

TEST(CUiStringPtrMap, InsertSetRemove) {
  CUiStringPtrMap map;
  EXPECT_TRUE(map.Insert(u"one", &a));
  EXPECT_FALSE(map.Insert(u"one", &b));
  EXPECT_EQ(map.Find(u"one"), &a);
  // Insert refused the existing key and left its pointer alone, whereas Set replaces it and
  // returns the previous one, or null for a new key.
  EXPECT_EQ(map.Set(u"one", &b), &a);
  EXPECT_EQ(map.Find(u"one"), &b);
  EXPECT_EQ(map.Set(u"two", &c), nullptr);
  EXPECT_EQ(map.Find(u"ONE"), nullptr);  // case-sensitive
  EXPECT_EQ(map.GetSize(), 2);
  EXPECT_TRUE(map.Remove(u"one"));
  EXPECT_FALSE(map.Remove(u"one"));
  EXPECT_EQ(map.GetSize(), 1);
  map.RemoveAll();
  EXPECT_EQ(map.GetSize(), 0);
  EXPECT_TRUE(map.Insert(u"again", &a));
}

TEST(CUiStringPtrMap, HashAndEnumerationOrder) {
  EXPECT_EQ(CUiStringPtrMap::Hash(u""), 0u);
  // From the last unit to the first: ((0*33 + 'b')*33 + 'a').
  EXPECT_EQ(CUiStringPtrMap::Hash(u"ab"), (0u * 33 + u'b') * 33 + u'a');
  // One bucket: every key shares a chain, new keys go to the front.
  CUiStringPtrMap map(1);
  map.Insert(u"k1", &a);
  map.Insert(u"k2", &b);
  map.Insert(u"k3", &c);
  EXPECT_EQ(std::u16string(map.GetAt(0)), u"k3");
  EXPECT_EQ(std::u16string(map.GetAt(2)), u"k1");
  EXPECT_EQ(map.GetAt(3), nullptr);
  map.Find(u"k1", false);
  EXPECT_EQ(std::u16string(map.GetAt(0)), u"k3");
  // Unless the second argument is false, a successful Find moves the key to the front of its
  // chain. Positions seen through GetAt can therefore change between lookups.
  map.Find(u"k1");
  EXPECT_EQ(std::u16string(map.GetAt(0)), u"k1");
  EXPECT_EQ(std::u16string(map.GetAt(1)), u"k3");
  EXPECT_TRUE(map.Remove(u"k3"));  // middle of the chain
  EXPECT_EQ(std::u16string(map.GetAt(1)), u"k2");
  // Buckets are enumerated from the last to the first.
  CUiStringPtrMap two(2);
  const char16_t* even = u"b";  // 'b' = 98 -> bucket 0
  const char16_t* odd = u"a";   // 'a' = 97 -> bucket 1
  two.Insert(even, &a);
  two.Insert(odd, &b);
  // Bucket 1 comes first, so "a" has index 0 although it was inserted second.
  EXPECT_EQ(std::u16string(two.GetAt(0)), u"a");
}

TEST(CUiStringPtrMap, NoBucketsStoresNothing) {
  CUiStringPtrMap map;
  map.Insert(u"x", &a);
  map.Resize(-5);
  EXPECT_EQ(map.GetSize(), 0);
  EXPECT_FALSE(map.Insert(u"x", &a));
  // With no bucket to store in, Set returns the new pointer itself, which differs from the null
  // returned when a new key was added.
  EXPECT_EQ(map.Set(u"x", &b), &b);
  EXPECT_EQ(map.Find(u"x"), nullptr);
  EXPECT_FALSE(map.Remove(u"x"));
}

}  // namespace
}  // namespace UiLib
