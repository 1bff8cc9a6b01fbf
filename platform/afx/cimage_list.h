#pragma once

// CImageList: a row of equally wide icons cut from one bitmap. Pixels of
// the mask colour are transparent when an icon is drawn.

#include "afx/cdc.h"

inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class CImageList {
 public:
  CImageList() = default;
  ~CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // From a bitmap resource: icons of cx pixels wide and the bitmap's
  // height, side by side. `grow` is kept for the callers (the list never
  // needs room reserved). FALSE when the resource cannot be loaded or is
  // narrower than one icon.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  // From a bitmap the caller made; the list keeps its own copy.
  BOOL Create(HBITMAP bitmap, int cx, COLORREF mask);
  BOOL DeleteImageList();

  int GetImageCount() const { return count_; }
  BOOL GetIconSize(int* cx, int* cy) const;
  COLORREF GetMaskColor() const { return mask_; }

  // Draws icon `index` with its top left at `point`. With a mask colour
  // its pixels are left out (ILD_NORMAL and ILD_TRANSPARENT alike, as the
  // list has no background colour of its own). FALSE for a bad index.
  BOOL Draw(CDC* dc, int index, POINT point, UINT style) const;

 private:
  CBitmap strip_;
  int cx_ = 0;
  int cy_ = 0;
  int count_ = 0;
  COLORREF mask_ = CLR_NONE;
};
