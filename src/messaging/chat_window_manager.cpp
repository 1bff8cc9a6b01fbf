/*
 * Owns the chat views in m_views and reaches them by number. Most calls look a view up with
 * FindChat and pass the work on; for an unknown id they do nothing or return false. CloseChat
 * renumbers the views that remain, so an id held across it may name another view or none. Showing
 * one view hides the others.
 */
#include "messaging/chat_window_manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/device_root.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "store/settings_store.h"
#include "ui/message_box.h"

CChatWindowManager::~CChatWindowManager() { DestroyAll(); }

void CChatWindowManager::SetLayoutRects(const RECT& withInputPanel, const RECT& withoutInputPanel) {
  m_rectWithInputPanel = withInputPanel;
  m_rectWithoutInputPanel = withoutInputPanel;
}

CChat* CChatWindowManager::FindChat(int id) const {
  for (const auto& view : m_views) {
    if (view->m_chatId == id) return view.get();
  }
  return nullptr;
}

bool CChatWindowManager::OpenChat(CWnd* parent, const RECT& rect, int tabType, const CString& name) {
  auto view = std::make_unique<CChat>();
  const int id = m_lastId + 1;
  // The id is used up only once the window exists: after a failed Create the new view is destroyed
  // and the next attempt gets the same number.
  if (!view->Create(parent, rect, static_cast<UINT>(id))) return false;
  m_lastId = id;
  view->m_chatId = id;
  view->m_showEmoticons = ReadEmoticonsSetting();
  view->SetChatType(tabType);
  view->SetPeerName(name);
  m_views.push_back(std::move(view));
  return true;
}

void CChatWindowManager::CloseChat(int id) {
  const auto it = std::find_if(m_views.begin(), m_views.end(), [id](const auto& v) { return v->m_chatId == id; });
  if (it == m_views.end()) return;
  m_views.erase(it);  // the view destroys its window
  int next = 1;
  // Closes the gap in the numbering. Of views 1, 2 and 3, closing 2 turns 3 into 2 and m_lastId
  // into 2, so the next view opened is 3 again. Only m_chatId changes, not the id the window was
  // created with.
  for (auto& view : m_views) view->m_chatId = next++;
  m_lastId = std::max(0, m_lastId - 1);
}

void CChatWindowManager::DestroyAll() { m_views.clear(); }

void CChatWindowManager::HideAll() {
  for (auto& view : m_views) {
    if (view->m_hWnd && view->IsWindowVisible()) view->ShowWindow(SW_HIDE);
  }
}

void CChatWindowManager::ActivateChat(int id) { Reveal(id, true); }

void CChatWindowManager::ShowChat(int id) { Reveal(id, false); }

void CChatWindowManager::Reveal(int id, bool focus) {
  CChat* chat = FindChat(id);
  if (!chat || !chat->m_hWnd) return;
  if (!chat->IsWindowVisible()) {
    // Done while the view is still hidden, so it appears with its lines already wrapped. A view
    // that is visible already is not wrapped again.
    chat->RewrapLines();
    chat->ShowWindow(SW_SHOW);
  }
  if (focus) chat->SetFocus();
  // The others are hidden after the chosen one is shown. An unknown id returned earlier, so it
  // leaves the current view on screen.
  for (auto& view : m_views) {
    if (view.get() != chat && view->m_hWnd && view->IsWindowVisible()) view->ShowWindow(SW_HIDE);
  }
}

void CChatWindowManager::SetShowEmoticons(int flag) {
  for (auto& view : m_views) view->m_showEmoticons = flag;
}

void CChatWindowManager::SetChatType(int id, int tabType, const CString& name) {
  if (CChat* chat = FindChat(id)) {
    chat->SetChatType(tabType);
    chat->SetPeerName(name);
  }
}

void CChatWindowManager::AppendToInput(int id, const CString& text) {
  if (CChat* chat = FindChat(id)) chat->AppendToInput(text);
}

void CChatWindowManager::DeliverMessage(int id, const ChatMessageRecord& record, MessageOrigin origin,
                                        ScrollAfter scroll) {
  if (CChat* chat = FindChat(id)) chat->SubmitMessage(record, origin, scroll, ShowMessage::kShown);
}

void CChatWindowManager::RelayoutAll(BOOL inputPanelShown) {
  const RECT& r = inputPanelShown ? m_rectWithInputPanel : m_rectWithoutInputPanel;
  for (auto& view : m_views) {
    if (!view->m_hWnd) continue;
    view->MoveWindow(&r, FALSE);
    // The view gets the height of the rectangle less 6: top 20 and bottom 200 give 174. Hidden
    // views are laid out too, so they fit when they are shown later.
    view->Resize(r.bottom - r.top - 6);
  }
}

bool CChatWindowManager::SendScrapbookPhoto(int id, const ChatMessageRecord& record) {
  CChat* chat = FindChat(id);
  if (!chat) return false;
  chat->SendScrapbookPhoto(record);
  return true;
}

bool CChatWindowManager::SendPhotoFile(int id, const ChatMessageRecord& record, const BYTE* bytes, int length) {
  CChat* chat = FindChat(id);
  if (!chat) return false;
  chat->SendPhotoFile(record, bytes, length);
  return true;
}

// The result tells whether the chat exists, not whether the photo went out: true is also returned
// after each error box, as the user has been told by then.
bool CChatWindowManager::SendPhotoFromFile(int id, ChatMessageRecord record, const CString& devicePath) {
  CChat* chat = FindChat(id);
  if (!chat) return false;
  std::filesystem::path real;
  std::error_code ec;
  const bool mapped = device_root::MapPath(devicePath.view(), &real);
  // The size is asked only for a mapped path. With ec passed, a missing file is reported there
  // instead of thrown, and the size returned is then meaningless, so ec is tested before it.
  const auto size = mapped ? std::filesystem::file_size(real, ec) : 0;
  if (!mapped || ec) {
    ShowMessageBox(chat, res::LoadStringResource(IDS_ERROR), u"The picture can't be read.", MESSAGE_BOX_ERROR,
                   IDR_MENU_BACK);
    return true;
  }
  // Tested before reading, so a huge file is not loaded into memory. A file of exactly
  // kMaxPhotoFileBytes is refused too.
  if (static_cast<long long>(size) >= kMaxPhotoFileBytes) {
    ShowMessageBox(chat, res::LoadStringResource(IDS_WARNING), res::LoadStringResource(IDS_PHOTO_TOO_LARGE),
                   MESSAGE_BOX_ERROR, IDR_MENU_BACK);
    return true;
  }
  std::ifstream in(real, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened ends up here: its stream has failed without reaching the end.
  if (!in.good() && !in.eof()) {
    ShowMessageBox(chat, res::LoadStringResource(IDS_ERROR), u"The picture can't be read.", MESSAGE_BOX_ERROR,
                   IDR_MENU_BACK);
    return true;
  }
  // record is a copy, so the caller's own record keeps its kind.
  record.messageKind = CHAT_MESSAGE_PHOTO;
  // The file may have grown since it was measured: what was read is checked
  // again by the view against what one message can carry.
  return SendPhotoFile(id, record, bytes.data(), static_cast<int>(bytes.size()));
}
