#pragma once

// CChat: the conversation view of one chat tab. It shows the messages as
// coloured lines of text and emoticon pictures (laid out by ChatLayout),
// holds the input line in which the user types, sends what is typed and
// photos, and shows status lines while a photo is being sent.
//
// The contact list screen owns every view through CChatWindowManager; the
// view never talks to the tab bar. Incoming messages reach it as
// ChatMessageRecords (SubmitMessage). Left at the start of the input and
// Right at its end go to the parent as WM_KEYDOWN (the screen switches
// tabs).
//
// Replies come to the view's window and are told apart by the request
// number the transport gave each request when it was queued: an error to a
// typed message becomes an "Error" line; only the reply to the photo upload
// being waited for closes the progress window and writes "Photo Sent!" or
// the error; the pictures the view asked for while drawing are stored, and
// an error for one never reaches the conversation (a code is asked for once
// per session). A reply to nothing the view waits for is dropped.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "afx/afxwin.h"
#include "afx/cdc.h"
#include "afx/cedit.h"
#include "afx/cstring.h"
#include "messaging/chat_layout.h"
#include "messaging/chat_message.h"
#include "net/pending_request.h"

class CInputBox;
class CProgressDlg;
class EmoticonStore;

// What became of a photo handed to the view.
// How CChat::SubmitMessage takes a message: one typed here is shown as ours
// and sent; an incoming one is only shown.
enum class MessageOrigin { kIncoming, kTypedHere };
// Whether the view scrolls to its end after showing the message (only the
// last row of a received batch does).
enum class ScrollAfter { kStay, kToEnd };
// Whether the message is shown at all (a slash command is sent unseen).
enum class ShowMessage { kHidden, kShown };

enum class ChatPhotoResult {
  kSent,      // queued; the progress window waits for the reply
  kTooLarge,  // the message would exceed what the transport sends: the warning was shown
  kFailed,    // refused by the transport: the connection error was shown
};

class CChat : public CWnd {
 public:
  static constexpr UINT kInputId = 1;
  static constexpr UINT kUpArrowId = 101;
  static constexpr UINT kDownArrowId = 100;
  static constexpr int kPrivateInputLimit = 160;
  static constexpr int kGroupInputLimit = 80;
  // Posted to itself after a paint that met pictures it does not have.
  static constexpr UINT kRequestPictures = WM_APP + 1;

  enum DisplayState {
    DISPLAY_SENDING_PHOTO = 0,
    DISPLAY_PHOTO_SENT = 1,
    DISPLAY_OWN_MESSAGE = 2,
    DISPLAY_ERROR = 3,
    DISPLAY_INCOMING = 4,
  };

  CChat();
  ~CChat() override;

  // A child window (WS_CHILD | WS_VISIBLE) in rect with control id `id`.
  BOOL Create(CWnd* parent, const RECT& rect, UINT id);
  using CWnd::Create;

  // ChatTabType 1..7: channel, chat kind, input limit and slash commands.
  // Any other value changes nothing.
  void SetChatType(int tabType);
  void SetPeerName(const CString& name) { m_name = name; }

  // Shows and/or sends a message. A record with empty text is ignored.
  void SubmitMessage(const ChatMessageRecord& record, MessageOrigin origin, ScrollAfter scroll, ShowMessage show);
  // Lays the view out for a new height (the window's height - 6) and the
  // window's width; nothing when neither changed.
  void Resize(int newHeight);
  // Lays the lines out again when the text width shrank.
  void RewrapLines();
  void ScrollToEnd();
  void ScrollUp();
  void ScrollDown();

  // Appends to the input (an emoticon code or a user name from a menu).
  void AppendToInput(const CString& text);
  // Enter: sends what is typed.
  void SendTypedText();
  // Sends the current message; FALSE (after the connection error) when the
  // transport refused it.
  BOOL SendChatMessage(const ChatMessageRecord& record);
  // A photo (record of message kind 2) or a scrapbook item (kind 5).
  ChatPhotoResult SendPhotoFile(const ChatMessageRecord& record, const BYTE* bytes, int length);
  ChatPhotoResult SendScrapbookPhoto(const ChatMessageRecord& record);

