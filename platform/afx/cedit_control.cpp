/*
 * Implements the window procedure of the edit class. EditWindowProc finds the EditControl kept for
 * the window in a locked registry and passes the message to Handle, which works on the text model,
 * the line layout and the view. Changes only mark the layout dirty; Refresh rebuilds it when
 * something next needs lines or positions, so code that reads layout_ or shown_ calls Refresh
 * first. Keys run through a CaretNavigator and end in AfterKey, which scrolls, repaints and tells
 * the parent.
 */
#include "afx/cedit_control.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "afx/cedit_keys.h"
#include "afx/cedit_layout.h"
#include "afx/cedit_messages.h"
#include "afx/cedit_model.h"
#include "afx/cedit_view.h"
#include "core/guarded.h"
#include "core/platform_reset.h"
#include "core/window.h"
#include "gdi/paint.h"

namespace afx::edit {
namespace {

// One edit window's state.
class EditControl {
 public:
  explicit EditControl(HWND hwnd) : hwnd_(hwnd) {}

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  // Refreshes first, because the caret's place depends on lines that may be out of date.
  RECT CaretRect() {
    Refresh();
    TextMeasurer m(font_);
    return view_.CaretRect(layout_, shown_, model_.Caret(), Format(), m);
  }
  bool Focused() const { return focused_; }
  const EditView& View() const { return view_; }

 private:
  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(hwnd_, GWL_STYLE)); }
  bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
  RECT Client() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r;
  }
  RECT Format() const { return EditView::FormatRect(Client(), margins_); }
  EditBehaviour Behaviour() const;
  CaretNavigator Navigator(const TextMeasurer& m);

  void TextChanged() { dirty_ = true; }
  // Rebuilds the shown text and the lines when the text, the font or the
  // width changed since the last time.
  void Refresh();
  void AfterKey(KeyOutcome outcome);
  void Notify(UINT code);
  void Repaint() { InvalidateRect(hwnd_, nullptr, FALSE); }
  void ScrollToCaret();
  void Paint();
  void SyncWindowText();

  HWND hwnd_;
  EditModel model_;
  EditLayout layout_;
  EditView view_;
  // The text as drawn and measured. It has the same length as the model's text, so a position in
  // one is valid in the other, even when a password is shown as asterisks.
  std::u16string shown_;
  HFONT font_ = nullptr;
  Margins margins_;
  DWORD ex_style_ = 0;
  bool focused_ = false;
  bool modified_ = false;
  bool dirty_ = true;
  // The width and style bits of the last layout, compared in Refresh. The -1 matches no real
  // width, and dirty_ starts true, so the first call builds.
  LONG laid_width_ = -1;
  DWORD laid_style_ = 0;
};

// Worked out from the window's styles for each key, so a style changed at run time applies from
// the next key without any cached copy to update.
EditBehaviour EditControl::Behaviour() const {
  const DWORD style = Style();
  EditBehaviour b;
  b.lines = (style & ES_MULTILINE) ? Lines::Multi : Lines::Single;
  b.enter = (style & ES_WANTRETURN) ? EnterKey::NewLine : EnterKey::Ignored;
  b.back_hold = (ex_style_ & ES_EX_CLEARONBACKPRESSHOLD) ? BackHold::Clears : BackHold::DeletesOne;
  b.filter = (style & ES_NUMBER) ? CharFilter::DigitsOnly : CharFilter::Any;
  b.letter_case = (style & ES_LOWERCASE) ? LetterCase::Lower : LetterCase::AsTyped;
  b.editable = (style & ES_READONLY) ? Editable::ReadOnly : Editable::Yes;
  return b;
}

void EditControl::Refresh() {
  const RECT format = Format();
  const DWORD style = Style();
  const LONG width = format.right - format.left;
  // Only these style bits affect the layout; a change in any other, such as ES_READONLY, doesn't
  // force a rebuild by itself.
  const DWORD layout_style = style & (ES_MULTILINE | ES_PASSWORD | ES_AUTOHSCROLL);
  if (!dirty_ && width == laid_width_ && layout_style == laid_style_) return;
  // Masking applies to single-line edits only; with ES_MULTILINE set the password style is ignored
  // and the text is shown as it is.
  const bool password = (style & ES_PASSWORD) && !(style & ES_MULTILINE);
  shown_ = password ? std::u16string(model_.Length(), u'*') : model_.Text();
  TextMeasurer m(font_);
  // A multi-line edit that scrolls sideways does not wrap.
  const bool wraps = (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL);
  // A wrap width of -1 means no wrapping. A wrapping edit gets at least 1, so a window too narrow
  // for its margins doesn't pass zero or a negative width.
  layout_.Build(shown_, (style & ES_MULTILINE) ? LineMode::Multi : LineMode::Single,
                wraps ? std::max<int>(width, 1) : -1, m.Fn());
  view_.Clamp(layout_, shown_, format, m);
  dirty_ = false;
  laid_width_ = width;
  laid_style_ = layout_style;
}

