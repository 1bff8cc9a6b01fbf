/*
 * Keeps one text behind a lock, which SetOemInfoText replaces and SystemParametersInfo copies out,
 * cut to the caller's buffer.
 */
#include "shell/system_parameters.h"

#include <algorithm>
#include <string>

#include "core/guarded.h"

namespace {

constexpr char16_t kDefaultOemInfo[] = u"Zintu Linux Phone";

Guarded<std::u16string>& OemText() {
  static Guarded<std::u16string> text(kDefaultOemInfo);
  return text;
}

}  // namespace

void SetOemInfoText(LPCTSTR text) { *OemText().Lock() = text ? text : kDefaultOemInfo; }

BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT /*fWinIni*/) {
  if (uiAction != SPI_GETOEMINFO || !pvParam) return FALSE;
  const std::size_t capacity = uiParam / sizeof(char16_t);  // characters, terminator included
  if (capacity < 1) return FALSE;
  // Held until the copy is done, as text refers to the guarded string itself.
  auto held = OemText().Lock();
  const std::u16string& text = *held;
  // Leaves room for the terminator: 10 bytes make 5 characters, so at most 4 of the text are
  // copied.
  const std::size_t n = std::min(text.size(), capacity - 1);
  auto* out = static_cast<char16_t*>(pvParam);
  std::copy_n(text.data(), n, out);
  out[n] = u'\0';
  return TRUE;
}
