/*
 * Drives an implementation of the Win32 registry calls together with its admin helpers and the
 * text file it saves to. The tests imitate a restart with RegistryReset: what was set before it is
 * gone from memory, and later reads show what the file kept. Tests of the load path write
 * RegistryFilePath themselves, sealing well-formed text with an end line made from
 * registry_file::Checksum, then reset and read RegistryGetStatus to learn whether the file was
 * loaded, restored from the last good one or refused. Handles do not outlive a reset, so a key has
 * to be opened again after it.
 */
#include "registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "registry/registry_admin.h"
#include "registry/registry_file.h"
#include "support/file_text.h"
#include "support/temp_device_root.h"

namespace {

// Holds no root name, so the same path can be looked up under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER to show that the two trees are separate.
constexpr const char16_t* kZintu = u"SOFTWARE\\zintu";

// The caller owns the returned handle and closes it. The check is an EXPECT because gtest's ASSERT
// macros return without a value and do not compile in a function that returns one, so after a
// failure the test runs on with whatever key was left, nullptr to begin with.
HKEY Create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition));
  return key;
}

// Stores the terminator with the text: "gateway.test" has 12 characters and is passed as (12 + 1)
// * 2 = 26 bytes. The text must therefore be followed by a zero character, as literals and
// std::u16string are; a view cut from the middle of a string is not. A failed ASSERT leaves this
// helper, not the calling test.
void SetText(HKEY key, const char16_t* name, std::u16string_view text) {
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                         static_cast<DWORD>((text.size() + 1) * 2)));
}

// The size has to be exactly 4, as a REG_DWORD of another length is refused with
// ERROR_INVALID_PARAMETER.
void SetDword(HKEY key, const char16_t* name, DWORD value) {
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
}

// Returns a marker on failure because an empty string is a valid stored value and must stay
// distinguishable from a missing one. A text of more than 600 bytes with its terminator does not
// fit the buffer and also comes back as the marker. The zeroed buffer ends the string even if the
// stored bytes are shorter and lack a terminator.
std::u16string GetText(HKEY key, const char16_t* name) {
  char16_t buffer[300] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return u"<missing>";
  EXPECT_EQ(REG_SZ, type);
  return buffer;
}

// Binary mode keeps the bytes exactly as composed, which the checksum depends on. The stream is a
// temporary, so it is flushed and closed when the statement ends and a RegistryReset on the next
// line meets the complete file.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class RegistryTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for every test, so each one gets its own root and starts
  // without a registry file.
  test_support::TempDeviceRoot root_;
};

TEST_F(RegistryTest, ValuesOfEachTypeRoundTripAndNamesIgnoreCase) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_LOCAL_MACHINE, kZintu, &disposition);
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  SetDword(key, u"Connect Type", 7);
  SetText(key, u"Server", u"gateway.test");
  // The leading zero and the 0xFF would expose code that handles binary data as text or stops at a
  // terminator.
  const BYTE blob[] = {0, 1, 2, 0xFF};
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, u"Password", 0, REG_BINARY, blob, sizeof blob));
  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));

  HKEY again = nullptr;
  // The handle above is closed and the path is spelled in another case, so this lookup has to go
  // through the names.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"software\\ZINTU", 0, KEY_READ, &again));
  DWORD value = 0, size = 4, type = 0;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(again, u"CONNECT TYPE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(7u, value);
  EXPECT_EQ(u"gateway.test", GetText(again, u"server"));
  BYTE out[8] = {};
  // The size is both input and output. It still holds the 4 from the DWORD query and must be set
  // to the buffer's capacity again before the next one.
  size = sizeof out;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(again, u"password", nullptr, &type, out, &size));
  EXPECT_EQ(REG_BINARY, type);
  ASSERT_EQ(4u, size);
  EXPECT_EQ(0, std::memcmp(blob, out, 4));

  // Writing under another spelling replaces the value and keeps the first name.
  SetDword(again, u"connect TYPE", 9);
  char16_t name[64];
  DWORD nameChars = 64;
  bool found = false;
  // The name length is in and out as well: a call replaces it with the length of the name it
  // found. Assigning inside the argument restores the full 64 for every index; without that, a
  // short name would leave too little room for a longer one after it.
  for (DWORD i = 0; RegEnumValue(again, i, name, &(nameChars = 64), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
       ++i) {
    if (std::u16string(name) == u"Connect Type") found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Connect Type", &value));
  EXPECT_EQ(9u, value);
  RegCloseKey(again);
}

TEST_F(RegistryTest, MissingKeysValuesAndHandles) {
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kZintu, 0, KEY_READ, &key));
  key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\zintu\\Emoticon_Alias");
  DWORD size = 0;
  // Asking for the size of a missing value is an error too, not a success with size 0.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, u":)", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValue(key, u":)"));
  // Parents were created on the way; a subkey opens relative to an open key.
  HKEY parent = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kZintu, 0, KEY_READ, &parent));
  HKEY child = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(parent, u"EMOTICON_alias", 0, KEY_READ, &child));
  RegCloseKey(child);
  RegCloseKey(parent);
  // HKCU is a separate tree.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, kZintu, 0, KEY_READ, &child));

  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));
  // The variable still holds the closed handle's value, so this shows that a handle stops being
  // accepted once it is closed.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
  DWORD value = 1;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegSetValueEx(key, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
  // Uses the root as the key because the closed handle would be refused first and hide the check
  // on the data size.
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegSetValueEx(HKEY_LOCAL_MACHINE, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 2));
}

