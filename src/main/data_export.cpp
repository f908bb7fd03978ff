// Copying the data file to a file of the user's choice.
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>

#include "main/indicator_sticky_notes.h"
#include "quillora/backend/data_file.h"
#include "quillora/info/logger.h"

namespace quillora::app {

void IndicatorStickyNotes::BackupDataFile() {
  std::string target;
  {
    Gtk::FileChooserDialog dialog("Export Data", Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("Save", Gtk::RESPONSE_ACCEPT);
    dialog.set_do_overwrite_confirmation(true);
    const int response = dialog.run();
    target = dialog.get_filename();
    if (response != Gtk::RESPONSE_ACCEPT) return;
  }
  if (target.empty()) return;
  auto content = backend::readWholeFile(NoteSet->expandedDataFile());
  if (!content) {
    QLOG_DEBUG("Export: could not read the data file", {"error", content.error().message()});
    return;
  }
  if (auto error = backend::writeFileAtomically(target, content.value())) {
    QLOG_DEBUG("Export: could not write the copy", {"error", error->message()});
  }
}

namespace {

void showImportError(const std::string& text, const std::string& detail) {
  Gtk::MessageDialog dialog(text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE, true);
  if (!detail.empty()) dialog.set_secondary_text(detail);
  dialog.run();
}

}  // namespace

void IndicatorStickyNotes::ImportDataFile() {
  std::string source;
  {
    Gtk::FileChooserDialog dialog("Import Data", Gtk::FILE_CHOOSER_ACTION_OPEN);
    dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("Open", Gtk::RESPONSE_ACCEPT);
    const int response = dialog.run();
    source = dialog.get_filename();
    if (response != Gtk::RESPONSE_ACCEPT) return;
  }
  if (source.empty()) return;
  auto content = backend::readWholeFile(source);
  if (!content) {
    showImportError("Error importing data.", "");
    return;
  }
  if (auto error = NoteSet->Merge(content.value())) {
    // Readable, but not a data file: nothing was changed.
    showImportError("This file is not a Quillora data file. Nothing was imported.",
                    error->message());
  }
}

}  // namespace quillora::app
