// The tray menu, its note list, and the commands that belong to the application itself.
#include <gtk/gtk.h>

#include <utility>

#include <glibmm/main.h>
#include <gtkmm/separatormenuitem.h>

#include "main/indicator_sticky_notes.h"
#include "main/note_list_labels.h"
#include "main/running_dialogs.h"
#include "main/tray_labels.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/container_utils.h"
#include "quillora/gui/sticky_note.h"

namespace quillora::app {

void IndicatorStickyNotes::createMenu() {
  Menu = std::make_unique<Gtk::Menu>();
  const auto add = [this](const char* label, void (IndicatorStickyNotes::*action)()) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(_(label));
    item->signal_activate().connect(sigc::mem_fun(*this, action));
    Menu->append(*item);
    item->show();
    return item;
  };
  const auto separator = [this] {
    auto* item = Gtk::make_managed<Gtk::SeparatorMenuItem>();
    Menu->append(*item);
    item->show();
  };
  add(labels::kNewNote, &IndicatorStickyNotes::NewNote);
  add(labels::kFindNote, &IndicatorStickyNotes::FindNote);

  auto* noteList = Gtk::make_managed<Gtk::MenuItem>(_(labels::kNoteList));
  NoteListSubmenu = Gtk::make_managed<Gtk::Menu>();
  populateNoteListSubmenu(*NoteListSubmenu);
  noteList->set_submenu(*NoteListSubmenu);
  Menu->append(*noteList);
  noteList->show();
  noteList->signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    populateNoteListSubmenu(*NoteListSubmenu);
    return false;
  });
  recentlyDeleted_ = std::make_unique<RecentlyDeletedMenu>(*NoteSet);
  Menu->append(recentlyDeleted_->item());

  separator();
  add(labels::kShowAll, &IndicatorStickyNotes::ShowAll);
  add(labels::kHideAll, &IndicatorStickyNotes::HideAll);
  separator();
  add(labels::kLockAll, &IndicatorStickyNotes::LockAll);
  add(labels::kUnlockAll, &IndicatorStickyNotes::UnlockAll);
  separator();
  add(labels::kExportData, &IndicatorStickyNotes::ExportDataFile);
  add(labels::kImportData, &IndicatorStickyNotes::ImportDataFile);
  separator();
  add(labels::kAbout, &IndicatorStickyNotes::ShowAbout);
  add(labels::kHelp, &IndicatorStickyNotes::ShowHelp);
  add(labels::kSettings, &IndicatorStickyNotes::ShowSettings);
  separator();
  add(labels::kQuit, &IndicatorStickyNotes::Quit);
}

void IndicatorStickyNotes::populateNoteListSubmenu(Gtk::Menu& menu) {
  gui::destroyChildren(menu);
  if (NoteSet->Notes.empty()) {
    auto* empty = Gtk::make_managed<Gtk::MenuItem>(_("(no notes)"));
    empty->set_sensitive(false);
    menu.append(*empty);
    empty->show();
    return;
  }
  for (const auto& note : NoteSet->Notes) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(noteListLabel(note->Body, note->IsHidden()));
    // Entries name their note by uuid, so a stale entry of a deleted note does nothing.
    item->signal_activate().connect([this, uuid = note->UUID] { showNote(uuid); });
    menu.append(*item);
    item->show();
  }
  menu.show_all();
}

backend::Note* IndicatorStickyNotes::showNote(const std::string& uuid) {
  for (const auto& candidate : NoteSet->Notes) {
    if (candidate->UUID != uuid) continue;
    candidate->ShowForce();
    if (candidate->GUI && candidate->GUI->WinMain) candidate->GUI->WinMain->present();
    // Shown, the note has the keyboard: no focus leaving it would mark it shown here.
    RefreshNoteListSubmenu();
    return candidate.get();
  }
  return nullptr;
}

void IndicatorStickyNotes::RefreshNoteListSubmenu() {
  if (FindWindow) FindWindow->notesChanged();
  if (NoteListSubmenu == nullptr || noteListRefresh_.connected()) return;
  noteListRefresh_ = Glib::signal_idle().connect([this] {
    if (NoteListSubmenu != nullptr) populateNoteListSubmenu(*NoteListSubmenu);
    return false;
  });
}

