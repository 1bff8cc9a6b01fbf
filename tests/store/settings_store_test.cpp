/*
 * Checks the settings getters and setters against a registry kept under a temporary device root.
 * Two tables drive the integer and text settings through the same steps: wipe, read the default,
 * write, read back, then seed a value the getter must refuse. Helpers query the registry directly,
 * so a test can tell what is stored from what a getter reports. The last tests follow the password
 * through sealing, a restart, an older clear-text value and blobs that do not open.
 */
#include "store/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.h"
#include "registry/registry.h"
#include "registry/registry_admin.h"
#include "support/temp_device_root.h"

namespace {

constexpr const char16_t* kKey = u"SOFTWARE\\zintu";

// One row per integer setting. keyMissing is the result when the whole registry key is absent,
// valueMissing when the key exists without this value, and flag marks getters that turn any
// nonzero number into 1.
struct IntCase {
  const char* name;
  const char16_t* value;
  int (*read)();
  LONG (*write)(int);
  int keyMissing;
  int valueMissing;
  bool flag;
};

// Emoticons is the one row whose two defaults differ: 1 on a device without the key, 0 once the
// key exists without the value. Merging the two columns would lose that case.
const IntCase kIntCases[] = {
    {"ConnectType", u"Connect Type", ReadConnectType, WriteConnectType, 1, 1, false},
    {"PasswordSetting", u"PasswordSetting", ReadPasswordSetting, WritePasswordSetting, 0, 0, true},
    {"LoginSuccessRecord", u"LoginSuccessRecord", ReadLoginSuccessRecord, WriteLoginSuccessRecord, 0, 0, false},
    {"Msn", u"MSN", ReadMsnSetting, WriteMsnSetting, 0, 0, true},
    {"Yahoo", u"YAHOO", ReadYahooSetting, WriteYahooSetting, 0, 0, true},
    {"GoogleTalk", u"Google Talk", ReadGoogleTalkSetting, WriteGoogleTalkSetting, 0, 0, true},
    {"Aim", u"AIM", ReadAimSetting, WriteAimSetting, 0, 0, true},
    {"ShowOffline", u"Show Offline", ReadShowOffline, WriteShowOffline, 0, 0, true},
    {"Sound", u"SoundSetting", ReadSoundSetting, WriteSoundSetting, 0, 0, false},
    {"Emoticons", u"EmoticonsSetting", ReadEmoticonsSetting, WriteEmoticonsSetting, 1, 0, false},
    {"SignIn", u"SignIn", ReadSignIn, WriteSignIn, 0, 0, true},
};

// One row per text setting; fallback is expected for a missing key, a missing value and a text
// that is too long.
struct TextCase {
  const char* name;
  const char16_t* value;
  void (*read)(LPTSTR, int);
  std::u16string fallback;
  LONG (*write)(LPCTSTR);  // null: read-only
};

// The setters store two values at once, so these three adapters fix the other half to fit the
// one-argument write column of the table.
LONG WriteUsernameOnly(LPCTSTR text) { return WriteCredentials(text, u""); }
LONG WriteServerOnly(LPCTSTR text) { return WriteServerAndPort(text, u"25"); }
LONG WritePortOnly(LPCTSTR text) { return WriteServerAndPort(build_config::DefaultGatewayHost(), text); }

const TextCase kTextCases[] = {
    {"Username", u"Username", ReadUsername, u"", WriteUsernameOnly},
    {"Server", u"Server", ReadServer, build_config::DefaultGatewayHost(), WriteServerOnly},
    {"Port", u"Port", ReadPort, u"25", WritePortOnly},
    {"SipAddress", u"Sip Address", ReadSipAddress, u"", WriteSipAddress},
    {"SystemVersion", u"SystemVersion", ReadSystemVersion, u"3.06", nullptr},
};

// Opening, unlike creating, leaves an absent key absent, so this check does not disturb what the
// tests measure.
bool KeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Bypasses the getters, so no default can hide a missing value; any result other than S_OK counts
// as not stored.
bool StoredDword(const char16_t* name, DWORD* value) {
  return RegistryGetDWORD(HKEY_LOCAL_MACHINE, kKey, name, value) == S_OK;
}

// REG_NONE is the answer for a missing key as well as a missing value.
DWORD StoredType(const char16_t* name) {
  HKEY key = nullptr;
  DWORD type = REG_NONE, size = 0;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return REG_NONE;
  // With a null data pointer the call reports only type and size, so no buffer is needed.
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) type = REG_NONE;
  RegCloseKey(key);
  return type;
}

