// The chat view under a busy conversation: 1,000 incoming messages added to
// one view, each painted as it arrives (the view lays the message out,
// drops the oldest 30 at every 100 and draws the visible lines), reported
// per message. Beside it the baseline: the same messages drawn as a plain
// log with the platform's own word-breaking DrawText, no layout kept. And
// one long message, whose layout cost should grow with its length only.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cdc.h"
#include "core/platform_reset.h"
#include "core/screen.h"
#include "display/headless_display.h"
#include "emoticons/emoticon_store.h"
#include "gdi/images.h"
#include "messaging/chat.h"
#include "messaging/chat_window_manager.h"
#include "res/resources.h"
#include "support/chat_texts.h"
#include "ui/chat_tab_bar.h"
#include "ui/screen_metrics.h"

namespace {

constexpr int kMessages = 1000;

using bench_support::ChatText;
using bench_support::IncomingText;

class Host : public CWnd {
 public:
  Host() { CWnd::CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0); }
  ~Host() override {
    if (m_hWnd) DestroyWindow();
  }
};

void BM_ChatViewAddAndPaint(benchmark::State& state) {
  core::ResetPlatformForTests();
  res::RegisterAppResources();
  EmoticonBitmapLoader loader;
  loader.load = [](const CString&) -> HBITMAP {
    std::vector<std::uint32_t> pixels(12 * 12, 0xFFFAC800u);
    return gdi::CreateBitmapFromPixels(12, 12, pixels.data());
  };
  loader.destroy = [](HBITMAP b) { ::DeleteObject(b); };
  EmoticonStore store(loader);
  store.AddEmoticonAliases(u":)", u"", u"smile");
  store.AddEmoticonAliases(u";)", u"", u"wink");
  store.SetEmoticonBitmap(u"smile", u"\\Windows\\Zintu\\smile.bmp");
  store.SetEmoticonBitmap(u"wink", u"\\Windows\\Zintu\\wink.bmp");
  std::vector<ChatMessageRecord> records;
  for (int i = 0; i < kMessages; ++i) {
    ChatMessageRecord r = IncomingText(ChatText(i));
    r.emoticonKeys = u":) ;)";
    records.push_back(r);
  }
  for (auto _ : state) {
    Host host;
    CChatWindowManager chats;
    chats.OpenChat(&host, RECT{0, 20, 240, 270}, CHAT_TAB_PRIVATE, u"alice");
    CChat* chat = chats.FindChat(1);
    chat->SetEmoticonStore(&store);
    chat->m_showEmoticons = 1;
    for (const ChatMessageRecord& r : records) {
      chats.DeliverMessage(1, r, MessageOrigin::kIncoming, ScrollAfter::kToEnd);
      chat->UpdateWindow();
    }
    benchmark::DoNotOptimize(chat->Layout().TotalLines());
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.counters["per_message"] = benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  core::ResetPlatformForTests();
}
BENCHMARK(BM_ChatViewAddAndPaint)->Unit(benchmark::kMillisecond);

// One long message (state.range(0) characters of words) laid out and
// painted in a fresh view: the time per character should not grow with
// the message's length.
void BM_ChatViewLongMessage(benchmark::State& state) {
  core::ResetPlatformForTests();
  res::RegisterAppResources();
  std::string text;
  for (int i = 0; static_cast<int>(text.size()) < state.range(0); ++i) text += "word" + std::to_string(i % 97) + " ";
  text.resize(static_cast<std::size_t>(state.range(0)));
  const ChatMessageRecord r = IncomingText(CString::FromUtf8(text));
  for (auto _ : state) {
    Host host;
    CChatWindowManager chats;
    chats.OpenChat(&host, RECT{0, 20, 240, 270}, CHAT_TAB_PRIVATE, u"alice");
    CChat* chat = chats.FindChat(1);
    chats.DeliverMessage(1, r, MessageOrigin::kIncoming, ScrollAfter::kToEnd);
    chat->UpdateWindow();
    benchmark::DoNotOptimize(chat->Layout().TotalLines());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  core::ResetPlatformForTests();
}
BENCHMARK(BM_ChatViewLongMessage)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The baseline: every message drawn with DT_WORDBREAK into a view-sized
// memory bitmap, the last screenful of the log each time.
void BM_PlainLogDrawTextBaseline(benchmark::State& state) {
  core::ResetPlatformForTests();
  std::vector<CString> texts;
  for (int i = 0; i < kMessages; ++i) texts.push_back(u"alice: " + ChatText(i));
  for (auto _ : state) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(240, 250, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc.SelectObject(&font);
    for (int i = 0; i < kMessages; ++i) {
      RECT all{0, 0, 240, 250};
      dc.FillSolidRect(&all, RGB(255, 255, 255));
      int y = 2;
      for (int j = std::max(0, i - 8); j <= i; ++j) {
        RECT r{4, y, 231, 250};
        y += dc.DrawText(texts[static_cast<std::size_t>(j)], &r, DT_WORDBREAK | DT_NOPREFIX);
      }
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(old);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.counters["per_message"] = benchmark::Counter(static_cast<double>(state.iterations() * kMessages),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  core::ResetPlatformForTests();
}
BENCHMARK(BM_PlainLogDrawTextBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