  BOOL PreTranslateMessage(MSG* msg) override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);

  // The tables emoticon pictures come from; the main dialog's by default.
  void SetEmoticonStore(EmoticonStore* store) { m_store = store; }

  // Set by the manager.
  int m_chatId = 0;
  int m_showEmoticons = 1;

  // ---- For the manager, the screen and tests ----
  const ChatLayout& Layout() const { return m_layout; }
  int GetFirstVisibleLine() const { return m_firstVisibleLine; }
  int GetVisibleLines() const { return m_visibleLines; }
  int GetLineHeight() const { return m_lineHeight; }
  int GetDisplayState() const { return m_displayState; }
  bool IsBusy() const { return m_busy != 0; }
  bool IsPhotoPending() const;
  CProgressDlg* GetProgress() const { return m_progress.get(); }
  int GetChannel() const { return m_channel; }
  int GetChatKind() const { return m_chatKind; }
  bool HasSlashCommands() const { return m_slashCommands != 0; }
  const CString& GetPeerName() const { return m_name; }
  CString GetInputText() const;
  CEdit* GetInput() { return &m_input; }
  CInputBox* GetUpArrow() const { return m_upArrow.get(); }
  CInputBox* GetDownArrow() const { return m_downArrow.get(); }
  // The box of segment `segment` of line `line` in client coordinates, or
  // an empty rectangle when the line is not drawn.
  RECT SegmentRect(int line, int segment) const;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg LRESULT OnPacketArrived(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnFieldActivated(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnProgressCancelled(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRequestPictures(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void AddMessage();
  // A status line with its own header, e.g. "Info: Photo Sent!".
  void ShowStatus(int headerKind, const CString& header, const CString& text);
  void ShowPhotoStatus(const CString& text);
  ChatPhotoResult SendPhoto(const ChatMessageRecord& record, const BYTE* bytes, int length);
  void OnPhotoReply(const CPacket& reply);
  // Remembers the number of the request this window queued last.
  void RememberRequest(std::deque<std::uint32_t>& numbers);
  void OpenProgress();
  void CloseProgress();
  void UpdateScrollArrows();
  void DrawLines(CDC& dc);
  void DrawEmoticon(CDC& dc, const RECT& box, const CString& key);
  void RequestEmoticonImage(const CString& key);
  EmoticonStore* Emoticons() const;
  int MeasureText(std::u16string_view text) const;
  int InputLength() const;

  std::unique_ptr<CInputBox> m_upArrow;
  std::unique_ptr<CInputBox> m_downArrow;
  int m_textWidth = 0;
  int m_displayHeight = 0;
  int m_inputHeight = 0;
  int m_visibleLines = 0;
  int m_spaceWidth = 0;
  int m_lineHeight = 0;
  int m_displayState = DISPLAY_INCOMING;
  ChatMessageRecord m_current;
  int m_firstVisibleLine = 0;
  int m_channel = 1;
  int m_chatKind = 1;
  int m_slashCommands = 0;
  CString m_name;
  CFont m_font;
  CDC m_measureDc;  // a memory DC with the view's font, for measuring
  HGDIOBJ m_measureOldFont = nullptr;
  ChatLayout m_layout;
  CEdit m_input;
  std::unique_ptr<CProgressDlg> m_progress;
  int m_busy = 0;
  // The photo upload waited for, and the typed messages and picture
  // requests whose replies are still to come (the newest few of each).
  CPendingRequest m_upload;
  std::deque<std::uint32_t> m_textRequests;
  std::deque<std::uint32_t> m_pictureRequests;
  EmoticonStore* m_store = nullptr;
  // Codes met without a picture while painting; asked for after the paint.
  std::vector<CString> m_missingPictures;
};
