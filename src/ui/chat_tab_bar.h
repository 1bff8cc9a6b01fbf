#pragma once

// CChatTabBar: the strip of tabs at the top of the contact list screen that
// switches between the contact list and the open chats. It keeps every tab
// in order but shows two at a time, the current tab and one neighbour, as
// overlapping trapezoids; arrows at both ends appear when more tabs lie
// beyond the visible pair. News for a tab that is not current makes that tab
// (or the arrow on its side) blink until the tab is selected.
//
// The bar knows nothing of what a tab stands for: the parent keeps the
// chats and hears about every change of the current tab (WM_TAB_CHANGED,
// sent) and about the bar getting the focus (WM_TAB_FOCUSED, posted).

#include <list>

#include "afx/cdc.h"
#include "afx/crect.h"
#include "afx/cstring.h"
#include "afx/cwnd.h"

// What a tab stands for. The contact list's own tab has no chat kind.
enum ChatTabType : int {
  CHAT_TAB_NONE = 0,
  CHAT_TAB_PRIVATE = 1,  // a private chat on the own network
  CHAT_TAB_MSN = 2,
  CHAT_TAB_AIM = 3,
  CHAT_TAB_YAHOO = 4,
  CHAT_TAB_GTALK = 5,
  CHAT_TAB_GROUP = 6,
  CHAT_TAB_ROOM = 7,
};

// One tab.
struct ChatTab {
  int index = 0;                     // position in the bar, renumbered on close
  ChatTabType kind = CHAT_TAB_NONE;  // what the tab stands for
  CString name;                      // the peer's or room's key; unique among the tabs
  CString title;                     // the chat's title as the parent keeps it
  CString label;                     // the text drawn on the tab
  int blink = 0;                     // news arrived while the tab was not current
};

class CChatTabBar : public CWnd {
 public:
  static constexpr UINT_PTR TIMER_TAB_BLINK = 1494;
  static constexpr UINT kBlinkMs = 500;

  CChatTabBar() = default;
  ~CChatTabBar() override;

  // -1 when a tab of that name exists (of any kind); else the new index.
  int AddTab(ChatTabType kind, const CString& name, const CString& title, const CString& label);
  // Exact, case-sensitive; -1 when there is none.
  int FindTab(ChatTabType kind, const CString& name) const;
  void SelectTab(ChatTabType kind, const CString& name);
  void SelectPrevious();
  void SelectNext();
  int CloseCurrentTab();
  void FlashTab(ChatTabType kind, const CString& name);
  void SetCurrentTabInfo(ChatTabType kind, const CString& name, const CString& title, const CString& label);
  // The private chat tab (kind 1) of that name becomes a group chat tab.
  int ConvertToGroupChat(const CString& name, const CString& newName, const CString& newTitle, const CString& newLabel);
  void SetTabLabel(int index, const CString& label);
  // A copy; an empty record when no tab has that index.
  ChatTab GetTab(int index) const;
  ChatTab GetCurrentTab() const { return GetTab(m_current); }
  ChatTabType GetCurrentKind() const { return GetCurrentTab().kind; }
  CString GetCurrentName() const { return GetCurrentTab().name; }
  CString GetCurrentTitle() const { return GetCurrentTab().title; }
  // Recomputes the arrow areas and tab positions from the client area.
  void Layout();

  // State, for the parent and for tests.
  int GetCount() const { return m_count; }
  int GetCurrent() const { return m_current; }
  int GetNeighbour() const { return m_neighbour; }
  bool IsBlinkTimerRunning() const { return m_blinkTimer != 0; }
  bool HasLeftNews() const { return m_leftNews != 0; }
  bool HasRightNews() const { return m_rightNews != 0; }
  bool HasNeighbourNews() const { return m_neighbourNews != 0; }
  bool IsLeftArrowShown() const { return m_leftArrowShown != 0; }
  bool IsRightArrowShown() const { return m_rightArrowShown != 0; }
  const CRect& GetLeftArrowArea() const { return m_leftArrowArea; }
  const CRect& GetRightArrowArea() const { return m_rightArrowArea; }
  const CRect& GetFirstTabPosition() const { return m_firstTabPos; }
  const CRect& GetSecondTabPosition() const { return m_secondTabPos; }

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSetFocus(CWnd* old_wnd);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);

 private:
  enum class TabLook { Inactive, Current, Flashing };
  enum class ArrowSide { Left, Right };

  void UpdateBlinkState();
  void NotifyTabChanged();
  void Repaint();
  void Renumber();
  ChatTab* TabAt(int index);
  const ChatTab* TabAt(int index) const;
  void DrawTab(CDC& dc, const CRect& rect, int index, bool isCurrent);
  void FillTab(CDC& dc, const CRect& rect, TabLook look);
  void DrawArrow(CDC& dc, ArrowSide side);

  UINT_PTR m_blinkTimer = 0;
  int m_count = 0;
  unsigned char m_leftNews = 0;
  unsigned char m_leftPhase = 0;
  unsigned char m_leftArrowShown = 0;
  unsigned char m_rightNews = 0;
  unsigned char m_rightPhase = 0;
  unsigned char m_rightArrowShown = 0;
  unsigned char m_neighbourNews = 0;
  unsigned char m_neighbourPhase = 0;
  int m_current = -1;
  int m_neighbour = -1;
  std::list<ChatTab> m_tabs;
  CRect m_clientRect;
  CRect m_leftArrowArea;
  CRect m_rightArrowArea;
  CRect m_firstTabPos;
  CRect m_secondTabPos;
  CFont m_labelFont;  // made with the window

  DECLARE_MESSAGE_MAP()
};
