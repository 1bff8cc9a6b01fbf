#pragma once

// Pictures: bitmap resources, BMP files, and JPEG, PNG and GIF files.
// Files may come from the network: every loader checks sizes before it
// allocates and refuses what it cannot read, returning null. BMP and GIF
// are read by our own code, PNG by libpng and JPEG by libjpeg-turbo, each
// within the limits below.

#include <cstdint>
#include <span>
#include <vector>

#include "gdi/gdi_types.h"

// A bitmap resource of the application (MAKEINTRESOURCE(id)); the caller
// deletes the result.
HBITMAP LoadBitmap(HINSTANCE instance, LPCTSTR name);
// A BMP file at a device path.
HBITMAP SHLoadDIBitmap(LPCTSTR path);
// A GIF (first frame), JPEG, PNG or BMP file at a device path.
HBITMAP SHLoadImageFile(LPCTSTR path);

namespace gdi {

// The application registers its bitmaps at start: BMP file bytes, or a
// pixel buffer (0xFFRRGGBB, top row first).
void RegisterBitmapResource(UINT id, std::vector<std::uint8_t> bmpFile);
void RegisterBitmapPixels(UINT id, int width, int height, std::vector<std::uint32_t> pixels);
void ClearBitmapResources();

// The one pixel budget of every picture from outside, whatever its format
// (width x height, checked from the header before decoding): a phone
// camera's photo of 1600 x 1200 or 1920 x 1080 fits; the screen shows at
// most 320 x 240 of it.
inline constexpr long long kMaxImagePixels = 2LL * 1024 * 1024;

struct ImageLimits {
  long long maxPixels = kMaxImagePixels;  // width x height
  std::size_t maxFileBytes = 16u * 1024 * 1024;
};
ImageLimits GetImageLimits();
void SetImageLimits(const ImageLimits& limits);

// Decodes a picture in memory (BMP, GIF, JPEG, PNG) into a new bitmap, or
// null when it is not one, is damaged or exceeds the limits.
HBITMAP LoadImageFromMemory(std::span<const std::uint8_t> data);

// A new bitmap from pixels (0xFFRRGGBB, top row first).
HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* pixels);

}  // namespace gdi
