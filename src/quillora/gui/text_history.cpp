#include "quillora/gui/text_history.h"

#include <gtk/gtk.h>

#include <mutex>

namespace quillora::gui {
namespace {

// A source buffer loads the style schemes on the disk as it is made, to colour code it never
// holds; the notes' text view is no source view, so no scheme shows anywhere.
void keepStyleSchemesUnloadedOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const gchar* const nowhere[] = {nullptr};
    gtk_source_style_scheme_manager_set_search_path(gtk_source_style_scheme_manager_get_default(),
                                                    const_cast<gchar**>(nowhere));
  });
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
  keepStyleSchemesUnloadedOnce();
  buffer_ = Glib::wrap(GTK_TEXT_BUFFER(gtk_source_buffer_new(tags->gobj())), false);
  gtk_source_buffer_set_highlight_matching_brackets(source(), FALSE);
  // Every typed character, cut or paste is one user action.
  buffer_->signal_begin_user_action().connect(
      sigc::mem_fun(*this, &TextHistory::onBeginUserAction));
}

void TextHistory::changeWithoutHistory(const std::function<void()>& change) {
  gtk_source_buffer_begin_not_undoable_action(source());
  change();
  gtk_source_buffer_end_not_undoable_action(source());
}

void TextHistory::forget() {
  if (takingStep_) {
    forgetAfterStep_ = true;
    return;
  }
  changeWithoutHistory([] {});
}

void TextHistory::undo() {
  if (gtk_source_buffer_can_undo(source())) takeStep(HistoryStep::Undo);
  stepEnded_ = true;
}

void TextHistory::redo() {
  if (gtk_source_buffer_can_redo(source())) takeStep(HistoryStep::Redo);
  stepEnded_ = true;
}

void TextHistory::takeStep(HistoryStep step) {
  // The undo manager must not be reset in the middle of its own step.
  takingStep_ = true;
  if (step == HistoryStep::Undo) {
    gtk_source_buffer_undo(source());
  } else {
    gtk_source_buffer_redo(source());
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
