#pragma once

// The drawing interface: device contexts, drawing objects, raster drawing,
// blits and text. Every function may be called from any thread; the drawing
// state is guarded by one lock. Coordinates are in pixels; rectangles are
// half-open (right and bottom excluded).

#include "gdi/gdi_types.h"

// Device contexts.
HDC CreateCompatibleDC(HDC hdc);  // a memory DC; hdc may be null
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

// Drawing objects.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirect(const LOGFONT* font);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// planes must be 1; bitsPerPixel 1 (rows padded to 16 bits, most significant
// bit first, 1 = white), 24 or 32 (blue, green, red[, unused]; rows padded to
// 16 bits as the format wants). bits may be null (black).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HGDIOBJ GetStockObject(int which);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // returns the previous object
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* out);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind);

// Attributes.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
int GetClipBox(HDC hdc, RECT* rect);  // logical coordinates; returns 0 when nothing is visible
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);

// Raster drawing.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);  // the end pixel is not drawn
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Polygon(HDC hdc, const POINT* points, int count);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

// Blits. Between a colour and a monochrome bitmap: colour to mono makes the
// pixels of the source DC's background colour white (1) and every other
// pixel black (0); mono to colour turns 0 into the destination DC's text
// colour and 1 into its background colour.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth, int sheight,
                DWORD rop);
// Copies with one source colour left out (the destination shows through).
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth, int sheight,
                    UINT transparent);
BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HGDIOBJ src, int sx, int sy, int swidth,
                      int sheight, COLORREF transparent);

// Text.
int DrawText(HDC hdc, LPCTSTR text, int count, RECT* rect, UINT format);
inline int DrawTextW(HDC hdc, LPCTSTR text, int count, RECT* rect, UINT format) {
  return DrawText(hdc, text, count, rect, format);
}
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT count, const int* dx);
BOOL TextOut(HDC hdc, int x, int y, LPCTSTR text, int count);
BOOL GetTextExtentPoint32(HDC hdc, LPCTSTR text, int count, SIZE* size);
inline BOOL GetTextExtentPoint(HDC hdc, LPCTSTR text, int count, SIZE* size) {
  return GetTextExtentPoint32(hdc, text, count, size);
}
// *fit: how many leading characters fit in maxExtent (when fit is given);
// dx[i]: the extent of the first i + 1 characters (when dx is given).
BOOL GetTextExtentExPoint(HDC hdc, LPCTSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size);
inline BOOL GetTextExtentExPointW(HDC hdc, LPCTSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
  return GetTextExtentExPoint(hdc, text, count, maxExtent, fit, dx, size);
}
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);

// Screen metrics (read afresh at every call; they follow a rotation).
int GetSystemMetrics(int index);

// Colours.
inline void FillSolidRect(HDC hdc, const RECT* rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, rect, brush);
  DeleteObject(brush);
}