void IndicatorStickyNotes::RefreshRecentlyDeleted() {
  if (recentlyDeleted_) recentlyDeleted_->refresh();
}

void IndicatorStickyNotes::ShowSettings() {
  auto dialog = settings::NewSettingsDialog(*NoteSet, [this](settings::SettingsDialog& closed) {
    // Its own handler is still running: the dialog goes when the main loop is next idle.
    Glib::signal_idle().connect_once(
        sigc::bind(sigc::mem_fun(*this, &IndicatorStickyNotes::forgetSettingsDialog), &closed));
  });
  // The list keeps the dialog alive until forgetSettingsDialog() drops it.
  if (dialog) settingsDialogs_.push_back(std::move(dialog));
  // Opening the dialog may have repaired stored colours.
  NoteSet->Save();
}

void IndicatorStickyNotes::forgetSettingsDialog(settings::SettingsDialog* closed) {
  // Compares addresses without dereferencing them, so a pointer that is no longer in the list
  // removes nothing.
  std::erase_if(settingsDialogs_, [closed](const auto& open) { return open.get() == closed; });
}

void IndicatorStickyNotes::NewNote() { addNote(""); }

void IndicatorStickyNotes::addNote(const std::string& startupId) {
  backend::Note& added = NoteSet->New();
  if (!added.GUI) return;
  added.GUI->takeFocus();
  // Asked for by another launch the user started (a key, a launcher): its startup id lets the
  // window manager give the new note the keyboard.
  if (!startupId.empty() && added.GUI->WinMain) {
    gtk_window_set_startup_id(added.GUI->WinMain->gobj(), startupId.c_str());
  }
}

void IndicatorStickyNotes::ShowAll() {
  // Must come first, since the next two calls read the note set's all_visible property. When it is
  // true, the secondary-activate target becomes Hide All and the icon the plain one.
  NoteSet->ShowAll();
  connectSecondaryActivate();
  updateIndicatorIcon();
  RefreshNoteListSubmenu();
}

void IndicatorStickyNotes::ToggleAll() {
  // What the middle click does now, which follows the last Show All or Hide All; without a tray
  // icon, what it would do.
  if (middleClickHides_.value_or(backend::isTrue(NoteSet->Properties, "all_visible"))) {
    HideAll();
  } else {
    ShowAll();
  }
}

void IndicatorStickyNotes::perform(Action action, const std::string& startupId) {
  static constexpr std::pair<Action, void (IndicatorStickyNotes::*)()> kDone[] = {
      {Action::ShowAll, &IndicatorStickyNotes::ShowAll},
      {Action::HideAll, &IndicatorStickyNotes::HideAll},
      {Action::Toggle, &IndicatorStickyNotes::ToggleAll}};
  if (action == Action::NewNote) {
    addNote(startupId);
    return;
  }
  if (action == Action::Find) {
    openFindNote(startupId);
    return;
  }
  for (const auto& [known, run] : kDone) {
    if (known == action) (this->*run)();
  }
}

void IndicatorStickyNotes::HideAll() {
  // Same order as in ShowAll(); with all_visible false, the target becomes Show All and the icon
  // the hidden variant.
  NoteSet->HideAll();
  connectSecondaryActivate();
  updateIndicatorIcon();
  RefreshNoteListSubmenu();
}

void IndicatorStickyNotes::setAllLocked(bool locked) {
  for (const auto& note : NoteSet->Notes) note->SetLockedState(locked);
  // Saves once after the loop rather than once for each note.
  Save();
}

void IndicatorStickyNotes::Quit() {
  if (quitting_) return;
  // Set before the dialogs are ended, because their responses can run handlers: a Quit() arriving
  // from one of them returns at once.
  quitting_ = true;
  // Saving comes before any dialog or loop is ended, so it does not depend on how they finish.
  Save();
  // A dialog running its own loop would keep the process alive after the main loop ended.
  endRunningDialogs();
  gtk_main_quit();
}

}  // namespace quillora::app
