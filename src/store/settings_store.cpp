#include "store/settings_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "build_config.h"
#include "crypt/data_protection.h"
#include "registry/registry.h"

namespace {

constexpr const char16_t* kSettingsKey = u"SOFTWARE\\zintu";
constexpr const char16_t* kEditionKey = u"ControlPanel\\home";

// Text values are read into a zeroed 260-character buffer, at most 518
// bytes of it, so the result is always terminated.
constexpr DWORD kTextReadLimit = 518;
// The two CString readers take one character more.
constexpr DWORD kLongTextReadLimit = 520;
// A sealed password of the longest text that fits (258 characters and the
// terminator) is 32 bytes larger than the text; anything beyond this limit
// cannot be a password this program wrote.
constexpr DWORD kPasswordBlobLimit = 1024;

// No password was sealed: the device key could not be made.
constexpr LONG kProtectFailed = 6000;

struct IntSetting {
  const char16_t* name;
  DWORD keyMissing;    // written when the key has to be created
  DWORD valueMissing;  // returned when the key exists without the value
  DWORD fallback;      // returned when even the key cannot be created
  bool flag;           // read as 0 or 1
};

constexpr IntSetting kConnectType{u"Connect Type", 1, 1, 1, false};
constexpr IntSetting kPasswordSetting{u"PasswordSetting", 0, 0, 0, true};
constexpr IntSetting kLoginSuccessRecord{u"LoginSuccessRecord", 0, 0, 0, false};
constexpr IntSetting kMsn{u"MSN", 0, 0, 0, true};
constexpr IntSetting kYahoo{u"YAHOO", 0, 0, 0, true};
constexpr IntSetting kGoogleTalk{u"Google Talk", 0, 0, 0, true};
constexpr IntSetting kAim{u"AIM", 0, 0, 0, true};
constexpr IntSetting kShowOffline{u"Show Offline", 0, 0, 0, true};
constexpr IntSetting kSound{u"SoundSetting", 0, 0, 0, false};
constexpr IntSetting kEmoticons{u"EmoticonsSetting", 1, 0, 0, false};
constexpr IntSetting kSignIn{u"SignIn", 0, 0, 0, true};

// An open registry key, closed at the end of the scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  LONG Open(HKEY root, const char16_t* path) { return RegOpenKeyEx(root, path, 0, KEY_READ, &key_); }
  // Opens the key, or creates it when it cannot be opened.
  LONG OpenOrCreate(HKEY root, const char16_t* path) {
    if (Open(root, path) == ERROR_SUCCESS) return ERROR_SUCCESS;
    DWORD disposition = 0;
    return RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, &disposition);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

LONG WriteDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG WriteText(HKEY key, const char16_t* name, LPCTSTR text) {
  std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(view.data()),
                       static_cast<DWORD>((view.size() + 1) * sizeof(char16_t)));
}

int ReadInt(const IntSetting& setting) {
  Key key;
  DWORD result = 0;
  if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey) != ERROR_SUCCESS) {
    Key created;
    if (created.OpenOrCreate(HKEY_LOCAL_MACHINE, kSettingsKey) != ERROR_SUCCESS || !created.get()) {
      result = setting.fallback;
    } else {
      WriteDword(created.get(), setting.name, setting.keyMissing);
      result = setting.keyMissing;
    }
  } else {
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG rc = RegQueryValueEx(key.get(), setting.name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    result = (rc == ERROR_SUCCESS && size == sizeof value) ? value : setting.valueMissing;
  }
  if (setting.flag) return result != 0 ? 1 : 0;
  return static_cast<int>(result);
}

