/*
 * Turns characters, key codes and Back presses into edits or caret moves on an EditModel, and
 * reports whether the text changed, only the caret or selection moved, or nothing happened. Typed
 * text is first tried on a copy of the model, while deletions and moves act on the model directly.
 * Whatever depends on the line layout is asked through the CaretNavigator callbacks.
 */
#include "afx/cedit_keys.h"

#include "core/message.h"

namespace afx::edit {
namespace {

// The edit runs on a copy because nav.fits needs the finished text, after the limit has cut it. A
// refusal then leaves text, caret and selection as they were.
KeyOutcome Typed(EditModel& model, std::u16string_view text, const CaretNavigator& nav) {
  EditModel trial = model;
  if (!trial.ReplaceSelection(text)) return KeyOutcome::Ignored;
  if (nav.fits && !nav.fits(trial.Text())) return KeyOutcome::Ignored;
  model = trial;
  return KeyOutcome::Changed;
}

KeyOutcome Moved(EditModel& model, std::size_t to) {
  // Compared before MoveCaret, which drops the selection. With 2..5 selected and the caret at 2,
  // Left targets 2 and still counts as Moved.
  const bool changed = model.Caret() != to || model.HasSelection();
  model.MoveCaret(to);
  return changed ? KeyOutcome::Moved : KeyOutcome::Ignored;
}

}  // namespace

KeyOutcome HandleChar(EditModel& model, const EditBehaviour& behaviour, char16_t ch, const CaretNavigator& nav) {
  if (behaviour.editable == Editable::ReadOnly) return KeyOutcome::Ignored;
  // Must precede FilterTyped, which refuses every character below 0x20.
  if (ch == u'\b') return model.DeleteBackward() ? KeyOutcome::Changed : KeyOutcome::Ignored;
  if (ch == u'\r' || ch == u'\n') {
    if (behaviour.lines != Lines::Multi || behaviour.enter != EnterKey::NewLine) return KeyOutcome::Ignored;
    return Typed(model, u"\r\n", nav);
  }
  const char16_t typed = EditModel::FilterTyped(ch, behaviour.filter, behaviour.letter_case);
  if (!typed) return KeyOutcome::Ignored;
  return Typed(model, std::u16string_view(&typed, 1), nav);
}

KeyOutcome HandleKeyDown(EditModel& model, const EditBehaviour& behaviour, UINT vk, const CaretNavigator& nav) {
  const std::size_t caret = model.Caret();
  switch (vk) {
    case VK_LEFT:
      // A selection collapses to its edge without a further step: from 2..5, Left lands on 2 and
      // Right on 5.
      if (model.HasSelection()) return Moved(model, model.SelStart());
      return Moved(model, model.PrevPosition(caret));
    case VK_RIGHT:
      if (model.HasSelection()) return Moved(model, model.SelEnd());
      return Moved(model, model.NextPosition(caret));
    case VK_HOME:
      return Moved(model, behaviour.lines == Lines::Multi && nav.line_start ? nav.line_start(caret) : 0);
    case VK_END:
      return Moved(model, behaviour.lines == Lines::Multi && nav.line_end ? nav.line_end(caret) : model.Length());
    case VK_UP:
    case VK_DOWN:
      // A single-line edit leaves Up and Down to its parent.
      if (behaviour.lines != Lines::Multi || !nav.vertical) return KeyOutcome::Ignored;
      return Moved(model, nav.vertical(caret, vk == VK_UP ? -1 : 1));
    case VK_DELETE:
      if (behaviour.editable == Editable::ReadOnly) return KeyOutcome::Ignored;
      return model.DeleteForward() ? KeyOutcome::Changed : KeyOutcome::Ignored;
    default:
      return KeyOutcome::Ignored;
  }
}

KeyOutcome HandleBackHotKey(EditModel& model, const EditBehaviour& behaviour, UINT modifiers) {
  if (behaviour.editable == Editable::ReadOnly) return KeyOutcome::Ignored;
  // Tested before MOD_HOLD, so a release that also carries the hold flag does nothing.
  if (modifiers & MOD_KEYUP) return KeyOutcome::Ignored;
  if (modifiers & MOD_HOLD) {
    if (behaviour.back_hold != BackHold::Clears) return KeyOutcome::Ignored;
    return model.Clear() ? KeyOutcome::Changed : KeyOutcome::Ignored;
  }
  return model.DeleteBackward() ? KeyOutcome::Changed : KeyOutcome::Ignored;
}

}  // namespace afx::edit