TEST_F(RegistryTest, BufferTooSmallFailsAndReportsTheSize) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kZintu);
  std::u16string text(258, u'a');
  SetText(key, u"Username", text);  // 518 bytes with the terminator

  // The filler differs from the first byte of the text, 0x61 for 'a', so even a partial copy would
  // show in buffer[0].
  BYTE buffer[520];
  std::memset(buffer, 0x5A, sizeof buffer);
  // One byte less than the value needs. With the exact 518 further down, the two calls pin the
  // limit from both sides.
  DWORD size = 517;
  DWORD type = 0;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(key, u"Username", nullptr, &type, buffer, &size));
  EXPECT_EQ(518u, size);
  EXPECT_EQ(0x5A, buffer[0]) << "nothing is copied when the buffer is too small";

  size = 518;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"Username", nullptr, &type, buffer, &size));
  EXPECT_EQ(518u, size);

  // A size of 0 does not count as too small here, since with a null buffer it is output alone.
  size = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"Username", nullptr, &type, nullptr, &size));
  EXPECT_EQ(518u, size) << "a null buffer asks for the size";

  // "Username" needs 9 characters with its terminator, so 4 are too few. Index 1 lies past the
  // single value, and there the end of the list is reported however small the buffer is.
  char16_t name[4];
  DWORD nameChars = 4;
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValue(key, 1, name, &nameChars, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
}

