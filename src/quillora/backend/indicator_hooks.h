#pragma once

namespace quillora::backend {

// What the note package may ask of the application object that owns the note set.
class IndicatorHooks {
 public:
  virtual ~IndicatorHooks() = default;
  virtual void RefreshNoteListSubmenu() = 0;
  // The copies of deleted notes changed.
  virtual void RefreshRecentlyDeleted() = 0;
  virtual void ShowSettings() = 0;
};

}  // namespace quillora::backend
