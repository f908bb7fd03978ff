#include "quillora/gui/text_history.h"

#include <gtk/gtk.h>

#include <mutex>

#include <gtksourceviewmm/init.h>

namespace quillora::gui {
namespace {

void initSourceViewOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Gsv::init(); });
}

}  // namespace

HistoryStep historyStepOf(guint keyval, guint state) {
  const guint modifiers = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK |
                                   GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK);
  const guint key = gdk_keyval_to_lower(keyval);
  if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_z) return HistoryStep::Undo;
  if (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_z) {
    return HistoryStep::Redo;
  }
  if (modifiers == GDK_CONTROL_MASK && key == GDK_KEY_y) return HistoryStep::Redo;
  return HistoryStep::None;
}

TextHistory::TextHistory(const Glib::RefPtr<Gtk::TextTagTable>& tags) {
  initSourceViewOnce();
  buffer_ = Gsv::Buffer::create(tags);
  buffer_->set_highlight_matching_brackets(false);
  // Every typed character, cut or paste is one user action.
  buffer_->signal_begin_user_action().connect(
      sigc::mem_fun(*this, &TextHistory::onBeginUserAction));
}

void TextHistory::changeWithoutHistory(const std::function<void()>& change) {
  buffer_->begin_not_undoable_action();
  change();
  buffer_->end_not_undoable_action();
}

void TextHistory::forget() {
  if (takingStep_) {
    forgetAfterStep_ = true;
    return;
  }
  changeWithoutHistory([] {});
}

void TextHistory::undo() {
  if (buffer_->can_undo()) takeStep(HistoryStep::Undo);
  stepEnded_ = true;
}

void TextHistory::redo() {
  if (buffer_->can_redo()) takeStep(HistoryStep::Redo);
  stepEnded_ = true;
}

void TextHistory::takeStep(HistoryStep step) {
  // The undo manager must not be reset in the middle of its own step.
  takingStep_ = true;
  if (step == HistoryStep::Undo) {
    buffer_->undo();
  } else {
    buffer_->redo();
  }
  takingStep_ = false;
  if (forgetAfterStep_) {
    forgetAfterStep_ = false;
    forget();
  }
}

void TextHistory::onBeginUserAction() {
  const guint32 now = gtk_get_current_event_time();
  const bool paused =
      now != GDK_CURRENT_TIME && lastKeyTime_ != 0 && now - lastKeyTime_ >= kPauseMs;
  if (paused || stepEnded_) endStep();
  stepEnded_ = false;
  if (now != GDK_CURRENT_TIME) lastKeyTime_ = now;
}

// The default undo manager merges no typing across the point where the buffer was last marked
// unmodified (its "saved location"); nothing else in the program reads that flag.
void TextHistory::endStep() { buffer_->set_modified(false); }

}  // namespace quillora::gui
