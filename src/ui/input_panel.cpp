/*
 * Asks the shell for the input panel's rectangle, from which both other functions derive.
 */
#include "ui/input_panel.h"

#include "shell/input_panel.h"

std::optional<RECT> InputPanelCover() {
  SIPINFO info;
  if (!SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) || !(info.fdwFlags & SIPF_ON)) return std::nullopt;
  return info.rcSipRect;
}

bool IsInputPanelUp() { return InputPanelCover().has_value(); }

RECT AboveInputPanel(RECT rect) {
  if (const std::optional<RECT> panel = InputPanelCover()) {
    // With a panel from 214 to 294, a top of 270 becomes 190.
    const LONG rise = panel->bottom - panel->top;
    rect.top -= rise;
    rect.bottom -= rise;
  }
  return rect;
}
