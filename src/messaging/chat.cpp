/*
 * Runs one conversation view: a wrapped message display with two scroll arrows and an input line
 * below it. Typed text becomes a record that is added to m_layout as coloured runs and then handed
 * to the transport, while a photo is built as a packet, size-checked and queued. Replies come back
 * to this window as WM_PACKET_ARRIVED and are matched by request number against the upload, the
 * picture requests and the text requests. Scrolling and painting share m_layout,
 * m_firstVisibleLine and m_visibleLines, so code that changes one of them must bring the others
 * and the arrows back in line. OnCreate must have run before text can be measured or wrapped.
 */
#include "messaging/chat.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "emoticons/emoticon_replies.h"
#include "emoticons/emoticon_store.h"
#include "net/packet_builders.h"
#include "net/packet_types.h"
#include "net/session_decoders.h"
#include "net/transport.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "session/session.h"
#include "store/settings_store.h"
#include "ui/app_messages.h"
#include "ui/buffered_paint.h"
#include "ui/form_layout.h"
#include "ui/input_box.h"
#include "ui/message_box.h"
#include "ui/progress_dlg.h"
#include "ui/screen_metrics.h"

namespace {

constexpr LPCTSTR kInfo = u"Info";
constexpr LPCTSTR kError = u"Error";
constexpr LPCTSTR kSendPhotoTitle = u"Send Photo";
constexpr LPCTSTR kSendingPhoto = u"Sending Photo in Progress...";
constexpr LPCTSTR kPhotoSent = u"Photo Sent!";
constexpr LPCTSTR kPhotoNotSent = u"Phone not send!";
// Side in pixels used to centre a picture in its segment box; the number of pixels copied comes
// from the bitmap itself.
constexpr int kEmoticonPicture = 12;
// Replies still to come are remembered for this many requests of a kind; a
// reply to an older one is dropped.
constexpr std::size_t kRememberedRequests = 64;

// Uses up a remembered request number: true for the first reply that carries it, false for a
// repeat, because the number is erased on the match. Number 0 means "no request" and never
// matches.
bool Forget(std::deque<std::uint32_t>& numbers, std::uint32_t number) {
  const auto it = std::find(numbers.begin(), numbers.end(), number);
  if (number == 0 || it == numbers.end()) return false;
  numbers.erase(it);
  return true;
}

// What a conversation tab of one type talks to and allows. A nonzero slash means that typed text
// starting with '/' is sent without being shown in the conversation.
struct ChatTypeRow {
  int tabType;
  int channel;
  int chatKind;
  int inputLimit;
  int slash;
};

// Looked up by tabType in SetChatType. For example, type 6 gives the own channel, the group kind,
// the group input limit and slash commands, while type 2 gives the MSN channel, private chat and
// no slash commands.
constexpr ChatTypeRow kChatTypes[] = {
    {1, MSG_CHANNEL_OWN, CHAT_KIND_PRIVATE, CChat::kPrivateInputLimit, 1},
    {2, MSG_CHANNEL_MSN, CHAT_KIND_PRIVATE, CChat::kPrivateInputLimit, 0},
    {3, MSG_CHANNEL_AIM, CHAT_KIND_PRIVATE, CChat::kPrivateInputLimit, 0},
    {4, MSG_CHANNEL_YAHOO, CHAT_KIND_PRIVATE, CChat::kPrivateInputLimit, 0},
    {5, MSG_CHANNEL_GTALK, CHAT_KIND_PRIVATE, CChat::kPrivateInputLimit, 0},
    {6, MSG_CHANNEL_OWN, CHAT_KIND_GROUP, CChat::kGroupInputLimit, 1},
    {7, MSG_CHANNEL_OWN, CHAT_KIND_ROOM, CChat::kGroupInputLimit, 1},
};

}  // namespace

BEGIN_MESSAGE_MAP(CChat, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_PACKET_ARRIVED, &CChat::OnPacketArrived)
ON_MESSAGE(WM_FIELD_ACTIVATED, &CChat::OnFieldActivated)
ON_MESSAGE(WM_PROGRESS_CANCELLED, &CChat::OnProgressCancelled)
ON_MESSAGE(CChat::kRequestPictures, &CChat::OnRequestPictures)
END_MESSAGE_MAP()