std::u16string Read(void (*read)(LPTSTR, int)) {
  char16_t buffer[kSettingTextCapacity];
  // The filler exposes a getter that leaves the buffer untouched: without it, leftover zeros could
  // pass for an empty text. The getter must write the terminator, because the returned string is
  // built up to the first null.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  read(buffer, kSettingTextCapacity);
  return buffer;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Low byte first: 'S' (0x0053) becomes the bytes 53 00.
std::string Utf16Bytes(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Hex as the registry file writes binary values.
std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: as a signed char, 0xE4 would be negative and index outside the
  // digits, whereas here it gives "e4".
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// GoogleTest builds a new fixture for each test, so no registry state passes between tests. Within
// one test it does persist, which is why the table loops wipe the registry for every row.
class SettingsStoreTest : public ::testing::Test {
 protected:
  test_support::TempDeviceRoot root_;
};

TEST_F(SettingsStoreTest, IntSettingsDefaultsAndRoundTrips) {
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(c.name);

    // A new device: the key is created and the key-missing default written.
    RegistryWipe();
    EXPECT_EQ(c.keyMissing, c.read());
    EXPECT_TRUE(KeyExists());
    // 99 matches neither default, so it cannot be mistaken for a stored one.
    DWORD stored = 99;
    ASSERT_TRUE(StoredDword(c.value, &stored));
    EXPECT_EQ(static_cast<DWORD>(c.keyMissing), stored);

    // The key exists without the value: the value-missing default, nothing written.
    RegistryWipe();
    // Seeding some other value is what creates the key while the tested value stays absent.
    RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, u"Unrelated", u"x");
    EXPECT_EQ(c.valueMissing, c.read());
    EXPECT_FALSE(StoredDword(c.value, &stored));

    // Round trips; flags read as 0 or 1.
    for (int value : {0, 1, 5}) {
      EXPECT_EQ(0, c.write(value));
      // For 5, a flag such as SignIn reads 1 while SoundSetting reads 5.
      EXPECT_EQ(c.flag ? (value != 0 ? 1 : 0) : value, c.read()) << value;
    }
    ASSERT_TRUE(StoredDword(c.value, &stored));
    // The last value written was 5 and it is stored unchanged even for flags, so the reduction to
    // 1 happens on reading.
    EXPECT_EQ(5u, stored);

    // A value that is not 4 bytes is unreadable: the value-missing default.
    RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, c.value, u"long text");
    // "long text" with its terminator takes 20 bytes in UTF-16. The key exists, so valueMissing
    // applies and not keyMissing.
    EXPECT_EQ(c.valueMissing, c.read());
  }
}

TEST_F(SettingsStoreTest, CacheSettingsIsWriteOnly) {
  EXPECT_EQ(0, WriteCacheSettings(1));
  DWORD stored = 0;
  ASSERT_TRUE(StoredDword(u"CacheSettings", &stored));
  EXPECT_EQ(1u, stored);
}

