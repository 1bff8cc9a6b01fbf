#pragma once

// Converts the first image of a GIF (87a or 89a, LZW, optionally interlaced)
// into an uncompressed bottom-up Windows BMP with a palette, at 1, 4 or 8 bits
// per pixel, the form the bitmap loader draws emoticons from.
//
// Plain library code: standard C++ only, bytes in and bytes out, plus a
// file-to-file wrapper. GIFs come from the network, so every size is checked
// before anything is allocated: the output is never larger than the limits
// below, and the work is bounded by the input length and the output size.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

enum class GifResult {
  kOk,
  kCannotOpen,      // the GIF file could not be opened or read
  kTooLargeFile,    // the GIF file is larger than the input limit
  kTruncated,       // a header, table, descriptor or data block is cut short
  kBadSignature,    // not "GIF87a" / "GIF89a"
  kBadCodeSize,     // LZW minimum code size above 11
  kZeroWidth,       // the first image is 0 pixels wide
  kZeroHeight,      // the first image is 0 pixels high (no BMP reader takes an empty picture)
  kTooLarge,        // the first image is larger than the limits
  kBadCode,         // an LZW code that names nothing decodable
  kNoImage,         // the trailer came before any image
  kMissingTrailer,  // the first image is complete but the file ends early
  kWriteFailed,     // the BMP file could not be written or put in place
};

// Short English name of a result, for logs and test messages.
std::string_view GifResultName(GifResult result);

// Bounds for one conversion. The defaults cover emoticons with a wide margin
// and still allow a 1024 x 1024 picture at 8 bits per pixel.
struct GifLimits {
  std::uint32_t max_width = 1024;
  std::uint32_t max_height = 1024;
  std::size_t max_pixel_bytes = std::size_t{1} << 20;  // BMP rows, padding included
  std::size_t max_input_bytes = std::size_t{4} << 20;  // file wrapper only
};

// Converts GIF bytes to BMP bytes. On kOk, and on kMissingTrailer (the image
// itself is complete), *bmp holds the whole BMP file; on every other result it
// is left empty.
GifResult ConvertGifBytesToBmp(std::span<const std::uint8_t> gif, std::vector<std::uint8_t>* bmp,
                               const GifLimits& limits = {});

// Converts a GIF file into a BMP file. The BMP is written to a temporary file
// in the same folder and renamed over `bmp_path` only when a complete image
// was decoded (kOk or kMissingTrailer), so a failed conversion leaves the
// previous picture of that name untouched.
GifResult ConvertGifFileToBmpFile(const std::filesystem::path& gif_path, const std::filesystem::path& bmp_path,
                                  const GifLimits& limits = {});

// The converter's classic entry point on 8-bit (UTF-8) paths: true only when
// the file was read up to its trailer and its first image converted. An empty
// GIF path returns false without touching the BMP path.
bool ConvertGifToBmp(const char* gif_path, const char* bmp_path);