CChat::CChat() : m_layout([this](std::u16string_view text) { return MeasureText(text); }) {}

// The members are destroyed after this body, so the font selected in OnCreate is taken out of the
// measuring DC here: GDI must not delete a font that is still selected.
CChat::~CChat() {
  CloseProgress();
  // Destroyed here, while the object is still a whole CChat, so that messages sent during the
  // destruction still find its handlers and members.
  if (m_hWnd) DestroyWindow();
  if (m_measureDc.m_hDC && m_measureOldFont) ::SelectObject(m_measureDc.m_hDC, m_measureOldFont);
}

BOOL CChat::Create(CWnd* parent, const RECT& rect, UINT id) {
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// The layout calls this for every width it needs. It returns 0 until OnCreate has made the
// measuring DC, so text added before then would wrap wrongly.
int CChat::MeasureText(std::u16string_view text) const {
  if (text.empty() || !m_measureDc.m_hDC) return 0;
  return m_measureDc.GetTextExtent(text.data(), static_cast<int>(text.size())).cx;
}

// ---- Creation and layout ---------------------------------------------------------------------

int CChat::OnCreate(LPCREATESTRUCT cs) {
  // A return of -1 anywhere in this method makes Windows destroy the window and the creation fail.
  if (CWnd::OnCreate(cs) == -1) return -1;
  // One font for measuring, wrapping, drawing and the input line, so that
  // what is measured is what is drawn.
  const LOGFONT lf = MakeToolkitLogFont(FontWeight::Normal, FontUnderline::No);
  if (!m_font.CreateFontIndirect(&lf)) return -1;
  if (!m_measureDc.CreateCompatibleDC(nullptr)) return -1;
  // The previous font is kept because the destructor has to select it back.
  m_measureOldFont = ::SelectObject(m_measureDc.m_hDC, m_font.m_hObject);
  TEXTMETRIC tm{};
  m_measureDc.GetTextMetrics(&tm);
  m_lineHeight = tm.tmHeight;
  // One and a half text lines plus the font's leading: a height of 16 with no leading gives 16 + 8
  // + 0 = 24.
  m_inputHeight = tm.tmHeight + tm.tmHeight / 2 + tm.tmExternalLeading;

  CRect client;
  GetClientRect(&client);
  m_displayHeight = client.Height() - m_inputHeight - 6;
  // Text starts at x = 4, so 9 pixels less than the client width leaves 5 free at the right, the
  // last of them taken by the border line.
  m_textWidth = client.Width() - 9;
  m_layout.SetTextWidth(m_textWidth);
  m_spaceWidth = std::max(1, MeasureText(u" "));
  // A row takes the line height plus 4 pixels, the same step SegmentRect and DrawLines use. With a
  // display of 170 and a line height of 16 this gives 170 / 20 = 8 rows; a partly visible row is
  // not counted. A window too small for the input line gives 0, not a negative count.
  m_visibleLines = std::max(0, m_displayHeight / (m_lineHeight + 4));

  RECT up{}, down{};
  GetClientArrowRects(client, &up, &down);
  // The rectangles are worked out for the whole client area, so the down arrow is moved up to
  // stand above the input line and not on it.
  OffsetRect(&down, 0, -m_inputHeight);
  m_upArrow = std::make_unique<CInputBox>();
  m_downArrow = std::make_unique<CInputBox>();
  CreateUpArrow(m_upArrow.get(), up, this, kUpArrowId, WS_CHILD | WS_VISIBLE);
  CreateDownArrow(m_downArrow.get(), down, this, kDownArrowId, WS_CHILD | WS_VISIBLE);
  // Both arrows start hidden because the conversation is empty; UpdateScrollArrows shows them when
  // there is something to scroll to.
  m_upArrow->ShowWindow(SW_HIDE);
  m_downArrow->ShowWindow(SW_HIDE);

  const RECT inputRect{client.left, client.bottom - m_inputHeight, client.right, client.bottom};
  if (!m_input.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL,
                      inputRect, this, kInputId)) {
    return -1;
  }
  m_input.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), FALSE);
  m_input.SetExtendedStyle(0, ES_EX_CLEARONBACKPRESSHOLD);  // holding Back clears the input
  m_input.SetMargins(2, 2);
  return 0;
}