// The functions returned hold references to m and to this control, so m must outlive the
// navigator, and Refresh must have run because they read the current lines. The callers declare m
// as a local just before the key is handled.
CaretNavigator EditControl::Navigator(const TextMeasurer& m) {
  CaretNavigator nav;
  nav.line_start = [this](std::size_t pos) { return layout_.Line(layout_.LineFromChar(pos)).start; };
  nav.line_end = [this](std::size_t pos) {
    const gdi::LineSpan& s = layout_.Line(layout_.LineFromChar(pos));
    return s.start + s.visible;
  };
  nav.vertical = [this, &m](std::size_t pos, int lines) {
    const int from = layout_.LineFromChar(pos);
    // Moving past the first or last line is clamped; when that leaves the line unchanged, the
    // caret stays exactly where it is.
    const int to = std::clamp(from + lines, 0, layout_.LineCount() - 1);
    if (to == from) return pos;
    const int x = layout_.XOf(pos, m.Fn(), shown_);
    std::size_t p = layout_.PosAtX(to, x, m.Fn(), shown_);
    // Land before a wrapped line's hanging blanks, not on the next line.
    const gdi::LineSpan& s = layout_.Line(to);
    // For a wrapped line starting at 0 with length 6 and 5 visible characters, position 6 is
    // already the start of the next line, so the caret is put at 5. The last line has no next line
    // and keeps its end position.
    if (to + 1 < layout_.LineCount() && p == s.start + s.length && s.length > 0) p = s.start + s.visible;
    return p;
  };
  const DWORD style = Style();
  if (!(style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL)) {
    // Without automatic scrolling a single line takes only what it can show.
    const RECT format = Format();
    const bool password = (style & ES_PASSWORD) != 0;
    // Measures the whole candidate text, masked if it is a password, against the width inside the
    // margins. An edit that may scroll gets no such test.
    nav.fits = [&m, format, password](const std::u16string& text) {
      const int w = m.Extent(password ? std::u16string(text.size(), u'*') : text);
      return w <= format.right - format.left;
    };
  } else if ((style & ES_MULTILINE) && !(style & ES_AUTOVSCROLL)) {
    // Nor do several lines take more lines than they can show.
    const RECT format = Format();
    const bool wraps = !(style & ES_AUTOHSCROLL);
    nav.fits = [&m, format, wraps](const std::u16string& text) {
      EditLayout trial;
      trial.Build(text, LineMode::Multi, wraps ? std::max<int>(format.right - format.left, 1) : -1, m.Fn());
      return trial.LineCount() * m.LineHeight() <= std::max<LONG>(format.bottom - format.top, m.LineHeight());
    };
  }
  return nav;
}

void EditControl::SyncWindowText() {
  // The window keeps a copy of the text for code that reads it without
  // asking the control.
  DefWindowProc(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(model_.Text().c_str()));
}

void EditControl::Notify(UINT code) {
  HWND parent = GetParent(hwnd_);
  // GetParent also returns the owner of a popup, so the child style is checked to notify only a
  // real parent.
  if (!parent || (GetWindowLong(hwnd_, GWL_STYLE) & WS_CHILD) == 0) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), code), reinterpret_cast<LPARAM>(hwnd_));
}

void EditControl::ScrollToCaret() {
  Refresh();
  TextMeasurer m(font_);
  view_.ScrollToCaret(layout_, shown_, model_.Caret(), Format(), m);
}

