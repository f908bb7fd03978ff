/*
 * Builds the submenu of deleted-note copies from the set's store and carries out what its entries
 * ask for. The constructor and an idle callback share one rebuild, which throws the old entries
 * away and lists the store afresh, so no entry is updated in place. Choosing an entry restores its
 * copy by file name; emptying runs a modal question first and requests a rebuild afterwards.
 */
#include "main/recently_deleted_menu.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separatormenuitem.h>

#include "main/note_list_labels.h"
#include "main/tray_labels.h"
#include "quillora/gui/container_utils.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/translation.h"

namespace quillora::app {
namespace {

// Asks before the copies go for good; true for the destructive answer.
bool askToEmpty() {
  Gtk::MessageDialog dialog(_("Remove every recently deleted note for good?"), false,
                            Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  dialog.set_secondary_text(_("They cannot be brought back afterwards."));
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_REJECT);
  Gtk::Button* remove = dialog.add_button(_("Remove All"), Gtk::RESPONSE_ACCEPT);
  remove->get_style_context()->add_class("destructive-action");
  dialog.set_default_response(Gtk::RESPONSE_REJECT);
  // Closing the dialog gives a response other than ACCEPT, as does the delete event sent by
  // endRunningDialogs, so both count as a refusal.
  return dialog.run() == Gtk::RESPONSE_ACCEPT;
}

}  // namespace

RecentlyDeletedMenu::RecentlyDeletedMenu(backend::NoteSet& set)
    : set_(set),
      item_(Gtk::make_managed<Gtk::MenuItem>(_(labels::kRecentlyDeleted))),
      submenu_(Gtk::make_managed<Gtk::Menu>()) {
  populate();
  item_->set_submenu(*submenu_);
  item_->show();
}

void RecentlyDeletedMenu::refresh() {
  // The connection lasts while an idle call is pending; returning false ends it, so a later
  // request can schedule again. The delay matters because restore and empty run inside an entry's
  // activate signal, and populate would destroy that entry in mid-emission. track_obj drops the
  // call if this object goes first.
  if (refresh_.connected()) return;
  refresh_ = Glib::signal_idle().connect(sigc::track_obj(
      [this] {
        populate();
        return false;
      },
      *this));
}

void RecentlyDeletedMenu::populate() {
  gui::destroyChildren(*submenu_);
  const std::vector<backend::DeletedNote> copies = set_.deletedNotes().list();
  if (copies.empty()) {
    auto* none = Gtk::make_managed<Gtk::MenuItem>(_("(none)"));
    none->set_sensitive(false);
    submenu_->append(*none);
  }
  for (const auto& copy : copies) {
    auto* entry = Gtk::make_managed<Gtk::MenuItem>(recentlyDeletedLabel(copy.body, copy.deleted));
    // Entries name their copy by file: a stale one whose copy went does nothing.
    entry->signal_activate().connect(
        sigc::bind(sigc::mem_fun(*this, &RecentlyDeletedMenu::restore), copy.fileName));
    submenu_->append(*entry);
  }
  if (!copies.empty()) {
    submenu_->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
    auto* empty = Gtk::make_managed<Gtk::MenuItem>(_("Empty"));
    empty->signal_activate().connect(sigc::mem_fun(*this, &RecentlyDeletedMenu::empty));
    submenu_->append(*empty);
  }
  // New GTK 3 widgets start hidden, so each rebuild has to show its entries.
  submenu_->show_all();
}

void RecentlyDeletedMenu::restore(const std::string& fileName) {
  backend::Note* note = set_.restoreDeleted(fileName);
  // Nothing came back for this file name, so the entry is stale and a rebuild drops it.
  if (note == nullptr) {
    refresh();
    return;
  }
  if (note->GUI && note->GUI->WinMain) note->GUI->WinMain->present();
}

void RecentlyDeletedMenu::empty() {
  // Only what was there when the question was asked: a note deleted while it waits stays.
  backend::DeletedNotes store = set_.deletedNotes();
  const std::vector<std::string> asked = store.fileNames();
  if (!askToEmpty()) return;
  if (auto error = store.remove(asked)) {
    std::fprintf(
        stderr, "quillora: %s\n",
        info::substitute(_("could not remove the recently deleted notes: %1"), {error->message()})
            .c_str());
  }
  refresh();
}

}  // namespace quillora::app
