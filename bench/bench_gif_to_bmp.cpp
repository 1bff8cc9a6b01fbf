// GIF-to-BMP conversion against giflib's decode of the same files: a typical
// 19 x 19 emoticon, a 1024 x 1024 interlaced picture and an animated
// emoticon of 12 frames. The files are made with giflib's encoder in
// memory. The peer decodes the first frame only, as we do (giflib's slurp
// would decode every frame), to palette indices; we also lay out the BMP.
// The closing table gives ours / giflib for each, with the goal of at most
// half giflib's time on every row.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "emoticons/gif_to_bmp.h"
#include "support/ratio_table.h"

namespace {

struct Sample {
  const char* name;
  int width;
  int height;
  int colors;
  bool interlaced;
  int frames;
};

constexpr Sample kSamples[] = {
    {"emoticon 19 x 19", 19, 19, 16, false, 1},
    {"picture 1024 x 1024 interlaced", 1024, 1024, 256, true, 1},  // the largest the converter takes
    {"animated emoticon 19 x 19, 12 frames", 19, 19, 16, false, 12},
};

int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Smooth areas with some noise, the way quantised pictures look.
std::vector<std::uint8_t> MakeGif(const Sample& s) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (gif == nullptr) std::abort();
  std::vector<GifColorType> colors(static_cast<std::size_t>(s.colors));
  for (int i = 0; i < s.colors; ++i) {
    colors[i] = {static_cast<GifByteType>(i * 7), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i * 3)};
  }
  ColorMapObject* map = GifMakeMapObject(s.colors, colors.data());
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, s.width, s.height, 8, 0, map) != GIF_OK) std::abort();
  std::mt19937 rng(5);
  std::vector<GifPixelType> line(static_cast<std::size_t>(s.width));
  for (int frame = 0; frame < s.frames; ++frame) {
    if (s.frames > 1) {
      // A 100 ms delay before the next frame.
      const GifByteType control[4] = {0x04, 10, 0, 0};
      if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) std::abort();
    }
    if (EGifPutImageDesc(gif, 0, 0, s.width, s.height, s.interlaced, nullptr) != GIF_OK) std::abort();
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        line[x] = static_cast<GifPixelType>(rng() % 8 == 0 ? rng() % s.colors : ((x / 5 + y / 3 + frame) % s.colors));
      }
      if (EGifPutLine(gif, line.data(), s.width) != GIF_OK) std::abort();
    }
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) std::abort();
  GifFreeMapObject(map);
  return out;
}

struct Reader {
  const std::vector<std::uint8_t>* data;
  std::size_t pos;
};

int ReadFromVector(GifFileType* gif, GifByteType* buffer, int length) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), r->data->size() - r->pos);
  std::memcpy(buffer, r->data->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// The first frame only, as the converter does: records are read until the
// first image, whose lines are decoded (in the four interlace passes when
// it is interlaced); the rest of the file is never decoded.
void DecodeWithGiflib(const std::vector<std::uint8_t>& bytes) {
  Reader reader{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromVector, &error);
  if (gif == nullptr) std::abort();
  static thread_local std::vector<GifPixelType> raster;
  GifRecordType type;
  bool done = false;
  while (!done && DGifGetRecordType(gif, &type) == GIF_OK) {
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif) != GIF_OK) std::abort();
        const int w = gif->Image.Width, h = gif->Image.Height;
        raster.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        if (gif->Image.Interlace) {
          static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
          for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < h; y += kStep[pass])
              if (DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * w, w) != GIF_OK) std::abort();
        } else {
          for (int y = 0; y < h; ++y)
            if (DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * w, w) != GIF_OK) std::abort();
        }
        done = true;
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) != GIF_OK) std::abort();
        while (ext != nullptr)
          if (DGifGetExtensionNext(gif, &ext) != GIF_OK) std::abort();
        break;
      }
      case TERMINATE_RECORD_TYPE:
        done = true;
        break;
      default:
        break;
    }
  }
  benchmark::DoNotOptimize(raster.data());
  DGifCloseFile(gif, &error);
}

void ConvertOurs(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>* bmp) {
  if (ConvertGifBytesToBmp(bytes, bmp) != GifResult::kOk) std::abort();
  benchmark::DoNotOptimize(bmp->data());
}

void BM_Ours(benchmark::State& state) {
  const Sample& s = kSamples[state.range(0)];
  const std::vector<std::uint8_t> gif = MakeGif(s);
  std::vector<std::uint8_t> bmp;
  for (auto _ : state) ConvertOurs(gif, &bmp);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * s.width * s.height);
}

void BM_Giflib(benchmark::State& state) {
  const Sample& s = kSamples[state.range(0)];
  const std::vector<std::uint8_t> gif = MakeGif(s);
  for (auto _ : state) DecodeWithGiflib(gif);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * s.width * s.height);
}

void RegisterComparisons() {
  for (const Sample& s : kSamples) {
    auto gif = std::make_shared<const std::vector<std::uint8_t>>(MakeGif(s));
    auto bmp = std::make_shared<std::vector<std::uint8_t>>();
    bench_support::Compare(
        std::string(s.name) + " / giflib",
        [gif, bmp](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) ConvertOurs(*gif, bmp.get());
        },
        [gif](std::int64_t reps) {
          for (std::int64_t i = 0; i < reps; ++i) DecodeWithGiflib(*gif);
        },
        bench_support::Goal::kAtMost, 0.5);
  }
}

// Arguments: 0 = 19 x 19 emoticon, 1 = 1024 x 1024 interlaced, 2 = animated.
BENCHMARK(BM_Ours)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Giflib)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
  RegisterComparisons();
  return bench_support::Main(argc, argv, "bench_gif_to_bmp");
}
