/*
 * Checks a UTF-16 string class and a linked list of such strings against fixed expected results.
 * The string tests cover searching and slicing with indexes out of range, editing in place,
 * printf-like formatting, direct buffer access and conversion to and from UTF-8 and Windows-1252.
 * The list tests work through positions, which name a node and have to stay valid while other
 * nodes come and go. Each test builds its own objects, but within a test the steps build on each
 * other, so changing one shifts the later expectations.
 */
#include "afx/cstring.h"
#include "afx/cstring_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(CStringTest, SearchAndSlicesClampLikeTheClassLibrary) {
  CString s(u"hello, world");
  EXPECT_EQ(s.Find(u'o'), 4);
  // The search starts at index 5, past the first o at 4, but the result still counts from the
  // start of the string.
  EXPECT_EQ(s.Find(u'o', 5), 8);
  EXPECT_EQ(s.Find(u"world"), 7);
  EXPECT_EQ(s.Find(u"x"), -1);
  EXPECT_EQ(s.Find(u'o', 100), -1);
  EXPECT_EQ(s.ReverseFind(u'o'), 8);
  EXPECT_EQ(s.FindOneOf(u",w"), 5);
  EXPECT_EQ(s.Mid(7), u"world");
  EXPECT_EQ(s.Mid(7, 100), u"world");
  // A negative start is taken as 0 and the count stays 2; it is not shortened by the three missing
  // places.
  EXPECT_EQ(s.Mid(-3, 2), u"he");
  EXPECT_EQ(s.Mid(50), u"");
  EXPECT_EQ(s.Left(5), u"hello");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Right(5), u"world");
  EXPECT_EQ(s.Right(99), s);
  EXPECT_EQ(s.GetAt(99), 0);
}

TEST(CStringTest, EditingOperations) {
  CString s(u"  a-b-c  ");
  s.Trim();
  EXPECT_EQ(s, u"a-b-c");
  // Replaced text is not searched again, otherwise a dash replaced by two dashes would never
  // finish.
  EXPECT_EQ(s.Replace(u"-", u"--"), 2);
  EXPECT_EQ(s, u"a--b--c");
  EXPECT_EQ(s.Replace(u'-', u'+'), 4);
  EXPECT_EQ(s.Remove(u'+'), 4);
  EXPECT_EQ(s, u"abc");
  s.Insert(1, u"XY");
  EXPECT_EQ(s, u"aXYbc");
  s.Insert(99, u'!');
  EXPECT_EQ(s, u"aXYbc!");
  s.Delete(1, 2);
  EXPECT_EQ(s, u"abc!");
  s.Delete(3, 50);
  EXPECT_EQ(s, u"abc");
  CString t(u"xxabcxx");
  t.Trim(u'x');
  EXPECT_EQ(t, u"abc");
  EXPECT_EQ(CString(u"Émile").CompareNoCase(u"éMILE"), 0);
  // Without folding, "abc" would sort after "ABD", as small letters have higher codes than
  // capitals.
  EXPECT_LT(CString(u"abc").CompareNoCase(u"ABD"), 0);
  EXPECT_GT(CString(u"abcd").CompareNoCase(u"ABC"), 0);
  int pos = 0;
  CString list(u";one;;two");
  // Leading and repeated separators are skipped, so no empty token comes from them; an empty
  // result with the position at -1 marks the end.
  EXPECT_EQ(list.Tokenize(u";", pos), u"one");
  EXPECT_EQ(list.Tokenize(u";", pos), u"two");
  EXPECT_EQ(list.Tokenize(u";", pos), u"");
  EXPECT_EQ(pos, -1);
}

