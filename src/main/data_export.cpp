// Copying the data file to a file of the user's choice.
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>

#include "main/indicator_sticky_notes.h"
#include "quillora/backend/data_file.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"

namespace quillora::app {

namespace {

// A modal error message of its own, with the reason underneath when there is one.
void showError(const std::string& text, const std::string& detail) {
  Gtk::MessageDialog dialog(text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE, true);
  if (!detail.empty()) dialog.set_secondary_text(detail);
  dialog.run();
}

// The file the user chooses to export to; empty when they chose none.
std::string chooseExportTarget() {
  Gtk::FileChooserDialog dialog(_("Export Data"), Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(_("Save"), Gtk::RESPONSE_ACCEPT);
  dialog.set_do_overwrite_confirmation(true);
  const int response = dialog.run();
  return response == Gtk::RESPONSE_ACCEPT ? dialog.get_filename() : std::string();
}

}  // namespace

void IndicatorStickyNotes::BackupDataFile(const std::string& source) {
  const std::string target = chooseExportTarget();
  if (target.empty()) return;
  // The user takes a finished export for a copy of their notes: one that failed must say so.
  auto content = backend::readWholeFile(source);
  if (!content) {
    QLOG_DEBUG("Export: could not read the data file", {"error", content.error().message()});
    showError(_("Error exporting data."), content.error().message());
    return;
  }
  if (auto error = backend::writeFileAtomically(target, content.value())) {
    QLOG_DEBUG("Export: could not write the copy", {"error", error->message()});
    showError(_("Error exporting data."), error->message());
  }
}

void IndicatorStickyNotes::ImportDataFile() {
  std::string source;
  {
    Gtk::FileChooserDialog dialog(_("Import Data"), Gtk::FILE_CHOOSER_ACTION_OPEN);
    dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
    dialog.add_button(_("Open"), Gtk::RESPONSE_ACCEPT);
    const int response = dialog.run();
    source = dialog.get_filename();
    if (response != Gtk::RESPONSE_ACCEPT) return;
  }
  if (source.empty()) return;
  auto content = backend::readWholeFile(source);
  if (!content) {
    showError(_("Error importing data."), "");
    return;
  }
  if (auto error = NoteSet->Merge(content.value())) {
    // Readable, but not a data file: nothing was changed.
    showError(_("This file is not a Quillora data file. Nothing was imported."), error->message());
    return;
  }
  // A tray host shows the list it was last given: no pointer entering the item tells us.
  RefreshNoteListSubmenu();
}

}  // namespace quillora::app
