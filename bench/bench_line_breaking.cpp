// Line breaking on hostile text: one word of 150 KB, and 65 KB of blanks
// before one character, side by side with the same number of bytes of
// ordinary words, wherever text is broken into lines: the chat view's
// layout, labels and the edit control (WrapTextWithEdit), DrawText's word
// break (message boxes) and the page layout. Breaking is one pass over the
// running widths, so the hostile text must cost no more than twice the
// ordinary text of the same size (it cost the square of its length before).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cdc.h"
#include "afx/cwnd.h"
#include "messaging/chat.h"
#include "messaging/chat_layout.h"
#include "messaging/chat_window_manager.h"
#include "pages/page_layout.h"
#include "pages/page_parser.h"
#include "res/resources.h"
#include "support/chat_texts.h"
#include "support/ratio_table.h"
#include "ui/chat_tab_bar.h"
#include "ui/screen_metrics.h"
#include "ui/text_utils.h"

namespace {

constexpr std::size_t kWordBytes = 150'000;
constexpr std::size_t kBlankBytes = 65'000;
constexpr double kGoal = 2.0;

std::u16string OneWord(std::size_t bytes) { return std::u16string(bytes, u'w'); }

std::u16string Blanks(std::size_t bytes) { return std::u16string(bytes, u' ') + u'x'; }

// Words of 2 to 10 letters, as a chat or a page has them.
std::u16string Words(std::size_t bytes) {
  static const char16_t* const kWords[] = {u"hi",    u"there", u"are",      u"you",  u"coming", u"tonight",
                                           u"bring", u"the",   u"pictures", u"we",   u"meet",   u"at",
                                           u"eight", u"see",   u"profile",  u"when", u"minute", u"ok"};
  std::u16string text;
  text.reserve(bytes + 16);
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    if (!text.empty()) text += u' ';
    text += kWords[i % (sizeof kWords / sizeof kWords[0])];
  }
  text.resize(bytes);
  return text;
}

void Setup() {
  static bool done = [] {
    res::RegisterAppResources();
    return true;
  }();
  (void)done;
}

// A memory DC with the toolkit's normal font, as the views measure with.
class MeasureDc {
 public:
  MeasureDc() {
    dc_.CreateCompatibleDC(nullptr);
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    font_.CreateFontIndirect(&lf);
    old_ = dc_.SelectObject(&font_);
  }
  ~MeasureDc() { dc_.SelectObject(old_); }
  CDC* dc() { return &dc_; }

 private:
  CDC dc_;
  CFont font_;
  CFont* old_ = nullptr;
};

// The chat view's layout of one received message: header, then the text.
void ChatLayoutOnce(const CString& text) {
  MeasureDc m;
  CDC* dc = m.dc();
  ChatLayout layout([dc](std::u16string_view s) {
    return static_cast<int>(dc->GetTextExtent(s.data(), static_cast<int>(s.size())).cx);
  });
  layout.SetTextWidth(231);
  std::vector<ChatTextRun> runs = {{-1, CHAT_SEGMENT_PEER_HEADER, u"alice: "}};
  for (ChatTextRun& r : ChatLayout::MessageRuns(text, CString(), CHAT_MESSAGE_TEXT)) runs.push_back(std::move(r));
  layout.AddMessage(std::move(runs));
  benchmark::DoNotOptimize(layout.TotalLines());
}

// The same message as it reaches a chat window: delivered, laid out and
// painted.
void ChatWindowOnce(const CString& text) {
  CWnd host;
  host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0);
  {
    CChatWindowManager chats;
    chats.OpenChat(&host, RECT{0, 20, 240, 270}, CHAT_TAB_PRIVATE, u"alice");
    const ChatMessageRecord r = bench_support::IncomingText(text);
    chats.DeliverMessage(1, r, MessageOrigin::kIncoming, ScrollAfter::kToEnd);
    CChat* chat = chats.FindChat(1);
    chat->UpdateWindow();
    benchmark::DoNotOptimize(chat->Layout().TotalLines());
  }
  host.DestroyWindow();
}

// A label or check-box caption, and the edit control's own rule.
void LabelOnce(const CString& text) {
  MeasureDc m;
  RECT rect{};
  CStringList lines;
  benchmark::DoNotOptimize(WrapTextWithEdit(nullptr, m.dc(), &rect, text, 5, 20, 223, &lines));
}

// A message box's text: DrawText with word breaks into its rectangle.
void DrawTextOnce(const CString& text) {
  MeasureDc m;
  CBitmap bitmap;
  bitmap.CreateBitmap(240, 320, 1, 32, nullptr);
  CBitmap* old = m.dc()->SelectObject(&bitmap);
  RECT r{4, 4, 220, 316};
  benchmark::DoNotOptimize(m.dc()->DrawText(text, &r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT));
  m.dc()->SelectObject(old);
}

// A page whose only content is the text.
void PageOnce(const std::string& page) {
  Setup();
  CWnd parent;
  parent.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, 0, 24, 240, 270, nullptr, 0);
  CPageParser parser;
  parser.Tokenize(page);
  std::vector<PageItem> items;
  std::vector<PageForm> forms;
  parser.Parse(&items, &forms);
  {
    PageLayout layout(&parent);
    layout.Build(items, nullptr);
    benchmark::DoNotOptimize(layout.Count());
  }
  parent.DestroyWindow();
}

template <class Fn, class Text>
void Row(const std::string& what, Fn fn, const Text& hostile, const Text& ordinary) {
  bench_support::Compare(
      what,
      [fn, &hostile](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) fn(hostile);
      },
      [fn, &ordinary](std::int64_t reps) {
        for (std::int64_t i = 0; i < reps; ++i) fn(ordinary);
      },
      bench_support::Goal::kAtMost, kGoal);
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
  Setup();
  static const CString word(OneWord(kWordBytes)), words(Words(kWordBytes));
  static const CString blanks(Blanks(kBlankBytes)), blankWords(Words(kBlankBytes + 1));
  static const std::string wordPage = Narrow(OneWord(kWordBytes)) + "\n";
  static const std::string wordsPage = Narrow(Words(kWordBytes)) + "\n";
  Row("chat view: 150 KB word / words", ChatLayoutOnce, word, words);
  Row("chat view: 65 KB blanks, a letter / words", ChatLayoutOnce, blanks, blankWords);
  Row("chat window: 150 KB word / words", ChatWindowOnce, word, words);
  Row("label: 150 KB word / words", LabelOnce, word, words);
  Row("label: 65 KB blanks, a letter / words", LabelOnce, blanks, blankWords);
  Row("message box: 150 KB word / words", DrawTextOnce, word, words);
  Row("page: 150 KB word / words", PageOnce, wordPage, wordsPage);
  return bench_support::Main(argc, argv, "bench_line_breaking");
}
