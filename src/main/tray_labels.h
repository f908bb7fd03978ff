#pragma once

#include "quillora/info/translation.h"

// The tray menu's labels (as the translators' source texts), emoji and variation selectors
// included.
namespace quillora::app::labels {

inline constexpr const char* kNewNote = N_("\xE2\x9E\x95 New Note");  // ➕ New Note
// TRANSLATORS: opens the window that finds a note by the words in its text.
inline constexpr const char* kFindNote =
    N_("\xF0\x9F\x94\x8D Find Note\xE2\x80\xA6");                           // 🔍 Find Note…
inline constexpr const char* kNoteList = N_("\xF0\x9F\x93\x9D Note List");  // 📝 Note List
inline constexpr const char* kRecentlyDeleted =
    N_("\xF0\x9F\x97\x91\xEF\xB8\x8F Recently Deleted");  // 🗑️ Recently Deleted
inline constexpr const char* kShowAll = N_("\xF0\x9F\x91\x80 Show All");  // 👀 Show All
inline constexpr const char* kHideAll =
    N_("\xF0\x9F\x95\xB6\xEF\xB8\x8F Hide All");                                // 🕶️ Hide All
inline constexpr const char* kLockAll = N_("\xF0\x9F\x94\x92 Lock All");        // 🔒 Lock All
inline constexpr const char* kUnlockAll = N_("\xF0\x9F\x94\x93 Unlock All");    // 🔓 Unlock All
inline constexpr const char* kExportData = N_("\xF0\x9F\x93\xA4 Export Data");  // 📤 Export Data
inline constexpr const char* kImportData = N_("\xF0\x9F\x93\xA5 Import Data");  // 📥 Import Data
inline constexpr const char* kAbout = N_("\xF0\x9F\x92\xAC About");             // 💬 About
inline constexpr const char* kHelp = N_("\xE2\x9D\x93 Help");                   // ❓ Help
inline constexpr const char* kSettings =
    N_("\xE2\x9A\x99\xEF\xB8\x8F Settings");      // ⚙️ Settings
inline constexpr const char* kQuit = N_("Quit");  // Quit

}  // namespace quillora::app::labels
