#include "shell/system_parameters.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

constexpr char16_t kDefaultOemInfo[] = u"Zintu Linux Phone";

std::mutex& OemLock() {
  static std::mutex lock;
  return lock;
}

std::u16string& OemText() {
  static std::u16string text = kDefaultOemInfo;
  return text;
}

}  // namespace

void SetOemInfoText(LPCTSTR text) {
  std::lock_guard lock(OemLock());
  OemText() = text ? text : kDefaultOemInfo;
}

BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT /*fWinIni*/) {
  if (uiAction != SPI_GETOEMINFO || !pvParam) return FALSE;
  const std::size_t capacity = uiParam / sizeof(char16_t);  // characters, terminator included
  if (capacity < 1) return FALSE;
  std::lock_guard lock(OemLock());
  const std::u16string& text = OemText();
  const std::size_t n = std::min(text.size(), capacity - 1);
  auto* out = static_cast<char16_t*>(pvParam);
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
  return TRUE;
}
