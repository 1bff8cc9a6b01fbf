// GIF-to-BMP conversion against giflib's decode of the same files: a typical
// 19 x 19 emoticon and a 1024 x 1024 interlaced picture. The files are made
// with giflib's encoder in memory. BM_Ratio times both sides in one run and
// reports ours / giflib (below 1 means we are faster); giflib only decodes to
// indices, we also lay out the BMP.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "messaging/gif_to_bmp.h"

namespace {

struct Sample {
  int width;
  int height;
  int colors;
  bool interlaced;
};

constexpr Sample kSamples[] = {
    {19, 19, 16, false},     // an emoticon
    {1024, 1024, 256, true}, // the largest picture the converter takes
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
  if (EGifPutImageDesc(gif, 0, 0, s.width, s.height, s.interlaced, nullptr) != GIF_OK) std::abort();
  std::mt19937 rng(5);
  std::vector<GifPixelType> line(static_cast<std::size_t>(s.width));
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      line[x] = static_cast<GifPixelType>(rng() % 8 == 0 ? rng() % s.colors : ((x / 5 + y / 3) % s.colors));
    }
    if (EGifPutLine(gif, line.data(), s.width) != GIF_OK) std::abort();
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

void DecodeWithGiflib(const std::vector<std::uint8_t>& bytes) {
  Reader reader{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromVector, &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) std::abort();
  benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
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

void BM_Ratio(benchmark::State& state) {
  const Sample& s = kSamples[state.range(0)];
  const std::vector<std::uint8_t> gif = MakeGif(s);
  std::vector<std::uint8_t> bmp;
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ConvertOurs(gif, &bmp);
    const auto t1 = Clock::now();
    DecodeWithGiflib(gif);
    const auto t2 = Clock::now();
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
  state.counters["giflib_us"] = std::chrono::duration<double, std::micro>(theirs).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}

// Arguments: 0 = 19 x 19 emoticon, 1 = 1024 x 1024 interlaced.
BENCHMARK(BM_Ours)->Arg(0)->Arg(1);
BENCHMARK(BM_Giflib)->Arg(0)->Arg(1);
BENCHMARK(BM_Ratio)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
