// Showing and hiding notes, with the bookkeeping that brings a hidden note back where it was.
#include <string>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/session.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/logger.h"
#include "quillora/window_calls/window_calls.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

json pairJson(const gui::IntPair& pair) { return json::array({pair[0], pair[1]}); }

// Looks the key up instead of indexing, because operator[] on a const object requires the key to
// exist. A missing key is logged as null.
json memberOrNull(const json& object, const std::string& key) {
  const auto it = object.find(key);
  return it == object.end() ? json() : *it;
}

json propertyKeys(const json& properties) {
  json keys = json::array();
  for (const auto& [key, value] : properties.items()) keys.push_back(key);
  return keys;
}

// With integerPair, tells the two stored shapes apart: [10.5, 20.0] is real, [10, 20] is integer,
// and a mixed [10, 20.5] is neither. The size is tested before the elements are touched.
bool realPair(const json& v) {
  return v.is_array() && v.size() >= 2 && v[0].is_number_float() && v[1].is_number_float();
}
bool integerPair(const json& v) {
  return v.is_array() && v.size() >= 2 && v[0].is_number_integer() && v[1].is_number_integer();
}

const char* shapeName(const json& value) { return value.type_name(); }

// An existing window gets its style and font loaded again before it appears. Otherwise makeWindow
// builds one and the note takes it over; if makeWindow is not set, nothing is shown.
void showNote(Note& note) {
  if (note.GUI && note.GUI->WinMain) {
    note.GUI->LoadCSS();
    note.GUI->UpdateFont();
    note.GUI->Show();
  } else if (note.noteSet().makeWindow) {
    note.GUI = note.noteSet().makeWindow(note);
  }
}

// Copies the window's geometry (and lock state) from its snapshot into the note.
void storeSnapshotGeometry(Note& note, bool withLock) {
  // Needs a note that has a GUI. The snapshot is const, so it must contain both position and size.
  // It holds what the window last recorded, which is why callers run SavePosition first.
  const json snapshot = note.GUI->Properties();
  note.Properties["position"] = snapshot["position"];
  note.Properties["size"] = snapshot["size"];
  // A snapshot without a boolean lock state leaves the note's stored one as it is.
  if (withLock && snapshot.contains("locked") && snapshot["locked"].is_boolean()) {
    note.Properties["locked"] = snapshot["locked"];
  }
}

// Only logs. It tries a real position, then an integer one, then the window's last known place,
// and changes nothing.
void logStoredPosition(const Note& note) {
  const json& properties = note.Properties;
  const json position = memberOrNull(properties, "position");
  const json hidden = memberOrNull(properties, "hidden");
  QLOG_DEBUG("ShowAll: checking note", {"note", note.shortId()},
             {"properties_keys", propertyKeys(properties)}, {"position", position},
             {"hidden", hidden});
  if (realPair(position)) {
    QLOG_DEBUG("ShowAll: note has saved position", {"note", note.shortId()},
               {"x", position[0].get<double>()}, {"y", position[1].get<double>()},
               {"hidden", hidden});
  } else if (integerPair(position)) {
    QLOG_DEBUG("ShowAll: note has saved position ([]int)", {"note", note.shortId()},
               {"x", position[0].get<long long>()}, {"y", position[1].get<long long>()},
               {"hidden", hidden});
  } else if (note.GUI) {
    QLOG_DEBUG("ShowAll: no saved position in Properties", {"note", note.shortId()},
               {"last_known_x", note.GUI->LastKnownPos[0]},
               {"last_known_y", note.GUI->LastKnownPos[1]}, {"hidden", hidden});
  } else {
    QLOG_DEBUG("ShowAll: no saved position, GUI not created", {"note", note.shortId()},
               {"hidden", hidden});
  }
}

// The pair -1, -1 stands in the log for a note that has no window.
json lastKnownPos(const Note& note) {
  return note.GUI ? pairJson(note.GUI->LastKnownPos) : json::array({-1, -1});
}

}  // namespace

bool Note::hasShownWindow() const { return GUI && GUI->WinMain && GUI->WinMain->get_visible(); }

// Respects the hidden mark, so a hidden note stays hidden; ShowForce is the call that clears it.
void Note::Show() {
  if (IsHidden() || hasShownWindow()) return;
  showNote(*this);
}

