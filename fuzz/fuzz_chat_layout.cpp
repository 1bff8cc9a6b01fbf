// libFuzzer target for the chat view's layout of received messages, measured
// with the real font as the view does: any text and emoticon keys (fields 8
// and 11 of a PKT_MESSAGE) at any view width must lay out without a crash,
// every line must fit the width, and
// every character of the text except blanks and line breaks must be shown
// exactly once, in order, after the view is narrowed too.
//
// Input: byte 0 the width (in 6-px steps), byte 1 the narrower width, then
// the text and the keys (UTF-8) separated by a zero byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "afx/cdc.h"
#include "messaging/chat_layout.h"
#include "ui/screen_metrics.h"

namespace {

// The chat view's own measure: the toolkit font on a memory DC, the font
// the view measures, wraps and draws with.
int Measure(std::u16string_view text) {
  static CFont font;
  static CDC dc;
  static const bool ready = [] {
    const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
    if (!font.CreateFontIndirect(&lf) || !dc.CreateCompatibleDC(nullptr)) std::abort();
    ::SelectObject(dc.m_hDC, font.m_hObject);
    return true;
  }();
  (void)ready;
  if (text.empty()) return 0;
  return dc.GetTextExtent(text.data(), static_cast<int>(text.size())).cx;
}

std::u16string Visible(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c != u' ' && c != u'\n' && c != u'\r') out += c;
  }
  return out;
}

void Check(const ChatLayout& layout, const std::u16string& expected) {
  std::u16string shown;
  for (const ChatLine& line : layout.Lines()) {
    if (line.width > layout.GetTextWidth()) std::abort();
    for (const ChatSegment& s : line.segments) shown += Visible(s.text.view());
  }
  if (shown != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int wide = 20 + 6 * (data[0] % 64);
  const int narrow = 20 + 6 * (data[1] % 64);
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t zero = rest.find('\0');
  const CString text = CString::FromUtf8(rest.substr(0, zero));
  const CString keys = zero == std::string_view::npos ? CString() : CString::FromUtf8(rest.substr(zero + 1));

  ChatLayout layout(Measure);
  layout.SetTextWidth(wide);
  // A header as the view adds it, then the body twice (two messages).
  std::u16string expected;
  for (int i = 0; i < 2; ++i) {
    std::vector<ChatTextRun> runs = {{-1, CHAT_SEGMENT_PEER_HEADER, u"bob: "}};
    for (auto& r : ChatLayout::MessageRuns(text, keys, CHAT_MESSAGE_TEXT)) runs.push_back(r);
    layout.AddMessage(runs);
    expected += u"bob:" + Visible(text.view());
  }
  Check(layout, expected);
  layout.Rewrap(narrow);
  Check(layout, expected);
  return 0;
}
