#pragma once

#include <gdk/gdk.h>
#include <glib.h>

#include <functional>

#include <gtkmm/textbuffer.h>
#include <gtksourceview/gtksource.h>
#include <sigc++/trackable.h>

namespace quillora::gui {

// What a key press asks of a note's edit history.
enum class HistoryStep { None, Undo, Redo };

// Control+Z undoes; Control+Shift+Z and Control+Y redo. Other modifiers make it no step.
HistoryStep historyStepOf(guint keyval, guint state);

// A note's text with its edit history. Typed characters are grouped as a text editor groups
// them: a word boundary, or a pause between the key presses, starts a new step.
class TextHistory : public sigc::trackable {
 public:
  // Key presses this far apart (by their event times) do not share an undo step.
  static constexpr guint32 kPauseMs = 1000;

  explicit TextHistory(const Glib::RefPtr<Gtk::TextTagTable>& tags);
  TextHistory(const TextHistory&) = delete;
  TextHistory& operator=(const TextHistory&) = delete;

  // A source buffer for its undo manager, used through the library's C interface: the C++
  // binding's set-up costs every start time and memory for nothing else.
  const Glib::RefPtr<Gtk::TextBuffer>& buffer() const { return buffer_; }

  // Runs `change` outside the history, which is empty afterwards: what it did (a loaded text, a
  // picture put in or taken out) is never undone, and no older step applies to the new text.
  void changeWithoutHistory(const std::function<void()>& change);
  // Empties the history; asked for while an undo or redo runs, once that is done.
  void forget();

  // Each does nothing when there is no step to take.
  void undo();
  void redo();

 private:
  void onBeginUserAction();

  void endStep();

  GtkSourceBuffer* source() const { return GTK_SOURCE_BUFFER(buffer_->gobj()); }

  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  guint32 lastKeyTime_ = 0;
  // Runs an undo or redo step of the undo manager.
  void takeStep(HistoryStep step);

  bool takingStep_ = false;
  bool forgetAfterStep_ = false;
  // An undo or redo came last: what is typed next is a step of its own.
  bool stepEnded_ = false;
};

}  // namespace quillora::gui
