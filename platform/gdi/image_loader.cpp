/*
 * Makes bitmap objects from registered resources, device files and bytes in memory. The loaders
 * share one course: obtain the data, check its size against a limit, decode it into a DecodedImage
 * and pass the pixels to CreateBitmapFromPixels, which copies them into a new surface and returns
 * its handle. A null handle reports failure, whatever the cause. The resource table and the limits
 * sit in one guarded object, and loaders copy what they need out of it, so no decoding happens
 * under its lock.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <variant>

#include "core/device_root.h"
#include "core/guarded.h"
#include "gdi/bmp_reader.h"
#include "gdi/gdi_state.h"
#include "gdi/gif_reader.h"
#include "gdi/images.h"
#include "gdi/jpeg_reader.h"
#include "gdi/png_reader.h"

namespace gdi {
namespace {

struct PixelResource {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// A registered bitmap: a BMP file's bytes or ready pixels. Shared, so a load
// takes it from the table without copying its pixels.
using BitmapResource = std::variant<std::vector<std::uint8_t>, PixelResource>;

struct Resources {
  std::map<UINT, std::shared_ptr<const BitmapResource>> bitmaps;
  ImageLimits limits;
};

// Built at the first call, so registration also works from the initialisers of other static
// objects.
Guarded<Resources>& R() {
  static Guarded<Resources> r;
  return r;
}

// Reads the whole file or returns false; after a failed read, out may already be resized and must
// not be used. An empty file succeeds with no bytes and is left for the decoder to refuse.
bool ReadDeviceFile(LPCTSTR path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
  if (!path) return false;
  std::filesystem::path real;
  if (!device_root::MapPath(std::u16string_view(path), &real)) return false;
  std::ifstream in(real, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure. Both checks precede the resize, so an oversized file costs no
  // memory.
  if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<std::size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

HBITMAP FromDecoded(const DecodedImage& img) {
  return CreateBitmapFromPixels(img.width, img.height, img.pixels.data());
}

// The reader for the data's format, by its first bytes: BMP and GIF are our
// own, PNG and JPEG go to libpng and libjpeg-turbo. Each checks the
// picture's size against the budget before decoding. Refused pictures are
// not reported one by one: a page full of damaged pictures must not flood
// the log.
ImageError Decode(std::span<const std::uint8_t> data, long long maxPixels, DecodedImage& img) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    const BmpError e = DecodeBmp(data, maxPixels, img);
    if (e == BmpError::None) return ImageError::None;
    // Callers of Decode see one set of errors: TooLarge is kept apart and every other BMP error
    // becomes Damaged.
    return e == BmpError::TooLarge ? ImageError::TooLarge : ImageError::Damaged;
  }
  if (data.size() >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return DecodeGif(data, maxPixels, img);
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return DecodeJpeg(data, maxPixels, img);
  }
  // Whatever matched no signature above ends here, empty data included, so this reader's answer
  // also decides for unknown formats.
  return DecodePng(data, maxPixels, img);
}

}  // namespace

void RegisterBitmapResource(UINT id, std::vector<std::uint8_t> bmpFile) {
  // The right side is evaluated first, so the entry is built before the lock is taken. The bytes
  // are not examined until LoadBitmap decodes them.
  R().Lock()->bitmaps[id] = std::make_shared<const BitmapResource>(std::move(bmpFile));
}

void RegisterBitmapPixels(UINT id, int width, int height, std::vector<std::uint32_t> pixels) {
  // CreateBitmapFromPixels later reads width * height pixels unchecked, so the count must match
  // here. A mismatch is ignored without notice, and an earlier entry under this id stays.
  if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * height) return;
  R().Lock()->bitmaps[id] = std::make_shared<const BitmapResource>(PixelResource{width, height, std::move(pixels)});
}

void ClearBitmapResources() { R().Lock()->bitmaps.clear(); }

ImageLimits GetImageLimits() { return R().Lock()->limits; }

void SetImageLimits(const ImageLimits& limits) { R().Lock()->limits = limits; }

HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* pixels) {
  if (width < 1 || height < 1 || !pixels) return nullptr;
  // Multiplied as long long, since 65536 x 65536 would overflow an int. 4096 x 4096 is exactly the
  // limit and still passes.
  if (static_cast<long long>(width) * height > kMaxBitmapPixels) return nullptr;
  auto s = std::make_shared<Surface>(width, height, PixelFormat::Colour);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The top byte is forced to opaque: 0x00123456 is stored as 0xFF123456.
      s->Put(x, y, 0xFF000000u | pixels[static_cast<std::size_t>(y) * width + x]);
    }
  }
  return AddBitmap(std::move(s));
}

HBITMAP LoadImageFromMemory(std::span<const std::uint8_t> data) {
  const ImageLimits limits = GetImageLimits();
  if (data.size() > limits.maxFileBytes) return nullptr;
  DecodedImage img;
  if (Decode(data, limits.maxPixels, img) != ImageError::None) return nullptr;
  return FromDecoded(img);
}

}  // namespace gdi

using namespace gdi;

HBITMAP LoadBitmap(HINSTANCE, LPCTSTR name) {
  // Names given as text are refused; the pointer's value itself is the id.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
  std::shared_ptr<const BitmapResource> res;
  {
    auto images = R().Lock();
    auto it = images->bitmaps.find(id);
    if (it == images->bitmaps.end()) return nullptr;
    // The copied pointer keeps the entry alive if it is replaced or cleared while it is decoded
    // below, after the lock is gone.
    res = it->second;
  }
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(res.get())) {
    DecodedImage img;
    // Registered files are held to the layer's own maximum and not to the adjustable limits.
    if (DecodeBmp(*bytes, kMaxBitmapPixels, img) != BmpError::None) return nullptr;
    return FromDecoded(img);
  }
  const auto& p = std::get<PixelResource>(*res);
  return CreateBitmapFromPixels(p.width, p.height, p.pixels.data());
}

HBITMAP SHLoadDIBitmap(LPCTSTR path) {
  const ImageLimits limits = GetImageLimits();
  std::vector<std::uint8_t> data;
  if (!ReadDeviceFile(path, limits.maxFileBytes, data)) return nullptr;
  DecodedImage img;
  // This loader takes BMP data alone; SHLoadImageFile chooses the reader by the file's first
  // bytes.
  if (DecodeBmp(data, limits.maxPixels, img) != BmpError::None) return nullptr;
  return FromDecoded(img);
}

HBITMAP SHLoadImageFile(LPCTSTR path) {
  const ImageLimits limits = GetImageLimits();
  std::vector<std::uint8_t> data;
  if (!ReadDeviceFile(path, limits.maxFileBytes, data)) return nullptr;
  // Fetches the limits again, so a change made in the meantime applies to the decoding.
  return LoadImageFromMemory(data);
}