TEST_F(SettingsStoreTest, TextSettingsDefaultsRoundTripsAndLengthLimit) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    RegistryWipe();
    EXPECT_EQ(c.fallback, Read(c.read));
    EXPECT_FALSE(KeyExists()) << "text getters never create the key";

    RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, u"Unrelated", u"x");
    EXPECT_EQ(c.fallback, Read(c.read));

    // Rows without a setter skip the round trip but still go through the length checks, which seed
    // the registry directly.
    if (c.write) {
      EXPECT_EQ(0, c.write(u"some value"));
      EXPECT_EQ(u"some value", Read(c.read));
      EXPECT_EQ(REG_SZ, StoredType(c.value));
    }

    // 258 characters and the terminator fit the 518-byte read; one more
    // character does not and gives the default.
    const std::u16string fits(258, u'a');
    RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, c.value, fits.c_str());
    EXPECT_EQ(fits, Read(c.read));
    // 259 characters and the terminator need 520 bytes, two more than the read allows. The
    // expected result is the whole fallback, not a shortened text.
    const std::u16string tooLong(259, u'b');
    RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, c.value, tooLong.c_str());
    EXPECT_EQ(c.fallback, Read(c.read));
    RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, c.value, std::u16string(300, u'c').c_str());
    EXPECT_EQ(c.fallback, Read(c.read));
  }
}

TEST_F(SettingsStoreTest, ServerDefaultIsTheBuiltInHostAndSmallBuffersAreCut) {
  EXPECT_EQ(CString(build_config::DefaultGatewayHost()), ReadServer());
  // Falling back to the built-in host must not store it, unlike the integer getters, which write
  // their default when the key is missing.
  EXPECT_FALSE(KeyExists());
  WriteServerAndPort(u"gateway.example", u"8025");
  EXPECT_EQ(CString(u"gateway.example"), ReadServer());
  EXPECT_EQ(CString(u"8025"), ReadPort());
  char16_t small[5];
  // Five elements hold four characters and the terminator, so a small caller buffer cuts the text,
  // whereas an overlong registry value gives the default.
  ReadServer(small, 5);
  EXPECT_EQ(std::u16string(u"gate"), small);
}

TEST_F(SettingsStoreTest, EditionMarkerAndCameraSettingsAreReadOnly) {
  EXPECT_EQ(CString(), ReadInstalledVersion());
  EXPECT_EQ(CString(), ReadCameraSettings());
  HKEY key = nullptr;
  // Reading the missing version must not have created its key; the open is expected to fail, so
  // there is no handle to close.
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, u"ControlPanel\\home", 0, KEY_READ, &key));
  RegistrySeedString(HKEY_CURRENT_USER, u"ControlPanel\\home", u"ZintuVersion", u"ZU6VIZIVa305");
  RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, u"CameraSettings", u"640x480");
  EXPECT_EQ(CString(u"ZU6VIZIVa305"), ReadInstalledVersion());
  EXPECT_EQ(CString(u"640x480"), ReadCameraSettings());
  // Up to 259 characters.
  RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, u"CameraSettings", std::u16string(259, u'x').c_str());
  // These getters take one character more than the table's text settings: 259 and the terminator
  // are 520 bytes. At 260 the result is empty, not cut.
  EXPECT_EQ(259, ReadCameraSettings().GetLength());
  RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, u"CameraSettings", std::u16string(260, u'x').c_str());
  EXPECT_EQ(CString(), ReadCameraSettings());
}

