#pragma once

// The in-memory emoticon tables the main dialog keeps for the chat views and
// the picker, and the operations that fill them: loading at start-up,
// reloading when the gateway sends a changed code list, and storing a
// received picture. The lookup from a code to its picture always goes
// code -> name -> bitmap, so a main code and its aliases share one bitmap.
//
// The store owns every bitmap in its bitmap map: a bitmap is deleted when its
// entry is replaced or the map is reloaded, and all are deleted with the
// store. Holders of a bitmap handle (the picker) compare
// bitmap_generation() and look the handle up again when it has changed.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>

#include "afx/cstring.h"
#include "emoticons/gif_to_bmp.h"
#include "gdi/gdi_types.h"

struct EmoticonAliasEntry {
  CString key;             // the code
  CString name;            // the emoticon's name; empty when the registry has none
  bool cached = false;     // the picture is known to be in the cache (the picker shows only these)
  bool requested = false;  // a chat view already asked the gateway for it
};

struct EmoticonBitmapEntry {
  CString name;
  HBITMAP bitmap = nullptr;  // null when the BMP could not be loaded
};

// Ordered by ordinal comparison of the text.
using EmoticonAliasMap = std::map<CString, EmoticonAliasEntry>;
using EmoticonBitmapMap = std::map<CString, EmoticonBitmapEntry>;

// How bitmaps are made from cache files (device paths) and freed. The
// default uses the platform's BMP loader; tests count.
struct EmoticonBitmapLoader {
  std::function<HBITMAP(const CString& devicePath)> load;
  std::function<void(HBITMAP)> destroy;
  static EmoticonBitmapLoader Platform();
};

// One record of a received picture: main code, alias codes (space
// separated), name and the GIF bytes.
struct EmoticonRecord {
  CString mainCode;
  CString aliasCodes;
  CString name;
  std::span<const std::uint8_t> gif;
};

enum class EmoticonStoreResult {
  kStored,            // picture converted and loaded
  kConversionFailed,  // codes registered; the previous picture (if any) kept
  kRejectedName,      // the name would leave the cache folder: nothing stored
  kRejectedCode,      // a code would leave its place in the alias key: nothing stored
  kWriteFailed,       // the GIF could not be written; codes already registered
  kTooManyCodes,      // more codes than one emoticon may have, or the alias key is full: nothing stored
};

class EmoticonStore {
 public:
  explicit EmoticonStore(EmoticonBitmapLoader loader = EmoticonBitmapLoader::Platform());
  ~EmoticonStore();
  EmoticonStore(const EmoticonStore&) = delete;
  EmoticonStore& operator=(const EmoticonStore&) = delete;

  // Start-up: when the stored hot-key list is not empty, aliases of the
  // hot-key list, then of the alternate list, then bitmaps of the hot-key list.
  void LoadEmoticons();
  // Inserts code -> {code, stored name, cached, not requested} for every word
  // of the list; a code already present keeps its entry.
  void LoadEmoticonAliases(const CString& list);
  // Replaces the bitmap map by the pictures of the list's codes; a name
  // already present keeps its first bitmap.
  void LoadEmoticonBitmaps(const CString& list);

  // A code list from the gateway: only when the hot-key list differs from
  // the stored one, both are stored and the tables rebuilt. True when it did.
  // Lists holding more than kMaxEmoticonCodes codes (both together, the
  // hot-key list's first) are stored and loaded cut to the codes that fit.
  bool ApplyEmoticonList(const CString& hotKeys, const CString& alternates);

  // Stores a received picture: registers its codes, writes and converts the
  // GIF in the cache folder, then updates both maps.
  EmoticonStoreResult StoreEmoticonImage(const EmoticonRecord& record);

  // The main code taken whole, then every word of the alias list: an entry
  // gets the name and `cached`; a missing one is made.
  void AddEmoticonAliases(const CString& mainCode, const CString& aliasCodes, const CString& name);
  // Loads the BMP and puts it under the name, deleting a replaced bitmap.
  void SetEmoticonBitmap(const CString& name, const CString& bmpDevicePath);

  // The known codes that occur in the text (case-sensitive) and in the
  // stored hot-key list (ignoring case), in key order, separated by spaces.
  CString FindHotKeyEmoticons(const CString& text) const;

  // The picture of a code, or null.
  HBITMAP LookupBitmap(const CString& code) const;
  // The picture of a code whose entry is marked cached (what the picker
  // shows), or null.
  HBITMAP FindCachedBitmap(const CString& code) const;
  // "Clear Cache": every code of the stored hot-key list that has an entry
  // loses its `cached` mark. No file is deleted.
  void ClearCachedFlags();

  // True the first time a code's picture should be asked for; marks it. A
  // code without an entry is remembered too, so it is asked for only once
  // until the tables are rebuilt.
  bool TakeRequest(const CString& code);

  EmoticonAliasMap& aliases() { return m_emoticonAliasMap; }
  const EmoticonAliasMap& aliases() const { return m_emoticonAliasMap; }
  const EmoticonBitmapMap& bitmaps() const { return m_emoticonBitmapMap; }
  // Changes whenever a bitmap of the store is deleted.
  std::uint64_t bitmap_generation() const { return generation_; }

 private:
  void DeleteAllBitmaps();
  void Destroy(HBITMAP bitmap);
  void ClearAliases();

  EmoticonBitmapLoader loader_;
  EmoticonAliasMap m_emoticonAliasMap;
  EmoticonBitmapMap m_emoticonBitmapMap;
  std::set<CString> requested_without_entry_;
  std::uint64_t generation_ = 0;
};