TEST_F(RegistryTest, EverythingPersistsAcrossAReopen) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kZintu);
  // The largest DWORD would come back changed if the save or the load went through a signed or
  // narrower number.
  SetDword(key, u"Connect Type", 0xFFFFFFFFu);
  // Names and texts with the characters the file format has to escape.
  SetText(key, u"Tab\tand%percent", u"line\nbreak\r% \u00e9\u4e2d\U0001F600");
  // The empty name is the key's default value, which is read back below by passing nullptr as the
  // name.
  SetText(key, u"", u"default value");
  SetText(key, u"Empty", u"");
  const BYTE odd[] = {'a', 0, 'b'};  // a REG_SZ that is not terminated UTF-16
  // Three bytes do not divide into 2-byte characters, so the file needs a form for a REG_SZ that
  // is not text, or the length and type checked below would not survive.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, u"Odd", 0, REG_SZ, odd, sizeof odd));
  // Null data is valid when the size is 0, and the value must then exist with no bytes rather than
  // be dropped.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, u"Bin", 0, REG_BINARY, nullptr, 0));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, u"Other", 0, 7, odd, sizeof odd));
  RegCloseKey(key);
  RegCloseKey(Create(HKEY_CURRENT_USER, u"ControlPanel\\home"));  // an empty key
  // A save writes under the .tmp name first, so a file left there would mean the last step of a
  // save had not been done.
  EXPECT_FALSE(std::filesystem::exists(RegistryFilePath().string() + ".tmp"));

  // From here on the answers come from the file, not from what the calls above left in memory.
  RegistryReset();
  EXPECT_EQ(RegistryLoadState::Loaded, RegistryGetStatus().state);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kZintu, 0, KEY_READ, &key));
  DWORD value = 0;
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"connect type", &value));
  EXPECT_EQ(0xFFFFFFFFu, value);
  EXPECT_EQ(u"line\nbreak\r% \u00e9\u4e2d\U0001F600", GetText(key, u"TAB\tAND%PERCENT"));
  EXPECT_EQ(u"default value", GetText(key, nullptr));
  EXPECT_EQ(u"", GetText(key, u"Empty"));
  BYTE out[8];
  DWORD size = sizeof out, type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"Odd", nullptr, &type, out, &size));
  EXPECT_EQ(REG_SZ, type);
  EXPECT_EQ(3u, size);
  size = sizeof out;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"Bin", nullptr, &type, out, &size));
  EXPECT_EQ(0u, size);
  size = sizeof out;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"Other", nullptr, &type, out, &size));
  EXPECT_EQ(7u, type);
  RegCloseKey(key);
  HKEY user = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, u"controlpanel\\HOME", 0, KEY_READ, &user));
  RegCloseKey(user);

  // A deleted value stays deleted.
  key = Create(HKEY_LOCAL_MACHINE, kZintu);
  // The name is deleted in another case than it was stored in, and the second reset shows that the
  // deletion itself was saved.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValue(key, u"odd"));
  RegCloseKey(key);
  RegistryReset();
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kZintu, 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, u"Odd", nullptr, nullptr, nullptr, &size));
  RegCloseKey(key);

  struct stat st {};
  ASSERT_EQ(0, ::stat(RegistryFilePath().c_str(), &st));
  // The mask drops the file type bits that st_mode also carries. What remains must be 0600: read
  // and write for the owner, nothing for group and others.
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(RegistryTest, AReopenInvalidatesOldHandles) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kZintu);
  // The key is left open on purpose, as the reset itself must end it. ERROR_FILE_NOT_FOUND instead
  // of the expected code would mean that the old handle still led to a key.
  RegistryReset();
  DWORD size = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueEx(key, u"x", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, StateValuesAreReadableButNeverSaved) {
  DWORD value = 5;
  EXPECT_NE(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", &value));
  EXPECT_EQ(5u, value) << "untouched on failure";
  ASSERT_EQ(ERROR_SUCCESS, RegistrySetStateDWORD(u"System\\State\\Hardware", u"Wifi", 1));
  ASSERT_EQ(ERROR_SUCCESS, RegistrySetStateDWORD(u"System\\State\\Phone", u"Active Call Count", 2));
  // The setter refuses a path outside the state keys, so an ordinary setting cannot be stored
  // through it and then be missing from the file.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegistrySetStateDWORD(u"SOFTWARE\\zintu", u"Wifi", 1));
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"system\\state\\hardware", u"WIFI", &value));
  EXPECT_EQ(1u, value);
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Active Call Count", &value));
  EXPECT_EQ(2u, value);

  // This ordinary value forces a save while the state values are in memory. Without it the search
  // for "State" below could pass just because nothing had been written.
  RegistrySeedString(HKEY_LOCAL_MACHINE, kZintu, u"Server", u"x");
  EXPECT_EQ(E_INVALIDARG, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Server", &value));
  EXPECT_EQ(std::string::npos, test_support::ReadFileText(RegistryFilePath()).find("State"));
  RegistryReset();
  EXPECT_NE(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, u"System\\State\\Hardware", u"Wifi", &value));
}

