#include "messaging/chat_layout.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "emoticons/emoticon_matcher.h"
#include "emoticons/emoticon_registry.h"

namespace {

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The running widths of one text, each character (a surrogate pair as one)
// measured once. Extents add up, so the width of any run of the text (or of
// a view into it) is a difference of two of them: breaking the text and
// measuring its lines costs no further measuring.
class TextWidths {
 public:
  TextWidths(std::u16string_view text, const gdi::MeasureFn& measure) : text_(text), prefix_(text.size() + 1, 0) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
      prefix_[i + 1] = prefix_[i] + measure(text.substr(i, units));
      if (units == 2) prefix_[i + 2] = prefix_[i + 1];
      i += units;
    }
  }

  // `run` is a view into the text this was made from.
  int Of(std::u16string_view run) const {
    const auto from = static_cast<std::size_t>(run.data() - text_.data());
    return prefix_[from + run.size()] - prefix_[from];
  }

 private:
  std::u16string_view text_;
  std::vector<int> prefix_;
};

}  // namespace

ChatLayout::ChatLayout(gdi::MeasureFn measure) : measure_(std::move(measure)) {}

std::vector<ChatTextRun> ChatLayout::MessageRuns(const CString& text, const CString& emoticonKeys, int messageKind) {
  std::vector<ChatTextRun> runs;
  const std::vector<CString> keys = SplitEmoticonList(emoticonKeys);
  if (keys.empty()) {
    if (!text.IsEmpty()) {
      runs.push_back({0, messageKind == CHAT_MESSAGE_OWN_LINE ? CHAT_SEGMENT_OWN_LINE_TEXT : CHAT_SEGMENT_TEXT, text});
    }
    return runs;
  }
  for (EmoticonTextPiece& piece : SplitEmoticonText(text, keys)) {
    runs.push_back({piece.start, piece.emoticon ? CHAT_SEGMENT_EMOTICON : CHAT_SEGMENT_TEXT, std::move(piece.text)});
  }
  return runs;
}

int ChatLayout::Measure(const CString& text) const { return text.IsEmpty() ? 0 : measure_(text.view()); }

void ChatLayout::SetTextWidth(int width) {
  text_width_ = width;
  laid_out_width_ = width;
  if (lines_.empty()) room_left_ = width;
}

void ChatLayout::AddMessage(std::vector<ChatTextRun> runs) {
  if (MessageCount() >= kMaxMessages) DropOldestMessages(kDropCount);
  messages_.push_back(std::move(runs));
  LayMessage(messages_.back(), MessageCount() - 1);
}

void ChatLayout::DropOldestMessages(int n) {
  n = std::min(n, MessageCount());
  messages_.erase(messages_.begin(), messages_.begin() + n);
  std::erase_if(lines_, [n](const ChatLine& line) { return line.messageNumber < n; });
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    lines_[i].index = static_cast<int>(i);
    lines_[i].messageNumber -= n;
  }
}

void ChatLayout::LayMessage(const std::vector<ChatTextRun>& runs, int number) {
  for (const ChatTextRun& run : runs) LayoutSegment(run.kind, run.text, number);
}

void ChatLayout::StartNewLine(int number) {
  room_left_ = text_width_;
  ChatLine line;
  line.index = TotalLines();
  line.messageNumber = number;
  lines_.push_back(std::move(line));
}

void ChatLayout::AddSegment(int kind, const CString& text, int width) {
  if (text.IsEmpty() || lines_.empty()) return;
  ChatSegment segment;
  segment.width = width;
  segment.emoticon = kind == CHAT_SEGMENT_EMOTICON;
  segment.text = text;
  segment.color = ChatSegmentColor(kind);
  ChatLine& line = lines_.back();
  line.width += width;
  line.segments.push_back(std::move(segment));
  room_left_ -= width;
}

