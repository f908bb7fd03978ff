#pragma once

#include "quillora/info/translation.h"

// The note context menu's labels (as the translators' source texts), emoji and variation selectors
// included.
namespace quillora::gui::labels {

inline constexpr const char* kAlwaysOnTop = N_("Always on top");   // Always on top
inline constexpr const char* kHide = N_("\xF0\x9F\x98\x8E Hide");  // 😎 Hide
inline constexpr const char* kSettings =
    N_("\xE2\x9A\x99\xEF\xB8\x8F Settings");                                    // ⚙️ Settings
inline constexpr const char* kCategories = N_("\xF0\x9F\x93\x91 Categories:");  // 📑 Categories:
inline constexpr const char* kNewCategory = N_("New Category");

}  // namespace quillora::gui::labels
