// A note taking what a merge decided, and its window following.
#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/sticky_note.h"

namespace quillora::backend {

using nlohmann::json;

void Note::refreshForMerge() {
  if (!GUI || !GUI->WinMain) return;
  // Only an edit makes the note newer: a save's refresh would date every shown note now.
  if (GUI->hasUnsavedEdits()) GUI->UpdateNote();
  if (!IsHidden()) Properties = GUI->Properties();
}

void Note::takeStored(json&& object) {
  const std::string oldBody = Body;
  const std::string oldCategory = Category;
  const json oldPlacement = noteVersion(UUID, "", "", Properties, "").placement;
  const std::string* image = textMember(Properties, "image");
  const std::string oldImage = image != nullptr ? *image : "";

  const std::string* body = textMember(object, "body");
  Body = body != nullptr ? *body : "";
  const std::string* category = textMember(object, "cat");
  Category = category != nullptr ? *category : "";
  if (const std::string* modified = textMember(object, "last_modified")) {
    if (auto parsed = WallClock::parse(*modified)) LastModified = *parsed;
  }
  auto properties = object.find("properties");
  Properties = properties != object.end() && properties->is_object() ? std::move(*properties)
                                                                     : json::object();
  image = textMember(Properties, "image");
  const bool pictureChanged = (image != nullptr ? *image : "") != oldImage;
  showStoredState(Body != oldBody || pictureChanged, Category != oldCategory,
                  noteVersion(UUID, "", "", Properties, "").placement != oldPlacement);
}

void Note::adjustStored(const MergePlan::Adjust& adjust) {
  const bool look = adjust.category && *adjust.category != Category;
  if (adjust.category) Category = *adjust.category;
  if (adjust.lastModified) {
    if (auto parsed = WallClock::parse(*adjust.lastModified)) LastModified = *parsed;
  }
  for (const auto& [key, value] : adjust.placement.items()) {
    if (value.is_null()) {
      Properties.erase(key);
    } else {
      Properties[key] = value;
    }
  }
  showStoredState(false, look, !adjust.placement.empty());
}

void Note::showStoredLook() { showStoredState(false, true, false); }

void Note::showStoredState(bool text, bool look, bool placement) {
  if (!GUI || !GUI->WinMain) {
    // A note shown again from outside gets its window now.
    if (placement) Show();
    return;
  }
  if (text) GUI->showBody();
  if (look && GUI->isVisible()) {
    GUI->LoadCSS();
    GUI->UpdateFont();
  }
  if (!placement) return;
  GUI->SetLockedState(isTrue(Properties, "locked"));
  if (IsHidden()) {
    noteSet().withdrawSaveSoon(GUI.get());
    GUI->Hide();
  } else {
    // Places, sizes and keeps above as the stored state says, shown or not.
    GUI->Show();
  }
}

}  // namespace quillora::backend
