#pragma once

// The phone's caption strip: the C rows at the top of the screen, above
// every full-screen screen, where the shell shows the program's name and
// the time. No window covers it, so it is drawn straight onto the screen
// by the display backend before it shows a frame.

namespace shell {

// The name shown on the left of the strip.
void SetCaptionName(const char16_t* name);
// Draws the strip onto the screen: the name, and the local time ("9:05")
// from the platform clock on the right.
void DrawCaptionStrip();

}  // namespace shell
