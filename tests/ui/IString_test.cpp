/*
 * Checks how a string class owns, borrows and converts its characters. A string either holds its
 * own buffer, narrow or wide, or points at characters that belong to the caller, and its mode
 * decides which of the two SetTo produces. The tests compare GetPointer with the caller's address
 * to tell a copy from a reference, and clear the changed flag before a step whose effect on it
 * they check. Conversions between widths replace the string's own buffer, so a pointer fetched
 * earlier should not be used after one.
 */
#include "ui/IString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Interface::CIString;

// The terminator counts towards the size: 4 characters need 5 bytes and get 8. With 8187
// characters the buffer is 8188 bytes, while 8188 characters need 8189, which rounds up to the
// refused 8192.
TEST(IStringTest, CopySizesAndLimits) {
  struct Case {
    uint32_t length;
    bool taken;
    uint32_t capacity;
  };
  // Buffers are the byte count rounded up to 4 and stay below 8,192 bytes.
  const Case cases[] = {{0, true, 4},     {3, true, 4},     {4, true, 8},     {8187, true, 8188},
                        {8188, false, 0}, {8190, false, 0}, {8191, false, 0}, {8192, false, 0}};
  for (const Case& c : cases) {
    CIString s;
    const std::string text(c.length, 'x');
    s.SetTo(text.c_str());
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.length;
    EXPECT_EQ(s.GetLength(), c.taken ? c.length : 0u) << c.length;
    EXPECT_EQ(s.HasChanged(), c.taken) << c.length;
    if (c.taken) {
      EXPECT_EQ(std::string(s.GetAsAscii(0)), text);
    }
  }
  // Wide: an owned wide string holds at most 4,093 characters.
  CIString w;
  // With the terminator, 4093 wide characters take 8188 bytes. One more takes 8190, which rounds
  // up to 8192 and is refused.
  const std::u16string ok(4093, u'y'), tooLong(4094, u'y');
  w.SetTo(ok.c_str());
  EXPECT_EQ(w.GetLength(), 4093u);
  EXPECT_TRUE(w.IsWide());
  // Cleared so that the refused SetTo can be seen to leave the flag alone.
  w.ClearChanged();
  w.SetTo(tooLong.c_str());  // refused by the buffer: the string keeps its text
  EXPECT_EQ(w.GetLength(), 4093u);
  EXPECT_FALSE(w.HasChanged());
}

TEST(IStringTest, ClearKeepingTheBufferReusesIt) {
  CIString s;
  s.SetTo("a longer text");
  const void* buffer = s.GetPointer();
  const uint32_t capacity = s.GetCapacity();
  s.ClearChanged();
  // Argument 1 empties the text but keeps the buffer, and 0 gives the buffer up as well.
  s.Clear(1);
  EXPECT_TRUE(s.HasChanged());
  EXPECT_EQ(s.GetLength(), 0u);
  EXPECT_EQ(s.GetPointer(), buffer);
  EXPECT_EQ(s.GetCapacity(), capacity);
  // Six bytes fit in the 16 kept from the first text, so no new buffer is needed.
  s.SetTo("short");
  EXPECT_EQ(s.GetPointer(), buffer);
  EXPECT_STREQ(s.GetAsAscii(0), "short");
  s.Clear(0);
  EXPECT_EQ(s.GetPointer(), nullptr);
  EXPECT_EQ(s.GetCapacity(), 0u);
  s.ClearChanged();
  s.Clear(0);
  EXPECT_FALSE(s.HasChanged()) << "clearing an empty string is no change";
}

