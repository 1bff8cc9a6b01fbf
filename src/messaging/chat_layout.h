#pragma once

// ChatLayout: the lines a chat view shows, without the window. Messages
// come in as runs (a header run, text runs and emoticon runs); each is laid
// out into lines of segments no wider than the text width, breaking text the
// way the multi-line edit control breaks it (gdi::BreakLines: at blanks, and
// inside a word too long for a line), and an emoticon takes a 16-px slot.
//
// The view keeps at most 100 messages: the 101st drops the oldest 30. The
// runs of every kept message are remembered, so a narrower view lays all of
// them out again and every line fits; a wider view keeps its lines as they
// are (lines are never joined).

#include <deque>
#include <vector>

#include "afx/cstring.h"
#include "gdi/text_layout.h"
#include "messaging/chat_message.h"

class ChatLayout {
 public:
  static constexpr int kMaxMessages = 100;
  static constexpr int kDropCount = 30;
  static constexpr int kEmoticonSlot = 16;

  explicit ChatLayout(gdi::MeasureFn measure);

  // The runs of a message's body: text pieces and emoticon codes in text
  // order, every character of the text in exactly one run. Overlapping
  // codes take the longest match at each place. Without codes the whole
  // text is one run: kind 5 for a text on a line of its own, else kind 8.
  static std::vector<ChatTextRun> MessageRuns(const CString& text, const CString& emoticonKeys, int messageKind);

  // The width lines are laid out for, before any message is added.
  void SetTextWidth(int width);
  int GetTextWidth() const { return text_width_; }
  int GetLaidOutWidth() const { return laid_out_width_; }

  // Adds a message laid out from its runs in order (a header run first,
  // when it has one). Runs with empty text are skipped.
  void AddMessage(std::vector<ChatTextRun> runs);
  // The text width changed. Narrower: lines wider than the new width make
  // every kept message be laid out again; true when that happened. Wider:
  // nothing is laid out again.
  bool Rewrap(int textWidth);

  const std::vector<ChatLine>& Lines() const { return lines_; }
  int TotalLines() const { return static_cast<int>(lines_.size()); }
  int MessageCount() const { return static_cast<int>(messages_.size()); }
  // Pixels still free on the last line.
  int RoomLeft() const { return room_left_; }
  int Measure(const CString& text) const;

 private:
  void DropOldestMessages(int n);
  void LayMessage(const std::vector<ChatTextRun>& runs, int number);
  void StartNewLine(int number);
  void AddSegment(int kind, const CString& text, int width);
  void LayoutSegment(int kind, const CString& text, int number);
  void LayoutText(int kind, const CString& text, int number);
  void RelayAll();

  gdi::MeasureFn measure_;
  int text_width_ = 0;
  int laid_out_width_ = 0;
  int room_left_ = 0;
  std::deque<std::vector<ChatTextRun>> messages_;
  std::vector<ChatLine> lines_;
};
