// The Find Note window of the tray menu and of `quillora --find`, and the note it finds.
#include <glibmm/main.h>

#include "main/indicator_sticky_notes.h"
#include "main/note_search.h"
#include "quillora/gui/sticky_note.h"

namespace quillora::app {
namespace {

// Selects the first match of `query` in the note's text (its picture counted as a character, as
// the text counts it), in view, with the keyboard in the text.
void selectFirstMatch(gui::StickyNote& window, const std::string& query) {
  if (!window.BBody || window.TxtNote == nullptr) return;
  const Glib::RefPtr<Gtk::TextBuffer>& text = window.BBody;
  if (const auto match =
          firstMatchIn(text->get_slice(text->begin(), text->end(), true).raw(), query)) {
    text->select_range(text->get_iter_at_offset(static_cast<int>(match->end)),
                       text->get_iter_at_offset(static_cast<int>(match->start)));
    window.TxtNote->scroll_to(text->get_insert());
  }
  window.TxtNote->grab_focus();
}

}  // namespace

void IndicatorStickyNotes::openFindNote(const std::string& startupId) {
  if (!FindWindow) {
    FindWindow = FindNoteWindow::create(
        *NoteSet,
        [this](const std::string& uuid, const std::string& query) { showFoundNote(uuid, query); },
        [this] {
          // Its own handler is still running: the window goes when the main loop is next idle,
          // and a new opening meanwhile makes a new one.
          std::shared_ptr<FindNoteWindow> closing(std::move(FindWindow));
          Glib::signal_idle().connect_once([closing]() mutable { closing.reset(); });
        });
    if (!FindWindow) return;
  }
  FindWindow->present(startupId);
}

void IndicatorStickyNotes::showFoundNote(const std::string& uuid, const std::string& query) {
  backend::Note* note = showNote(uuid);
  if (note != nullptr && note->GUI) selectFirstMatch(*note->GUI, query);
}

}  // namespace quillora::app
