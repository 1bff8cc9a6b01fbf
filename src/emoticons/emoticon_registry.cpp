/*
 * Keeps emoticon codes in the registry, one text value per code whose data is the emoticon's name,
 * next to two list values under the same key, and handles the cached picture files. Alias writes
 * pass the checks on code and name before WriteText; text reads end in ReadTextOf and give an
 * empty text on failure. The name also becomes a file name in the cache folder, so
 * EmoticonCachePath applies the same name check. File work first turns the device path into a real
 * one and stops when that fails.
 */
#include "emoticons/emoticon_registry.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/device_root.h"
#include "registry/registry.h"
#include "shell/special_folders.h"

namespace {

// Values are read into a buffer of 259 characters first (258 and the
// terminator); only the lists are read again when they are longer.
constexpr DWORD kFirstReadBytes = 259 * sizeof(char16_t);

// Owns one registry handle and closes it on leaving scope; copying is barred because two owners
// would close the same handle twice.
class AliasKey {
 public:
  AliasKey() = default;
  ~AliasKey() {
    if (key_) RegCloseKey(key_);
  }
  AliasKey(const AliasKey&) = delete;
  AliasKey& operator=(const AliasKey&) = delete;

  bool Open() { return RegOpenKeyEx(HKEY_LOCAL_MACHINE, kEmoticonAliasKey, 0, KEY_READ, &key_) == ERROR_SUCCESS; }
  LONG OpenOrCreate() {
    if (Open()) return ERROR_SUCCESS;
    DWORD disposition = 0;
    return RegCreateKeyEx(HKEY_LOCAL_MACHINE, kEmoticonAliasKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                          &disposition);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F; }

// A high surrogate must be followed at once by a low one: D83D DE00 passes, while D83D alone or a
// leading DE00 fails.
bool IsValidUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

LONG WriteText(const char16_t* valueName, const CString& text) {
  AliasKey key;
  const LONG rc = key.OpenOrCreate();
  if (!key.get()) return rc != ERROR_SUCCESS ? rc : static_cast<LONG>(ERROR_INVALID_HANDLE);
  // The size counts bytes and includes the terminator: a name of 5 characters is stored as (5 + 1)
  // * 2 = 12 bytes.
  return RegSetValueEx(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                       static_cast<DWORD>((text.GetLength() + 1) * sizeof(char16_t)));
}

// The text of a REG_SZ read into `bytes` bytes: up to its first terminator.
CString TextOf(const char16_t* data, DWORD bytes) {
  const std::size_t chars = bytes / sizeof(char16_t);
  std::size_t n = 0;
  while (n < chars && data[n] != u'\0') ++n;
  return CString(std::u16string_view(data, n));
}

// Reads a text value of an open key; with `retry` a value longer than the
// first buffer is read again into one of the size the registry reports.
CString ReadTextOf(const AliasKey& key, const char16_t* valueName, bool retry) {
  std::array<char16_t, kFirstReadBytes / sizeof(char16_t)> buffer{};
  DWORD type = 0;
  DWORD size = kFirstReadBytes;
  LONG rc = RegQueryValueEx(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (rc == ERROR_SUCCESS) return type == REG_SZ ? TextOf(buffer.data(), size) : CString();
  // Without retry a value over 518 bytes reads as empty, not cut short: 258 characters and the
  // terminator just fit.
  if (rc != static_cast<LONG>(ERROR_MORE_DATA) || !retry) return {};
  std::vector<char16_t> big(size / sizeof(char16_t) + 1, u'\0');
  DWORD big_size = static_cast<DWORD>(big.size() * sizeof(char16_t));
  rc = RegQueryValueEx(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(big.data()), &big_size);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  return TextOf(big.data(), big_size);
}

CString ReadText(const char16_t* valueName, bool retry) {
  AliasKey key;
  if (!key.Open()) return {};
  return ReadTextOf(key, valueName, retry);
}

bool MapDevicePath(const CString& devicePath, std::filesystem::path* real) {
  return !devicePath.IsEmpty() && device_root::MapPath(devicePath.view(), real);
}

}  // namespace

bool IsSafeEmoticonName(const CString& name) {
  const std::u16string_view view = name.view();
  if (view.empty() || name.GetLength() > kMaxEmoticonNameLength) return false;
  // Two dots are refused anywhere, so "a..b" fails as well as ".."; separators are barred below
  // because the name is joined to the cache folder's path.
  if (view.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : view) {
    if (c == u'\\' || c == u'/' || IsControl(c)) return false;
  }
  return IsValidUtf16(view) && device_root::IsSafeName(view);
}

// A code is used as a value name, so one equal to a list's value name would overwrite that list;
// slashes are allowed here, unlike in names.
bool IsSafeEmoticonCode(const CString& code) {
  const std::u16string_view view = code.view();
  if (view.empty() || code.GetLength() > kMaxEmoticonCodeLength) return false;
  for (char16_t c : view) {
    if (IsControl(c)) return false;
  }
  if (!IsValidUtf16(view)) return false;
  // The registry compares value names without regard to case.
  return code.CompareNoCase(kHotKeyListValue) != 0 && code.CompareNoCase(kAlternateHotKeyListValue) != 0;
}

std::vector<CString> SplitEmoticonList(const CString& list) {
  std::vector<CString> words;
  const std::u16string_view view = list.view();
  std::size_t i = 0;
  while (i < view.size()) {
    while (i < view.size() && view[i] == u' ') ++i;
    const std::size_t start = i;
    while (i < view.size() && view[i] != u' ') ++i;
    // After trailing blanks start equals the size, and this test keeps an empty word out: " :)  :(
    // " gives ":)" and ":(".
    if (i > start) words.emplace_back(view.substr(start, i - start));
  }
  return words;
}

LONG WriteEmoticonAlias(const CString& code, const CString& name) {
  // Both are checked before the key is opened or created, so a refused pair leaves the registry
  // untouched.
  if (!IsSafeEmoticonCode(code) || !IsSafeEmoticonName(name)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  return WriteText(code.GetString(), name);
}

LONG WriteHotKeyList(const CString& list) { return WriteText(kHotKeyListValue, list); }
LONG WriteAlternateHotKeyList(const CString& list) { return WriteText(kAlternateHotKeyListValue, list); }

CString ReadEmoticonAlias(const CString& code) {
  // An empty value name would address the key's default value.
  if (code.IsEmpty()) return {};
  return ReadText(code.GetString(), false);
}

std::vector<CString> ReadEmoticonAliases(const std::vector<CString>& codes) {
  std::vector<CString> names(codes.size());
  AliasKey key;
  if (!key.Open()) return names;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (!codes[i].IsEmpty()) names[i] = ReadTextOf(key, codes[i].GetString(), false);
  }
  return names;
}

CString ReadHotKeyList() { return ReadText(kHotKeyListValue, true); }
CString ReadAlternateHotKeyList() { return ReadText(kAlternateHotKeyListValue, true); }

void RegisterEmoticonAliases(const CString& codeList, const CString& name) {
  RegistrySaveBatch batch;
  // A refused word is passed over and the rest are still written, all under the one batch.
  for (const CString& word : SplitEmoticonList(codeList)) WriteEmoticonAlias(word, name);
}

int CountNewEmoticonCodes(const std::vector<CString>& codes) {
  AliasKey key;
  if (!key.Open()) return static_cast<int>(codes.size());
  int fresh = 0;
  for (const CString& code : codes) {
    DWORD size = 0;
    // Only existence is asked for, with no data buffer; a code listed twice counts twice while it
    // is missing.
    if (RegQueryValueEx(key.get(), code.GetString(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) ++fresh;
  }
  return fresh;
}

int CountEmoticonCodes() {
  AliasKey key;
  if (!key.Open()) return 0;
  DWORD values = 0;
  if (RegQueryInfoKey(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  int lists = 0;
  for (const char16_t* list : {kHotKeyListValue, kAlternateHotKeyListValue}) {
    DWORD size = 0;
    if (RegQueryValueEx(key.get(), list, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) ++lists;
  }
  // Each value is taken as a code except the lists that exist: 12 values with both lists present
  // give 10.
  return static_cast<int>(values) - lists;
}

CString GetWindowsFolder() {
  std::array<char16_t, 260> path{};
  if (!SHGetSpecialFolderPath(nullptr, path.data(), CSIDL_WINDOWS, TRUE)) return CString(u"\\Windows");
  return CString(path.data());
}

CString GetEmoticonCacheFolder() { return GetWindowsFolder() + u"\\Zintu"; }

CString EmoticonCachePath(const CString& name, const char16_t* extension) {
  if (!IsSafeEmoticonName(name)) return {};
  return GetEmoticonCacheFolder() + u"\\" + name + extension;
}

bool SaveBytesToFile(const CString& devicePath, std::span<const std::uint8_t> bytes) {
  std::filesystem::path real;
  if (!MapDevicePath(devicePath, &real)) return false;
  // Opening empties an existing file but does not create folders, so the folder must exist by now.
  std::ofstream file(real, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes are written out before the state is read, so a late write error is reported
  // too.
  file.flush();
  return static_cast<bool>(file);
}

GifResult ConvertGifFileToBmp(const CString& gifDevicePath, const CString& bmpDevicePath) {
  std::filesystem::path gif;
  std::filesystem::path bmp;
  // The two failures stay apart: a source path that cannot be mapped counts as not opened, a
  // target path as not written.
  if (!MapDevicePath(gifDevicePath, &gif)) return GifResult::kCannotOpen;
  if (!MapDevicePath(bmpDevicePath, &bmp)) return GifResult::kWriteFailed;
  return ConvertGifFileToBmpFile(gif, bmp);
}
