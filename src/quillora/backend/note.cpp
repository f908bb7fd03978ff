#include "quillora/backend/note.h"

#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/backend/uuid.h"
#include "quillora/info/logger.h"

namespace quillora::backend {

std::string Note::shortId() const { return shortIdOf(UUID); }

void Note::Update(const std::string& body) {
  Body = body;
  LastModified = WallClock::now();
}

bool Note::IsHidden() const { return isTrue(Properties, "hidden"); }

void Note::SetLockedState(bool locked) { Properties["locked"] = locked; }

nlohmann::json Note::Extract() {
  return nlohmann::json{
      {"uuid", UUID},
      {"body", Body},
      {"last_modified", LastModified.format()},
      {"properties", Properties},
      {"cat", Category},
  };
}

std::optional<nlohmann::json> Note::CatProp(const std::string& key) const {
  return set_->GetCategoryProperty(Category, key);
}

std::unique_ptr<Note> Note::Delete() {
  NoteSet& set = *set_;
  std::unique_ptr<Note> self = set.remove(*this);
  set.Save();
  if (set.Indicator != nullptr) set.Indicator->RefreshNoteListSubmenu();
  return self;
}

std::unique_ptr<Note> NewNote(const nlohmann::json* object, NoteSet& set,
                              const std::string& fallbackCategory) {
  auto note = std::make_unique<Note>(set);
  bool haveTime = false;
  if (object != nullptr && object->is_object()) {
    if (const auto* uuid = textMember(*object, "uuid")) note->UUID = *uuid;
    if (const auto* body = textMember(*object, "body")) note->Body = *body;
    const auto properties = object->find("properties");
    if (properties != object->end() && properties->is_object()) {
      note->Properties = *properties;
      const auto hasImage = properties->find("has_image");
      if (hasImage != properties->end() && hasImage->is_boolean()) {
        const std::string* image = textMember(*properties, "image");
        QLOG_DEBUG("NewNote: loaded properties from JSON", {"note", shortIdOf(note->UUID)},
                   {"has_image", hasImage->get<bool>()},
                   {"image_data_exists", image != nullptr && !image->empty()},
                   {"image_data_length", image != nullptr ? image->size() : 0UL});
      }
    }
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

}  // namespace quillora::backend
