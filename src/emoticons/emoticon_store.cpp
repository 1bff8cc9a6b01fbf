#include "emoticons/emoticon_store.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/device_root.h"
#include "emoticons/emoticon_matcher.h"
#include "emoticons/emoticon_registry.h"
#include "gdi/gdi.h"
#include "gdi/images.h"
#include "registry/registry.h"

namespace {

void RemoveDeviceFile(const CString& devicePath) {
  std::filesystem::path real;
  if (devicePath.IsEmpty() || !device_root::MapPath(devicePath.view(), &real)) return;
  std::error_code ec;
  std::filesystem::remove(real, ec);
}

bool CreateDeviceFolder(const CString& devicePath) {
  std::filesystem::path real;
  if (!device_root::MapPath(devicePath.view(), &real)) return false;
  std::error_code ec;
  std::filesystem::create_directories(real, ec);
  return std::filesystem::is_directory(real, ec);
}

// Longest list text kept as it came: every code at its longest, with a space.
constexpr int kMaxListLength = kMaxEmoticonCodes * (kMaxEmoticonCodeLength + 1);

// Calls `take` with each word of the list (split as SplitEmoticonList
// splits it) until it returns false, without making the whole list of words.
template <typename Take>
void ForEachWord(std::u16string_view list, Take take) {
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i] == u' ') ++i;
    const std::size_t start = i;
    while (i < list.size() && list[i] != u' ') ++i;
    if (i > start && !take(list.substr(start, i - start))) return;
  }
}

// A list as it is stored and loaded: the same text when its codes fit the
// store's limit (counted with the codes of the lists before it, in `codes`)
// and its length the longest such list, else only the codes that fit, each
// once, in their order, one space apart. Reading stops once the cut list is
// full, so a list of a code repeated without end costs no more than one
// within the limit. The same list from the gateway always gives the same
// text, so a list sent again is still seen as unchanged.
CString KeepCodeLimit(const CString& list, std::unordered_set<std::u16string_view>& codes) {
  std::vector<std::u16string_view> kept;
  std::unordered_set<std::u16string_view> inList;
  bool cut = list.GetLength() > kMaxListLength;
  ForEachWord(list.view(), [&](std::u16string_view word) {
    if (!IsSafeEmoticonCode(CString(word))) return true;  // never loaded as a code
    if (!codes.contains(word)) {
      if (codes.size() >= static_cast<std::size_t>(kMaxEmoticonCodes)) {
        cut = true;
        return true;
      }
      codes.insert(word);
    }
    if (inList.insert(word).second) kept.push_back(word);
    // Every further word is one already kept or one over the limit.
    return !(cut && kept.size() >= static_cast<std::size_t>(kMaxEmoticonCodes));
  });
  if (!cut) return list;
  std::u16string text;
  for (std::u16string_view word : kept) {
    if (!text.empty()) text += u' ';
    text += word;
  }
  return CString(std::u16string_view(text));
}

// The distinct valid codes of a list, in their order, as far as the store's
// limit (counted from `already` codes held before).
std::vector<CString> DistinctCodes(const CString& list, std::size_t already,
                                   const std::function<bool(const CString&)>& skip) {
  std::vector<CString> codes;
  std::unordered_set<std::u16string_view> seen;
  ForEachWord(list.view(), [&](std::u16string_view word) {
    if (already + codes.size() >= static_cast<std::size_t>(kMaxEmoticonCodes)) return false;
    if (!seen.insert(word).second) return true;
    CString code(word);
    if (IsSafeEmoticonCode(code) && !skip(code)) codes.push_back(std::move(code));
    return true;
  });
  return codes;
}

}  // namespace

EmoticonBitmapLoader EmoticonBitmapLoader::Platform() {
  EmoticonBitmapLoader loader;
  loader.load = [](const CString& devicePath) { return SHLoadDIBitmap(devicePath.GetString()); };
  loader.destroy = [](HBITMAP bitmap) { DeleteObject(bitmap); };
  return loader;
}

EmoticonStore::EmoticonStore(EmoticonBitmapLoader loader) : loader_(std::move(loader)) {}

EmoticonStore::~EmoticonStore() { DeleteAllBitmaps(); }

void EmoticonStore::Destroy(HBITMAP bitmap) {
  if (bitmap == nullptr) return;
  if (loader_.destroy) loader_.destroy(bitmap);
  ++generation_;
}

void EmoticonStore::DeleteAllBitmaps() {
  for (auto& [name, entry] : m_emoticonBitmapMap) {
    Destroy(entry.bitmap);
    entry.bitmap = nullptr;
  }
  m_emoticonBitmapMap.clear();
}

void EmoticonStore::ClearAliases() {
  m_emoticonAliasMap.clear();
  requested_without_entry_.clear();
}

