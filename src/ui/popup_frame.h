#pragma once

// The frame every box drawn over a screen shares (message and alert boxes,
// the progress window, popup lists): a white face in a black outline that
// stops 4 pixels short of the right and bottom edges, a grey shadow 3 pixels
// wide along those two edges, and a coloured title band under the top edge.

#include "afx/crect.h"
#include "core/win_types.h"

class CDC;

// Fills `box` white and draws its outline; with `shadow`, the shadow too.
void DrawPopupFrame(CDC& dc, const CRect& box, bool shadow = true);

// Fills the title band of a framed `box` from just under its top edge down
// to `bandBottom` (a y of the DC) in `colour`, draws the black line along
// `bandBottom`, and gives the band back (the title is drawn centred in it).
CRect DrawPopupBand(CDC& dc, const CRect& box, int bandBottom, COLORREF colour);
