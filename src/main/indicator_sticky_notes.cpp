#include "main/indicator_sticky_notes.h"

#include <gtkmm/messagedialog.h>

#include <cstdio>
#include <ctime>

#include "quillora/backend/data_file.h"
#include "quillora/backend/unreadable_file.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"

namespace quillora::app {
namespace {

// Asks whether to back up a data file that could not be read, telling where it is now; true
// for "Backup".
bool askToBackUpUnreadableDataFile(const std::string& whereItIs) {
  Gtk::MessageDialog dialog(_("Error reading data file. Do you want to backup the current data?"),
                            false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_NONE, true);
  dialog.set_secondary_text(whereItIs);
  dialog.add_button(_("Cancel"), Gtk::RESPONSE_REJECT);
  dialog.add_button(_("Backup"), Gtk::RESPONSE_ACCEPT);
  return dialog.run() == Gtk::RESPONSE_ACCEPT;
}

}  // namespace

IndicatorStickyNotes::IndicatorStickyNotes(const Args& arguments, const std::string& dataFile)
    : args(arguments),
      DataFile(dataFile),
      NoteSet(std::make_unique<backend::NoteSet>(dataFile, this)) {}

std::unique_ptr<IndicatorStickyNotes> IndicatorStickyNotes::create(const Args& args,
                                                                   const std::string& dataFile) {
  std::unique_ptr<IndicatorStickyNotes> app(new IndicatorStickyNotes(args, dataFile));
  app->openDataFile();
  // Before the tray lists them.
  app->NoteSet->deletedNotes().removeExpired(std::time(nullptr));
  for (const auto& note : app->NoteSet->Notes) note->Show();
  // Copies a sync engine left while the program was not running, then whatever comes.
  app->NoteSet->takeConflictCopies();
  app->NoteSet->watchDataFile();
  std::vector<Gtk::Window*> shown;
  for (const auto& note : app->NoteSet->Notes) {
    if (note->GUI && note->GUI->WinMain && note->GUI->WinMain->get_visible()) {
      shown.push_back(note->GUI->WinMain.get());
    }
  }
  app->indicatorStart_ = std::make_unique<FirstMap>(
      shown, [application = app.get()] { application->createIndicator(); });
  return app;
}

void IndicatorStickyNotes::openDataFile() {
  const Status opened = NoteSet->Open();
  if (!opened) return;
  if (!opened->is(Error::Kind::NotFound)) {
    QLOG_DEBUG("Open: data file could not be read", {"error", opened->message()});
    // The fresh set is about to be written where the unreadable file is: it is moved aside
    // first, so that the user can be told where it went.
    const std::string path = NoteSet->expandedDataFile();
    auto kept = backend::keepUnreadableFile(path);
    std::string whereItIs;
    if (kept) {
      QLOG_DEBUG("Open: kept the unreadable data file", {"path", kept.value()});
      whereItIs = info::substitute(_("The unreadable file is kept as %1."), {kept.value()});
    } else {
      QLOG_DEBUG("Open: could not keep the unreadable data file",
                 {"error", kept.error().message()});
      // Its bytes are nowhere else: this run must not write over them.
      NoteSet->refuseSaving("the unreadable data file " + path + " could not be kept aside");
      whereItIs = info::substitute(_("The data file %1 could not be read, nor kept aside (%2); it "
                                     "will not be written over, so nothing is saved in this run."),
                                   {path, kept.error().message()});
    }
    std::fprintf(stderr, "%s\n", whereItIs.c_str());
    if (askToBackUpUnreadableDataFile(whereItIs)) BackupDataFile(kept ? kept.value() : path);
  }
  NoteSet->LoadFresh();
}

void IndicatorStickyNotes::Save() {
  for (const auto& note : NoteSet->Notes) {
    if (note->GUI) note->GUI->UpdateNote();
  }
  NoteSet->Save();
}

}  // namespace quillora::app