void EmoticonStore::LoadEmoticons() {
  const CString hot = ReadHotKeyList();
  const CString alternates = ReadAlternateHotKeyList();
  if (hot.IsEmpty()) return;
  LoadEmoticonAliases(hot);
  LoadEmoticonAliases(alternates);
  LoadEmoticonBitmaps(hot);
}

void EmoticonStore::LoadEmoticonAliases(const CString& list) {
  // A word that could never have been stored as a code (a list's own value
  // name, say) is not looked up; each code is looked up once, and no more
  // than the store's limit are taken.
  const std::vector<CString> codes = DistinctCodes(
      list, m_emoticonAliasMap.size(), [&](const CString& code) { return m_emoticonAliasMap.count(code) != 0; });
  const std::vector<CString> names = ReadEmoticonAliases(codes);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    m_emoticonAliasMap.emplace(codes[i], EmoticonAliasEntry{codes[i], names[i], true, false});
  }
}

void EmoticonStore::LoadEmoticonBitmaps(const CString& list) {
  DeleteAllBitmaps();
  const std::vector<CString> codes = DistinctCodes(list, 0, [](const CString&) { return false; });
  // The names of codes the alias table holds are the ones just read from
  // the registry (it is loaded first, and a stored picture updates both);
  // only the others are looked up.
  std::vector<CString> names(codes.size());
  std::vector<std::size_t> unknown;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto alias = m_emoticonAliasMap.find(codes[i]);
    if (alias != m_emoticonAliasMap.end()) {
      names[i] = alias->second.name;
    } else {
      unknown.push_back(i);
    }
  }
  if (!unknown.empty()) {
    std::vector<CString> asked;
    asked.reserve(unknown.size());
    for (std::size_t i : unknown) asked.push_back(codes[i]);
    const std::vector<CString> read = ReadEmoticonAliases(asked);
    for (std::size_t k = 0; k < unknown.size(); ++k) names[unknown[k]] = read[k];
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const CString& name = names[i];
    // The first load of a name stands; loading it again would only make a
    // bitmap to delete at once.
    if (m_emoticonBitmapMap.count(name) != 0) continue;
    const CString path = EmoticonCachePath(name, u".bmp");
    if (path.IsEmpty()) continue;  // no name, or one that names no cache file
    HBITMAP bitmap = loader_.load ? loader_.load(path) : nullptr;
    m_emoticonBitmapMap.emplace(name, EmoticonBitmapEntry{name, bitmap});
  }
}

bool EmoticonStore::ApplyEmoticonList(const CString& hotKeysSent, const CString& alternatesSent) {
  // The same limit as the alias key's: at most kMaxEmoticonCodes codes, the
  // hot-key list's first.
  std::unordered_set<std::u16string_view> codes;  // views into the two lists
  const CString hotKeys = KeepCodeLimit(hotKeysSent, codes);
  const CString alternates = KeepCodeLimit(alternatesSent, codes);
  if (hotKeys == ReadHotKeyList()) return false;
  {
    RegistrySaveBatch batch;
    WriteHotKeyList(hotKeys);
    WriteAlternateHotKeyList(alternates);
  }
  ClearAliases();
  LoadEmoticonAliases(hotKeys);
  LoadEmoticonAliases(alternates);
  LoadEmoticonBitmaps(hotKeys);
  return true;
}

EmoticonStoreResult EmoticonStore::StoreEmoticonImage(const EmoticonRecord& record) {
  // Everything the gateway names is checked before anything is written: a
  // hostile name must not reach a file path, a hostile code not a value name.
  if (!IsSafeEmoticonName(record.name)) return EmoticonStoreResult::kRejectedName;
  if (!record.mainCode.IsEmpty() && !IsSafeEmoticonCode(record.mainCode)) return EmoticonStoreResult::kRejectedCode;
  std::vector<CString> codes;
  for (const CString* list : {&record.mainCode, &record.aliasCodes}) {
    for (const CString& code : SplitEmoticonList(*list)) {
      if (!IsSafeEmoticonCode(code)) return EmoticonStoreResult::kRejectedCode;
      codes.push_back(code);
    }
  }
  if (codes.size() > static_cast<std::size_t>(kMaxCodesPerEmoticon)) return EmoticonStoreResult::kTooManyCodes;
  const int fresh = CountNewEmoticonCodes(codes);
  if (fresh > 0 && CountEmoticonCodes() + fresh > kMaxEmoticonCodes) return EmoticonStoreResult::kTooManyCodes;

  CreateDeviceFolder(GetEmoticonCacheFolder());
  const CString gif = EmoticonCachePath(record.name, u".gif");
  const CString bmp = EmoticonCachePath(record.name, u".bmp");

  {
    // Every code of the record in one save of the registry file.
    RegistrySaveBatch batch;
    RegisterEmoticonAliases(record.mainCode, record.name);
    RegisterEmoticonAliases(record.aliasCodes, record.name);
  }

  if (!SaveBytesToFile(gif, record.gif)) {
    RemoveDeviceFile(gif);
    return EmoticonStoreResult::kWriteFailed;
  }
  const GifResult converted = ConvertGifFileToBmp(gif, bmp);
  RemoveDeviceFile(gif);
  AddEmoticonAliases(record.mainCode, record.aliasCodes, record.name);

  const bool ok = converted == GifResult::kOk || converted == GifResult::kMissingTrailer;
  // A failed conversion left the cached BMP as it was: a loaded picture of it
  // stays; one that was never loaded (from an earlier run) is loaded now.
  const auto current = m_emoticonBitmapMap.find(record.name);
  if (ok || current == m_emoticonBitmapMap.end() || current->second.bitmap == nullptr) {
    SetEmoticonBitmap(record.name, bmp);
  }
  return ok ? EmoticonStoreResult::kStored : EmoticonStoreResult::kConversionFailed;
}

