#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <variant>

#include "core/device_root.h"
#include "gdi/bmp_reader.h"
#include "gdi/gdi_state.h"
#include "gdi/images.h"
#include "gdi/jpeg_check.h"
#include "gdi/png_check.h"

// stb_image reads only the three formats we accept, from memory, and its
// functions stay private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
// Every buffer the decoder takes starts zeroed, and so does the part a
// buffer grows by: a damaged file can leave parts of a picture undecoded,
// and those must never show old memory.
namespace {
void* ZeroedGrow(void* p, std::size_t oldSize, std::size_t newSize) {
  void* grown = std::realloc(p, newSize);
  if (grown && newSize > oldSize) std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
  return grown;
}
}  // namespace
#define STBI_MALLOC(size) std::calloc(1, (size))
#define STBI_REALLOC_SIZED(p, oldSize, newSize) ZeroedGrow((p), (oldSize), (newSize))
#define STBI_FREE(p) std::free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// The decoder's fixed-point arithmetic wraps on forged coefficients; that
// is harmless and is not reported (memory errors still are).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("signed-integer-overflow", "shift"))), apply_to = function)
#endif
#include "stb_image.h"
#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC diagnostic pop

namespace gdi {
namespace {

struct PixelResource {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

struct Resources {
  std::mutex mutex;
  std::map<UINT, std::variant<std::vector<std::uint8_t>, PixelResource>> bitmaps;
  ImageLimits limits;
};

Resources& R() {
  static Resources r;
  return r;
}

bool ReadDeviceFile(LPCTSTR path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  if (!path) return false;
  std::filesystem::path real;
  if (!device_root::MapPath(std::u16string_view(path), &real)) return false;
  std::ifstream in(real, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Pixels with transparency are shown over white, the colour of the forms
// they appear on.
std::uint32_t OverWhite(const unsigned char* p) {
  const unsigned a = p[3], ia = 255 - a;
  const unsigned r = (p[0] * a + 255 * ia + 127) / 255;
  const unsigned g = (p[1] * a + 255 * ia + 127) / 255;
  const unsigned b = (p[2] * a + 255 * ia + 127) / 255;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

HBITMAP FromDecoded(const DecodedImage& img) {
  return CreateBitmapFromPixels(img.width, img.height, img.pixels.data());
}

HBITMAP DecodeWithStb(std::span<const std::uint8_t> data, long long maxPixels) {
  if (data.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
  const int len = static_cast<int>(data.size());
  // Refused pictures are not reported one by one: a page full of damaged
  // pictures must not flood the log.
  if (!JpegTablesAreSafe(data) || !PngChunksAreSafe(data)) return nullptr;
  int w = 0, h = 0, comp = 0;
  // The size comes from the header alone; nothing is decoded before the
  // limit is checked.
  if (!stbi_info_from_memory(bytes, len, &w, &h, &comp)) return nullptr;
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > maxPixels) return nullptr;
  int dw = 0, dh = 0;
  stbi_uc* px = stbi_load_from_memory(bytes, len, &dw, &dh, &comp, 4);
  if (!px) return nullptr;
  HBITMAP result = nullptr;
  if (dw == w && dh == h) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = OverWhite(px + i * 4);
    result = CreateBitmapFromPixels(w, h, argb.data());
  }
  stbi_image_free(px);
  return result;
}

}  // namespace

void RegisterBitmapResource(UINT id, std::vector<std::uint8_t> bmpFile) {
  std::lock_guard lock(R().mutex);
  R().bitmaps[id] = std::move(bmpFile);
}

void RegisterBitmapPixels(UINT id, int width, int height, std::vector<std::uint32_t> pixels) {
  if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * height) return;
  std::lock_guard lock(R().mutex);
  R().bitmaps[id] = PixelResource{width, height, std::move(pixels)};
}

void ClearBitmapResources() {
  std::lock_guard lock(R().mutex);
  R().bitmaps.clear();
}

ImageLimits GetImageLimits() {
  std::lock_guard lock(R().mutex);
  return R().limits;
}

void SetImageLimits(const ImageLimits& limits) {
  std::lock_guard lock(R().mutex);
  R().limits = limits;
}

HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* pixels) {
  if (width < 1 || height < 1 || !pixels) return nullptr;
  if (static_cast<long long>(width) * height > kMaxBitmapPixels) return nullptr;
  auto s = std::make_shared<Surface>(width, height, PixelFormat::Colour);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      s->Put(x, y, 0xFF000000u | pixels[static_cast<std::size_t>(y) * width + x]);
    }
  }
  return AddBitmap(std::move(s));
}

HBITMAP LoadImageFromMemory(std::span<const std::uint8_t> data) {
  const ImageLimits limits = GetImageLimits();
  if (data.size() > limits.maxFileBytes) return nullptr;
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    DecodedImage img;
    if (DecodeBmp(data, limits.maxPixels, img) != BmpError::None) return nullptr;
    return FromDecoded(img);
  }
  return DecodeWithStb(data, limits.maxPixels);
}

}  // namespace gdi

using namespace gdi;

HBITMAP LoadBitmap(HINSTANCE, LPCTSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  std::variant<std::vector<std::uint8_t>, PixelResource> res;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().bitmaps.find(id);
    if (it == R().bitmaps.end()) return nullptr;
    res = it->second;
  }
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&res)) {
    DecodedImage img;
    if (DecodeBmp(*bytes, kMaxBitmapPixels, img) != BmpError::None) return nullptr;
    return FromDecoded(img);
  }
  const auto& p = std::get<PixelResource>(res);
  return CreateBitmapFromPixels(p.width, p.height, p.pixels.data());
}

HBITMAP SHLoadDIBitmap(LPCTSTR path) {
  const ImageLimits limits = GetImageLimits();
  std::vector<std::uint8_t> data;
  if (!ReadDeviceFile(path, limits.maxFileBytes, data)) return nullptr;
  DecodedImage img;
  if (DecodeBmp(data, limits.maxPixels, img) != BmpError::None) return nullptr;
  return FromDecoded(img);
}

HBITMAP SHLoadImageFile(LPCTSTR path) {
  const ImageLimits limits = GetImageLimits();
  std::vector<std::uint8_t> data;
  if (!ReadDeviceFile(path, limits.maxFileBytes, data)) return nullptr;
  return LoadImageFromMemory(data);
}
