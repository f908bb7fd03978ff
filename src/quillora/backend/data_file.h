#pragma once

#include <string>

#include "quillora/info/error.h"

namespace quillora::backend {

// Reads a whole file. A missing file gives an error of kind NotFound.
Expected<std::string> readWholeFile(const std::string& path);

// Replaces the file at `path` with `content` so that a reader sees either the old or the new
// bytes, never a mix: a temporary file beside it is written, flushed to disk and renamed over it.
// A symlinked path keeps its link (the target is replaced); an existing file keeps its permission
// bits, a new one gets 0644 (less the umask). A missing directory is created with mode 0700. On
// failure the old file is untouched and the temporary file removed.
Status writeFileAtomically(const std::string& path, const std::string& content);

// Follows a chain of symlinks to the path that really holds the file (which may not exist yet).
std::string resolveSymlinks(const std::string& path);

}  // namespace quillora::backend

namespace quillora::backend {

// Moves an unreadable data file (its symlink target, when it is a link) aside to
// "<name>.unreadable-<YYYYMMDD-HHMMSS>" so that nothing written later can destroy it.
// Returns the new path.
Expected<std::string> keepUnreadableFile(const std::string& path);

}  // namespace quillora::backend
