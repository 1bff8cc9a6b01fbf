#pragma once

// The records a chat view works with: one chat message as the view and the
// contact list screen exchange it (ChatMessageRecord, decoded in net/), and
// the pieces the view lays it out into
// (runs of text, drawn segments and lines).

#include <cstdint>
#include <vector>

#include "afx/cstring.h"
#include "gdi/gdi_types.h"
#include "net/chat_decoders.h"

// ChatMessageKind: what field 8 of a chat message holds.
enum ChatMessageKind : int {
  CHAT_MESSAGE_TEXT = 1,       // typed text
  CHAT_MESSAGE_PHOTO = 2,      // photo bytes
  CHAT_MESSAGE_SCRAPBOOK = 5,  // a scrapbook item
  CHAT_MESSAGE_OWN_LINE = 6,   // text shown on a line of its own
};

// ChatSegmentKind: the kind of a run or segment, which decides where it
// starts and its colour.
enum ChatSegmentKind : int {
  CHAT_SEGMENT_ERROR_HEADER = 0,   // "Error"
  CHAT_SEGMENT_OWN_HEADER = 1,     // the user's own name
  CHAT_SEGMENT_PEER_HEADER = 2,    // another sender's name
  CHAT_SEGMENT_STATUS_INFO = 3,    // "Info" of a status line
  CHAT_SEGMENT_INCOMING_INFO = 4,  // "Info" of an incoming informational message
  CHAT_SEGMENT_OWN_LINE_TEXT = 5,  // text that starts a line of its own
  CHAT_SEGMENT_NOTICE_HEADER = 6,  // "Group Chat" or the room's name
  CHAT_SEGMENT_EMOTICON = 7,       // a picture in a 16-px slot
  CHAT_SEGMENT_TEXT = 8,           // message text
};

// The colour every segment of a kind is drawn in.
COLORREF ChatSegmentColor(int kind);

// A piece of a message before layout.
struct ChatTextRun {
  int start = 0;  // character position in the message text
  int kind = CHAT_SEGMENT_TEXT;
  CString text;  // the piece, or the emoticon code
};

// A drawn piece of a line.
struct ChatSegment {
  int width = 0;
  bool emoticon = false;
  CString text;  // text, or the emoticon code
  COLORREF color = 0;
};

struct ChatLine {
  int index = 0;          // position in the view, from 0
  int messageNumber = 0;  // number of the message the line belongs to, from 0
  int width = 0;          // sum of the segment widths
  std::vector<ChatSegment> segments;
};