TEST_F(RegistryTest, ANewDeviceRootIsANewRegistry) {
  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", 1);
  DWORD value = 0;
  {
    // Constructing a second root switches the registry over at once, so the value seeded under
    // root_ is out of sight until SetRoot returns to that path.
    test_support::TempDeviceRoot other;
    EXPECT_NE(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", &value));
    device_root::SetRoot(root_.path());
    EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", &value));
    // Puts the inner root back before the block ends, so that it is destroyed with the same root
    // in force as after its construction.
    device_root::SetRoot(other.path());
  }
}

// A file that cannot be trusted is reported and kept aside under a name of
// its own; the last good file stands in for it, and without one the
// registry starts empty. Either way it goes on working and the next save
// writes a sound file.
TEST_F(RegistryTest, DamagedFileFallsBackToTheLastGoodOne) {
  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Connect Type", 0);
  RegistrySeedString(HKEY_LOCAL_MACHINE, kZintu, u"Server", u"gateway.test");
  // Taken after both seeds, so it holds both values. It is the base of most damaged variants and
  // also the last good file of the first pass.
  const std::string good = test_support::ReadFileText(RegistryFilePath());
  ASSERT_FALSE(good.empty());
  const std::filesystem::path lastGood = RegistryFilePath().string() + ".last";

  std::string flipped = good;
  // The line still parses with a capital letter in it, so it is the checksum that has to notice
  // the change.
  flipped[good.find("gateway")] = 'G';
  std::string badVersion = good;
  // The header is the first line of the file, so the first match is its version field and not a
  // value that happens to be 1.
  badVersion.replace(good.find("\t1\n"), 3, "\t2\n");
  // A well-formed file, checksum and all, one line over the size limit: the
  // registry holds settings, not data.
  std::string huge = good.substr(0, good.rfind("end"));
  // The current length goes into each filler name, and as it grows with every line, no two names
  // are alike. The loop stops with the first line that passes the limit.
  while (huge.size() <= registry_file::kMaxFileBytes)
    huge += "sz\tfiller" + std::to_string(huge.size()) + "\t" + std::string(1000, 'x') + "\n";
  char endLine[32];
  // The checksum covers all the text before the end line and is written as eight hex digits with
  // leading zeros; 0x2a would become 0000002a.
  std::snprintf(endLine, sizeof endLine, "end\t%08x\n", static_cast<unsigned>(registry_file::Checksum(huge)));
  huge += endLine;
  // Key paths beyond a registry's limits: a name of 256 characters, a path
  // 513 names deep.
  auto withKey = [&](const std::string& path) {
    // Replaces the end line with the new key and a matching checksum, which leaves the path as the
    // reason to refuse the file. Searching backwards for "end" finds the end line itself, as the
    // hex digits after it cannot contain an n.
    std::string body = good.substr(0, good.rfind("end")) + "key\t" + path + "\n";
    char end[32];
    std::snprintf(end, sizeof end, "end\t%08x\n", static_cast<unsigned>(registry_file::Checksum(body)));
    return body + end;
  };
  std::string deep = "HKEY_LOCAL_MACHINE";
  // The root name counts as the first, and the loop adds 512 more, which makes 513, one above the
  // limit.
  for (int i = 1; i < 513; ++i) deep += "\\k";
  struct Case {
    const char* what;
    std::string content;
  };
  // The case with the last byte missing loses just the newline after an intact checksum. The
  // binary case passes its length of 20 because its text starts with a zero byte and would
  // otherwise end there.
  const Case cases[] = {
      {"larger than the limit", huge},
      {"empty file", ""},
      {"not a registry", "hello world\n"},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"cut before the end line", good.substr(0, good.rfind("end"))},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"a changed byte", flipped},
      {"another version", badVersion},
      {"bytes after the end", good + "key\tHKEY_LOCAL_MACHINE\\x\n"},
      {"binary noise", std::string("\x00\xff\x10zintu-registry\t1\n", 20)},
      {"a key name of 256 characters", withKey("HKEY_LOCAL_MACHINE\\" + std::string(256, 'n'))},
      {"a key path 513 names deep", withKey(deep)},
      {"a key path of backslashes only", withKey("\\\\")},
  };
  for (const bool withLastGood : {true, false}) {
    // Starts again in each pass because the clean-up at the end of a pass removes the files set
    // aside, and the numbering of their names begins anew.
    int copies = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withLastGood ? ", last good file kept" : ", no last good file"));
      if (withLastGood) {
        WriteFile(lastGood, good);
      } else {
        std::filesystem::remove(lastGood);
      }
      WriteFile(RegistryFilePath(), c.content);
      RegistryReset();
      RegistryStatus status = RegistryGetStatus();
      EXPECT_EQ(withLastGood ? RegistryLoadState::Restored : RegistryLoadState::Corrupt, status.state);
      EXPECT_FALSE(status.detail.empty());
      // Differs from the stored 0, so a read that reports success without writing the value is
      // noticed.
      DWORD value = 7;
      if (withLastGood) {
        EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Connect Type", &value));
        EXPECT_EQ(0u, value);
      } else {
        EXPECT_NE(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Connect Type", &value));
      }
      // Every damaged file is kept, none overwrites an earlier one.
      ++copies;
      // The first copy has no number and later ones count from 2: .corrupt, .corrupt-2 and so on
      // up to .corrupt-13 for the thirteen cases.
      const std::string aside =
          RegistryFilePath().string() + ".corrupt" + (copies > 1 ? "-" + std::to_string(copies) : "");
      EXPECT_EQ(c.content, test_support::ReadFileText(aside));
      // The damaged file is moved, not copied, and loading alone does not write a new one, even
      // after a restore.
      EXPECT_FALSE(std::filesystem::exists(RegistryFilePath()));
    }
    for (const auto& entry : std::filesystem::directory_iterator(RegistryFilePath().parent_path())) {
      if (entry.path().filename().string().starts_with("registry.txt.corrupt")) std::filesystem::remove(entry);
    }
  }

  // Still usable, and what it saves next is read back whole.
  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Connect Type", 1);
  RegistryReset();
  EXPECT_EQ(RegistryLoadState::Loaded, RegistryGetStatus().state);
  DWORD value = 0;
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Connect Type", &value));
  EXPECT_EQ(1u, value);

  // The good file itself loads.
  WriteFile(RegistryFilePath(), good);
  // The counterpart to the cases above: the unedited text loads, so the refusals came from the
  // edits.
  RegistryReset();
  EXPECT_EQ(RegistryLoadState::Loaded, RegistryGetStatus().state);
}

