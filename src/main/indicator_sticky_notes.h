#pragma once

#include <memory>
#include <string>

#include "main/command_line.h"
#include "quillora/backend/indicator_hooks.h"
#include "quillora/backend/note_set.h"

namespace quillora::app {

// The application object: owns the note set for the whole run.
class IndicatorStickyNotes final : public backend::IndicatorHooks {
 public:
  // NewIndicatorStickyNotes: opens the data file (or starts a fresh set) and shows the notes.
  static std::unique_ptr<IndicatorStickyNotes> create(const Args& args,
                                                      const std::string& dataFile);

  IndicatorStickyNotes(const IndicatorStickyNotes&) = delete;
  IndicatorStickyNotes& operator=(const IndicatorStickyNotes&) = delete;

  Args args;
  std::string DataFile;
  std::unique_ptr<backend::NoteSet> NoteSet;

  // Has every note window copy its state into its note, then saves the set.
  void Save();

  // Asks the user for a target file and copies the data file there.
  void BackupDataFile();
  void ExportDataFile() { BackupDataFile(); }

  // The tray menu does not exist yet while notes load, so a refresh then does nothing.
  void RefreshNoteListSubmenu() override {}
  void ShowSettings() override {}

 private:
  IndicatorStickyNotes(const Args& arguments, const std::string& dataFile);
  void openDataFile();
};

}  // namespace quillora::app
