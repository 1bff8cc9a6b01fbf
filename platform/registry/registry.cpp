#include "registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "core/device_root.h"
#include "core/guarded.h"
#include "registry/registry_admin.h"
#include "registry/registry_file.h"

namespace {

using registry_file::Key;
using registry_file::Value;

constexpr std::u16string_view kMachineRoot = u"HKEY_LOCAL_MACHINE";
constexpr std::u16string_view kUserRoot = u"HKEY_CURRENT_USER";
constexpr std::u16string_view kVolatilePrefix = u"hkey_local_machine\\system\\state";

std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = device_root::FoldCase(c);
  return out;
}

bool IsVolatile(const std::u16string& foldedPath) {
  if (foldedPath.compare(0, kVolatilePrefix.size(), kVolatilePrefix) != 0) return false;
  return foldedPath.size() == kVolatilePrefix.size() || foldedPath[kVolatilePrefix.size()] == u'\\';
}

std::u16string_view ViewOf(LPCTSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

class Registry {
 public:
  // The one registry; its methods are reached only through its lock.
  static Guarded<Registry>& Instance() {
    static Guarded<Registry> registry;
    return registry;
  }

  // Reloads when the device root changed.
  void EnsureLoaded() {
    std::uint64_t generation = device_root::Generation();
    if (status_.state != RegistryLoadState::NotLoaded && generation == generation_) return;
    Clear();
    generation_ = generation;
    Load();
  }

  void Clear() {
    keys_.clear();
    handles_.clear();
    status_ = {};
    batchDepth_ = 0;
    batchDirty_ = false;
  }

  void ClearAndDeleteFile() {
    Clear();
    std::error_code ec;
    std::filesystem::remove(FilePath(), ec);
    std::filesystem::remove(LastGoodPath(), ec);
  }

  const RegistryStatus& status() const { return status_; }
  unsigned long saveCount() const { return saveCount_; }

  std::filesystem::path FilePath() const { return device_root::SystemFolder() / "registry.txt"; }

  // The full display path of base + subKey; false for a bad handle or name.
  bool Resolve(HKEY base, std::u16string_view subKey, std::u16string* path) {
    std::u16string result;
    if (base == HKEY_LOCAL_MACHINE) {
      result = kMachineRoot;
    } else if (base == HKEY_CURRENT_USER) {
      result = kUserRoot;
    } else {
      auto it = handles_.find(reinterpret_cast<std::uintptr_t>(base));
      if (it == handles_.end()) return false;
      auto key = keys_.find(it->second);
      if (key == keys_.end()) return false;
      result = key->second.path;
    }
    std::size_t depth = registry_file::KeyDepth(result);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= subKey.size(); ++i) {
      if (i == subKey.size() || subKey[i] == u'\\') {
        std::u16string_view part = subKey.substr(start, i - start);
        start = i + 1;
        if (part.empty()) continue;
        if (part.size() > registry_file::kMaxKeyNameLength || ++depth > registry_file::kMaxKeyDepth) return false;
        result += u'\\';
        result += part;
      }
    }
    *path = std::move(result);
    return true;
  }

  // The key at `path`, or nullptr. A key that exists only as the parent of
  // another (the file lists each path once, its parents are implied) is
  // given a record of its own here, named as its first descendant names it.
  Key* FindKey(const std::u16string& path) {
    std::u16string folded = Fold(path);
    auto it = keys_.find(folded);
    if (it != keys_.end()) return &it->second;
    const Key* descendant = FirstDescendant(folded);
    if (!descendant) return nullptr;
    Key parent{descendant->path.substr(0, path.size()), {}};
    return &keys_.emplace(std::move(folded), std::move(parent)).first->second;
  }

  // Creates the key; its parents exist through it. True when it was new.
  // One fold and one insertion: linear in the path's length whatever its
  // depth.
  bool CreateKey(const std::u16string& path) {
    if (FindKey(path)) return false;
    keys_.emplace(Fold(path), Key{path, {}});
    return true;
  }

  HKEY NewHandle(const std::u16string& path) {
    std::uintptr_t id = nextHandle_;
    nextHandle_ += 4;
    if (nextHandle_ >= 0x7FFFFFF0u) nextHandle_ = 0x1000;
    handles_[id] = Fold(path);
    return reinterpret_cast<HKEY>(id);
  }

  // The first key (in folded order) below the folded path, or nullptr.
  const Key* FirstDescendant(const std::u16string& folded) const {
    const std::u16string prefix = folded + u'\\';
    auto it = keys_.lower_bound(prefix);
    return it != keys_.end() && it->first.starts_with(prefix) ? &it->second : nullptr;
  }

  // The distinct names one level below the key, whether they have a record
  // of their own or are implied by a deeper key.
  std::size_t CountSubKeys(const Key& key) const {
    const std::u16string prefix = Fold(key.path) + u'\\';
    std::set<std::u16string_view> names;
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
      std::u16string_view rest = std::u16string_view(it->first).substr(prefix.size());
      names.insert(rest.substr(0, rest.find(u'\\')));
    }
    return names.size();
  }

  // The key an open handle names, found by the folded path the handle
  // keeps (no copy, no fold: values are read one by one through a handle).
  Key* KeyOfHandle(HKEY key) {
    if (key != HKEY_LOCAL_MACHINE && key != HKEY_CURRENT_USER) {
      auto handle = handles_.find(reinterpret_cast<std::uintptr_t>(key));
      if (handle == handles_.end()) return nullptr;
      auto found = keys_.find(handle->second);
      if (found != keys_.end()) return &found->second;
    }
    std::u16string path;
    if (!Resolve(key, {}, &path)) return nullptr;
    return FindKey(path);
  }

  bool CloseHandle(HKEY key) { return handles_.erase(reinterpret_cast<std::uintptr_t>(key)) > 0; }

  // Saves unless the change was to a state value only; inside a batch the
  // save waits for the batch's end.
  LONG SaveAfterChangeTo(const Key& key) {
    if (IsVolatile(Fold(key.path))) return ERROR_SUCCESS;
    if (batchDepth_ > 0) {
      batchDirty_ = true;
      return ERROR_SUCCESS;
    }
    return Save();
  }

  void BeginBatch() { ++batchDepth_; }
  LONG EndBatch() {
    if (batchDepth_ > 0) --batchDepth_;
    if (batchDepth_ > 0 || !batchDirty_) return ERROR_SUCCESS;
    batchDirty_ = false;
    return Save();
  }

  void SetSaveFailedHandler(std::function<void(LONG)> handler) { saveFailed_ = std::move(handler); }

  std::filesystem::path LastGoodPath() const {
    std::filesystem::path p = FilePath();
    p += ".last";
    return p;
  }

  // Writes a temporary file, keeps the current file as the last good one,
  // renames the temporary file over the current one and syncs the folder,
  // so the rename itself survives a power cut.
  LONG Save() {
    std::vector<const Key*> persistent;
    for (const auto& [folded, key] : keys_) {
      if (IsVolatile(folded)) continue;
      // An empty key with a key below it is written by that key's line.
      if (key.values.empty() && FirstDescendant(folded)) continue;
      persistent.push_back(&key);
    }
    std::string text = registry_file::Write(persistent);
    if (text.size() > registry_file::kMaxFileBytes) {
      // A file the next start would refuse is not written: the file on disk
      // keeps the last settings that fit.
      std::fprintf(stderr, "registry: not saved, %zu bytes is over the limit\n", text.size());
      if (saveFailed_) saveFailed_(ERROR_WRITE_FAULT);
      return ERROR_WRITE_FAULT;
    }
    std::filesystem::path target = FilePath();
    std::filesystem::path temp = target;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Fail("cannot create " + temp.string());
    std::size_t written = 0;
    while (written < text.size()) {
      ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n <= 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail("cannot write " + temp.string());
      }
      written += static_cast<std::size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
      ::unlink(temp.c_str());
      return Fail("cannot write " + temp.string());
    }
    // The file being replaced was read or written whole: it becomes the
    // last good copy (a second name for the same bytes, nothing copied).
    std::filesystem::path lastTemp = LastGoodPath();
    lastTemp += ".tmp";
    ::unlink(lastTemp.c_str());
    if (::link(target.c_str(), lastTemp.c_str()) == 0) {
      if (::rename(lastTemp.c_str(), LastGoodPath().c_str()) != 0) ::unlink(lastTemp.c_str());
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      ::unlink(temp.c_str());
      return Fail("cannot replace " + target.string());
    }
    SyncFolder(target.parent_path());
    ++saveCount_;
    return ERROR_SUCCESS;
  }

 private:
  static void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  LONG Fail(const std::string& what) {
    std::fprintf(stderr, "registry: %s: %s\n", what.c_str(), std::strerror(errno));
    if (saveFailed_) saveFailed_(ERROR_WRITE_FAULT);
    return ERROR_WRITE_FAULT;
  }

  // Reads and parses one file; false with *error when it is missing
  // (error empty) or unreadable.
  static bool ReadKeys(const std::filesystem::path& path, std::vector<Key>* keys, std::string* error) {
    return registry_file::ReadFile(path, keys, error);
  }

  // Moves an unreadable file aside under a name of its own, so an earlier
  // one kept for inspection is never overwritten.
  static std::filesystem::path MoveAside(const std::filesystem::path& path) {
    std::error_code ec;
    for (int n = 1;; ++n) {
      std::filesystem::path aside = path;
      aside += ".corrupt";
      if (n > 1) aside += std::string("-").append(std::to_string(n));
      if (n >= kMaxCorruptCopies || !std::filesystem::exists(aside, ec)) {
        std::filesystem::rename(path, aside, ec);
        return aside;
      }
    }
  }

  void Load() {
    const std::filesystem::path path = FilePath();
    std::vector<Key> loaded;
    std::string error;
    if (ReadKeys(path, &loaded, &error)) {
      Take(loaded);
      status_ = {RegistryLoadState::Loaded, {}};
      return;
    }
    const bool damaged = !error.empty();
    if (damaged) {
      const std::filesystem::path aside = MoveAside(path);
      std::fprintf(stderr, "registry: %s is unreadable (%s); moved to %s\n", path.c_str(), error.c_str(),
                   aside.c_str());
    }
    // The last good copy stands in for a damaged or missing file (a save
    // cut short between its renames leaves only that one).
    std::string lastError;
    if (ReadKeys(LastGoodPath(), &loaded, &lastError)) {
      Take(loaded);
      status_ = {RegistryLoadState::Restored, damaged ? error : "the registry file was missing"};
      return;
    }
    status_ =
        damaged ? RegistryStatus{RegistryLoadState::Corrupt, error} : RegistryStatus{RegistryLoadState::Empty, {}};
  }

  void Take(std::vector<Key>& loaded) {
    for (Key& key : loaded) {
      std::u16string folded = Fold(key.path);
      if (IsVolatile(folded)) continue;
      Key& target = keys_.try_emplace(std::move(folded), Key{key.path, {}}).first->second;
      for (auto& [name, value] : key.values) target.values[name] = std::move(value);
    }
  }

  static constexpr int kMaxCorruptCopies = 20;

  int batchDepth_ = 0;
  bool batchDirty_ = false;
  std::function<void(LONG)> saveFailed_;
  std::map<std::u16string, Key> keys_;  // by folded full path
  std::unordered_map<std::uintptr_t, std::u16string> handles_;
  std::uintptr_t nextHandle_ = 0x1000;
  std::uint64_t generation_ = 0;
  RegistryStatus status_;
  unsigned long saveCount_ = 0;
};

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  std::u16string path;
  if (!reg->Resolve(key, ViewOf(subKey), &path)) return ERROR_INVALID_HANDLE;
  if (!reg->FindKey(path)) return ERROR_FILE_NOT_FOUND;
  *result = reg->NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD, LPTSTR, DWORD, REGSAM, void*, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  std::u16string path;
  if (!reg->Resolve(key, ViewOf(subKey), &path)) return ERROR_INVALID_HANDLE;
  bool created = reg->CreateKey(path);
  LONG saved = created ? reg->SaveAfterChangeTo(*reg->FindKey(path)) : ERROR_SUCCESS;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = reg->NewHandle(path);
  // The key exists in memory either way; a failed save is still reported.
  return saved;
}

LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  Key* k = reg->KeyOfHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  auto it = k->values.find(Fold(ViewOf(valueName)));
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type) *type = v.type;
  DWORD needed = static_cast<DWORD>(v.data.size());
  if (!size) return ERROR_SUCCESS;
  if (data) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, v.data.data(), needed);
  }
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (size && !data) return ERROR_INVALID_PARAMETER;
  if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
  std::u16string_view name = ViewOf(valueName);
  if (name.size() > 16383 || device_root::FromUtf8(device_root::ToUtf8(name)) != name)
    return ERROR_INVALID_PARAMETER;  // bad UTF-16 could not be saved faithfully
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  Key* k = reg->KeyOfHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  Value& v = k->values[Fold(name)];
  if (v.name.empty()) v.name = name;
  v.type = type;
  v.data.assign(data, data + size);
  return reg->SaveAfterChangeTo(*k);
}

LONG RegDeleteValue(HKEY key, LPCTSTR valueName) {
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  Key* k = reg->KeyOfHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->values.erase(Fold(ViewOf(valueName))) == 0) return ERROR_FILE_NOT_FOUND;
  return reg->SaveAfterChangeTo(*k);
}

LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                  LPDWORD size) {
  if (!name || !nameChars || (data && !size)) return ERROR_INVALID_PARAMETER;
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  Key* k = reg->KeyOfHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->values.begin();
  std::advance(it, index);
  const Value& v = it->second;
  DWORD needed = static_cast<DWORD>(v.data.size());
  if (*nameChars < v.name.size() + 1 || (data && *size < needed)) {
    if (data) *size = needed;
    return ERROR_MORE_DATA;
  }
  v.name.copy(name, v.name.size());
  name[v.name.size()] = u'\0';
  *nameChars = static_cast<DWORD>(v.name.size());
  if (type) *type = v.type;
  if (data && needed) std::memcpy(data, v.data.data(), needed);
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LONG RegQueryInfoKey(HKEY key, LPTSTR keyClass, LPDWORD classChars, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyChars,
                     LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                     LPDWORD securityBytes, void*) {
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  Key* k = reg->KeyOfHandle(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (keyClass && classChars && *classChars > 0) keyClass[0] = u'\0';
  for (LPDWORD zero : {classChars, maxSubKeyChars, maxClassChars, maxValueNameChars, maxValueBytes, securityBytes}) {
    if (zero) *zero = 0;
  }
  if (subKeys) *subKeys = static_cast<DWORD>(reg->CountSubKeys(*k));
  if (values) *values = static_cast<DWORD>(k->values.size());
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  return reg->CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

HRESULT RegistryGetDWORD(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD* data) {
  if (!data) return E_INVALIDARG;
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(root, subKey, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  rc = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  if (type != REG_DWORD || size != sizeof(value)) return E_INVALIDARG;
  *data = value;
  return S_OK;
}

// ---- administration ----

RegistryStatus RegistryGetStatus() {
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  return reg->status();
}

std::filesystem::path RegistryFilePath() {
  auto reg = Registry::Instance().Lock();
  return reg->FilePath();
}

void RegistryReset() {
  auto reg = Registry::Instance().Lock();
  reg->Clear();
  reg->SetSaveFailedHandler(nullptr);
}

void RegistryWipe() {
  auto reg = Registry::Instance().Lock();
  reg->ClearAndDeleteFile();
}

unsigned long RegistrySaveCount() {
  auto reg = Registry::Instance().Lock();
  return reg->saveCount();
}

namespace {

LONG Seed(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (key == nullptr) return rc;
  rc = RegSetValueEx(key, valueName, 0, type, data, size);
  RegCloseKey(key);
  return rc;
}

}  // namespace

LONG RegistrySeedDWORD(HKEY root, LPCTSTR subKey, LPCTSTR valueName, DWORD value) {
  return Seed(root, subKey, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG RegistrySeedString(HKEY root, LPCTSTR subKey, LPCTSTR valueName, LPCTSTR text) {
  std::u16string_view view = ViewOf(text);
  return Seed(root, subKey, valueName, REG_SZ, reinterpret_cast<const BYTE*>(view.data()),
              static_cast<DWORD>((view.size() + 1) * sizeof(char16_t)));
}

LONG RegistrySeedBinary(HKEY root, LPCTSTR subKey, LPCTSTR valueName, const std::vector<BYTE>& data) {
  return Seed(root, subKey, valueName, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
}

LONG RegistrySetStateDWORD(LPCTSTR subKey, LPCTSTR valueName, DWORD value) {
  std::u16string path;
  {
    auto reg = Registry::Instance().Lock();
    reg->EnsureLoaded();
    if (!reg->Resolve(HKEY_LOCAL_MACHINE, ViewOf(subKey), &path)) return ERROR_INVALID_PARAMETER;
    if (!IsVolatile(Fold(path))) return ERROR_INVALID_PARAMETER;
  }
  return RegistrySeedDWORD(HKEY_LOCAL_MACHINE, subKey, valueName, value);
}

// ---- batches and save failures ----

RegistrySaveBatch::RegistrySaveBatch() {
  auto reg = Registry::Instance().Lock();
  reg->EnsureLoaded();
  reg->BeginBatch();
}

RegistrySaveBatch::~RegistrySaveBatch() { End(); }

LONG RegistrySaveBatch::End() {
  if (ended_) return ERROR_SUCCESS;
  ended_ = true;
  auto reg = Registry::Instance().Lock();
  return reg->EndBatch();
}

void RegistrySetSaveFailedHandler(std::function<void(LONG)> handler) {
  auto reg = Registry::Instance().Lock();
  reg->SetSaveFailedHandler(std::move(handler));
}
