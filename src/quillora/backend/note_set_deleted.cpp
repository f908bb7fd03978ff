// The note set's side of the recently deleted notes: a copy kept at each deletion, and a note
// brought back from one.
#include <cstdio>

#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"

namespace quillora::backend {

DeletedNotes NoteSet::deletedNotes() const {
  return DeletedNotes(DeletedNotes::folderFor(realDataFile()));
}

void NoteSet::keepDeletedCopy(Note& note) {
  const Status kept = deletedNotes().keep(note.Extract(), WallClock::now());
  if (!kept) {
    QLOG_DEBUG("keepDeletedCopy: kept", {"note", note.shortId()});
    return;
  }
  QLOG_DEBUG("keepDeletedCopy: failed", {"note", note.shortId()}, {"error", kept->message()});
  if (deletedCopyFailureSaid_) return;
  deletedCopyFailureSaid_ = true;
  std::fprintf(
      stderr, "quillora: %s\n",
      info::substitute(_("could not keep a copy of the deleted note: %1"), {kept->message()})
          .c_str());
}

Note* NoteSet::restoreDeleted(const std::string& fileName) {
  DeletedNotes store = deletedNotes();
  std::optional<nlohmann::json> object = store.note(fileName);
  if (!object) return nullptr;
  // A sync that brought the note back meanwhile is seen before the note is looked for.
  takeOutsideChanges();
  const auto find = [this](const std::string& uuid) -> Note* {
    for (const auto& candidate : Notes) {
      if (candidate->UUID == uuid) return candidate.get();
    }
    return nullptr;
  };
  Note* note = find((*object)["uuid"].get<std::string>());
  if (note == nullptr) {
    if (auto properties = object->find("properties");
        properties != object->end() && properties->is_object()) {
      properties->erase("hidden");
    }
    Notes.push_back(NewNote(std::move(*object), *this, ""));
    note = Notes.back().get();
  }
  // The copy goes only once the note is safe in the data file. Saved before the note is shown:
  // a window not yet placed would give a place it never had.
  const std::string uuid = note->UUID;
  const bool saved = !Save();
  // The save merged what others wrote, which may have taken the note away again: then its copy
  // stays.
  note = find(uuid);
  if (saved && note != nullptr) store.remove({fileName});
  if (note != nullptr) note->ShowForce();
  QLOG_DEBUG("restoreDeleted: brought back", {"note", shortIdOf(uuid)}, {"saved", saved});
  if (Indicator != nullptr) {
    Indicator->RefreshNoteListSubmenu();
    Indicator->RefreshRecentlyDeleted();
  }
  return note;
}

}  // namespace quillora::backend
