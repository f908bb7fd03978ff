#include "quillora/backend/note.h"

#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/backend/uuid.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/logger.h"

namespace quillora::backend {

Note::Note(NoteSet& set) : set_(&set) {}

// Out of line: the window type is complete here.
Note::~Note() = default;

std::string Note::shortId() const { return shortIdOf(UUID); }

void Note::Update(const std::string& body) {
  Body = body;
  LastModified = WallClock::now();
}

bool Note::IsHidden() const { return isTrue(Properties, "hidden"); }

void Note::SetLockedState(bool locked) {
  if (GUI) GUI->SetLockedState(locked);
  // A hidden window's state never reaches the data file (its stored one is kept), and a shown
  // one replaces this with its own at the next save: storing it here serves both.
  Properties["locked"] = locked;
}

nlohmann::json Note::Extract() {
  refreshFromWindow();
  nlohmann::json object = nlohmann::json::object();
  visitStoredMembers([&](const char* key, const auto& value) { object[key] = value; });
  return object;
}

void Note::refreshFromWindow() {
  // A window whose interface could not be built has nothing to add to the stored state.
  if (GUI && GUI->WinMain) {
    if (IsHidden()) {
      // A hidden window's geometry is not read: the stored one stays.
      if (!Properties.contains("locked")) Properties["locked"] = GUI->Locked;
      QLOG_DEBUG(
          "Extract: preserving position for hidden note", {"note", shortId()},
          {"position", Properties.contains("position") ? Properties["position"] : nlohmann::json()},
          {"size", Properties.contains("size") ? Properties["size"] : nlohmann::json()});
    } else {
      GUI->UpdateNote();
      Properties = GUI->Properties();
    }
  }
}

std::optional<nlohmann::json> Note::CatProp(const std::string& key) const {
  return set_->GetCategoryProperty(Category, key);
}

std::unique_ptr<Note> Note::Delete() {
  NoteSet& set = *set_;
  // Kept before the note leaves the data file: whatever happens next, it is in one of the two.
  set.keepDeletedCopy(*this);
  std::unique_ptr<Note> self = set.remove(*this);
  set.Save();
  if (set.Indicator != nullptr) {
    set.Indicator->RefreshNoteListSubmenu();
    set.Indicator->RefreshRecentlyDeleted();
  }
  return self;
}

namespace {

void logLoadedProperties(const Note& note) {
  const auto hasImage = note.Properties.find("has_image");
  if (hasImage == note.Properties.end() || !hasImage->is_boolean()) return;
  const std::string* image = textMember(note.Properties, "image");
  QLOG_DEBUG("NewNote: loaded properties from JSON", {"note", note.shortId()},
             {"has_image", hasImage->get<bool>()},
             {"image_data_exists", image != nullptr && !image->empty()},
             {"image_data_length", image != nullptr ? image->size() : 0UL});
}

// Everything of NewNote but the properties, which the callers copy or take over.
std::unique_ptr<Note> noteWithoutProperties(const nlohmann::json* object, NoteSet& set,
                                            const std::string& fallbackCategory) {
  auto note = std::make_unique<Note>(set);
  bool haveTime = false;
  if (object != nullptr && object->is_object()) {
    if (const auto* uuid = textMember(*object, "uuid")) note->UUID = *uuid;
    if (const auto* body = textMember(*object, "body")) note->Body = *body;
    if (const auto* category = textMember(*object, "cat"); category && !category->empty()) {
      note->Category = *category;
    }
    if (const auto* modified = textMember(*object, "last_modified")) {
      if (auto parsed = WallClock::parse(*modified)) {
        note->LastModified = *parsed;
        haveTime = true;
      }
    }
  }
  if (note->Category.empty()) note->Category = fallbackCategory;
  if (note->UUID.empty()) note->UUID = randomUuid();
  if (!haveTime) note->LastModified = WallClock::now();
  return note;
}

bool hasPropertyObject(const nlohmann::json* object) {
  if (object == nullptr || !object->is_object()) return false;
  const auto it = object->find("properties");
  return it != object->end() && it->is_object();
}

}  // namespace

std::unique_ptr<Note> NewNote(const nlohmann::json* object, NoteSet& set,
                              const std::string& fallbackCategory) {
  auto note = noteWithoutProperties(object, set, fallbackCategory);
  if (hasPropertyObject(object)) {
    note->Properties = (*object)["properties"];
    logLoadedProperties(*note);
  }
  return note;
}

std::unique_ptr<Note> NewNote(nlohmann::json&& object, NoteSet& set,
                              const std::string& fallbackCategory) {
  auto note = noteWithoutProperties(&object, set, fallbackCategory);
  // The properties may hold a picture: take them over instead of copying them.
  if (hasPropertyObject(&object)) {
    note->Properties = std::move(object["properties"]);
    logLoadedProperties(*note);
  }
  return note;
}

}  // namespace quillora::backend