// Sets where typed text goes and how it is treated. An unknown type leaves the previous settings
// as they were.
void CChat::SetChatType(int tabType) {
  for (const ChatTypeRow& row : kChatTypes) {
    if (row.tabType != tabType) continue;
    m_channel = row.channel;
    m_chatKind = row.chatKind;
    m_slashCommands = row.slash;
    // The limit is held by the edit control, so it takes effect only when this is called after the
    // window has been created.
    if (m_input.m_hWnd) m_input.LimitText(row.inputLimit);
    return;
  }
}

// Fits the view to a new height and ends at the newest line. The width and the places of the
// arrows and the input come from the client rectangle, so the window must already have its new
// size when this is called; newHeight only sets the display height.
void CChat::Resize(int newHeight) {
  CRect client;
  GetClientRect(&client);
  // A turn can leave the height as it was and change only the width (the
  // panel-up height of one orientation is the panel-down height of the
  // other): the input line and the text follow the width too.
  if (newHeight - m_inputHeight == m_displayHeight && client.Width() - 9 == m_textWidth) return;
  m_textWidth = client.Width() - 9;
  m_displayHeight = newHeight - m_inputHeight;
  m_visibleLines = std::max(0, m_displayHeight / (m_lineHeight + 4));
  RECT up{}, down{};
  GetClientArrowRects(client, &up, &down);
  OffsetRect(&down, 0, -m_inputHeight);
  if (m_upArrow && m_upArrow->m_hWnd) m_upArrow->MoveWindow(&up);
  if (m_downArrow && m_downArrow->m_hWnd) m_downArrow->MoveWindow(&down);
  if (m_input.m_hWnd) m_input.MoveWindow(client.left, client.bottom - m_inputHeight, client.Width(), m_inputHeight);
  // Rewrapping measures all the text again, so a hidden view skips it. RewrapLines reads the
  // client width itself and can catch up later.
  if (IsWindowVisible()) RewrapLines();
  m_firstVisibleLine = std::max(0, m_layout.TotalLines() - m_visibleLines);
  UpdateScrollArrows();
  Invalidate(FALSE);
}

// Wraps the conversation to the current client width. When the layout reports that nothing was
// rewrapped, the scroll position stays where the user left it; otherwise the old line numbers mean
// nothing any more and the view jumps to the end.
void CChat::RewrapLines() {
  if (m_hWnd) {
    CRect client;
    GetClientRect(&client);
    m_textWidth = client.Width() - 9;
  }
  if (!m_layout.Rewrap(m_textWidth)) return;
  m_firstVisibleLine = std::max(0, m_layout.TotalLines() - m_visibleLines);
  UpdateScrollArrows();
  Invalidate(FALSE);
}

// ---- Messages --------------------------------------------------------------------------------

void CChat::SubmitMessage(const ChatMessageRecord& record, MessageOrigin origin, ScrollAfter scroll, ShowMessage show) {
  // An empty message is neither shown nor sent.
  if (record.text.IsEmpty()) return;
  const bool send = origin == MessageOrigin::kTypedHere;
  // AddMessage takes no arguments: it reads m_current and m_displayState, so both must be set
  // before it is called.
  m_current = record;
  m_displayState = send ? DISPLAY_OWN_MESSAGE : DISPLAY_INCOMING;
  if (show == ShowMessage::kShown) {
    AddMessage();
    if (scroll == ScrollAfter::kToEnd) ScrollToEnd();
  }
  // Sending comes after showing, so a message the transport refuses still stands in the
  // conversation, above whatever is added next.
  if (send) SendChatMessage(m_current);
}

