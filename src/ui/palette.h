#pragma once

// The colours the toolkit's screens share. A colour only one control draws
// stays with that control.

#include "core/win_types.h"

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
// The drop shadow under popups and lists.
inline constexpr COLORREF kShadow = RGB(153, 153, 153);
// The bands behind a message box's title: an information and an error.
inline constexpr COLORREF kInfoBand = RGB(166, 202, 240);
inline constexpr COLORREF kErrorBand = RGB(255, 153, 153);