// A key path may be as deep as a registry allows (512 names of up to 255
// characters): it loads, its parents exist through it, and the save writes
// the path once rather than a line for every parent, so a file of deep
// paths saves back to about its own size.
TEST_F(RegistryTest, DeepKeyPathsLoadAndSaveOnce) {
  std::string deep = "HKEY_LOCAL_MACHINE\\SOFTWARE";
  std::u16string deepKey = u"SOFTWARE";
  // Counting starts at 2 for the root and SOFTWARE, so deep ends with exactly kMaxKeyDepth names.
  // deepKey has one less, since its root is given by the handle.
  for (std::size_t i = 2; i < registry_file::kMaxKeyDepth; ++i) {
    deep += "\\k";
    deepKey += u"\\k";
  }
  std::string body = "zintu-registry\t1\nkey\t" + deep + "\ndword\tLevel\t512\n" +
                     "key\tHKEY_LOCAL_MACHINE\\SOFTWARE\\" + std::string(registry_file::kMaxKeyNameLength, 'n') +
                     "\\a\\b\n" + "key\tHKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\zintu\\\n";  // empty names are dropped
  char end[32];
  std::snprintf(end, sizeof end, "end\t%08x\n", static_cast<unsigned>(registry_file::Checksum(body)));
  WriteFile(RegistryFilePath(), body + end);
  RegistryReset();
  ASSERT_EQ(RegistryLoadState::Loaded, RegistryGetStatus().state) << RegistryGetStatus().detail;

  DWORD value = 0;
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, deepKey.c_str(), u"level", &value));
  EXPECT_EQ(512u, value);
  HKEY software = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"software", 0, KEY_READ, &software));
  DWORD subKeys = 0;
  // Counts direct children. k and the long name have no key line of their own and exist just as
  // parts of longer paths.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(software, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(3u, subKeys) << "k, the long name and zintu";
  DWORD disposition = 0;
  RegCloseKey(Create(software, u"K\\k\\K", &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition) << "a parent implied by a deeper key exists";
  RegCloseKey(software);
  // One name more than the limit is refused, as in the file.
  HKEY key = nullptr;
  // deepKey fills the limit together with the root, so one more name makes 513.
  EXPECT_NE(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, (deepKey + u"\\x").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr));

  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", 1);
  const std::string saved = test_support::ReadFileText(RegistryFilePath());
  // The allowance covers the new value and the end line, which body does not include. A line for
  // every parent of the deep path would add more than 250,000 bytes.
  EXPECT_LT(saved.size(), body.size() + 100);
  RegistryReset();
  ASSERT_EQ(RegistryLoadState::Loaded, RegistryGetStatus().state);
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, deepKey.c_str(), u"Level", &value));
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"SOFTWARE\\k\\k", 0, KEY_READ, &key));
  RegCloseKey(key);
}

// Each save keeps the file it replaces as the last good one; a save cut
// short after that step (no current file at all) loses nothing but itself.
TEST_F(RegistryTest, EverySaveKeepsThePreviousFile) {
  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", 1);
  const std::string first = test_support::ReadFileText(RegistryFilePath());
  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", 2);
  EXPECT_EQ(first, test_support::ReadFileText(RegistryFilePath().string() + ".last"));
  // Leaves the state of a save interrupted between setting the old file aside and putting the new
  // one in place.
  std::filesystem::remove(RegistryFilePath());
  RegistryReset();
  EXPECT_EQ(RegistryLoadState::Restored, RegistryGetStatus().state);
  DWORD value = 0;
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", &value));
  // The older value is expected: 2 was in the removed file, while the last good one dates from the
  // save before.
  EXPECT_EQ(1u, value);
}