TEST(IStringTest, ReferenceModes) {
  const char* outside = "outside";
  CIString s;
  // Passing the address of a pointer makes a reference, while passing the pointer itself copies. A
  // single & decides who owns the characters.
  s.SetTo(&outside);
  EXPECT_EQ(s.GetPointer(), outside);
  EXPECT_EQ(s.GetMode(), CIString::eMode_Referencing);
  EXPECT_EQ(s.GetLength(), 7u);
  // Borrowed characters cannot be resized, so the call reports 0.
  EXPECT_EQ(s.Resize(64, 1), 0);
  // A copy drops the reference.
  s.SetTo("copied");
  EXPECT_NE(s.GetPointer(), nullptr);
  EXPECT_NE(s.GetPointer(), static_cast<const void*>(outside));
  EXPECT_EQ(s.GetMode(), CIString::eMode_Undecided);

  // Always-reference: a copy only points at the caller's characters.
  CIString always;
  always.AlwaysAnExternalReference();
  char caller[] = "caller";
  always.SetTo(caller);
  EXPECT_EQ(always.GetPointer(), caller);
  // In this mode instantiating does nothing, so the caller's array has to outlive the string.
  always.InstantiateReference();
  EXPECT_EQ(always.GetPointer(), caller);

  // Never-reference: a reference is first made an owned copy, later references copy.
  CIString never;
  never.SetTo(&outside);
  // Called while the string still refers to outside characters, so the switch itself has to make
  // the copy.
  never.NeverAnExternalReference();
  EXPECT_EQ(never.GetMode(), CIString::eMode_NeverReference);
  EXPECT_NE(never.GetPointer(), static_cast<const void*>(outside));
  EXPECT_STREQ(never.GetAsAscii(0), "outside");
  const char* other = "other";
  never.SetTo(&other);
  EXPECT_NE(never.GetPointer(), static_cast<const void*>(other));
  EXPECT_STREQ(never.GetAsAscii(0), "other");

  // Instantiating a reference gives an owned copy in the undecided mode.
  CIString inst;
  const char16_t* wide = u"wide";
  inst.SetTo(&wide);
  inst.InstantiateReference();
  EXPECT_EQ(inst.GetMode(), CIString::eMode_Undecided);
  EXPECT_NE(inst.GetPointer(), static_cast<const void*>(wide));
  EXPECT_EQ(std::u16string(inst.GetAsWide(0)), u"wide");

  // Recounted references follow the outside characters.
  char changing[] = "abcdef";
  const char* p = changing;
  CIString recount;
  // Has to be set for the length to be counted again on each query. Without it, the length could
  // remain the 6 found when the reference was made.
  recount.SetFlag(CIString::kRecountReference, true);
  recount.SetTo(&p);
  changing[3] = 0;
  EXPECT_EQ(recount.GetLength(), 3u);

  // Setting the same characters again is no change.
  recount.ClearChanged();
  recount.SetTo(&p);
  EXPECT_FALSE(recount.HasChanged());
}

TEST(IStringTest, CopyFromItself) {
  CIString s;
  // Forces a new buffer on every SetTo. The source below points into the old buffer, so that one
  // must stay alive until its characters are copied.
  s.SetFlag(CIString::kAlwaysReallocate, true);
  s.SetTo("itself");
  s.SetTo(s.GetAsAscii(0) + 2);
  EXPECT_STREQ(s.GetAsAscii(0), "self");
  CIString t;
  t.SetTo("same");
  t.SetTo(t);
  EXPECT_STREQ(t.GetAsAscii(0), "same");
}

TEST(IStringTest, Comparisons) {
  CIString s;
  s.SetTo("Hello");
  // Argument 0 ignores case and 1 respects it. The case-sensitive flag set below makes even 0
  // respect it.
  EXPECT_TRUE(s.IsEqualTo("HELLO", 0));
  EXPECT_FALSE(s.IsEqualTo("HELLO", 1));
  EXPECT_FALSE(s.IsEqualTo("Hell", 0));
  EXPECT_FALSE(s.IsEqualTo(nullptr, 0));
  s.SetFlag(CIString::kCaseSensitive, true);
  EXPECT_FALSE(s.IsEqualTo("hello", 0));
  EXPECT_TRUE(s.IsEqualTo("Hello", 0));

  CIString w;
  w.SetTo(u"abc");
  EXPECT_TRUE(w.IsEqualTo("ABC", 0));
  CIString empty;
  // A string that was never set equals nothing, not even an empty text.
  EXPECT_FALSE(empty.IsEqualTo("", 0));

  // A copy takes the source's case sensitivity.
  CIString copy;
  copy.SetTo(s);
  EXPECT_FALSE(copy.IsEqualTo("hello", 0));
  EXPECT_EQ(CIString::Upper('z'), 'Z');
  // The character right after 'z' in ASCII, which checks the upper end of the range. Letters
  // outside ASCII are left as they are.
  EXPECT_EQ(CIString::Upper('{'), '{');
  EXPECT_EQ(CIString::Upper(u'\u00e9'), u'\u00e9');
}

