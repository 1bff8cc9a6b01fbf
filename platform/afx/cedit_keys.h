#pragma once

// What keys do to an edit control's text: typed characters, the cursor
// keys, Delete, and the phone's Back key passed on as WM_HOTKEY. Works on
// the text model alone; the window asks the layout for line movements and
// whether a typed text still fits.

#include <cstddef>
#include <functional>
#include <string>

#include "afx/cedit_model.h"
#include "core/win_types.h"

namespace afx::edit {

enum class Editable { Yes, ReadOnly };
enum class Lines { Single, Multi };
enum class EnterKey { Ignored, NewLine };
enum class BackHold { DeletesOne, Clears };

struct EditBehaviour {
  Lines lines = Lines::Single;
  EnterKey enter = EnterKey::Ignored;
  BackHold back_hold = BackHold::DeletesOne;
  CharFilter filter = CharFilter::Any;
  LetterCase letter_case = LetterCase::AsTyped;
  Editable editable = Editable::Yes;
};

// Line questions the key handling asks of the layout.
struct CaretNavigator {
  std::function<std::size_t(std::size_t pos)> line_start;
  std::function<std::size_t(std::size_t pos)> line_end;
  // The position |lines| lines up (negative) or down, or pos itself.
  std::function<std::size_t(std::size_t pos, int lines)> vertical;
  // Whether the control can show this text after typing (a single-line edit
  // without automatic scrolling refuses what would not fit). Null: always.
  std::function<bool(const std::u16string& text)> fits;
};

enum class KeyOutcome { Ignored, Moved, Changed };

KeyOutcome HandleChar(EditModel& model, const EditBehaviour& behaviour, char16_t ch, const CaretNavigator& nav);
KeyOutcome HandleKeyDown(EditModel& model, const EditBehaviour& behaviour, UINT vk, const CaretNavigator& nav);
// The Back key's WM_HOTKEY (modifiers from LOWORD(lParam)): a press erases
// one character, a hold clears the text when the behaviour says so, the
// release does nothing.
KeyOutcome HandleBackHotKey(EditModel& model, const EditBehaviour& behaviour, UINT modifiers);

}  // namespace afx::edit
