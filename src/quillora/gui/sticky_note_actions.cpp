// The New Note and Delete buttons, and a close request from outside.
#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/translation.h"

namespace quillora::gui {

void StickyNote::onAdd() {
  backend::Note& added = NoteSet->New();
  added.Category = Note->Category;
  if (added.GUI && added.GUI->WinMain) {
    added.GUI->LoadCSS();
    added.GUI->UpdateFont();
    added.GUI->PopulateMenu();
    added.GUI->takeFocus();
  }
}

void StickyNote::onDelete() {
  NoteSet->withdrawSaveSoon(this);
  // The question runs a loop of its own, in which the note may go (deleted on another
  // computer and merged in meanwhile).
  const std::weak_ptr<const bool> alive = alive_;
  int response = Gtk::RESPONSE_NONE;
  {
    Gtk::MessageDialog dialog(*WinMain, _("Are you sure you want to delete this note?"), false,
                              Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    dialog.add_button(_("Cancel"), Gtk::RESPONSE_REJECT);
    dialog.add_button(_("Delete"), Gtk::RESPONSE_ACCEPT);
    response = dialog.run();
  }
  if (alive.expired() || response != Gtk::RESPONSE_ACCEPT) return;
  deleteNoteAndWindow();
}

bool StickyNote::onWindowDelete(GdkEventAny*) {
  // A close from outside (Alt+F4, a frame's close button, a desktop logging out) must never
  // destroy a note: it is hidden exactly as the menu's Hide does. Only Delete deletes.
  Note->SetHiddenState(true);
  return true;
}

void StickyNote::deleteNoteAndWindow() {
  NoteSet->withdrawSaveSoon(this);
  std::unique_ptr<backend::Note> removed = Note->Delete();
  if (WinMain) WinMain->hide();
  if (!removed) return;
  // This very window is running the handler: the note and its window go once the main loop
  // has control again.
  std::shared_ptr<backend::Note> last(std::move(removed));
  Glib::signal_idle().connect_once([last]() mutable { last.reset(); });
}

}  // namespace quillora::gui