// Turns m_current into runs, a header first and then the text with its emoticons, and appends them
// to the layout. m_displayState picks the header's name and colour kind. Only text messages get a
// header; for example, a private message from "Bob" starts with "Bob: ", but with infoFlag 1 it
// starts with "Info: ".
void CChat::AddMessage() {
  std::vector<ChatTextRun> runs;
  if (m_current.messageKind == CHAT_MESSAGE_TEXT) {
    CString header = m_current.sender;
    int kind = CHAT_SEGMENT_TEXT;
    switch (m_displayState) {
      case DISPLAY_SENDING_PHOTO:
      case DISPLAY_OWN_MESSAGE:
        kind = CHAT_SEGMENT_OWN_HEADER;
        break;
      case DISPLAY_PHOTO_SENT:
        header = kInfo;
        kind = CHAT_SEGMENT_STATUS_INFO;
        break;
      case DISPLAY_ERROR:
        header = kError;
        kind = CHAT_SEGMENT_ERROR_HEADER;
        break;
      case DISPLAY_INCOMING:
        if (m_current.chatKind == CHAT_KIND_PRIVATE) {
          if (m_current.infoFlag == 1) {
            header = kInfo;
            kind = CHAT_SEGMENT_INCOMING_INFO;
          } else {
            kind = CHAT_SEGMENT_PEER_HEADER;
          }
        } else if (m_current.chatKind == CHAT_KIND_GROUP) {
          // A group message whose sender equals its peer gets a notice header with the general
          // group chat name in place of the sender. A room notice, below, is recognised the same
          // way but keeps the sender's name.
          if (m_current.sender == m_current.peer) {
            header = res::LoadStringResource(IDS_GROUP_CHAT);
            kind = CHAT_SEGMENT_NOTICE_HEADER;
          } else {
            kind = CHAT_SEGMENT_PEER_HEADER;
          }
        } else if (m_current.chatKind == CHAT_KIND_ROOM) {
          kind = m_current.sender == m_current.peer ? CHAT_SEGMENT_NOTICE_HEADER : CHAT_SEGMENT_PEER_HEADER;
        }
        break;
      default:
        break;
    }
    runs.push_back({-1, kind, header + u": "});
  }
  for (ChatTextRun& run : ChatLayout::MessageRuns(m_current.text, m_current.emoticonKeys, m_current.messageKind)) {
    runs.push_back(std::move(run));
  }
  m_layout.AddMessage(std::move(runs));
  // Dropping the oldest messages may leave the scroll position past the end.
  if (m_firstVisibleLine + m_visibleLines > m_layout.TotalLines()) {
    m_firstVisibleLine = std::max(0, m_layout.TotalLines() - m_visibleLines);
    UpdateScrollArrows();
  }
  Invalidate(FALSE);
}

// Adds a status line without touching m_current, and always scrolls to it. With an empty text only
// the header is added.
void CChat::ShowStatus(int headerKind, const CString& header, const CString& text) {
  std::vector<ChatTextRun> runs;
  runs.push_back({-1, headerKind, header + u": "});
  if (!text.IsEmpty()) runs.push_back({0, CHAT_SEGMENT_TEXT, text});
  m_layout.AddMessage(std::move(runs));
  ScrollToEnd();
}

// The caller sets m_displayState first, as it decides which line appears. The text argument is
// used only for errors; the other two states have fixed wording, so their callers pass an empty
// string.
void CChat::ShowPhotoStatus(const CString& text) {
  switch (m_displayState) {
    case DISPLAY_SENDING_PHOTO:
      ShowStatus(CHAT_SEGMENT_OWN_HEADER, ReadUsername(), kSendingPhoto);
      break;
    case DISPLAY_PHOTO_SENT:
      ShowStatus(CHAT_SEGMENT_STATUS_INFO, kInfo, kPhotoSent);
      break;
    default:
      ShowStatus(CHAT_SEGMENT_ERROR_HEADER, kError, text);
      break;
  }
}

// ---- Input -----------------------------------------------------------------------------------

CString CChat::GetInputText() const {
  CString text;
  if (m_input.m_hWnd) m_input.GetWindowText(text);
  return text;
}

int CChat::InputLength() const { return m_input.m_hWnd ? m_input.GetWindowTextLength() : 0; }

// Adds text at the end of the input and puts the caret behind it. After a slash command a space is
// put in between, so "/add" and "bob" become "/add bob", while "hel" and "lo" simply become
// "hello".
void CChat::AppendToInput(const CString& text) {
  CString input = GetInputText();
  CString joined = input;
  if (input.GetLength() > 0 && input[0] == u'/') joined += u" ";
  joined += text;
  m_input.SetWindowText(joined);
  const int length = joined.GetLength();
  m_input.SetSel(length, length);
  m_input.SendMessage(EM_SCROLLCARET, 0, 0);
}