TEST(CStringTest, Format) {
  struct Case {
    CString got;
    const char16_t* want;
  };
  // The arguments pass through unconverted, so each must have the type its specifier reads, such
  // as 5L for %ld and a narrow string for %S.
  auto f = [](const char16_t* fmt, auto... args) {
    CString s;
    s.Format(fmt, args...);
    return s;
  };
  const Case cases[] = {
      {f(u"%d/%d/%d %d:%d:%d %s", 2026, 12, 16, 9, 5, 3, u"x"), u"2026/12/16 9:5:3 x"},
      {f(u"%05d|%-4d|%x|%X|%u", 42, 7, 255, 255, 3u), u"00042|7   |ff|FF|3"},
      {f(u"%ld %lld %I64d", 5L, -6LL, 7LL), u"5 -6 7"},
      {f(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"abcdef"), u"[   ab][ab   ][ab]"},
      {f(u"%c%c %S", u'é', u'z', "ütf"), u"éz ütf"},
      {f(u"%.2f %%", 3.14159), u"3.14 %"},
      {f(u"%*d", 4, 9), u"   9"},
      {f(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CStringTest, BufferAccess) {
  CString s(u"abc");
  char16_t* buf = s.GetBuffer(10);
  buf[0] = u'x';
  buf[1] = 0;
  // Without a length the string is measured up to the terminator just written at index 1, leaving
  // "x"; the call with 3 below takes the given length instead.
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"x");
  buf = s.GetBufferSetLength(3);
  buf[1] = u'y';
  buf[2] = u'z';
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, u"xyz");
}

TEST(CStringTest, EncodingsRoundTripAndRefuseMalformedInput) {
  const char* utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  CString s = CString::FromUtf8(utf8);
  // The characters take 1, 1, 1 and 2 units, from 10 bytes of UTF-8.
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.ToUtf8(), utf8);
  struct Bad {
    std::string bytes;
    const char16_t* want;
  };
  // The number of replacement characters matters too: the overlong pair gives two, the three-byte
  // surrogate only one.
  const Bad bad[] = {
      {"\xC3", u"\uFFFD"},            // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong '/'
      {"\xED\xA0\x80x", u"\uFFFDx"},  // encoded surrogate
      {"\xFFok", u"\uFFFDok"},        // invalid lead byte
      {"\xE2\x82", u"\uFFFD"},        // cut three-byte sequence
  };
  for (const auto& b : bad) EXPECT_EQ(CString::FromUtf8(b.bytes), b.want) << b.bytes;
  EXPECT_EQ(CString(std::u16string(1, char16_t(0xD800))).ToUtf8(), "\xEF\xBF\xBD");

  // Windows-1252: the 0x80..0x9F block maps to typographic characters;
  // anything outside the code page becomes '?'.
  EXPECT_EQ(CString::FromAnsi("\x80\x96\xE9"), u"€–é");
  EXPECT_EQ(CString(u"€–é").ToAnsi(), "\x80\x96\xE9");
  // The emoji is two units but one character, so it gives a single question mark.
  EXPECT_EQ(CString(u"Ωx😀").ToAnsi(), "?x?");
}

TEST(CStringListTest, PositionsWalkInsertAndRemove) {
  CStringList list;
  list.AddTail(u"b");
  list.AddHead(u"a");
  POSITION c = list.AddTail(u"c");
  list.InsertAfter(list.Find(u"a"), u"a2");
  list.InsertBefore(c, u"b2");
  std::u16string walk;
  for (POSITION pos = list.GetHeadPosition(); pos;) walk += list.GetNext(pos).str();
  EXPECT_EQ(walk, u"aa2bb2c");
  list.RemoveAt(list.Find(u"b"));
  EXPECT_EQ(list.GetCount(), 4);
  // With b gone the list is a, a2, b2, c; index 4 equals the count and finds nothing.
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), u"b2");
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.RemoveHead(), u"a");
  EXPECT_EQ(list.RemoveTail(), u"c");
  walk.clear();
  for (const CString& s : list) walk += s.str();
  EXPECT_EQ(walk, u"a2b2");
}

// GetNext returns the element and moves the position on, which becomes null after the tail. The
// elements are joined without a separator.
std::u16string Walk(const CStringList& list) {
  std::u16string walk;
  for (POSITION pos = list.GetHeadPosition(); pos;) walk += list.GetNext(pos).str();
  return walk;
}

// Copies walk and change their own nodes (the source may be gone), moves
// keep the positions taken before, and a list added to itself doubles once.
TEST(CStringListTest, CopiesOwnTheirNodesAndMovesKeepPositions) {
  auto source = std::make_unique<CStringList>();
  source->AddTail(u"x");
  source->AddTail(u"y");
  CStringList copy(*source);
  CStringList assigned;
  assigned.AddTail(u"old");
  assigned = *source;
  source.reset();
  copy.SetAt(copy.GetTailPosition(), u"z");
  copy.InsertAfter(copy.GetHeadPosition(), u"m");
  EXPECT_EQ(Walk(copy), u"xmz");
  assigned.RemoveAt(assigned.GetHeadPosition());
  EXPECT_EQ(Walk(assigned), u"y");

  CStringList from;
  POSITION kept = from.AddTail(u"a");
  from.AddTail(u"b");
  CStringList to(std::move(from));
  // The position was taken from the source list, yet works in the new one because the move hands
  // over the nodes themselves.
  to.InsertAfter(kept, u"a2");
  EXPECT_EQ(Walk(to), u"aa2b");

  // The append has to stop at the old tail; following the growing list would never end.
  to.AddTail(to);
  EXPECT_EQ(Walk(to), u"aa2baa2b");
}

}  // namespace