void ChatLayout::LayoutSegment(int kind, const CString& text, int number) {
  if (text.IsEmpty()) return;
  switch (kind) {
    case CHAT_SEGMENT_ERROR_HEADER:
    case CHAT_SEGMENT_OWN_HEADER:
    case CHAT_SEGMENT_PEER_HEADER:
    case CHAT_SEGMENT_STATUS_INFO:
    case CHAT_SEGMENT_INCOMING_INFO:
    case CHAT_SEGMENT_NOTICE_HEADER:
      StartNewLine(number);
      // A header is short; one wider than the line is still cut the way
      // the edit control would cut it, so that no line overflows.
      LayoutText(kind, text, number);
      return;
    case CHAT_SEGMENT_EMOTICON:
      // A message without a header that comes first has no line to go on.
      if (lines_.empty() || room_left_ < kEmoticonSlot) StartNewLine(number);
      AddSegment(kind, text, kEmoticonSlot);
      return;
    case CHAT_SEGMENT_OWN_LINE_TEXT:
      StartNewLine(number);
      LayoutText(kind, text, number);
      return;
    case CHAT_SEGMENT_TEXT:
      if (lines_.empty()) StartNewLine(number);
      LayoutText(kind, text, number);
      return;
    default:
      return;
  }
}

void ChatLayout::LayoutText(int kind, const CString& text, int number) {
  const std::u16string_view v = text.view();
  if (!HasLineBreak(v)) {
    const int w = Measure(text);
    if (w <= room_left_) {
      AddSegment(kind, text, w);
      return;
    }
  }
  // The words that still fit go on the current line; the rest is broken
  // into lines of the full width. On a line that is still empty the edit
  // control's rule applies from the start, so a word longer than a line is
  // cut where the line is full rather than leaving the line empty.
  const TextWidths widths(v, measure_);
  const gdi::MeasureFn measure = [&widths](std::u16string_view run) { return widths.Of(run); };
  std::size_t rest = 0;
  if (!lines_.back().segments.empty()) {
    const auto spans = gdi::BreakLines(v, std::max(room_left_, 0), gdi::LongWords::Keep, measure);
    const gdi::LineSpan& first = spans.front();
    const std::u16string_view piece = v.substr(first.start, first.visible);
    const int w = piece.empty() ? 0 : widths.Of(piece);
    if (!piece.empty() && w <= room_left_) {
      AddSegment(kind, CString(piece), w);
      rest = spans.size() > 1 ? spans[1].start : v.size();
    } else if (piece.empty() && spans.size() > 1) {
      // The text starts with a line break: the current line ends here.
      rest = spans[1].start;
    }
    if (rest >= v.size()) return;
    StartNewLine(number);
  }
  const std::u16string_view tail = v.substr(rest);
  const auto spans = gdi::BreakLines(tail, text_width_, gdi::LongWords::Break, measure);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) StartNewLine(number);
    const std::u16string_view piece = tail.substr(spans[i].start, spans[i].visible);
    if (!piece.empty()) AddSegment(kind, CString(piece), widths.Of(piece));
  }
}

bool ChatLayout::Rewrap(int textWidth) {
  text_width_ = textWidth;
  if (textWidth >= laid_out_width_) {
    laid_out_width_ = textWidth;
    if (!lines_.empty()) room_left_ = textWidth - lines_.back().width;
    return false;
  }
  laid_out_width_ = textWidth;
  if (lines_.empty()) {
    room_left_ = textWidth;
    return false;
  }
  const bool overflow =
      std::any_of(lines_.begin(), lines_.end(), [textWidth](const ChatLine& line) { return line.width > textWidth; });
  if (!overflow) {
    room_left_ = textWidth - lines_.back().width;
    return false;
  }
  RelayAll();
  return true;
}

void ChatLayout::RelayAll() {
  lines_.clear();
  room_left_ = text_width_;
  for (std::size_t i = 0; i < messages_.size(); ++i) LayMessage(messages_[i], static_cast<int>(i));
}
