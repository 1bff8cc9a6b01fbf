#pragma once

// System parameters the program asks the platform for. Only the device's
// OEM information text is kept here; it identifies the device model to the
// gateway at login.

#include "core/win_types.h"

#ifndef SPI_GETOEMINFO
#define SPI_GETOEMINFO 258
#endif

// SPI_GETOEMINFO: writes the OEM information text with its terminator into
// `pvParam`, a buffer of `uiParam` bytes; the text is cut to fit. FALSE for
// another action, a null buffer or a buffer too small for one character.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT fWinIni);

// The OEM information text (a device setting; tests set their own). Null
// restores the default.
void SetOemInfoText(LPCTSTR text);
