#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillora/backend/daily_backup.h"
#include "quillora/backend/debounced_save.h"
#include "quillora/backend/deleted_notes.h"
#include "quillora/backend/indicator_hooks.h"
#include "quillora/backend/note.h"
#include "quillora/backend/outside_changes.h"
#include "quillora/info/error.h"

namespace quillora::gui {
class IconPictures;
class StyleSheets;
class WorkAreas;
}  // namespace quillora::gui

namespace quillora::backend {

class JsonOutput;
class DataFileWatch;

// The whole store: the notes, the set's properties and the categories, kept in one data file.
class NoteSet {
 public:
  // NewNoteSet: an empty set for that data file; `indicator` may be null.
  NoteSet(std::string dataFile, IndicatorHooks* indicator);
  // The windows go first: while they do, they may still ask the set for a save.
  ~NoteSet();
  NoteSet(const NoteSet&) = delete;
  NoteSet& operator=(const NoteSet&) = delete;

  std::vector<std::unique_ptr<Note>> Notes;
  nlohmann::json Properties = nlohmann::json::object();
  nlohmann::json Categories = nlohmann::json::object();
  std::string DataFile;  // may begin with "~", expanded at each use
  IndicatorHooks* Indicator;

  // Makes the window of a note that is shown; empty for a set used without any display.
  std::function<std::unique_ptr<gui::StickyNote>(Note&)> makeWindow;
  // The button icons the set's windows share, made by the first window that needs them.
  std::shared_ptr<gui::IconPictures> iconPictures;
  std::shared_ptr<gui::StyleSheets> styleSheets;
  std::shared_ptr<gui::WorkAreas> workAreas;

  // Data file form.
  Status Loads(std::string_view text);
  std::string Dumps();
  // The data file text of the set, written piece by piece to `out` (Dumps and Save share it).
  Status writeDocument(JsonOutput& out);

  // Data file.
  std::string expandedDataFile() const;
  Status Open();
  Status Save();
  // Saves once the windows that ask have been still for a moment (moves and resizes); any
  // other save takes a pending one with it.
  void saveSoon(const void* asker) { debouncedSave_.request(asker); }
  // The asker's window went or was hidden: its request no longer holds.
  void withdrawSaveSoon(const void* asker) { debouncedSave_.withdraw(asker); }
  bool saveSoonPending() const { return debouncedSave_.pending(); }
  // From now on Save writes nothing and answers with `reason`: the data file holds something
  // that must not be written over (an unreadable file that could not be kept aside).
  void refuseSaving(std::string reason) { saveRefusal_ = std::move(reason); }

  // Changes made outside the program. Merges what others changed in the data file since the
  // program last read or wrote it, then saves at once when the result is not what the file
  // holds. Runs when the file changes, and before every save.
  void takeOutsideChanges();
  // Merges a sync engine's copy of the data file (adding and changing notes, never deleting
  // one), then moves it into the backups folder. False when it cannot be read yet.
  bool takeConflictCopy(const std::string& path);
  // Every conflict copy now beside the data file.
  void takeConflictCopies();
  // From now on, changes to the data file and conflict copies appearing beside it are taken
  // as they come.
  void watchDataFile();
  // The file that really holds the notes: the data file with its links followed.
  std::string realDataFile() const;

  // The copies of the notes deleted lately, kept beside the real data file.
  DeletedNotes deletedNotes() const;
  // Keeps a copy of `note` as a save would write it, its window's text and geometry included. A
  // failure stops nothing: it is said once per run on standard error.
  void keepDeletedCopy(Note& note);
  // Brings back the note kept as `fileName`: shown, saved at once, then its copy removed. A note
  // already back in the set (a sync or an import brought its uuid) is shown instead, and its copy
  // removed. Null when there is no such copy, or when the note went again meanwhile.
  Note* restoreDeleted(const std::string& fileName);

  void LoadFresh();
  void initializeDefaultCategories();
  Status Merge(std::string_view text);
  Note& New();

  bool HasCategory(const std::string& id) const;
  std::optional<nlohmann::json> GetCategoryProperty(const std::string& category,
                                                    const std::string& key) const;

  // Visibility of all notes.
  void ShowAll();
  void HideAll();

  // Position of `note` in Notes, or -1.
  int indexOf(const Note& note) const;
  // Takes the first entry that is this very note out of Notes (null when absent).
  std::unique_ptr<Note> remove(const Note& note);

 private:
  // Merges the data file's outside changes into the set; true when the result must be written.
  bool mergeOutside(bool beforeSave);
  // Merges an outside document into the set and makes it the base, the file now being the one
  // of `identity`; true when the result is not what the document holds.
  bool mergeDocument(nlohmann::json document, DocumentVersion version,
                     std::optional<FileIdentity> identity);
  // A file a save found in place of the one it merged, and kept aside at `path`: merged, then
  // removed. False when it cannot be read (it stays where it is).
  bool takeDisplaced(const std::string& path, std::optional<FileIdentity> written);
  // Keeps an unreadable data file left by others aside before a save replaces it.
  Status keepUnreadableBeforeSave(const std::string& path);
  // The set as the merge sees it: windows' unsaved text and geometry copied into their notes.
  HereDocument hereDocument();
  // The notes, categories and properties as they stand in memory.
  DocumentVersion storedVersion() const;
  void applyMerge(MergePlan& plan);
  // Whether a file shares a note with the one the program last read or wrote.
  bool descendsFromBase(const DocumentVersion& outside) const;
  void loadDocument(nlohmann::json& document);

  OutsideChanges outside_;
  std::unique_ptr<DataFileWatch> watch_;
  // An unreadable outside file is told about once, until the next good one; the problem
  // stays while it is there.
  bool unreadableSaid_ = false;
  std::optional<std::string> unreadableOutside_;
  std::optional<std::string> saveRefusal_;
  DailyBackup dailyBackup_;
  bool deletedCopyFailureSaid_ = false;
  DebouncedSave debouncedSave_;
};

}  // namespace quillora::backend
