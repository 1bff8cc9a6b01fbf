// The emoticon store: what the gateway may name, the registry values, the
// tables loaded at start-up and on a new code list, storing a picture, and
// finding codes in a text.

#include "messaging/emoticon_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "core/device_root.h"
#include "gdi/gdi.h"
#include "messaging/emoticon_matcher.h"
#include "messaging/emoticon_registry.h"
#include "registry/registry.h"
#include "registry/registry_admin.h"
#include "support/temp_device_root.h"

namespace fs = std::filesystem;

namespace {

// A 2 x 2 two-colour GIF (see the converter's tests for the fields).
const std::vector<std::uint8_t> kGif = {
    'G',  'I',  'F', '8', '7', 'a', 2, 0, 2, 0, 0x80, 0,    0,    0x10, 0x20, 0x30, 0xF0, 0xE0,
    0xD0, 0x2C, 0,   0,   0,   0,   2, 0, 2, 0, 0,    0x02, 0x03, 0x44, 0x02, 0x05, 0x00, 0x3B,
};

// Fake bitmaps: a handle per successful load of an existing file; every
// delete is counted per handle.
struct CountingBitmaps {
  std::map<HBITMAP, CString> live;  // handle -> device path it came from
  std::map<HBITMAP, int> deletes;
  std::uintptr_t next = 0x1000;
  int loads = 0;

