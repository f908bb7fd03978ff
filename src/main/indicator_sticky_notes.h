#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <sigc++/trackable.h>

#include "main/command_line.h"
#include "main/find_note_window.h"
#include "main/first_map.h"
#include "main/recently_deleted_menu.h"
#include "quillora/backend/indicator_hooks.h"
#include "quillora/backend/note_set.h"
#include "quillora/settings/settings_dialog.h"

namespace quillora::app {

// The application object: owns the note set for the whole run.
class IndicatorStickyNotes final : public backend::IndicatorHooks, public sigc::trackable {
 public:
  // NewIndicatorStickyNotes: opens the data file (or starts a fresh set) and shows the notes.
  static std::unique_ptr<IndicatorStickyNotes> create(const Args& args,
                                                      const std::string& dataFile);

  IndicatorStickyNotes(const IndicatorStickyNotes&) = delete;
  IndicatorStickyNotes& operator=(const IndicatorStickyNotes&) = delete;
  ~IndicatorStickyNotes() override;

  Args args;
  std::string DataFile;
  std::unique_ptr<backend::NoteSet> NoteSet;

  // The tray indicator (an AppIndicator) and its menu; empty until createIndicator, which runs
  // right after the first note window is mapped.
  void* Indicator = nullptr;
  std::unique_ptr<Gtk::Menu> Menu;
  Gtk::Menu* NoteListSubmenu = nullptr;
  // The Find Note window while it is open.
  std::unique_ptr<FindNoteWindow> FindWindow;

  // Has every note window copy its state into its note, then saves the set.
  void Save();
  // Removes the tray icon's files from the temporary directory (the destructor does too).
  void removeIconFiles();

  // Tray indicator and its icon.
  void createIndicator();
  std::string getIndicatorIconPath();
  std::string getIndicatorIconPathForIcon(const std::string& name, const std::string& data);
  void updateIndicatorIcon();
  void connectSecondaryActivate();

  // Tray menu and the commands that are the application's own.
  void createMenu();
  void populateNoteListSubmenu(Gtk::Menu& menu);
  void RefreshNoteListSubmenu() override;
  void RefreshRecentlyDeleted() override;
  void ShowSettings() override;
  void NewNote();
  // Opens the Find Note window, or raises the one that is open.
  void FindNote() { openFindNote(""); }
  void ShowAll();
  void HideAll();
  // Hides all notes when all are shown, else shows them all: the tray's middle click.
  void ToggleAll();
  // An action asked for on the command line, by this launch or another one.
  // `startupId`: what the launch that asked was started with (see `launchStartupId`).
  void perform(Action action, const std::string& startupId = "");
  void LockAll() { setAllLocked(true); }
  void UnlockAll() { setAllLocked(false); }
  // The one way the run ends (the tray's Quit, SIGINT, SIGTERM), whatever is open: saves, ends
  // every running dialog and leaves the main loop, after which the caller saves once more.
  void Quit();

  // Export, import and backup of the data file. The backup copies `source` (the data file, or
  // where an unreadable one was kept) to a file the user chooses.
  void BackupDataFile(const std::string& source);
  void ExportDataFile() { BackupDataFile(NoteSet->expandedDataFile()); }
  void ImportDataFile();

  // About and Help.
  void ShowAbout();
  void ShowHelp();

 private:
  // A new note with the keyboard; `startupId` as for `perform`.
  void addNote(const std::string& startupId);
  // The Find Note window with the keyboard; `startupId` as for `perform`.
  void openFindNote(const std::string& startupId);
  // Shows the note `uuid` (hidden or not), raised, with the first match of `query` selected.
  void showFoundNote(const std::string& uuid, const std::string& query);
  // Shows the note `uuid` and raises it; none when the set no longer holds it.
  backend::Note* showNote(const std::string& uuid);
  IndicatorStickyNotes(const Args& arguments, const std::string& dataFile);
  void openDataFile();
  void setAllLocked(bool locked);
  void installIconFile(const std::string& path);
  void installFallbackIcon();
  void forgetSettingsDialog(settings::SettingsDialog* closed);

  bool quitting_ = false;
  // Whether the tray's middle click hides every note (else it shows them); none without a tray.
  std::optional<bool> middleClickHides_;
  // The tray indicator comes once the first note is on screen.
  std::unique_ptr<FirstMap> indicatorStart_;
  // A rebuild of the note list waiting for the main loop: many changes at once (every window
  // mapped at start) rebuild it once.
  sigc::connection noteListRefresh_;
  // The submenu of the notes deleted lately; empty until createMenu.
  std::unique_ptr<RecentlyDeletedMenu> recentlyDeleted_;
  // The open Settings dialogs; each goes once it has answered.
  std::vector<std::unique_ptr<settings::SettingsDialog>> settingsDialogs_;
  // The temporary folder holding the icon now shown; removed when it is replaced and at exit.
  std::string iconDirectory_;
};

}  // namespace quillora::app