void CChat::SendTypedText() {
  const CString text = GetInputText();
  if (text.IsEmpty()) return;
  ChatMessageRecord record;
  record.channel = m_channel;
  record.chatKind = m_chatKind;
  record.sender = ReadUsername();
  record.peer = m_name;
  record.groupId = -1;  // typed text carries no group id
  record.messageKind = CHAT_MESSAGE_TEXT;
  record.text = text;
  record.infoFlag = 0;
  // The keys found here are what lets AddMessage split the text into words and pictures; without a
  // store the message is shown as plain text.
  if (EmoticonStore* store = Emoticons()) record.emoticonKeys = store->FindHotKeyEmoticons(text);
  // On a tab with slash commands, text such as "/x" is sent but not shown; on the other tabs it is
  // an ordinary message.
  const ShowMessage show = m_slashCommands && text[0] == u'/' ? ShowMessage::kHidden : ShowMessage::kShown;
  // The input is emptied first: a refused send shows a box, and the text
  // is already in the conversation.
  m_input.SetWindowText(u"");
  SubmitMessage(record, MessageOrigin::kTypedHere, ScrollAfter::kToEnd, show);
}

// Sees the keys before the input control does. They are still passed on to the base class, so the
// input keeps its own caret movement; Up and Down scroll the conversation only while the input is
// empty, which ScrollUp and ScrollDown check.
BOOL CChat::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_RETURN:
        SendTypedText();
        break;
      case VK_UP:
        ScrollUp();
        break;
      case VK_DOWN:
        ScrollDown();
        break;
      case VK_LEFT: {
        int start = 0, end = 0;
        m_input.GetSel(start, end);
        // Left goes to the parent only when the caret cannot move further left, so that it still
        // works inside typed text.
        if (InputLength() == 0 || (start == 0 && end == 0)) {
          if (CWnd* parent = GetParent()) parent->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        }
        break;
      }
      case VK_RIGHT: {
        int start = 0, end = 0;
        m_input.GetSel(start, end);
        // A selection that starts at the text length is a plain caret at the end, the only place
        // where Right is meant for the parent. An empty input also passes, with 0 == 0.
        if (start == InputLength()) {
          if (CWnd* parent = GetParent()) parent->SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        }
        break;
      }
      default:
        break;
    }
  }
  return CWnd::PreTranslateMessage(msg);
}

void CChat::OnSetFocus(CWnd*) {
  if (!m_input.m_hWnd) return;
  m_input.SetFocus();
  int start = 0, end = 0;
  m_input.GetSel(start, end);
  m_input.SetSel(end, -1);
  m_input.SendMessage(EM_SCROLLCARET, 0, 0);
}

// ---- Sending ---------------------------------------------------------------------------------

BOOL CChat::SendChatMessage(const ChatMessageRecord& record) {
  m_displayState = DISPLAY_OWN_MESSAGE;
  CTransport* transport = GetTransport();
  // This value stands when there is no transport, so that case is reported like a lost connection.
  SendResult sent = SendResult::kNotConnected;
  if (transport) {
    if (record.chatKind == CHAT_KIND_PRIVATE) {
      sent = transport->SendDirectMessage(m_hWnd, record.channel, record.sender, record.peer, record.groupId,
                                          record.text, nullptr, 0, record.messageKind);
    } else {
      sent = transport->SendGroupMessage(m_hWnd, record.channel, record.sender, record.peer, record.text,
                                         record.chatKind, nullptr, 0, record.messageKind);
    }
  }
  if (!sent) {
    ShowSendError(this, sent);  // a message too long to send is not a connection error
    return FALSE;
  }
  // Must follow the send directly: it asks the transport for this window's last request number,
  // which another send would replace.
  RememberRequest(m_textRequests);
  return TRUE;
}

// Stores the number of the request just sent, so that OnPacketArrived can tell what a reply
// belongs to. A 65th number pushes out the oldest.
void CChat::RememberRequest(std::deque<std::uint32_t>& numbers) {
  CTransport* transport = GetTransport();
  const std::uint32_t number = transport ? transport->LastRequestNumber(m_hWnd) : 0;
  if (number == 0) return;
  numbers.push_back(number);
  if (numbers.size() > kRememberedRequests) numbers.pop_front();
}

bool CChat::IsPhotoPending() const { return m_upload.IsOpen(); }

