#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "quillora/backend/three_way_merge.h"
#include "quillora/backend/wall_clock.h"

namespace quillora::gui {
class StickyNote;
}

namespace quillora::backend {

class NoteSet;

// One sticky note: its text, its property dictionary and its category.
class Note {
 public:
  explicit Note(NoteSet& set);
  Note(const Note&) = delete;
  Note& operator=(const Note&) = delete;
  ~Note();

  std::string UUID;
  std::string Body;
  nlohmann::json Properties = nlohmann::json::object();
  std::string Category;  // empty means the default category
  WallClock LastModified;
  std::unique_ptr<gui::StickyNote> GUI;  // the note's window, from its first showing on

  NoteSet& noteSet() const { return *set_; }

  // The first eight characters of the UUID (all of it when shorter).
  std::string shortId() const;

  void Update(const std::string& body);
  bool IsHidden() const;
  void SetLockedState(bool locked);

  // The note's JSON object for the data file.
  nlohmann::json Extract();
  // What Extract does first: a shown window's state replaces the stored properties.
  void refreshFromWindow();
  // Calls `visit(key, value)` for each member of the note's JSON object, in the byte order of
  // the keys; values are the note's own strings and dictionary, not copies.
  template <typename Visit>
  void visitStoredMembers(Visit&& visit) const {
    visit("body", Body);
    visit("cat", Category);
    visit("last_modified", LastModified.format());
    visit("properties", Properties);
    visit("uuid", UUID);
  }

  // For a merge: what the window holds that the note does not yet (edited text, geometry),
  // without counting an unedited note as modified.
  void refreshForMerge();
  // The note becomes the stored note object `object` (its uuid stays), and its window shows it.
  void takeStored(nlohmann::json&& object);
  // Members a merge changed; the window follows.
  void adjustStored(const MergePlan::Adjust& adjust);
  // The window takes the category's look again.
  void showStoredLook();

  // Category property with the note's own category (see NoteSet::GetCategoryProperty).
  std::optional<nlohmann::json> CatProp(const std::string& key) const;

  // Keeps a copy of the note among the recently deleted, removes it from its set, saves and asks
  // for a refresh of the tray's lists. Returns the note's ownership so the caller decides when
  // it is destroyed.
  std::unique_ptr<Note> Delete();

  // Visibility.
  void Show();
  void ShowForce();
  void Hide();
  void SavePosition();
  void SetHiddenState(bool hide);
  // The note has a window and the window is on screen.
  bool hasShownWindow() const;

 private:
  // The window follows the stored state that changed.
  void showStoredState(bool text, bool look, bool placement);

  NoteSet* set_;
};

// Builds a note of `set` from a JSON note object (or none for a brand-new note).
std::unique_ptr<Note> NewNote(const nlohmann::json* object, NoteSet& set,
                              const std::string& fallbackCategory);
// The same, taking over the object's property dictionary instead of copying it.
std::unique_ptr<Note> NewNote(nlohmann::json&& object, NoteSet& set,
                              const std::string& fallbackCategory);

}  // namespace quillora::backend
