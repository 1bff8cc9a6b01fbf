#pragma once

// ChatReplyWindow: a hidden child window that owns one kind of request of a
// chat view, so that the gateway's replies to it come back here and nowhere
// else: the transport routes every reply to the window its request names.
// A photo upload gets a window of its own, so only the reply to that upload
// can end it; emoticon picture requests share one, so their errors never
// show up in the conversation.
//
// Each WM_PACKET_ARRIVED takes the packets of its type and id for this
// window and hands them to the callback. After Retire() they are taken and
// dropped.

#include <functional>
#include <vector>

#include "afx/afxwin.h"
#include "net/packet.h"

class ChatReplyWindow : public CWnd {
 public:
  using Handler = std::function<void(short type, std::vector<CPacket>& packets)>;

  ChatReplyWindow(CWnd* parent, Handler handler);
  ~ChatReplyWindow() override;
  ChatReplyWindow(const ChatReplyWindow&) = delete;
  ChatReplyWindow& operator=(const ChatReplyWindow&) = delete;

  // Replies that still come are dropped.
  void Retire() { retired_ = true; }
  bool IsRetired() const { return retired_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Handler handler_;
  bool retired_ = false;
};