ChatPhotoResult CChat::SendPhotoFile(const ChatMessageRecord& record, const BYTE* bytes, int length) {
  return SendPhoto(record, bytes, length);
}

// Goes out without picture bytes; only the record's own fields are sent.
ChatPhotoResult CChat::SendScrapbookPhoto(const ChatMessageRecord& record) { return SendPhoto(record, nullptr, 0); }

// Builds the packet itself, unlike SendChatMessage, so that its full size can be checked before
// anything is queued. A status line and the progress dialog appear only once the packet is queued.
ChatPhotoResult CChat::SendPhoto(const ChatMessageRecord& record, const BYTE* bytes, int length) {
  PacketPtr packet;
  if (record.chatKind == CHAT_KIND_PRIVATE) {
    packet = BuildDirectMessage(m_hWnd, record.channel, record.sender, record.peer, record.groupId, record.text, bytes,
                                length, record.messageKind);
  } else {
    packet = BuildGroupMessage(m_hWnd, record.channel, record.sender, record.peer, record.text, record.chatKind, bytes,
                               length, record.messageKind);
  }
  // The whole message must fit what the transport sends at once; a photo
  // just under the file limit can exceed it with its other fields.
  if (packet && packet->GetTotalSize() > CTransport::kSendBufferSize) {
    ShowMessageBox(this, res::LoadStringResource(IDS_WARNING), res::LoadStringResource(IDS_PHOTO_TOO_LARGE),
                   MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    // Returns before the upload state is cleared, so an earlier upload that is still waiting keeps
    // its claim on its reply.
    return ChatPhotoResult::kTooLarge;
  }
  CTransport* transport = GetTransport();
  // Only the reply to this upload ends it; one still expected for an
  // earlier upload is dropped from now on.
  m_upload.Clear();
  // A packet that could not be built and a missing transport are reported in the same way as a
  // refused send.
  if (!packet || !transport ||
      !m_upload.Send(*transport, m_hWnd, [&] { return transport->QueueRequest(m_hWnd, std::move(packet)); })) {
    ShowConnectionError(this);
    return ChatPhotoResult::kFailed;
  }
  m_current = record;
  m_displayState = DISPLAY_SENDING_PHOTO;
  ShowPhotoStatus(CString());
  OpenProgress();
  return ChatPhotoResult::kSent;
}

// Ends the wait for the upload, then shows either the fixed "sent" line or the error text taken
// from the reply.
void CChat::OnPhotoReply(const CPacket& reply) {
  m_upload.Clear();
  CloseProgress();
  if (reply.GetType() == PKT_OK) {
    m_displayState = DISPLAY_PHOTO_SENT;
    ShowPhotoStatus(CString());
  } else {
    m_displayState = DISPLAY_ERROR;
    ShowPhotoStatus(ErrorText(reply));
  }
}

// Cancelling only ends the waiting: nothing here takes back the packet that was already queued.
LRESULT CChat::OnProgressCancelled(WPARAM, LPARAM) {
  m_busy = 0;
  m_upload.Clear();  // a reply that still comes is dropped
  m_displayState = DISPLAY_ERROR;
  ShowPhotoStatus(kPhotoNotSent);
  return 0;
}

void CChat::OpenProgress() {
  // Closes an earlier dialog first, so one at most is open. This also sets m_busy to 0, so m_busy
  // may be set to 1 only afterwards.
  CloseProgress();
  m_progress = OpenModelessProgress(this, kSendPhotoTitle, kSendingPhoto);
  m_progress->SwitchSoftKeys();
  m_busy = 1;
}

void CChat::CloseProgress() {
  CloseModelessProgress(m_progress.get());
  m_busy = 0;
}

// ---- Replies to the view's own window ---------------------------------------------------------

LRESULT CChat::OnPacketArrived(WPARAM wParam, LPARAM lParam) {
  CTransport* transport = GetTransport();
  if (!transport) return 0;
  const short type = static_cast<short>(wParam);
  // Packets of other types are not taken out of the transport here.
  if (type != PKT_ERROR && type != PKT_OK && type != PKT_EMOTICON) return 0;
  std::vector<CPacket> packets;
  transport->TakePackets(m_hWnd, type, static_cast<short>(LOWORD(lParam)), packets);
  bool pictures = false;
  // A reply is tried against the upload, then the picture requests, then the text requests, and
  // counts for the first that matches. One that matches none, such as the reply to a cancelled
  // upload, is dropped without a trace.
  for (const CPacket& reply : packets) {
    const std::uint32_t number = reply.GetRequestNumber();
    if (m_upload.IsOwnReply(reply)) {
      if (type != PKT_EMOTICON) OnPhotoReply(reply);
    } else if (Forget(m_pictureRequests, number)) {
      // An error for a picture is not part of the conversation: the slot
      // stays empty.
      if (type == PKT_EMOTICON) {
        if (EmoticonStore* store = Emoticons()) StoreEmoticonReplies(*store, {reply});
        pictures = true;
      }
    } else if (Forget(m_textRequests, number)) {
      // The gateway accepted a typed message: nothing to show.
      if (type == PKT_ERROR) {
        m_displayState = DISPLAY_ERROR;
        ShowStatus(CHAT_SEGMENT_ERROR_HEADER, kError, ErrorText(reply));
      }
    }
  }
  // One repaint covers all the pictures of this batch.
  if (pictures) Invalidate(FALSE);
  return 0;
}

// A store set on the view goes before the session's. The result is null when there is neither, and
// callers must check for that.
EmoticonStore* CChat::Emoticons() const {
  if (m_store) return m_store;
  CSession* session = GetSession();
  return session ? &session->Emoticons() : nullptr;
}

LRESULT CChat::OnRequestPictures(WPARAM, LPARAM) {
  std::vector<CString> keys;
  // The list is emptied before the requests go out. A refused request shows a box, during which
  // the view may be painted and add keys again; the loop then still runs over its own copy, and
  // the empty list lets DrawEmoticon post a new message.
  keys.swap(m_missingPictures);
  for (const CString& key : keys) RequestEmoticonImage(key);
  return 0;
}

void CChat::RequestEmoticonImage(const CString& key) {
  EmoticonStore* store = Emoticons();
  // The store decides through TakeRequest whether this key may be asked for, so repeated paints of
  // a missing picture do not each lead to a request.
  if (!store || !store->TakeRequest(key)) return;
  CTransport* transport = GetTransport();
  if (!transport || !transport->SendStringPacket(m_hWnd, PKT_GET_EMOTICON, key)) {
    ShowConnectionError(this);
    return;
  }
  RememberRequest(m_pictureRequests);
}

// ---- Scrolling -------------------------------------------------------------------------------

void CChat::UpdateScrollArrows() {
  if (!m_upArrow || !m_downArrow || !m_upArrow->m_hWnd || !m_downArrow->m_hWnd) return;
  const int total = m_layout.TotalLines();
  const bool scrolls = m_visibleLines < total;
  m_upArrow->ShowWindow(scrolls && m_firstVisibleLine > 0 ? SW_SHOW : SW_HIDE);
  m_downArrow->ShowWindow(scrolls && m_firstVisibleLine + m_visibleLines < total ? SW_SHOW : SW_HIDE);
}

void CChat::ScrollUp() {
  // While there is text in the input, Up and Down belong to its caret. The same check applies to
  // taps on the arrows, which come through OnFieldActivated.
  if (InputLength() != 0 || m_layout.TotalLines() <= m_visibleLines) return;
  if (m_firstVisibleLine <= 0) return;
  --m_firstVisibleLine;
  Invalidate(FALSE);
  UpdateScrollArrows();
}

void CChat::ScrollDown() {
  if (InputLength() != 0 || m_layout.TotalLines() <= m_visibleLines) return;
  if (m_firstVisibleLine + m_visibleLines >= m_layout.TotalLines()) return;
  ++m_firstVisibleLine;
  Invalidate(FALSE);
  UpdateScrollArrows();
}

void CChat::ScrollToEnd() {
  m_firstVisibleLine = std::max(0, m_layout.TotalLines() - m_visibleLines);
  UpdateScrollArrows();
  Invalidate(FALSE);
}

LRESULT CChat::OnFieldActivated(WPARAM wParam, LPARAM) {
  if (wParam == kDownArrowId)
    ScrollDown();
  else if (wParam == kUpArrowId)
    ScrollUp();
  return 0;
}

// ---- Painting --------------------------------------------------------------------------------

BOOL CChat::OnEraseBkgnd(CDC*) { return TRUE; }

void CChat::OnPaint() {
  BufferedPaint paint(this);
  CDC& dc = paint.dc();
  const CRect& client = paint.client();
  // The whole background is filled here because OnEraseBkgnd does nothing; without this fill old
  // text would show through.
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  DrawLine(&dc, client.left, client.top, client.left, client.bottom, 1, RGB(0, 0, 0));
  DrawLine(&dc, client.right - 1, client.top, client.right - 1, client.bottom, 1, RGB(0, 0, 0));
  // This must be the font the layout measured with, or the segments would overlap or leave gaps.
  CFont* old = dc.SelectObject(&m_font);
  DrawLines(dc);
  dc.SelectObject(old);
}

RECT CChat::SegmentRect(int line, int segment) const {
  const auto& lines = m_layout.Lines();
  if (line < m_firstVisibleLine || line >= m_firstVisibleLine + m_visibleLines || line >= m_layout.TotalLines()) {
    return RECT{};
  }
  const int y = 2 + (line - m_firstVisibleLine) * (m_lineHeight + 4);
  int x = 4;
  const auto& segments = lines[static_cast<std::size_t>(line)].segments;
  if (segment < 0 || segment >= static_cast<int>(segments.size())) return RECT{};
  for (int i = 0; i < segment; ++i) x += segments[static_cast<std::size_t>(i)].width;
  return RECT{x, y, x + segments[static_cast<std::size_t>(segment)].width, y + m_lineHeight + 4};
}

void CChat::DrawLines(CDC& dc) {
  dc.SetBkMode(TRANSPARENT);
  const auto& lines = m_layout.Lines();
  int y = 2;
  int drawn = 0;
  for (std::size_t i = static_cast<std::size_t>(std::max(0, m_firstVisibleLine));
       i < lines.size() && drawn < m_visibleLines; ++i, ++drawn) {
    int x = 4;
    for (const ChatSegment& segment : lines[i].segments) {
      RECT box{x, y, x + segment.width, y + m_lineHeight + 4};
      // With emoticons switched off, the segment's text is drawn in place of the picture, in the
      // same box.
      if (segment.emoticon && m_showEmoticons) {
        DrawEmoticon(dc, box, segment.text);
      } else {
        dc.SetTextColor(segment.color);
        // DT_NOPREFIX keeps an '&' in a message as it is; otherwise DrawText would drop it and
        // underline the next character.
        dc.DrawText(segment.text, &box, DT_NOCLIP | DT_NOPREFIX);
      }
      x += segment.width;
    }
    y += m_lineHeight + 4;
  }
}

void CChat::DrawEmoticon(CDC& dc, const RECT& box, const CString& key) {
  EmoticonStore* store = Emoticons();
  HBITMAP bitmap = store ? store->LookupBitmap(key) : nullptr;
  if (!bitmap) {
    // Asked for after the paint: a refused request shows a box, which must
    // not run inside the paint.
    if (std::find(m_missingPictures.begin(), m_missingPictures.end(), key) == m_missingPictures.end()) {
      // Posted only for the first missing key, so one message serves a whole paint. The test must
      // come before the push, as afterwards the list is never empty.
      if (m_missingPictures.empty()) PostMessage(kRequestPictures);
      m_missingPictures.push_back(key);
    }
    return;
  }
  BITMAP info{};
  ::GetObject(bitmap, sizeof info, &info);
  const int w = box.right - box.left;
  const int h = box.bottom - box.top;
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  // The bitmap is borrowed from the store: it is selected out again before the memory DC goes, and
  // it is not deleted here.
  HGDIOBJ old = ::SelectObject(memory.m_hDC, bitmap);
  // Centres a 12-pixel picture: in a box of 20 by 20 it starts (20 - 12) / 2 = 4 pixels in from
  // the left and the top. The copied size is the smaller of box and bitmap in each direction.
  dc.BitBlt(box.left + (w - kEmoticonPicture) / 2, box.top + (h - kEmoticonPicture) / 2,
            std::min(w, static_cast<int>(info.bmWidth)), std::min(h, static_cast<int>(info.bmHeight)), &memory, 0, 0,
            SRCCOPY);
  ::SelectObject(memory.m_hDC, old);
}
