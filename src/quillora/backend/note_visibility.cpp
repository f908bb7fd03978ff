// Showing and hiding notes, with the bookkeeping that brings a hidden note back where it was.
#include <string>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/session.h"
#include "quillora/info/logger.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

// A note whose window is on screen. Windows arrive with the note window code; until then a
// note never has one.
bool hasShownWindow(const Note&) { return false; }

void showNote(Note&) {}

json propertyKeys(const json& properties) {
  json keys = json::array();
  for (const auto& [key, value] : properties.items()) keys.push_back(key);
  return keys;
}

json memberOrNull(const json& object, const std::string& key) {
  const auto it = object.find(key);
  return it == object.end() ? json() : *it;
}

void logStoredPosition(const Note& note) {
  const json& properties = note.Properties;
  const json position = memberOrNull(properties, "position");
  const json hidden = memberOrNull(properties, "hidden");
  QLOG_DEBUG("ShowAll: checking note", {"note", note.shortId()},
             {"properties_keys", propertyKeys(properties)}, {"position", position},
             {"hidden", hidden});
  if (position.is_array() && position.size() >= 2 && position[0].is_number_float() &&
      position[1].is_number_float()) {
    QLOG_DEBUG("ShowAll: note has saved position", {"note", note.shortId()},
               {"x", position[0].get<double>()}, {"y", position[1].get<double>()},
               {"hidden", hidden});
  } else if (position.is_array() && position.size() >= 2 && position[0].is_number_integer() &&
             position[1].is_number_integer()) {
    QLOG_DEBUG("ShowAll: note has saved position ([]int)", {"note", note.shortId()},
               {"x", position[0].get<long long>()}, {"y", position[1].get<long long>()},
               {"hidden", hidden});
  } else {
    QLOG_DEBUG("ShowAll: no saved position, GUI not created", {"note", note.shortId()},
               {"hidden", hidden});
  }
}

}  // namespace

void Note::Show() {
  if (IsHidden() || hasShownWindow(*this)) return;
  showNote(*this);
}

void Note::ShowForce() {
  if (!IsHidden() && hasShownWindow(*this)) return;
  if (IsHidden()) Properties["hidden"] = false;
  showNote(*this);
}

void Note::Hide() {
  // Without a window there is nothing to hide, and the mark is left as it is.
}

void NoteSet::ShowAll() {
  QLOG_DEBUG("ShowAll: showing all notes", {"platform", gui::IsWayland() ? "Wayland" : "X11"});
  for (const auto& note : Notes) {
    logStoredPosition(*note);
    if (note->IsHidden() || !hasShownWindow(*note)) {
      note->Properties["hidden"] = false;
      note->ShowForce();
    }
  }
  Properties["all_visible"] = true;
}

void NoteSet::HideAll() {
  // Shown notes are saved from their windows before they are marked hidden.
  Save();
  for (const auto& note : Notes) {
    if (note->IsHidden() && !hasShownWindow(*note)) continue;
    note->Hide();
    note->Properties["hidden"] = true;
  }
  Properties["all_visible"] = false;
}

}  // namespace quillora::backend