// A save that fails is reported to whoever listens, every time, and the
// values stay in memory; the next save that succeeds writes them all.
TEST_F(RegistryTest, FailedSaveIsReported) {
  std::vector<LONG> failures;
  RegistrySetSaveFailedHandler([&](LONG rc) { failures.push_back(rc); });
  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", 1);
  EXPECT_TRUE(failures.empty());
  // The temporary file's name taken by a folder: the save cannot write.
  const std::filesystem::path blocker = RegistryFilePath().string() + ".tmp";
  // A directory cannot be opened for writing by any user, so the save fails even when the tests
  // run as root, where a permission bit would not stop it.
  std::filesystem::create_directory(blocker);
  EXPECT_NE(ERROR_SUCCESS, RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", 2));
  EXPECT_NE(ERROR_SUCCESS, RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"AIM", 1));
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0], static_cast<LONG>(ERROR_WRITE_FAULT));
  DWORD value = 0;
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", &value));
  EXPECT_EQ(2u, value);
  std::filesystem::remove(blocker);
  EXPECT_EQ(ERROR_SUCCESS, RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"Show Offline", 1));
  RegistryReset();
  // AIM was set while saving failed and not touched again, so finding it after the reset shows
  // that a save writes the whole registry and not just the latest change.
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"AIM", &value));
  EXPECT_EQ(1u, value);
}

// A registry that would write a file over the size limit is not saved: the
// file on disk keeps the last settings that fit, and the failure is reported.
TEST_F(RegistryTest, ASaveOverTheSizeLimitIsRefused) {
  std::vector<LONG> failures;
  RegistrySetSaveFailedHandler([&](LONG rc) { failures.push_back(rc); });
  RegistrySeedDWORD(HKEY_LOCAL_MACHINE, kZintu, u"MSN", 1);
  const std::string before = test_support::ReadFileText(RegistryFilePath());
  // Half the limit plus one byte, doubled, is above the limit by the hex digits alone, whatever
  // else the file holds.
  const std::vector<BYTE> big(registry_file::kMaxFileBytes / 2 + 1, 0xAB);  // written as hex: twice the bytes
  EXPECT_EQ(static_cast<LONG>(ERROR_WRITE_FAULT), RegistrySeedBinary(HKEY_LOCAL_MACHINE, kZintu, u"Big", big));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(before, test_support::ReadFileText(RegistryFilePath()));
  RegistryReset();
  // Loaded rather than Restored shows that the refused save had not yet moved the current file
  // aside.
  EXPECT_EQ(RegistryLoadState::Loaded, RegistryGetStatus().state);
}

// Changes made inside a batch are saved once, at its end.
TEST_F(RegistryTest, BatchSavesOnceAtItsEnd) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kZintu);
  // Read after the key is created, so that a save caused by the creation is not counted.
  const unsigned long before = RegistrySaveCount();
  {
    RegistrySaveBatch batch;
    RegistrySaveBatch inner;
    // The names run from vA (i = 0) to vr (i = 49). As names ignore case, va to vr (i = 32 to 49)
    // overwrite vA to vR, so vA ends up as 32. vZ keeps its 25 because the loop stops before z.
    for (int i = 0; i < 50; ++i) SetDword(key, (u"v" + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str(), i);
    // Ending the inner batch succeeds without saving, as the outer one is still open. The save
    // comes when the outer batch is destroyed at the closing brace.
    EXPECT_EQ(ERROR_SUCCESS, inner.End());
    EXPECT_EQ(before, RegistrySaveCount());
  }
  EXPECT_EQ(before + 1, RegistrySaveCount());
  RegCloseKey(key);
  RegistryReset();
  DWORD value = 0;
  EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_LOCAL_MACHINE, kZintu, u"vZ", &value));
  EXPECT_EQ(25u, value);
}

TEST_F(RegistryTest, NoFileIsANewDevice) {
  // A missing file with no last good one beside it is a normal start, reported apart from Corrupt,
  // and asking for the status does not create the file.
  EXPECT_EQ(RegistryLoadState::Empty, RegistryGetStatus().state);
  EXPECT_FALSE(std::filesystem::exists(RegistryFilePath()));
}

}  // namespace
