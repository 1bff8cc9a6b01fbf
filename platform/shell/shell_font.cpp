/*
 * Builds the shell's font with a fixed face and size, so that callers choose only the weight.
 */
#include "shell/shell_font.h"

#include <algorithm>
#include <string_view>

namespace shell {

HFONT CreateShellFont(int weight) {
  LOGFONT lf;
  lf.lfHeight = 17;
  lf.lfWeight = weight;
  lf.lfQuality = 1;
  constexpr std::u16string_view face = u"System";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirect(&lf);
}

}  // namespace shell