void Note::ShowForce() {
  // Returns early only when mark and window agree that the note is shown. A visible window whose
  // note is still marked hidden goes on, so that the mark is corrected.
  if (!IsHidden() && hasShownWindow()) return;
  if (IsHidden()) Properties["hidden"] = false;
  showNote(*this);
}

// Without a GUI this does nothing, and the hidden mark is not set either. HideAll therefore sets
// the mark itself.
void Note::Hide() {
  if (!GUI) return;
  GUI->Hide();
  Properties["hidden"] = true;
}

void Note::SavePosition() {
  if (!GUI || !GUI->WinMain) return;
  // A WindowID of 0 means the extension has no window to ask about, so the geometry comes from
  // GTK. This only updates the window's record; copying it into Properties is left to the caller.
  if (GUI->WindowID != 0) {
    GUI->takeGeometryFromExtension();
  } else {
    GUI->takeGeometryFromGtk();
  }
}

// Hiding runs in a fixed order: read the geometry, refresh the note from its window, copy the
// snapshot into Properties, hide, then save. The first three need the window as it was while
// shown.
void Note::SetHiddenState(bool hide) {
  NoteSet& set = noteSet();
  // The tray's note list marks hidden notes; a note hidden or shown without the keyboard (a
  // window manager's close) has no focus leaving it to tell the list.
  if (set.Indicator != nullptr) set.Indicator->RefreshNoteListSubmenu();
  if (!hide) {
    // A note that is already shown changes nothing, and all_visible keeps its value.
    if (!IsHidden() && hasShownWindow()) return;
    ShowForce();
    // Follows the latest show or hide handled here; the other notes are not consulted.
    set.Properties["all_visible"] = true;
    return;
  }
  if (IsHidden()) return;
  const bool windowCalls = window_calls::IsWindowCallsAvailable();
  const std::string suffix = windowCalls ? "" : " (X11)";
  const bool saving = windowCalls || (GUI && GUI->WinMain);
  if (saving) {
    SavePosition();
    QLOG_DEBUG("SetHiddenState: after SavePosition" + suffix, {"note", shortId()},
               {"x", GUI->LastKnownPos[0]}, {"y", GUI->LastKnownPos[1]});
    // Once hidden, the window's text and state are no longer read at a save.
    refreshFromWindow();
    storeSnapshotGeometry(*this, true);
    const json& position = Properties["position"];
    // Both shapes count as saved. For the log the numbers are read as double and cut toward zero,
    // so 12.7 appears as 12; the stored pair is not altered.
    if (integerPair(position) || realPair(position)) {
      QLOG_DEBUG("SetHiddenState: saved position to Properties" + suffix, {"note", shortId()},
                 {"x", static_cast<long long>(position[0].get<double>())},
                 {"y", static_cast<long long>(position[1].get<double>())});
    } else {
      QLOG_DEBUG("SetHiddenState: WARNING - position not saved correctly" + suffix,
                 {"note", shortId()}, {"position", position}, {"type", shapeName(position)});
    }
    // Cleared after the geometry has been read, because SavePosition uses the ID to choose its
    // source. Until a new ID is assigned, it reads from GTK.
    if (windowCalls) GUI->WindowID = 0;
  }
  Hide();
  set.Properties["all_visible"] = false;
  // After the hide, so that the file has the note hidden should the program end before the
  // next save.
  if (saving) set.Save();
}

void NoteSet::ShowAll() {
  const bool wayland = gui::IsWayland();
  QLOG_DEBUG("ShowAll: showing all notes", {"platform", wayland ? "Wayland" : "X11"});
  for (const auto& note : Notes) {
    logStoredPosition(*note);
    // Only a note that is both unmarked and visible is skipped; a mismatch between mark and window
    // is put right below.
    if (!note->IsHidden() && note->hasShownWindow()) continue;
    // With the mark cleared first, ShowForce has only the window to deal with and returns at once
    // if that is already visible.
    note->Properties["hidden"] = false;
    if (!wayland) {
      QLOG_DEBUG("ShowAll (X11): before ShowForce", {"note", note->shortId()},
                 {"LastKnownPos_before", lastKnownPos(*note)},
                 {"note.Properties[position]_before", memberOrNull(note->Properties, "position")});
    }
    note->ShowForce();
    if (!wayland) {
      QLOG_DEBUG("ShowAll (X11): after ShowForce", {"note", note->shortId()},
                 {"LastKnownPos_after", lastKnownPos(*note)},
                 {"note.Properties[position]_after", memberOrNull(note->Properties, "position")});
    }
    // Tested again because ShowForce can leave the note without a window when none could be made.
    // The ID comes after showing and decides where SavePosition later reads from.
    if (note->GUI) note->GUI->assignWindowID();
  }
  Properties["all_visible"] = true;
}

