// The note set's side of changes made to its data file outside the program.
#include <glibmm/main.h>

#include <unistd.h>

#include <cstdio>
#include <unordered_map>

#include "quillora/backend/conflict_copies.h"
#include "quillora/backend/daily_backup.h"
#include "quillora/backend/data_file_watch.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/link_resolution.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/unreadable_file.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"

namespace quillora::backend {

using nlohmann::json;

namespace {

// Which notes a merge splits, takes, adjusts, adds and removes: what one needs to tell why two
// computers ended apart.
void logPlan(const char* where, const MergePlan& plan) {
  // Returns before the JSON lists are built, so a merge costs nothing here unless debug logging is
  // on.
  if (!info::logEnabled(info::LogLevel::Debug)) return;
  json split = json::array();
  // A note kept here under a new identity is logged as "old->new", which lets the logs of two
  // computers be matched by uuid.
  for (const auto& keep : plan.keepHereAs) split.push_back(keep.uuid + "->" + keep.newUuid);
  json taken = json::array();
  for (const auto& take : plan.takes) taken.push_back(take.uuid);
  json adjusted = json::array();
  for (const auto& adjust : plan.adjusts) adjusted.push_back(adjust.uuid);
  json added = json::array();
  for (const auto& addition : plan.adds) added.push_back(addition.note.value("uuid", ""));
  QLOG_DEBUG(where, {"kept_here_as", split}, {"taken", taken}, {"adjusted", adjusted},
             {"added", added}, {"removed", json(plan.removes)},
             {"differs_from_outside", plan.differsFromOutside});
}

}  // namespace

// Falls back to the expanded path when the links cannot be resolved. The watch, the outside check,
// the search for conflict copies and the backup folder all start from this path, so they agree on
// one file even when the setting names a symlink.
std::string NoteSet::realDataFile() const {
  const std::string path = expandedDataFile();
  auto resolved = resolveSymlinks(path);
  return resolved ? resolved.value() : path;
}

// The callback captures this set, and watch_ owns the watch; a second call replaces the first. The
// data file is taken before the conflict copies, so that those are merged into its latest notes.
void NoteSet::watchDataFile() {
  watch_ = std::make_unique<DataFileWatch>(realDataFile(), [this] {
    takeOutsideChanges();
    takeConflictCopies();
  });
}

// Nothing is merged while saveRefusal_ is set. Otherwise a save follows only when the merged notes
// differ from the file; a change taken over whole needs no writing back.
void NoteSet::takeOutsideChanges() {
  if (saveRefusal_) return;
  if (mergeOutside(false)) Save();
}

// Returns true only when a merge took place and its result differs from the file, so that it has
// to be written. An unchanged or unreadable file gives false and leaves the notes alone.
// beforeSave only goes into the log.
bool NoteSet::mergeOutside(bool beforeSave) {
  const std::string path = realDataFile();
  OutsideChanges::Check check = outside_.check(path);
  switch (check.outcome) {
    case OutsideChanges::Outcome::Unchanged:
      unreadableOutside_.reset();
      return false;
    case OutsideChanges::Outcome::Unreadable:
      // Kept for keepUnreadableBeforeSave, which sets the file aside only while this holds a
      // value. The message to the user has its own flag, so repeated checks of the same broken
      // file print it once.
      unreadableOutside_ = check.problem;
      if (!unreadableSaid_) {
        unreadableSaid_ = true;
        std::fprintf(stderr, "quillora: %s\n",
                     info::substitute(_("the data file %1 was changed outside Quillora and cannot "
                                        "be read (%2); the notes are kept, and it is read again "
                                        "when it changes"),
                                      {path, check.problem})
                         .c_str());
      }
      return false;
    case OutsideChanges::Outcome::Changed:
      break;
  }
  // A readable change ends the unreadable spell: the next broken file is announced again, and
  // nothing is left to set aside before a save.
  unreadableSaid_ = false;
  unreadableOutside_.reset();
  QLOG_DEBUG("takeOutsideChanges: merging the data file changed outside", {"path", path},
             {"before_save", beforeSave});
  return mergeDocument(std::move(check.document), std::move(check.version), check.identity);
}

// Merges a data file found at path during a save, then deletes it; a file that cannot be used
// stays there and gives false. The identity in written is what the next check compares with the
// real data file, not with path.
bool NoteSet::takeDisplaced(const std::string& path, std::optional<FileIdentity> written) {
  auto content = readWholeFile(path);
  // A read error is carried into parsed, so the one test below covers a failed read, bad JSON and
  // a missing list of notes. Its order matters: the value is touched only once parsing is known to
  // have succeeded.
  auto parsed = content ? parseJsonObject(content.value()) : Expected<json>(content.error());
  if (!parsed || !parsed.value().contains("notes") || !parsed.value()["notes"].is_array()) {
    std::fprintf(stderr, "quillora: %s\n",
                 info::substitute(_("a data file that arrived while the notes were saved cannot "
                                    "be read; it is kept as %1"),
                                  {path})
                     .c_str());
    return false;
  }
  // Taken before the document is moved into the merge, which leaves nothing to read it from.
  DocumentVersion version = documentVersion(parsed.value());
  mergeDocument(std::move(parsed.value()), std::move(version), written);
  ::unlink(path.c_str());
  return true;
}

// Merges against the old base, changes the notes, and only then makes the outside version the new
// base. Remembering it earlier would make the file look unchanged to the merge. The result says
// whether the notes now differ from the file.
bool NoteSet::mergeDocument(json document, DocumentVersion version,
                            std::optional<FileIdentity> identity) {
  const std::string path = realDataFile();
  const HereDocument here = hereDocument();
  // A file that shares no note with the one it replaced (another computer's first start, a
  // stranger's file) did not delete this side's notes: it is added, as a conflict copy is.
  const OutsideKind kind =
      descendsFromBase(version) ? OutsideKind::DataFile : OutsideKind::ConflictCopy;
  if (kind == OutsideKind::ConflictCopy) {
    std::fprintf(stderr, "quillora: %s\n",
                 info::substitute(_("the data file %1 was replaced by one that shares no note "
                                    "with it; its notes are added to yours and none is deleted"),
                                  {path})
                     .c_str());
  }
  MergePlan plan = mergeThreeWays(outside_.base(), std::move(document), here, kind);
  logPlan("mergeDocument", plan);
  applyMerge(plan);
  // The base becomes what the file holds, not the merged result. If the file has A and C and the
  // notes are now A, B and C, the base is A and C, so B still counts as this side's addition until
  // it is written.
  outside_.remember(std::move(version), identity, MergeBase::Origin::Read);
  for (const auto& version : plan.overwritten) outside_.overwritten(version);
  return plan.differsFromOutside;
}

// One shared uuid is enough. With a base of a and b, a file with b and c descends from it, and one
// with c and d does not. A file with an empty list shares nothing with a filled base either, so it
// is added as a conflict copy instead of deleting every note.
bool NoteSet::descendsFromBase(const DocumentVersion& outside) const {
  const DocumentVersion& base = outside_.base().document();
  if (base.notes.empty()) return true;
  for (const auto& note : outside.notes) {
    if (outside_.base().find(note.uuid) != nullptr) return true;
  }
  return false;
}

// An empty Status means success, also when there was nothing to keep. On an error the recorded
// problem stays, so the next call tries again.
Status NoteSet::keepUnreadableBeforeSave(const std::string& path) {
  if (!unreadableOutside_) return std::nullopt;
  auto kept = keepUnreadableFile(path);
  if (!kept) return kept.error();
  std::fprintf(
      stderr, "quillora: %s\n",
      info::substitute(_("the unreadable data file is kept as %1"), {kept.value()}).c_str());
  unreadableOutside_.reset();
  unreadableSaid_ = false;
  return std::nullopt;
}

// Each copy is handled on its own; one that cannot be read does not stop the others.
void NoteSet::takeConflictCopies() {
  for (const std::string& copy : conflictCopiesOf(realDataFile())) takeConflictCopy(copy);
}

// False means the copy could not be read and was left in place. True means its notes were merged,
// even if the file could not be moved afterwards.
bool NoteSet::takeConflictCopy(const std::string& path) {
  auto content = readWholeFile(path);
  if (!content) return false;
  auto parsed = parseJsonObject(content.value());
  // Half there, or not a data file: left alone until it changes.
  if (!parsed) return false;
  // What the data file itself holds comes first, so that the copy meets the newest notes.
  takeOutsideChanges();
  // Collected after the outside changes, which may have altered both the notes and the base that
  // the plan is made from.
  const HereDocument here = hereDocument();
  DocumentVersion copyVersion = documentVersion(parsed.value());
  MergePlan plan =
      mergeThreeWays(outside_.base(), std::move(parsed.value()), here, OutsideKind::ConflictCopy);
  logPlan("takeConflictCopy", plan);
  applyMerge(plan);
  for (const auto& version : plan.overwritten) outside_.overwritten(version);
  // The copy is not the data file, so its texts are only received. Calling remember here would
  // make the copy the base, and the next merge would compare the data file with the wrong
  // document.
  outside_.receive(copyVersion);
  if (plan.changesHere) Save();
  // Moved rather than deleted, so the copy's full content can still be looked up after the merge.
  auto moved = moveIntoFolder(path, DailyBackup::folderFor(realDataFile()));
  if (!moved) {
    std::fprintf(stderr, "quillora: %s\n",
                 info::substitute(_("merged the conflict copy %1 but could not move it: %2"),
                                  {path, moved.error().message()})
                     .c_str());
    return true;
  }
  QLOG_DEBUG("takeConflictCopy: merged and moved", {"path", path}, {"to", moved.value()});
  return true;
}

// Gives the merge this side's current state. Each note is refreshed before storedVersion copies
// its fields, so the order of the two steps matters; the uuids with unsaved edits are passed along
// separately.
HereDocument NoteSet::hereDocument() {
  HereDocument here;
  for (const auto& note : Notes) {
    if (note->GUI && note->GUI->hasUnsavedEdits()) here.unsavedEdits.insert(note->UUID);
    note->refreshForMerge();
  }
  here.document = storedVersion();
  return here;
}

// Reads only the notes' own fields, never their windows. A caller that needs what was just typed
// must refresh the notes first, as hereDocument does.
DocumentVersion NoteSet::storedVersion() const {
  DocumentVersion version;
  version.notes.reserve(Notes.size());
  for (const auto& note : Notes) {
    version.notes.push_back(noteVersion(note->UUID, note->Body, note->Category, note->Properties,
                                        note->LastModified.format()));
  }
  version.categories = Categories;
  version.properties = Properties;
  return version;
}

namespace {

// Inserting after A in A, B, C gives A, new, B, C. A null after, or one that is not in the list,
// puts the note at the end.
void insertAfter(std::vector<std::unique_ptr<Note>>& notes, const Note* after,
                 std::unique_ptr<Note> note) {
  auto at = notes.end();
  for (auto it = notes.begin(); it != notes.end() && after != nullptr; ++it) {
    if (it->get() == after) {
      at = it + 1;
      break;
    }
  }
  notes.insert(at, std::move(note));
}

}  // namespace

// Carries out the plan and moves its notes, categories and properties out; callers may still read
// its flags and overwritten texts. Splits come before takes, because a split copies the original's
// text, which a take then replaces.
void NoteSet::applyMerge(MergePlan& plan) {
  if (!plan.changesHere) return;
  std::unordered_map<std::string, Note*> index;
  // The raw pointers survive insertions into Notes, since only the owning pointers move and not
  // the notes. Should two notes share a uuid, emplace keeps the first.
  for (const auto& note : Notes) index.emplace(note->UUID, note.get());
  const auto find = [&index](const std::string& uuid) -> Note* {
    const auto it = index.find(uuid);
    return it == index.end() ? nullptr : it->second;
  };
  std::vector<Note*> added;

  for (const auto& keep : plan.keepHereAs) {
    Note* original = find(keep.uuid);
    if (original == nullptr) continue;
    json properties = original->Properties;
    // The copy starts with all of the original's properties and then gets its own placement from
    // the plan.
    putPlacement(properties, keep.placement);
    json object = {{"uuid", keep.newUuid},
                   {"body", original->Body},
                   {"cat", original->Category},
                   {"last_modified", original->LastModified.format()},
                   {"properties", std::move(properties)}};
    auto copy = NewNote(std::move(object), *this, "");
    added.push_back(copy.get());
    insertAfter(Notes, original, std::move(copy));
  }
  for (auto& take : plan.takes) {
    if (Note* note = find(take.uuid)) note->takeStored(std::move(take.note));
  }
  for (const auto& adjust : plan.adjusts) {
    if (Note* note = find(adjust.uuid)) note->adjustStored(adjust);
  }
  for (auto& addition : plan.adds) {
    auto note = NewNote(std::move(addition.note), *this, "");
    added.push_back(note.get());
    insertAfter(Notes, find(addition.after), std::move(note));
  }
  for (const auto& uuid : plan.removes) {
    Note* note = find(uuid);
    if (note == nullptr) continue;
    // Ownership passes to this local pointer, so a note without a window is destroyed at the end
    // of this round.
    std::unique_ptr<Note> removed = remove(*note);
    if (!removed || !removed->GUI) continue;
    withdrawSaveSoon(removed->GUI.get());
    removed->GUI->Hide();
    // Its window may be running the handler that asked for this save: it goes once the main
    // loop has control again.
    std::shared_ptr<Note> last(std::move(removed));
    Glib::signal_idle().connect_once([last]() mutable { last.reset(); });
  }

  // Compared before the move below, which replaces the old categories.
  const bool looksChanged = Categories != plan.categories;
  Categories = std::move(plan.categories);
  Properties = std::move(plan.properties);
  if (looksChanged) {
    for (const auto& note : Notes) note->showStoredLook();
  }
  // Shown only now, so that new windows open with the merged categories and properties in place.
  // Show leaves out notes that are marked hidden.
  for (Note* note : added) note->Show();
  if (Indicator != nullptr) Indicator->RefreshNoteListSubmenu();
}

}  // namespace quillora::backend
