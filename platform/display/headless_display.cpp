#include "display/headless_display.h"

#include "core/message.h"
#include "display/png_writer.h"
#include "gdi/framebuffer.h"
#include "gdi/gdi_state.h"
#include "gdi/gdi_types.h"

namespace display {

void Settle() { core::PumpPending(); }

COLORREF ScreenPixel(int x, int y) {
  const gdi::SurfacePtr s = gdi::ScreenSurface();
  if (!s->Contains(x, y)) return CLR_INVALID;
  return gdi::ToColorRef(s->Get(x, y));
}

bool WriteSnapshot(const std::filesystem::path& file) {
  gdi::SurfacePtr copy;
  {
    // A copy taken under the drawing lock: no window draws half into it.
    std::lock_guard lock(gdi::Mutex());
    copy = std::make_shared<gdi::Surface>(*gdi::ScreenSurface());
  }
  return WritePng(file, *copy);
}

}  // namespace display