TEST_F(SettingsStoreTest, SavedPasswordIsSealedAndRoundTrips) {
  // The letter outside ASCII shows that full UTF-16 units survive sealing; the searches below use
  // the ASCII part "Secr3t", which has the same bytes in UTF-8.
  const std::u16string password = u"Secr3t-p\u00e4ss";
  ASSERT_EQ(0, WriteCredentials(u"alice", password.c_str()));
  EXPECT_EQ(CString(u"alice"), ReadUsername());
  EXPECT_EQ(CString(password), ReadPassword());
  EXPECT_EQ(password, Read(ReadPassword));
  EXPECT_EQ(REG_BINARY, StoredType(u"Password"));

  // Nowhere in the registry file: not as UTF-8, UTF-16, or their hex.
  const std::string file = FileBytes(RegistryFilePath());
  // An empty file would let every search below succeed without proving anything.
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::string::npos, file.find("Secr3t"));
  EXPECT_EQ(std::string::npos, file.find(Utf16Bytes(u"Secr3t")));
  EXPECT_EQ(std::string::npos, file.find(HexOf(Utf16Bytes(u"Secr3t"))));
  EXPECT_EQ(std::string::npos, file.find(HexOf("Secr3t")));

  // Survives a restart of the program.
  RegistryReset();
  // After both resets the password has to open from what was kept on the device, not from state
  // held in memory.
  DataProtectionReset();
  EXPECT_EQ(CString(password), ReadPassword());

  // WritePassword alone; an empty password is an empty REG_SZ.
  ASSERT_EQ(0, WritePassword(u"other"));
  EXPECT_EQ(CString(u"other"), ReadPassword());
  ASSERT_EQ(0, WritePassword(u""));
  // The previous value was REG_BINARY, so writing an empty password must replace the type along
  // with the data.
  EXPECT_EQ(REG_SZ, StoredType(u"Password"));
  EXPECT_EQ(CString(), ReadPassword());

  // The longest password a text read could hold still round-trips.
  const std::u16string longest(258, u'p');
  // 258 characters is also the limit for the text settings, so sealing must not lower the length a
  // password may have.
  ASSERT_EQ(0, WritePassword(longest.c_str()));
  EXPECT_EQ(longest, Read(ReadPassword));
}

TEST_F(SettingsStoreTest, LegacyClearPasswordIsReadThenSealedAtTheNextWrite) {
  // A REG_SZ value stands for a password stored in clear; the getter must return its text as it is
  // and not try to unseal it.
  RegistrySeedString(HKEY_LOCAL_MACHINE, kKey, u"Password", u"legacy-pw");
  EXPECT_EQ(CString(u"legacy-pw"), ReadPassword());
  ASSERT_EQ(0, WriteCredentials(u"bob", u"legacy-pw"));
  // The password is the same as before, so the changed type shows that the write sealed it even
  // without a new value.
  EXPECT_EQ(REG_BINARY, StoredType(u"Password"));
  EXPECT_EQ(CString(u"legacy-pw"), ReadPassword());
  EXPECT_EQ(std::string::npos, FileBytes(RegistryFilePath()).find("legacy-pw"));
}

TEST_F(SettingsStoreTest, ABlobThatDoesNotOpenReadsAsAnEmptyPassword) {
  ASSERT_EQ(0, WritePassword(u"secret"));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key));
  std::vector<BYTE> blob(200);
  // Goes in as the buffer capacity and comes back as the stored length, to which the blob is then
  // trimmed. A blob over 200 bytes would fail the query and stop the test.
  DWORD size = static_cast<DWORD>(blob.size());
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, u"Password", nullptr, nullptr, blob.data(), &size));
  RegCloseKey(key);
  blob.resize(size);

  std::vector<BYTE> tampered = blob;
  // One flipped bit in the middle is enough to make unsealing fail. The change is made on a copy
  // because the intact blob is needed for the last check.
  tampered[tampered.size() / 2] ^= 0x40;
  RegistrySeedBinary(HKEY_LOCAL_MACHINE, kKey, u"Password", tampered);
  EXPECT_EQ(CString(), ReadPassword());
  EXPECT_EQ(u"", Read(ReadPassword));

  // An oversized value and, below, an empty one must also end as an empty password, not as an
  // error for the caller.
  RegistrySeedBinary(HKEY_LOCAL_MACHINE, kKey, u"Password", std::vector<BYTE>(3000, 7));
  EXPECT_EQ(CString(), ReadPassword());
  RegistrySeedBinary(HKEY_LOCAL_MACHINE, kKey, u"Password", {});
  EXPECT_EQ(CString(), ReadPassword());

  // The same blob on another device (another key) does not open either.
  test_support::TempDeviceRoot other;
  // These are the bytes as first sealed, so only the change of device can make them fail. The
  // inner root is destroyed before the fixture's own, since locals go before members of the test
  // object.
  RegistrySeedBinary(HKEY_LOCAL_MACHINE, kKey, u"Password", blob);
  EXPECT_EQ(CString(), ReadPassword());
}

}  // namespace