void EmoticonStore::AddEmoticonAliases(const CString& mainCode, const CString& aliasCodes, const CString& name) {
  const auto add = [&](const CString& code) {
    auto [it, inserted] = m_emoticonAliasMap.try_emplace(code, EmoticonAliasEntry{code, name, true, false});
    if (!inserted) {
      it->second.name = name;
      it->second.cached = true;
    }
  };
  if (!mainCode.IsEmpty()) add(mainCode);
  for (const CString& code : SplitEmoticonList(aliasCodes)) add(code);
}

void EmoticonStore::SetEmoticonBitmap(const CString& name, const CString& bmpDevicePath) {
  HBITMAP bitmap = (loader_.load && !bmpDevicePath.IsEmpty()) ? loader_.load(bmpDevicePath) : nullptr;
  auto [it, inserted] = m_emoticonBitmapMap.try_emplace(name, EmoticonBitmapEntry{name, bitmap});
  if (!inserted) {
    if (it->second.bitmap != bitmap) Destroy(it->second.bitmap);
    it->second.bitmap = bitmap;
  }
}

CString EmoticonStore::FindHotKeyEmoticons(const CString& text) const {
  CString result;
  CString hot = ReadHotKeyList();
  hot.MakeLower();
  if (text.IsEmpty()) return result;
  // The keys found in the text, in one pass over it ...
  std::vector<std::u16string_view> keys;
  keys.reserve(m_emoticonAliasMap.size());
  for (const auto& [code, entry] : m_emoticonAliasMap) keys.push_back(entry.key.view());
  const std::vector<bool> inText = EmoticonCodeMatcher(keys).Occurring(text.view());
  // ... and of those, the ones whose lower case is in the hot-key list, in
  // one pass over the list.
  std::vector<CString> lowered;
  std::vector<const CString*> found;
  std::size_t i = 0;
  for (const auto& [code, entry] : m_emoticonAliasMap) {
    if (inText[i++] && !entry.key.IsEmpty()) {
      found.push_back(&entry.key);
      lowered.push_back(entry.key);
      lowered.back().MakeLower();
    }
  }
  std::vector<std::u16string_view> loweredViews;
  for (const CString& key : lowered) loweredViews.push_back(key.view());
  const std::vector<bool> inHot = EmoticonCodeMatcher(loweredViews).Occurring(hot.view());
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (!inHot[k]) continue;
    if (!result.IsEmpty()) result += u' ';
    result += *found[k];
  }
  return result;
}

HBITMAP EmoticonStore::LookupBitmap(const CString& code) const {
  const auto alias = m_emoticonAliasMap.find(code);
  if (alias == m_emoticonAliasMap.end()) return nullptr;
  const auto bitmap = m_emoticonBitmapMap.find(alias->second.name);
  return bitmap == m_emoticonBitmapMap.end() ? nullptr : bitmap->second.bitmap;
}

HBITMAP EmoticonStore::FindCachedBitmap(const CString& code) const {
  const auto alias = m_emoticonAliasMap.find(code);
  if (alias == m_emoticonAliasMap.end() || !alias->second.cached) return nullptr;
  return LookupBitmap(code);
}

void EmoticonStore::ClearCachedFlags() {
  for (const CString& code : SplitEmoticonList(ReadHotKeyList())) {
    const auto alias = m_emoticonAliasMap.find(code);
    if (alias != m_emoticonAliasMap.end()) alias->second.cached = false;
  }
}

bool EmoticonStore::TakeRequest(const CString& code) {
  const auto alias = m_emoticonAliasMap.find(code);
  if (alias == m_emoticonAliasMap.end()) return requested_without_entry_.insert(code).second;
  if (alias->second.requested) return false;
  alias->second.requested = true;
  return true;
}
