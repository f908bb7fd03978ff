#pragma once

#include <string>

#include "quillora/info/error.h"

namespace quillora::backend {

// Renames `from` to `to` unless `to` exists: 0, or -1 with errno set. The system's own
// (renameat2 with RENAME_NOREPLACE) by default; tests hand in one that fails.
using RenameNoReplace = int (*)(const char* from, const char* to);
int renameNoReplace(const char* from, const char* to);

// Keeps an unreadable data file (its symlink target, when it is a link) out of harm's way as
// "<name>.unreadable-<YYYYMMDD-HHMMSS>", never replacing an earlier kept copy: moved aside when
// the file system lets it be renamed, otherwise copied there byte for byte. Returns the kept
// path; an error means the file could not be kept and must not be written over.
Expected<std::string> keepUnreadableFile(const std::string& path,
                                         RenameNoReplace rename = &renameNoReplace);

}  // namespace quillora::backend
