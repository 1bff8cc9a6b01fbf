/*
 * Gives GDI handles an object form whose inline methods pass the stored handle on to the matching
 * GDI function. Drawing and text calls go through a context's m_hDC, while pens, brushes, fonts
 * and bitmaps keep theirs in m_hObject, which their creation methods fill by handing a new handle
 * to Attach. In the other direction, the typed FromHandle functions turn a raw handle back into a
 * wrapper through FromHandleAs. The paint, client and window contexts are built from a window
 * handle or from any object that has GetSafeHwnd().
 */
#pragma once

// The class layer's drawing objects: CDC and its paint, client and window
// forms, and the GDI object wrappers CPen, CBrush, CFont and CBitmap.
//
// A wrapper owns its handle: the destructor deletes it. SelectObject returns
// the previously selected object as a wrapper: the program's own wrapper when
// the handle belongs to one, else a temporary wrapper that owns nothing and
// lives until DeleteTempMap (called when the thread is idle) or the end of
// the thread.

#include "afx/crect.h"
#include "afx/cstring.h"
#include "gdi/gdi.h"
#include "gdi/images.h"
#include "gdi/paint.h"

// Copying is deleted because two wrappers holding one handle would both delete it. The virtual
// destructor lets a wrapper be deleted through a base pointer, and it makes the class polymorphic,
// which the dynamic_cast in FromHandleAs needs.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Null means that no object is held. FromHandleAs writes this field directly instead of calling
  // Attach, because a temporary wrapper only refers to the handle.
  HGDIOBJ m_hObject = nullptr;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }  // NOLINT
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int size, void* out) const { return ::GetObject(m_hObject, size, out); }
  BOOL CreateStockObject(int which);

  static CGdiObject* FromHandle(HGDIOBJ object);
  // Frees the calling thread's temporary wrappers.
  static void DeleteTempMap();

 protected:
  // Looks up the wrapper that owns a handle, or makes a temporary one.
  template <class T>
  static T* FromHandleAs(HGDIOBJ object);
  static CGdiObject* FindPermanent(HGDIOBJ object);
  // The temporary map takes over the wrapper object, which FromHandleAs allocates with new, but
  // not the GDI handle inside it.
  static void AddTemporary(HGDIOBJ object, CGdiObject* wrapper);
  static CGdiObject* FindTemporary(HGDIOBJ object);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // The result of CreatePen is dropped here, so a caller who must know whether it worked tests
  // GetSafeHandle() afterwards, or uses the default constructor and calls CreatePen itself.
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }  // NOLINT
  // Hides the base class's FromHandle so that callers get a CPen* without a cast; the brush, font
  // and bitmap classes do the same.
  static CPen* FromHandle(HPEN pen) { return FromHandleAs<CPen>(pen); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }  // NOLINT
  static CBrush* FromHandle(HBRUSH brush) { return FromHandleAs<CBrush>(brush); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirect(font)); }
  int GetLogFont(LOGFONT* out) const { return ::GetObject(m_hObject, sizeof(LOGFONT), out); }
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }  // NOLINT
  static CFont* FromHandle(HFONT font) { return FromHandleAs<CFont>(font); }
};

// Declared early because CBitmap::CreateCompatibleBitmap takes a CDC*, while CDC itself needs the
// complete wrapper classes for its inline methods.
class CDC;

class CBitmap : public CGdiObject {
 public:
  BOOL LoadBitmap(UINT id) { return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(id))); }
  BOOL LoadBitmap(LPCTSTR name) { return Attach(::LoadBitmap(nullptr, name)); }
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
  }
  int GetBitmap(BITMAP* out) const { return ::GetObject(m_hObject, sizeof(BITMAP), out); }
  CSize GetBitmapDimension() const;
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }  // NOLINT
  static CBitmap* FromHandle(HBITMAP bitmap) { return FromHandleAs<CBitmap>(bitmap); }
};