  EmoticonBitmapLoader Loader() {
    EmoticonBitmapLoader loader;
    loader.load = [this](const CString& path) -> HBITMAP {
      ++loads;
      fs::path real;
      if (!device_root::MapPath(path.view(), &real) || !fs::exists(real)) return nullptr;
      HBITMAP h = reinterpret_cast<HBITMAP>(next += 0x10);
      live[h] = path;
      return h;
    };
    loader.destroy = [this](HBITMAP h) {
      ++deletes[h];
      live.erase(h);
    };
    return loader;
  }
};

class EmoticonStoreTest : public ::testing::Test {
 protected:
  fs::path CacheFolder() const { return root_.path() / "Windows" / "Zintu"; }
  void PutCacheFile(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(CacheFolder());
    std::ofstream(CacheFolder() / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::uint8_t> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every file under the device root (registry's own folder aside).
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_.path())) {
      const std::string rel = fs::relative(e.path(), root_.path()).string();
      if (e.is_regular_file() && rel.find("registry") == std::string::npos &&
          rel.rfind(fs::relative(device_root::SystemFolder(), root_.path()).string(), 0) != 0) {
        out.push_back(rel);
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  test_support::TempDeviceRoot root_;
  CountingBitmaps bitmaps_;
};

}  // namespace

// ---- names and codes from the gateway -------------------------------------

TEST(EmoticonNames, RejectionTable) {
  struct Case {
    const char16_t* text;
    bool name_ok;
    bool code_ok;
  };
  const std::u16string long65(65, u'a');
  const std::u16string long64(64, u'a');
  const std::u16string lone_surrogate = u"a\xD800";
  const Case cases[] = {
      {u"smile", true, true},
      {u"big grin", true, true},  // a space is fine in a file name
      {u":)", true, true},
      {u":/", false, true},  // an ordinary code, never a path
      {u"\\o/", false, true},
      {u"a\\b", false, true},
      {u"..\\..\\My Documents\\My Picture\\holiday", false, true},
      {u"../x", false, true},
      {u"..", false, true},
      {u"a..b", false, true},
      {u".", false, true},
      {u"", false, false},
      {u"tab\there", false, false},
      {u"line\nbreak", false, false},
      {u"del\x7f", false, false},
      {u"HotKeyList", true, false},  // would overwrite the stored lists
      {u"hotkeylist", true, false},
      {u"ALTERNATEHOTKEYLIST", true, false},
      {u"HotKeyList2", true, true},
      {long64.c_str(), true, true},
      {long65.c_str(), false, false},
      {lone_surrogate.c_str(), false, false},
  };
  for (const Case& c : cases) {
    const CString text(c.text);
    EXPECT_EQ(IsSafeEmoticonName(text), c.name_ok) << text.ToUtf8();
    EXPECT_EQ(IsSafeEmoticonCode(text), c.code_ok) << text.ToUtf8();
  }
}

TEST_F(EmoticonStoreTest, HostileRecordsStoreNothing) {
  // A picture the user keeps outside the cache.
  fs::create_directories(root_.path() / "My Documents" / "My Picture");
  std::ofstream(root_.path() / "My Documents" / "My Picture" / "holiday.bmp") << "mine";
  const std::vector<std::string> before = Files();

  EmoticonStore store(bitmaps_.Loader());
  struct Case {
    const char16_t* main;
    const char16_t* aliases;
    const char16_t* name;
    EmoticonStoreResult expect;
  };
  const Case cases[] = {
      {u":)", u"", u"..\\..\\My Documents\\My Picture\\holiday", EmoticonStoreResult::kRejectedName},
      {u":)", u"", u"../../My Documents/My Picture/holiday", EmoticonStoreResult::kRejectedName},
      {u":)", u"", u"", EmoticonStoreResult::kRejectedName},
      {u":)", u"", u"..", EmoticonStoreResult::kRejectedName},
      {u":)", u"", u"x\r\n", EmoticonStoreResult::kRejectedName},
      {u"HotKeyList", u"", u"smile", EmoticonStoreResult::kRejectedCode},
      {u":)", u":-) alternatehotkeylist", u"smile", EmoticonStoreResult::kRejectedCode},
      {u":)", u"a\x01", u"smile", EmoticonStoreResult::kRejectedCode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.StoreEmoticonImage({c.main, c.aliases, c.name, kGif}), c.expect) << CString(c.name).ToUtf8();
  }
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Read(root_.path() / "My Documents" / "My Picture" / "holiday.bmp"),
            (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_TRUE(store.aliases().empty());
  EXPECT_TRUE(store.bitmaps().empty());
  EXPECT_TRUE(ReadEmoticonAlias(u":)").IsEmpty());
  EXPECT_TRUE(ReadHotKeyList().IsEmpty());
  EXPECT_EQ(bitmaps_.loads, 0);
}

// ---- registry ------------------------------------------------------------

TEST_F(EmoticonStoreTest, RegistryRoundTripSurvivesReload) {
  EXPECT_EQ(WriteHotKeyList(u":) :( ;)"), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(WriteAlternateHotKeyList(u":-) :-("), static_cast<LONG>(ERROR_SUCCESS));
  RegisterEmoticonAliases(u"  :)   :-)  ", u"smile");
  EXPECT_EQ(WriteEmoticonAlias(u"\\o/", u"cheer"), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_NE(WriteEmoticonAlias(u"HotKeyList", u"smile"), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_NE(WriteEmoticonAlias(u":(", u"../sad"), static_cast<LONG>(ERROR_SUCCESS));

  RegistryReset();  // read back from the saved file
  EXPECT_EQ(ReadHotKeyList(), CString(u":) :( ;)"));
  EXPECT_EQ(ReadAlternateHotKeyList(), CString(u":-) :-("));
  EXPECT_EQ(ReadEmoticonAlias(u":)"), CString(u"smile"));
  EXPECT_EQ(ReadEmoticonAlias(u":-)"), CString(u"smile"));
  EXPECT_EQ(ReadEmoticonAlias(u"\\o/"), CString(u"cheer"));
  EXPECT_TRUE(ReadEmoticonAlias(u":(").IsEmpty());
  EXPECT_TRUE(ReadEmoticonAlias(u"").IsEmpty());

  // The value is stored with its terminator: (characters + 1) x 2 bytes.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kEmoticonAliasKey, 0, KEY_READ, &key), static_cast<LONG>(ERROR_SUCCESS));
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueEx(key, u":)", nullptr, &type, nullptr, &size), static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 12u);
  RegCloseKey(key);
}

TEST_F(EmoticonStoreTest, LongValues) {
  // A list longer than the first read buffer is read whole; a name that long
  // reads as empty.
  CString list;
  for (int i = 0; i < 200; ++i) list.AppendFormat(u":%d ", i);
  ASSERT_GT(list.GetLength(), 258);
  WriteHotKeyList(list);
  EXPECT_EQ(ReadHotKeyList(), list);
  const std::u16string name258(258, u'n');
  const std::u16string name259(259, u'n');
  RegistrySeedString(HKEY_LOCAL_MACHINE, kEmoticonAliasKey, u"a", name258.c_str());
  RegistrySeedString(HKEY_LOCAL_MACHINE, kEmoticonAliasKey, u"b", name259.c_str());
  EXPECT_EQ(ReadEmoticonAlias(u"a"), CString(name258));
  EXPECT_TRUE(ReadEmoticonAlias(u"b").IsEmpty());
}

// ---- tables --------------------------------------------------------------

TEST_F(EmoticonStoreTest, StartUpLoadsAliasesThenBitmaps) {
  WriteHotKeyList(u":) :( (y)");
  WriteAlternateHotKeyList(u":-) :) HotKeyList");
  RegisterEmoticonAliases(u":) :-)", u"smile");
  RegisterEmoticonAliases(u":(", u"sad");
  PutCacheFile("smile.bmp", {1});
  PutCacheFile("sad.bmp", {1});
  {
    EmoticonStore store(bitmaps_.Loader());
    store.LoadEmoticons();
    ASSERT_EQ(store.aliases().size(), 4u);  // the list's own value name is no code
    EXPECT_EQ(store.aliases().at(u":-)").name, CString(u"smile"));
    EXPECT_TRUE(store.aliases().at(u"(y)").name.IsEmpty());
    EXPECT_TRUE(store.aliases().at(u":)").cached);
    EXPECT_FALSE(store.aliases().at(u":)").requested);
    // Key order is ordinal.
    std::vector<CString> keys;
    for (const auto& [k, e] : store.aliases()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<CString>{u"(y)", u":(", u":)", u":-)"}));

    EXPECT_EQ(store.bitmaps().size(), 2u);
    EXPECT_NE(store.LookupBitmap(u":)"), nullptr);
    EXPECT_EQ(store.LookupBitmap(u":)"), store.LookupBitmap(u":-)"));  // one shared picture
    EXPECT_NE(store.LookupBitmap(u":("), nullptr);
    EXPECT_EQ(store.LookupBitmap(u"(y)"), nullptr);
    EXPECT_EQ(bitmaps_.live.size(), 2u);

    // "Clear Cache" unmarks the main codes only; the picker then shows none
    // of them, while the chat still draws what is loaded.
    store.ClearCachedFlags();
    EXPECT_FALSE(store.aliases().at(u":)").cached);
    EXPECT_TRUE(store.aliases().at(u":-)").cached);
    EXPECT_EQ(store.FindCachedBitmap(u":)"), nullptr);
    EXPECT_NE(store.FindCachedBitmap(u":-)"), nullptr);
    EXPECT_NE(store.LookupBitmap(u":)"), nullptr);
  }
  EXPECT_TRUE(bitmaps_.live.empty());  // all deleted with the store
  for (const auto& [h, n] : bitmaps_.deletes) EXPECT_EQ(n, 1);
}

TEST_F(EmoticonStoreTest, EmptyHotKeyListLoadsNothing) {
  WriteAlternateHotKeyList(u":-)");
  RegisterEmoticonAliases(u":-)", u"smile");
  EmoticonStore store(bitmaps_.Loader());
  store.LoadEmoticons();
  EXPECT_TRUE(store.aliases().empty());
  EXPECT_TRUE(store.bitmaps().empty());
}

TEST_F(EmoticonStoreTest, NewCodeListRebuildsTablesOnlyWhenChanged) {
  WriteHotKeyList(u":)");
  RegisterEmoticonAliases(u":)", u"smile");
  PutCacheFile("smile.bmp", {1});
  EmoticonStore store(bitmaps_.Loader());
  store.LoadEmoticons();
  ASSERT_TRUE(store.TakeRequest(u":)"));
  ASSERT_TRUE(store.TakeRequest(u":D"));  // no entry yet: remembered anyway
  EXPECT_FALSE(store.TakeRequest(u":)"));
  EXPECT_FALSE(store.TakeRequest(u":D"));
  const HBITMAP first = store.LookupBitmap(u":)");
  const auto generation = store.bitmap_generation();

  EXPECT_FALSE(store.ApplyEmoticonList(u":)", u"other"));  // same list: nothing happens
  EXPECT_TRUE(ReadAlternateHotKeyList().IsEmpty());
  EXPECT_EQ(store.LookupBitmap(u":)"), first);
  EXPECT_EQ(store.bitmap_generation(), generation);

  EXPECT_TRUE(store.ApplyEmoticonList(u":) :D", u":-)"));
  EXPECT_EQ(ReadHotKeyList(), CString(u":) :D"));
  EXPECT_EQ(ReadAlternateHotKeyList(), CString(u":-)"));
  EXPECT_EQ(store.aliases().size(), 3u);
  EXPECT_TRUE(store.TakeRequest(u":)"));  // fresh entries
  EXPECT_TRUE(store.TakeRequest(u":D"));
  EXPECT_EQ(bitmaps_.deletes[first], 1);
  EXPECT_NE(store.bitmap_generation(), generation);
  EXPECT_NE(store.LookupBitmap(u":)"), nullptr);
  EXPECT_NE(store.LookupBitmap(u":)"), first);
}

TEST_F(EmoticonStoreTest, ReplacingABitmapDeletesTheOldOneOnce) {
  PutCacheFile("smile.bmp", {1});
  EmoticonStore store(bitmaps_.Loader());
  store.AddEmoticonAliases(u":)", u":-) :]", u"smile");
  const CString path = EmoticonCachePath(u"smile", u".bmp");
  store.SetEmoticonBitmap(u"smile", path);
  const HBITMAP old = store.LookupBitmap(u":]");
  ASSERT_NE(old, nullptr);
  store.SetEmoticonBitmap(u"smile", path);
  EXPECT_EQ(bitmaps_.deletes[old], 1);
  EXPECT_NE(store.LookupBitmap(u":)"), old);
  EXPECT_EQ(store.LookupBitmap(u":)"), store.LookupBitmap(u":-)"));
  EXPECT_EQ(bitmaps_.live.size(), 1u);
}

// ---- storing a received picture -------------------------------------------

TEST_F(EmoticonStoreTest, StoringAPictureFillsCacheRegistryAndMaps) {
  EmoticonStore store(bitmaps_.Loader());
  ASSERT_EQ(store.StoreEmoticonImage({u":)", u":-) :]", u"smile", kGif}), EmoticonStoreResult::kStored);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Windows/Zintu/smile.bmp"}));  // no GIF, no temporary left
  const std::vector<std::uint8_t> bmp = Read(CacheFolder() / "smile.bmp");
  std::vector<std::uint8_t> expected;
  ASSERT_EQ(ConvertGifBytesToBmp(kGif, &expected), GifResult::kOk);
  EXPECT_EQ(bmp, expected);
  for (const char16_t* code : {u":)", u":-)", u":]"}) {
    EXPECT_EQ(ReadEmoticonAlias(code), CString(u"smile"));
    EXPECT_EQ(store.aliases().at(code).name, CString(u"smile"));
    EXPECT_TRUE(store.aliases().at(code).cached);
  }
  EXPECT_NE(store.LookupBitmap(u":]"), nullptr);
}

TEST_F(EmoticonStoreTest, FailedConversionKeepsThePreviousPicture) {
  EmoticonStore store(bitmaps_.Loader());
  ASSERT_EQ(store.StoreEmoticonImage({u":)", u"", u"smile", kGif}), EmoticonStoreResult::kStored);
  const std::vector<std::uint8_t> good = Read(CacheFolder() / "smile.bmp");
  const HBITMAP shown = store.LookupBitmap(u":)");

  std::vector<std::uint8_t> broken(kGif.begin(), kGif.begin() + 25);  // cut in the descriptor
  EXPECT_EQ(store.StoreEmoticonImage({u":)", u":-)", u"smile", broken}), EmoticonStoreResult::kConversionFailed);
  EXPECT_EQ(Read(CacheFolder() / "smile.bmp"), good);
  EXPECT_EQ(store.LookupBitmap(u":)"), shown);  // still the same, never deleted
  EXPECT_EQ(bitmaps_.deletes.count(shown), 0u);
  EXPECT_EQ(store.aliases().at(u":-)").name, CString(u"smile"));  // codes are still learnt
  EXPECT_EQ(Files(), (std::vector<std::string>{"Windows/Zintu/smile.bmp"}));

  // A fresh run whose cached picture was never loaded picks up the old file.
  EmoticonStore later(bitmaps_.Loader());
  EXPECT_EQ(later.StoreEmoticonImage({u":)", u"", u"smile", broken}), EmoticonStoreResult::kConversionFailed);
  EXPECT_NE(later.LookupBitmap(u":)"), nullptr);
}

TEST_F(EmoticonStoreTest, StoredBmpLoadsWithThePlatformLoader) {
  EmoticonStore store;  // the real BMP loader and DeleteObject
  ASSERT_EQ(store.StoreEmoticonImage({u":)", u"", u"smile", kGif}), EmoticonStoreResult::kStored);
  HBITMAP bitmap = store.LookupBitmap(u":)");
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
}

// ---- codes in a text ------------------------------------------------------

TEST_F(EmoticonStoreTest, FindHotKeyEmoticonsTable) {
  WriteHotKeyList(u":) :D ;) (BEER)");
  EmoticonStore store(bitmaps_.Loader());
  store.AddEmoticonAliases(u":)", u":)) :-) ;) :d (beer) :P (be", u"x");
  struct Case {
    const char16_t* text;
    const char16_t* expect;
  };
  const Case cases[] = {
      {u"", u""},
      {u"hi :) and :) again", u":)"},  // listed once
      {u"hi :)) there", u":)"},        // ":))" has an entry but is not in the hot list
      {u"a (be b", u"(be"},            // part of a longer hot-list word still counts
      {u"wink ;)", u";)"},
      {u"cheers (beer)", u"(be (beer)"},  // the hot list is compared ignoring case
      {u"big :D", u""},                   // ":D" has no entry; ":d" is not in the text
      {u"tongue :P", u""},                // not in the hot list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.FindHotKeyEmoticons(c.text), CString(c.expect)) << CString(c.text).ToUtf8();
  }
}

TEST(EmoticonMatcher, OverlappingCodesMatchLongestFirstAndKeepTheText) {
  struct Piece {
    int start;
    bool emoticon;
    const char16_t* text;
  };
  struct Case {
    const char16_t* text;
    const char16_t* codes;
    std::vector<Piece> pieces;
  };
  const std::vector<Case> cases = {
      {u"hi :)) there", u":) :))", {{0, false, u"hi "}, {3, true, u":))"}, {6, false, u" there"}}},
      {u"hi :)) there", u":)) :)", {{0, false, u"hi "}, {3, true, u":))"}, {6, false, u" there"}}},
      {u":):))", u":) :))", {{0, true, u":)"}, {2, true, u":))"}}},
      {u":)))", u":) :))", {{0, true, u":))"}, {3, false, u")"}}},
      {u"a:(b:(", u":( :( :((", {{0, false, u"a"}, {1, true, u":("}, {3, false, u"b"}, {4, true, u":("}}},
      {u"plain", u"", {{0, false, u"plain"}}},
      {u"plain", u":)", {{0, false, u"plain"}}},
      {u"", u":)", {}},
      {u":)", u":)", {{0, true, u":)"}}},
  };
  for (const Case& c : cases) {
    const auto got = SplitEmoticonText(c.text, SplitEmoticonList(c.codes));
    ASSERT_EQ(got.size(), c.pieces.size()) << CString(c.text).ToUtf8();
    CString joined;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].start, c.pieces[i].start);
      EXPECT_EQ(got[i].emoticon, c.pieces[i].emoticon);
      EXPECT_EQ(got[i].text, CString(c.pieces[i].text));
      EXPECT_EQ(got[i].start, joined.GetLength());
      joined += got[i].text;
    }
    EXPECT_EQ(joined, CString(c.text));  // nothing of the message is lost
  }
}

namespace {

// The matching rule as a plain search, the reference for the automaton:
// at each position the longest code that starts there.
std::vector<EmoticonTextPiece> ReferenceSplit(const CString& text, const std::vector<CString>& codes) {
  std::vector<EmoticonTextPiece> pieces;
  const std::u16string_view view = text.view();
  std::size_t plain = 0, i = 0;
  while (i < view.size()) {
    std::size_t best = 0;
    for (const CString& code : codes) {
      if (!code.IsEmpty() && code.GetLength() > static_cast<int>(best) && view.substr(i).starts_with(code.view())) {
        best = static_cast<std::size_t>(code.GetLength());
      }
    }
    if (best == 0) {
      ++i;
      continue;
    }
    if (i > plain) pieces.push_back({static_cast<int>(plain), false, CString(view.substr(plain, i - plain))});
    pieces.push_back({static_cast<int>(i), true, CString(view.substr(i, best))});
    i += best;
    plain = i;
  }
  if (view.size() > plain) pieces.push_back({static_cast<int>(plain), false, CString(view.substr(plain))});
  return pieces;
}

// Codes that share beginnings, ends and middles, over texts made of their
// characters: the one-pass matcher splits every text as the plain search does.
TEST(EmoticonMatcher, OnePassGivesThePlainSearchsPieces) {
  const std::vector<std::vector<CString>> codeSets = {
      {u":)", u":))", u":)))"},          {u"ab", u"b", u"bab", u"abab", u"aab"}, {u"a", u"aa", u"aaa", u"aaaa"},
      {u"(be", u"(beer)", u"er)", u"e"}, {u"xyz", u"y", u"yz", u"zx"},           {u":D", u":d", u"D:", u":"},
  };
  std::mt19937 rng(7);
  for (const auto& codes : codeSets) {
    std::u16string alphabet;
    for (const CString& code : codes) alphabet += code.str();
    alphabet += u" q";
    for (int round = 0; round < 300; ++round) {
      std::u16string text;
      const int length = static_cast<int>(rng() % 24);
      for (int k = 0; k < length; ++k) text += alphabet[rng() % alphabet.size()];
      const auto got = SplitEmoticonText(CString(text), codes);
      const auto want = ReferenceSplit(CString(text), codes);
      ASSERT_EQ(got.size(), want.size()) << CString(text).ToUtf8();
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start, want[i].start) << CString(text).ToUtf8();
        EXPECT_EQ(got[i].emoticon, want[i].emoticon) << CString(text).ToUtf8();
        EXPECT_EQ(got[i].text, want[i].text) << CString(text).ToUtf8();
      }
    }
  }
}

// A list from the gateway is held to the alias key's own limit: the codes
// that fit are stored and loaded (the hot-key list's first), the rest are
// dropped, and the same list sent again changes nothing.
TEST_F(EmoticonStoreTest, AnAppliedListKeepsTheCodeLimit) {
  EmoticonStore store(bitmaps_.Loader());
  std::u16string hot, alternates;
  for (int i = 0; i < kMaxEmoticonCodes + 500; ++i) {
    if (i) hot += u' ';
    hot += u"h" + CString::FromUtf8(std::to_string(i)).str();
  }
  alternates = u"a0 h0 a1";
  ASSERT_TRUE(store.ApplyEmoticonList(hot.c_str(), alternates.c_str()));
  EXPECT_EQ(store.aliases().size(), static_cast<std::size_t>(kMaxEmoticonCodes));
  EXPECT_EQ(store.aliases().count(u"h0"), 1u);
  EXPECT_EQ(store.aliases().count(CString::FromUtf8("h" + std::to_string(kMaxEmoticonCodes - 1))), 1u);
  EXPECT_EQ(store.aliases().count(CString::FromUtf8("h" + std::to_string(kMaxEmoticonCodes))), 0u);
  EXPECT_EQ(store.aliases().count(u"a0"), 0u);
  EXPECT_EQ(SplitEmoticonList(ReadHotKeyList()).size(), static_cast<std::size_t>(kMaxEmoticonCodes));
  EXPECT_EQ(ReadAlternateHotKeyList(), CString(u"h0"));  // the one code already counted
  EXPECT_FALSE(store.ApplyEmoticonList(hot.c_str(), alternates.c_str()));

  // Within the limit, both lists are stored as they came.
  ASSERT_TRUE(store.ApplyEmoticonList(u":)  :D", u" :-)"));
  EXPECT_EQ(ReadHotKeyList(), CString(u":)  :D"));
  EXPECT_EQ(ReadAlternateHotKeyList(), CString(u" :-)"));
  EXPECT_EQ(store.aliases().size(), 3u);
}

std::u16string Codes(int count, int first = 0) {
  std::u16string list;
  for (int i = 0; i < count; ++i) {
    if (!list.empty()) list += u' ';
    list += u"c" + CString::FromUtf8(std::to_string(first + i)).str();
  }
  return list;
}

// Repeats count once: a list of one code sent 100,000 times (longer than
// any list within the limit) is stored and loaded as its distinct codes,
// and a stored list repeating itself loads each code once.
TEST_F(EmoticonStoreTest, RepeatedCodesAreKeptOnce) {
  EmoticonStore store(bitmaps_.Loader());
  std::u16string hot = u":D";
  for (int i = 0; i < 100000; ++i) hot += u" :)";
  hot += u" :P";
  ASSERT_TRUE(store.ApplyEmoticonList(hot.c_str(), u":) :( :("));
  EXPECT_EQ(ReadHotKeyList(), CString(u":D :) :P"));
  EXPECT_EQ(ReadAlternateHotKeyList(), CString(u":) :( :("));  // within the limit: as it came
  EXPECT_EQ(store.aliases().size(), 4u);
  EXPECT_FALSE(store.ApplyEmoticonList(hot.c_str(), u":) :( :("));

  // Stored by an older client, repeats and all: loaded once each, up to the limit.
  WriteHotKeyList(CString(hot.c_str()));
  WriteAlternateHotKeyList(CString(Codes(kMaxEmoticonCodes).c_str()));
  EmoticonStore loaded(bitmaps_.Loader());
  loaded.LoadEmoticons();
  EXPECT_EQ(loaded.aliases().size(), static_cast<std::size_t>(kMaxEmoticonCodes));
  EXPECT_EQ(loaded.aliases().count(u":P"), 1u);
  EXPECT_EQ(loaded.aliases().count(u"c0"), 1u);
  EXPECT_EQ(loaded.aliases().count(CString::FromUtf8("c" + std::to_string(kMaxEmoticonCodes - 3))), 0u);
}

// One record's codes cost one save of the registry file, not one each: the
// file is written whole, so a save per code grows as the square.
TEST_F(EmoticonStoreTest, ARecordIsSavedOnce) {
  EmoticonStore store(bitmaps_.Loader());
  const unsigned long before = RegistrySaveCount();
  const std::u16string aliases = Codes(kMaxCodesPerEmoticon - 1);
  EXPECT_EQ(store.StoreEmoticonImage({u":)", aliases.c_str(), u"smile", kGif}), EmoticonStoreResult::kStored);
  EXPECT_EQ(RegistrySaveCount() - before, 1u);
  EXPECT_EQ(ReadEmoticonAlias(u"c0"), u"smile");
  EXPECT_EQ(ReadEmoticonAlias(u":)"), u"smile");
}

TEST_F(EmoticonStoreTest, CodesAreCappedPerRecordAndInTotal) {
  EmoticonStore store(bitmaps_.Loader());
  // One code too many for one emoticon: nothing stored.
  const std::u16string tooMany = Codes(kMaxCodesPerEmoticon);
  EXPECT_EQ(store.StoreEmoticonImage({u":)", tooMany.c_str(), u"smile", kGif}), EmoticonStoreResult::kTooManyCodes);
  EXPECT_TRUE(ReadEmoticonAlias(u":)").IsEmpty());
  EXPECT_TRUE(store.aliases().empty());

  // The key nearly full.
  {
    RegistrySaveBatch batch;
    for (int i = 0; i < kMaxEmoticonCodes - 2; ++i) {
      WriteEmoticonAlias(CString(u"f" + CString::FromUtf8(std::to_string(i)).str()), u"filler");
    }
  }
  WriteHotKeyList(u":)");  // the lists are not codes
  EXPECT_EQ(CountEmoticonCodes(), kMaxEmoticonCodes - 2);
  EXPECT_EQ(store.StoreEmoticonImage({u":)", u":-) :o", u"smile", kGif}), EmoticonStoreResult::kTooManyCodes);
  EXPECT_TRUE(ReadEmoticonAlias(u":)").IsEmpty());
  EXPECT_EQ(store.StoreEmoticonImage({u":)", u":-)", u"smile", kGif}), EmoticonStoreResult::kStored);
  // Codes already there may take a new picture when the key is full.
  EXPECT_EQ(store.StoreEmoticonImage({u":)", u"f1", u"grin", kGif}), EmoticonStoreResult::kStored);
  EXPECT_EQ(ReadEmoticonAlias(u"f1"), u"grin");
  EXPECT_EQ(CountEmoticonCodes(), kMaxEmoticonCodes);
}

}  // namespace