TEST(IStringTest, WidthConversions) {
  CIString s;
  s.SetTo("abc");
  // Argument 0 only asks: the result is null if the width differs. Argument 1 converts the string
  // itself.
  EXPECT_EQ(s.GetAsWide(0), nullptr);
  const char16_t* wide = s.GetAsWide(1);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_TRUE(s.IsWide());
  // Three characters and the terminator at two bytes each.
  EXPECT_EQ(s.GetCapacity(), 8u);
  EXPECT_STREQ(s.GetAsAscii(1), "abc");
  EXPECT_FALSE(s.IsWide());

  // A unit above 255 keeps a wide string wide unless narrowing is allowed.
  CIString j;
  j.SetTo(u"a\u30bfb");
  EXPECT_TRUE(j.ContainsWideCharacters());
  EXPECT_EQ(j.GetAsAscii(1), nullptr);
  EXPECT_TRUE(j.IsWide());
  j.SetFlag(CIString::kNarrowingAllowed, true);
  // Narrowing keeps the low byte of each unit, so 0x30BF becomes 0xBF.
  const char* narrowed = j.GetAsAscii(1);
  ASSERT_NE(narrowed, nullptr);
  // The literal is split because a hex escape takes in every hex digit that follows, and the b
  // would become part of it.
  EXPECT_EQ(std::string(narrowed), std::string("a\xbf"
                                               "b"));

  // Shrinking with reallocation on keeps every character.
  CIString r;
  r.SetFlag(CIString::kAlwaysReallocate, true);
  r.SetTo(u"realloc");
  // The buffer shrinks from 16 bytes to 8, so the characters must be narrowed before they are cut
  // to the new size.
  EXPECT_STREQ(r.GetAsAscii(1), "realloc");
  EXPECT_EQ(r.GetCapacity(), 8u);

  // References are never converted.
  const char* outside = "outside";
  CIString ref;
  ref.SetTo(&outside);
  EXPECT_EQ(ref.GetAsWide(1), nullptr);
  EXPECT_EQ(ref.GetAsWideReference(1), nullptr);
  // The width already matches, so the string itself is returned and no conversion is asked for.
  EXPECT_EQ(ref.GetAsAsciiReference(0), &ref);

  CIString b;
  b.SetTo(true);
  EXPECT_STREQ(b.GetAsAscii(0), "True");
  b.SetTo(false);
  EXPECT_STREQ(b.GetAsAscii(0), "False");
  EXPECT_EQ(CIString::wcslen(u"four"), 4u);
}

// Static references come from a ring of eight strings. A returned reference keeps its text only
// until the eighth call after it, so it suits short use within one expression and not storage.
TEST(IStringTest, StaticReferenceRing) {
  const char* texts[9] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
  // Earlier calls may have moved the ring on, so the test takes whichever slot comes next as its
  // starting point.
  CIString* first = &CIString::StaticReference(texts[0]);
  EXPECT_EQ(first->GetPointer(), texts[0]);
  for (int i = 1; i < 8; ++i) EXPECT_NE(&CIString::StaticReference(texts[i]), first);
  CIString& ninth = CIString::StaticReference(texts[8]);
  EXPECT_EQ(&ninth, first);
  EXPECT_EQ(first->GetPointer(), texts[8]);
}

}  // namespace