LONG WriteInt(const IntSetting& setting, int value) {
  Key key;
  LONG rc = key.OpenOrCreate(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (!key.get()) return rc;
  return WriteDword(key.get(), setting.name, static_cast<DWORD>(value));
}

// Reads a text value into `out` (limit bytes at most); false when the key or
// the value is missing or the value is too long.
bool ReadRawText(HKEY root, const char16_t* path, const char16_t* name, DWORD limit, std::u16string* out) {
  Key key;
  if (key.Open(root, path) != ERROR_SUCCESS) return false;
  std::array<char16_t, 261> buffer{};
  DWORD size = limit;
  if (RegQueryValueEx(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
      ERROR_SUCCESS)
    return false;
  *out = buffer.data();
  SecureZeroBytes(buffer.data(), sizeof buffer);  // it may have held a password
  return true;
}

void CopyOut(std::u16string_view text, LPTSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  text.copy(buffer, n);
  buffer[n] = u'\0';
}

std::u16string ReadTextSetting(const char16_t* name, std::u16string_view fallback) {
  std::u16string value;
  if (!ReadRawText(HKEY_LOCAL_MACHINE, kSettingsKey, name, kTextReadLimit, &value)) return std::u16string(fallback);
  return value;
}

// The password: a sealed REG_BINARY, or a REG_SZ (empty, or in clear from
// an earlier installation). Anything that does not open reads as empty.
std::u16string ReadPasswordText() {
  DWORD type = 0;
  DWORD size = 0;
  {
    Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey) != ERROR_SUCCESS) return {};
    if (RegQueryValueEx(key.get(), u"Password", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  }
  if (type != REG_BINARY) {
    std::u16string text;
    if (!ReadRawText(HKEY_LOCAL_MACHINE, kSettingsKey, u"Password", kTextReadLimit, &text)) return {};
    return text;
  }
  if (size > kPasswordBlobLimit) return {};
  std::vector<BYTE> blob(size);
  {
    Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey) != ERROR_SUCCESS ||
        RegQueryValueEx(key.get(), u"Password", nullptr, &type, blob.data(), &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
      return {};
  }
  blob.resize(size);
  std::vector<BYTE> plain;
  if (!CryptUnprotectData(blob, &plain)) return {};
  std::u16string text;
  text.reserve(plain.size() / 2);  // no reallocation leaves copies behind
  // The sealed text is UTF-16 with its terminator; take it up to the first
  // terminator, as a string read would.
  for (std::size_t i = 0; i + 1 < plain.size(); i += 2) {
    char16_t c = static_cast<char16_t>(plain[i] | (plain[i + 1] << 8));
    if (c == u'\0') break;
    text += c;
  }
  SecureZeroBytes(plain.data(), plain.size());
  if (text.size() > kTextReadLimit / 2 - 1) {
    SecureZeroBytes(text.data(), text.size() * sizeof(char16_t));
    return {};
  }
  return text;
}

LONG WritePasswordValue(HKEY key, LPCTSTR password) {
  std::u16string_view view = password ? std::u16string_view(password) : std::u16string_view();
  if (view.empty()) return WriteText(key, u"Password", u"");
  std::span<const BYTE> plain(reinterpret_cast<const BYTE*>(password), (view.size() + 1) * sizeof(char16_t));
  std::vector<BYTE> blob;
  if (!CryptProtectData(plain, &blob)) {
    // Never fall back to the clear text: drop the saved password instead.
    WriteText(key, u"Password", u"");
    return kProtectFailed;
  }
  return RegSetValueEx(key, u"Password", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
}

}  // namespace

int ReadConnectType() { return ReadInt(kConnectType); }
LONG WriteConnectType(int value) { return WriteInt(kConnectType, value); }
int ReadPasswordSetting() { return ReadInt(kPasswordSetting); }
LONG WritePasswordSetting(int value) { return WriteInt(kPasswordSetting, value); }
int ReadLoginSuccessRecord() { return ReadInt(kLoginSuccessRecord); }
LONG WriteLoginSuccessRecord(int value) { return WriteInt(kLoginSuccessRecord, value); }
int ReadMsnSetting() { return ReadInt(kMsn); }
LONG WriteMsnSetting(int value) { return WriteInt(kMsn, value); }
int ReadYahooSetting() { return ReadInt(kYahoo); }
LONG WriteYahooSetting(int value) { return WriteInt(kYahoo, value); }
int ReadGoogleTalkSetting() { return ReadInt(kGoogleTalk); }
LONG WriteGoogleTalkSetting(int value) { return WriteInt(kGoogleTalk, value); }
int ReadAimSetting() { return ReadInt(kAim); }
LONG WriteAimSetting(int value) { return WriteInt(kAim, value); }
int ReadShowOffline() { return ReadInt(kShowOffline); }
LONG WriteShowOffline(int value) { return WriteInt(kShowOffline, value); }
int ReadSoundSetting() { return ReadInt(kSound); }
LONG WriteSoundSetting(int value) { return WriteInt(kSound, value); }
int ReadEmoticonsSetting() { return ReadInt(kEmoticons); }
LONG WriteEmoticonsSetting(int value) { return WriteInt(kEmoticons, value); }
LONG WriteCacheSettings(int value) { return WriteInt(IntSetting{u"CacheSettings", 0, 0, 0, false}, value); }
int ReadSignIn() { return ReadInt(kSignIn); }
LONG WriteSignIn(int value) { return WriteInt(kSignIn, value); }

CString ReadUsername() { return CString(ReadTextSetting(u"Username", u"")); }
CString ReadServer() { return CString(ReadTextSetting(u"Server", build_config::DefaultGatewayHost())); }
CString ReadPort() { return CString(ReadTextSetting(u"Port", u"25")); }
CString ReadBuiltInServer() { return CString(ReadTextSetting(u"Built-in Server", build_config::DefaultGatewayHost())); }
CString ReadBuiltInPort() { return CString(ReadTextSetting(u"Built-in Port", u"25")); }
CString ReadSipAddress() { return CString(ReadTextSetting(u"Sip Address", u"")); }
CString ReadSystemVersion() { return CString(ReadTextSetting(u"SystemVersion", u"3.06")); }
CString ReadPageHost() {
  const CString server = ReadServer();
  return CString(ReadTextSetting(u"PageHost", server.view()));
}
CString ReadPassword() {
  std::u16string text = ReadPasswordText();
  CString result(text);
  SecureZeroBytes(text.data(), text.size() * sizeof(char16_t));
  return result;
}

void ReadUsername(LPTSTR buffer, int capacity) { CopyOut(ReadUsername().view(), buffer, capacity); }
void ReadServer(LPTSTR buffer, int capacity) { CopyOut(ReadServer().view(), buffer, capacity); }
void ReadPort(LPTSTR buffer, int capacity) { CopyOut(ReadPort().view(), buffer, capacity); }
void ReadSipAddress(LPTSTR buffer, int capacity) { CopyOut(ReadSipAddress().view(), buffer, capacity); }
void ReadSystemVersion(LPTSTR buffer, int capacity) { CopyOut(ReadSystemVersion().view(), buffer, capacity); }
void ReadPassword(LPTSTR buffer, int capacity) {
  std::u16string text = ReadPasswordText();
  CopyOut(text, buffer, capacity);
  SecureZeroBytes(text.data(), text.size() * sizeof(char16_t));
}

CString ReadCameraSettings() {
  std::u16string value;
  ReadRawText(HKEY_LOCAL_MACHINE, kSettingsKey, u"CameraSettings", kLongTextReadLimit, &value);
  return CString(value);
}

CString ReadInstalledVersion() {
  std::u16string value;
  ReadRawText(HKEY_CURRENT_USER, kEditionKey, u"ZintuVersion", kLongTextReadLimit, &value);
  return CString(value);
}

LONG WriteCredentials(LPCTSTR userName, LPCTSTR password) {
  Key key;
  LONG rc = key.OpenOrCreate(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (!key.get()) return rc;
  rc = WriteText(key.get(), u"Username", userName);
  LONG passwordRc = WritePasswordValue(key.get(), password);
  return rc != ERROR_SUCCESS ? rc : passwordRc;
}

LONG WritePassword(LPCTSTR password) {
  Key key;
  LONG rc = key.OpenOrCreate(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (!key.get()) return rc;
  return WritePasswordValue(key.get(), password);
}

namespace {

// Two text values with one open key; the first error is returned.
LONG WriteTextPair(const char16_t* firstName, LPCTSTR first, const char16_t* secondName, LPCTSTR second) {
  Key key;
  LONG rc = key.OpenOrCreate(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (!key.get()) return rc;
  rc = WriteText(key.get(), firstName, first);
  const LONG secondRc = WriteText(key.get(), secondName, second);
  return rc != ERROR_SUCCESS ? rc : secondRc;
}

}  // namespace

LONG WriteServerAndPort(LPCTSTR server, LPCTSTR port) { return WriteTextPair(u"Server", server, u"Port", port); }

LONG WriteBuiltInServerAndPort(LPCTSTR server, LPCTSTR port) {
  return WriteTextPair(u"Built-in Server", server, u"Built-in Port", port);
}

LONG WriteSipAddress(LPCTSTR address) {
  Key key;
  LONG rc = key.OpenOrCreate(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (!key.get()) return rc;
  return WriteText(key.get(), u"Sip Address", address);
}

LONG WritePageHost(LPCTSTR host) {
  Key key;
  LONG rc = key.OpenOrCreate(HKEY_LOCAL_MACHINE, kSettingsKey);
  if (!key.get()) return rc;
  return WriteText(key.get(), u"PageHost", host);
}