// The order matters: the layout is marked dirty before ScrollToCaret rebuilds it, and the window's
// copy of the text is updated before the parent hears of the change. The notification comes last
// because the parent's handler may read the edit, change it or destroy it.
void EditControl::AfterKey(KeyOutcome outcome) {
  if (outcome == KeyOutcome::Ignored) return;
  if (outcome == KeyOutcome::Changed) {
    TextChanged();
    modified_ = true;
    SyncWindowText();
  }
  ScrollToCaret();
  Repaint();
  // Only what the user did to the text is reported.
  if (outcome == KeyOutcome::Changed) Notify(EN_CHANGE);
}

void EditControl::Paint() {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint are called even when no context is returned, so that the pair stays
  // complete.
  HDC dc = BeginPaint(hwnd_, &ps);
  if (dc) {
    Refresh();
    TextMeasurer m(font_);
    view_.Paint(dc, font_, Client(), Format(), layout_, shown_, model_, focused_ ? Focus::With : Focus::Without,
                IsWindowEnabled(hwnd_) != FALSE, m);
  }
  EndPaint(hwnd_, &ps);
}

LRESULT EditControl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) model_.SetText(cs->lpszName);
      TextChanged();
      return 0;
    }
    // Text set by the program counts as unmodified, goes back to the unscrolled position and sends
    // no EN_CHANGE. A null pointer means empty text.
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCTSTR>(lParam);
      model_.SetText(text ? std::u16string_view(text) : std::u16string_view());
      TextChanged();
      modified_ = false;
      view_.ResetScroll();
      SyncWindowText();
      Repaint();
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPTSTR>(lParam);
      const int max = static_cast<int>(wParam);
      if (!buffer || max <= 0) return 0;
      // Leaves room for the terminator: with 10 characters of text and a buffer of 5, 4 are copied
      // and the fifth place gets the zero.
      const int n = std::min<int>(static_cast<int>(model_.Length()), max - 1);
      std::copy_n(model_.Text().data(), n, buffer);
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(model_.Length());
    case WM_SETFONT:
      // Only the handle is stored and nothing here deletes it, so whoever sets the font must keep
      // it alive while the edit uses it.
      font_ = reinterpret_cast<HFONT>(wParam);
      TextChanged();
      DefWindowProc(hwnd_, msg, wParam, lParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      // Refresh compares only the width, so marking the text dirty is what makes the view clamp
      // its scroll again when just the height has changed.
      TextChanged();
      Repaint();
      return 0;
    case WM_STYLECHANGED:
    case WM_ENABLE:
      TextChanged();
      Repaint();
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      ScrollToCaret();
      Repaint();
      Notify(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      Repaint();
      Notify(EN_KILLFOCUS);
      return 0;
    case WM_CHAR: {
      // The navigator reads the lines as they were before the key, so they have to be current
      // first; AfterKey has them rebuilt afterwards.
      Refresh();
      TextMeasurer m(font_);
      AfterKey(HandleChar(model_, Behaviour(), static_cast<char16_t>(wParam), Navigator(m)));
      return 0;
    }
    case WM_KEYDOWN: {
      Refresh();
      TextMeasurer m(font_);
      AfterKey(HandleKeyDown(model_, Behaviour(), static_cast<UINT>(wParam), Navigator(m)));
      return 0;
    }
    case WM_HOTKEY:
      if (HIWORD(lParam) == VK_TBACK) AfterKey(HandleBackHotKey(model_, Behaviour(), LOWORD(lParam)));
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd_);
      Refresh();
      TextMeasurer m(font_);
      const RECT format = Format();
      // Mouse coordinates are signed 16-bit values, so they are widened through short. Adding the
      // scroll offset turns a window position into one within the line.
      const int x = static_cast<short>(LOWORD(lParam)) - format.left + view_.XScroll();
      const int y = static_cast<short>(HIWORD(lParam)) - format.top;
      const int line = view_.FirstLine() + std::max(0, y) / m.LineHeight();
      model_.MoveCaret(layout_.PosAtX(std::min(line, layout_.LineCount() - 1), x, m.Fn(), shown_));
      ScrollToCaret();
      Repaint();
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint fills the whole client area
    case WM_PAINT:
      Paint();
      return 0;
    case WM_GETDLGCODE:
      return 0;

    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(model_.SelStart()), end = static_cast<DWORD>(model_.SelEnd());
      if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = start;
      if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = end;
      // The packed result caps each position at 65535, while the two optional pointers receive the
      // full values.
      return MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL:
      // The casts bring back the sign that wParam lost, so a start of -1 arrives at the model as
      // -1. The view isn't scrolled here; that takes a separate EM_SCROLLCARET.
      model_.SetSel(static_cast<long>(static_cast<LPARAM>(static_cast<std::intptr_t>(wParam))),
                    static_cast<long>(lParam));
      Repaint();
      return 0;
    case EM_SCROLLCARET:
      ScrollToCaret();
      Repaint();
      return TRUE;
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = Format();
      return 0;
    case EM_GETMODIFY:
      return modified_ ? TRUE : FALSE;
    case EM_SETMODIFY:
      modified_ = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      Refresh();
      return layout_.LineCount();
    case EM_LINEINDEX: {
      Refresh();
      int line = static_cast<int>(static_cast<std::intptr_t>(wParam));
      // -1 asks for the line that holds the caret. Any other line outside the layout gives -1 as
      // the answer.
      if (line == -1) line = layout_.LineFromChar(model_.Caret());
      if (line < 0 || line >= layout_.LineCount()) return -1;
      return static_cast<LRESULT>(layout_.Line(line).start);
    }
    case EM_LINEFROMCHAR: {
      Refresh();
      const auto pos = static_cast<std::intptr_t>(wParam);
      return layout_.LineFromChar(pos < 0 ? model_.Caret() : static_cast<std::size_t>(pos));
    }
    case EM_LINELENGTH: {
      Refresh();
      const auto pos = static_cast<std::intptr_t>(wParam);
      // A single-line edit reports its whole length for any position. With several lines, a
      // position past the end is clamped to the end and so gives the last line.
      if (!Multi()) return static_cast<LRESULT>(model_.Length());
      const std::size_t at = pos < 0 ? model_.Caret() : std::min<std::size_t>(pos, model_.Length());
      return static_cast<LRESULT>(layout_.Line(layout_.LineFromChar(at)).length);
    }
    case EM_GETLINE: {
      Refresh();
      auto* buffer = reinterpret_cast<LPTSTR>(lParam);
      if (!buffer) return 0;
      const int line = Multi() ? static_cast<int>(wParam) : 0;
      if (line < 0 || line >= layout_.LineCount()) return 0;
      // The first word of the buffer holds its capacity; the line is not
      // terminated.
      const std::size_t capacity = static_cast<WORD>(buffer[0]);
      const gdi::LineSpan& s = layout_.Line(line);
      // Copies at most the capacity given: a line of 8 characters with room for 5 gives 5. The
      // characters come from the model's text, and the layout's offsets fit it because shown_ has
      // the same length.
      const std::size_t n = std::min(capacity, s.length);
      std::copy_n(model_.Text().data() + s.start, n, buffer);
      return static_cast<LRESULT>(n);
    }
    case EM_REPLACESEL: {
      auto* text = reinterpret_cast<LPCTSTR>(lParam);
      // The model reports whether anything changed, and only then is the edit updated. No
      // EN_CHANGE is sent, because the program made the change itself.
      if (model_.ReplaceSelection(text ? std::u16string_view(text) : std::u16string_view())) {
        TextChanged();
        SyncWindowText();
        ScrollToCaret();
        Repaint();
      }
      return 0;
    }
    case EM_LIMITTEXT:
      model_.SetLimit(static_cast<std::size_t>(wParam));
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(model_.Limit());
    case EM_GETFIRSTVISIBLELINE:
      return view_.FirstLine();
    case EM_SETREADONLY: {
      const LONG style = GetWindowLong(hwnd_, GWL_STYLE);
      // Behaviour() reads this bit from the window style, so the new setting governs the next key.
      SetWindowLong(hwnd_, GWL_STYLE,
                    wParam ? (style | static_cast<LONG>(ES_READONLY)) : (style & ~static_cast<LONG>(ES_READONLY)));
      return TRUE;
    }
    case EM_SETMARGINS: {
      const UINT flags = static_cast<UINT>(wParam);
      // "Use the font" gives the default margin.
      auto pick = [](int v) { return v == static_cast<int>(EC_USEFONTINFO) ? Margins{}.left : v; };
      // A side whose flag is missing keeps its present margin.
      if (flags & EC_LEFTMARGIN) margins_.left = pick(LOWORD(lParam));
      if (flags & EC_RIGHTMARGIN) margins_.right = pick(HIWORD(lParam));
      TextChanged();
      Repaint();
      return 0;
    }
    case EM_GETMARGINS:
      return MAKELONG(margins_.left, margins_.right);
    case EM_SETEXTENDEDSTYLE: {
      const DWORD old = ex_style_;
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      // Only bits inside the mask change: with old 5, mask 1 and style 2, the result is 4, as bit
      // 1 is cleared and bit 2 lies outside the mask. A mask of 0 was widened above to cover every
      // bit.
      ex_style_ = (ex_style_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEXTENDEDSTYLE:
      return static_cast<LRESULT>(ex_style_);
    default:
      return DefWindowProc(hwnd_, msg, wParam, lParam);
  }
}

// The state of every edit window. Reset with the platform, whose reset
// forgets windows without destroying them.
struct Registry {
  std::unordered_map<HWND, std::shared_ptr<EditControl>> controls;
};

Guarded<Registry>& Controls() {
  static Guarded<Registry> registry;
  return registry;
}

void ForgetControls() { Controls().Lock()->controls.clear(); }

// Returns a shared pointer so that the lock is held only for the lookup. Handlers send messages
// that come back into EditWindowProc, which takes the same lock.
std::shared_ptr<EditControl> Find(HWND hwnd) {
  auto edits = Controls().Lock();
  auto it = edits->controls.find(hwnd);
  return it == edits->controls.end() ? nullptr : it->second;
}

}  // namespace

LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto edits = Controls().Lock();
    // Assigning replaces any state left under the same handle value, so a new window starts fresh.
    edits->controls[hwnd] = std::make_shared<EditControl>(hwnd);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    // Declared outside the locked block so that the state is released after the lock and after
    // default processing. A handler still running further up the stack holds its own reference and
    // can finish.
    std::shared_ptr<EditControl> gone;
    {
      auto edits = Controls().Lock();
      auto it = edits->controls.find(hwnd);
      if (it != edits->controls.end()) {
        gone = std::move(it->second);
        edits->controls.erase(it);
      }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // The shared pointer keeps the state alive while a handler runs, even if
  // the window is destroyed from inside it.
  std::shared_ptr<EditControl> control = Find(hwnd);
  if (!control) {
    // A window whose creation messages went elsewhere first (a class-layer
    // handler that did not pass them on) gets its state now, with the text
    // the window was created with.
    if (!IsWindow(hwnd)) return DefWindowProc(hwnd, msg, wParam, lParam);
    control = std::make_shared<EditControl>(hwnd);
    const auto length = DefWindowProc(hwnd, WM_GETTEXTLENGTH, 0, 0);
    // One extra place for the terminator that WM_GETTEXT writes; the resize below drops it again,
    // so 5 characters are read through a buffer of 6.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    DefWindowProc(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    // The state is filled before it is entered in the registry, so no other lookup can find it
    // without its text.
    control->Handle(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Controls().Lock()->controls[hwnd] = control;
  }
  return control->Handle(msg, wParam, lParam);
}

void RegisterEditClass() {
  static std::once_flag reset_once;
  // This function runs for each edit that CEdit::Create makes, but the reset handler must be added
  // only once. The class registration below is repeated on purpose, to bring the class back after
  // a platform reset.
  std::call_once(reset_once, [] { core::AddResetHandler(ForgetControls); });
  WNDCLASS wc;
  wc.lpfnWndProc = EditWindowProc;
  wc.lpszClassName = kEditClassName;
  RegisterClass(&wc);  // FALSE when it is registered already: nothing to do
}

namespace {
// Dialog templates name the class without going through CEdit, so the
// class is there from the start in any program that links the control.
[[maybe_unused]] const bool kEditClassAtStart = (RegisterEditClass(), true);
}  // namespace

// Unlike the other test helpers, this one may rebuild the layout; those only read state. A window
// without edit state gives an empty rectangle here, and false or 0 there.
RECT CaretRectForTests(HWND edit) {
  auto c = Find(edit);
  return c ? c->CaretRect() : RECT{};
}

bool HasCaretForTests(HWND edit) {
  auto c = Find(edit);
  return c && c->Focused();
}

int XScrollForTests(HWND edit) {
  auto c = Find(edit);
  return c ? c->View().XScroll() : 0;
}

int FirstVisibleLineForTests(HWND edit) {
  auto c = Find(edit);
  return c ? c->View().FirstLine() : 0;
}

}  // namespace afx::edit