// Works in passes over all notes: record the geometry, update each note from its window, save
// once, then hide. No note may be marked hidden before the save, since the earlier passes skip
// marked notes.
void NoteSet::HideAll() {
  const bool windowCalls = window_calls::IsWindowCallsAvailable();
  bool announced = false;
  for (const auto& note : Notes) {
    if (note->IsHidden() || !note->GUI || !note->GUI->WinMain) continue;
    // The lock state is left out here, unlike when a single note is hidden. The continue skips the
    // X11 steps below, which store the same two values with more logging.
    if (windowCalls) {
      note->SavePosition();
      storeSnapshotGeometry(*note, false);
      continue;
    }
    // Logged once per call, and only if some note reaches this branch.
    if (!announced) {
      QLOG_DEBUG("HideAll: X11 branch - saving positions before hiding");
      announced = true;
    }
    int x = 0;
    int y = 0;
    // Read for the log alone; the position that gets stored comes from SavePosition and the
    // snapshot after it.
    note->GUI->WinMain->get_position(x, y);
    QLOG_DEBUG("HideAll (X11): before SavePosition", {"note", note->shortId()},
               {"GetPosition_x", x}, {"GetPosition_y", y},
               {"LastKnownPos_before", pairJson(note->GUI->LastKnownPos)},
               {"Properties_position_before", memberOrNull(note->Properties, "position")});
    note->SavePosition();
    QLOG_DEBUG("HideAll (X11): after SavePosition", {"note", note->shortId()},
               {"LastKnownPos_after", pairJson(note->GUI->LastKnownPos)},
               {"LastKnownSize_after", pairJson(note->GUI->LastKnownSize)});
    // Taken after SavePosition, so that it carries the geometry just read and not the earlier one.
    const json snapshot = note->GUI->Properties();
    QLOG_DEBUG("HideAll (X11): Properties() returned", {"note", note->shortId()},
               {"props_position", snapshot["position"]}, {"props_size", snapshot["size"]});
    note->Properties["position"] = snapshot["position"];
    note->Properties["size"] = snapshot["size"];
    QLOG_DEBUG("HideAll (X11): saved to note.Properties", {"note", note->shortId()},
               {"note.Properties[position]", note->Properties["position"]},
               {"note.Properties[size]", note->Properties["size"]});
  }
  // Starts once every note's geometry is in Properties. Notes without a window have nothing to
  // update from and are passed over.
  for (const auto& note : Notes) {
    if (note->IsHidden() || !note->GUI) continue;
    if (!gui::IsWayland()) {
      QLOG_DEBUG("HideAll (X11): before UpdateNote", {"note", note->shortId()},
                 {"LastKnownPos", pairJson(note->GUI->LastKnownPos)},
                 {"note.Properties[position]_before", memberOrNull(note->Properties, "position")});
    }
    note->GUI->UpdateNote();
    if (!gui::IsWayland()) {
      QLOG_DEBUG("HideAll (X11): after UpdateNote", {"note", note->shortId()},
                 {"LastKnownPos", pairJson(note->GUI->LastKnownPos)},
                 {"note.Properties[position]_after", memberOrNull(note->Properties, "position")});
    }
  }
  // Shown notes are saved from their windows before they are marked hidden.
  Save();
  for (const auto& note : Notes) {
    // A note marked hidden is left alone if its window is not visible. If the window is showing in
    // spite of the mark, it is hidden like the rest.
    if (note->IsHidden()) {
      if (!note->hasShownWindow()) continue;
      note->Properties["hidden"] = false;
    }
    note->Hide();
    // Needed for notes without a GUI, where Hide returns before it sets the mark.
    note->Properties["hidden"] = true;
  }
  Properties["all_visible"] = false;
}

}  // namespace quillora::backend