// The inline methods hand m_hDC to GDI without checking it, so a CDC with nothing attached passes
// a null handle on. Copying is deleted to keep one object per attached context.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }  // NOLINT
  BOOL Attach(HDC hdc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  static CDC* FromHandle(HDC hdc);
  static void DeleteTempMap();

  // Selection. Each returns the object selected before.
  CPen* SelectObject(CPen* pen);
  // The usual pattern keeps the returned pointer and selects it back before the new brush's
  // wrapper goes away, since that destructor deletes a handle the context would still be using.
  // The returned pointer may be a temporary wrapper, so it must not be stored beyond the current
  // piece of drawing.
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // Overloads are chosen by the pointer's declared type, so a CGdiObject* lands here even when it
  // points to a pen or a font.
  CGdiObject* SelectObject(CGdiObject* object);
  CGdiObject* SelectStockObject(int which);
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  // Keep the number returned: it is what RestoreDC takes to come back to this state.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  // The rectangle is dereferenced to get its edges, so it must not be null; the same holds for the
  // ExcludeClipRect and Rectangle overloads that take a pointer.
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }

  // Drawing.
  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  // A null brush pointer reaches GDI as a null handle instead of being dereferenced.
  void FrameRect(LPCRECT rect, CBrush* brush) {
    ::FrameRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
  }
  // Unlike the desktop class library, this leaves the background colour as
  // it was.
  void FillSolidRect(LPCRECT rect, COLORREF color) { ::FillSolidRect(m_hDC, rect, color); }
  // Takes a size where the other overload takes edges: x 10, y 20, cx 30, cy 5 becomes the
  // rectangle 10, 20, 40, 25, whose right and bottom edges lie just outside the fill.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    RECT r{x, y, x + cx, y + cy};
    ::FillSolidRect(m_hDC, &r, color);
  }
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
  COLORREF SetPixel(POINT p, COLORREF color) { return SetPixel(p.x, p.y, color); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }
  // The source may be null for raster operations that read no source, such as BLACKNESS.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
  }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent) {
    return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, transparent);
  }

  // Text.
  int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, count, rect, format);
  }
  // Passes the string's own length, so the text is not measured by searching for a terminator.
  int DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, text.GetLength(), rect, format);
  }
  BOOL TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const CString& text) { return ::TextOut(m_hDC, x, y, text, text.GetLength()); }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx) {
    return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const int* dx) {
    return ::ExtTextOut(m_hDC, x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
  }
  CSize GetTextExtent(LPCTSTR text, int count) const;
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  BOOL GetTextExtentExPoint(LPCTSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size) const {
    return ::GetTextExtentExPoint(m_hDC, text, count, maxExtent, fit, dx, size);
  }
  BOOL GetTextMetrics(TEXTMETRIC* metrics) const { return ::GetTextMetrics(m_hDC, metrics); }
};

// The DC of one WM_PAINT: BeginPaint in the constructor, EndPaint in the
// destructor. Works with any window class that has GetSafeHwnd().
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(HWND hwnd);
  // Accepts a pointer to any window class without this header having to know that class. A null
  // pointer becomes a null window handle, and a plain HWND still picks the constructor above,
  // because a non-template match wins over an equal template one.
  template <class Wnd>
  explicit CPaintDC(Wnd* wnd) : CPaintDC(wnd ? wnd->GetSafeHwnd() : HWND{}) {}
  ~CPaintDC() override;

  // Belongs to one BeginPaint and EndPaint pair, so it has to stay unchanged for the object's
  // whole life.
  PAINTSTRUCT m_ps;

 protected:
  HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(HWND hwnd);
  template <class Wnd>
  explicit CClientDC(Wnd* wnd) : CClientDC(wnd ? wnd->GetSafeHwnd() : HWND{}) {}
  ~CClientDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(HWND hwnd);
  template <class Wnd>
  explicit CWindowDC(Wnd* wnd) : CWindowDC(wnd ? wnd->GetSafeHwnd() : HWND{}) {}
  ~CWindowDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// Looks for a permanent wrapper first, so a program gets back its own object with any derived
// state, and makes a new one only as a last step. Asking twice for an unowned handle gives the
// same pointer until the temporary map is emptied. T needs a default constructor.
template <class T>
T* CGdiObject::FromHandleAs(HGDIOBJ object) {
  if (!object) return nullptr;
  // The maps return base pointers. When the wrapper found is of another class, the cast gives null
  // and the search goes on, so a caller never gets a wrongly typed wrapper.
  if (auto* p = dynamic_cast<T*>(FindPermanent(object))) return p;
  if (auto* t = dynamic_cast<T*>(FindTemporary(object))) return t;
  auto* made = new T;  // owned by the temporary map
  made->m_hObject = object;
  AddTemporary(object, made);
  return made;
}
