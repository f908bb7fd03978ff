#pragma once

// The note context menu's labels, emoji and variation selectors included.
namespace quillora::gui::labels {

inline constexpr const char* kAlwaysOnTop = "Always on top";                   // Always on top
inline constexpr const char* kHide = "\xF0\x9F\x98\x8E Hide";                  // 😎 Hide
inline constexpr const char* kSettings = "\xE2\x9A\x99\xEF\xB8\x8F Settings";  // ⚙️ Settings
inline constexpr const char* kCategories = "\xF0\x9F\x93\x91 Categories:";     // 📑 Categories:
inline constexpr const char* kNewCategory = "New Category";

}  // namespace quillora::gui::labels
