#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "quillora/info/error.h"

namespace quillora::backend {

// What tells one state of a file from another without reading it: a file renamed over it is
// another inode, a write in place changes its times.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const;
};

// The identity of the file at `path` (links followed); none when there is no such file.
std::optional<FileIdentity> identityOf(const std::string& path);

// Reads a whole file. A missing file gives an error of kind NotFound.
Expected<std::string> readWholeFile(const std::string& path);

// Replaces the file at `path` with `content` so that a reader sees either the old or the new
// bytes, never a mix: a temporary file beside it is written, flushed to disk and renamed over it.
// A symlinked path keeps its link (the target is replaced). Notes are private: the temporary
// file is created 0600; when it replaces a file it is given that file's mode before anything is
// written into it, where the file system allows (one that refuses is no failure). A missing
// directory is created with mode 0700. On failure the old file is untouched and the temporary
// file removed.
Status writeFileAtomically(const std::string& path, const std::string& content);
// The same, with the content written by `writeContent` into the descriptor of the temporary
// file; an error from it leaves the old file as it was.
// What a writer that merges before it writes asks of the write, and learns from it.
struct GuardedWrite {
  // The file the content was merged from (none: there was no file). Another one found in its
  // place at the last moment is not lost: it is kept aside at `displaced`.
  std::optional<FileIdentity> expected;
  std::optional<FileIdentity> written;  // the file written, or none when another replaced it
  std::string displaced;
};
Status writeFileAtomically(const std::string& path,
                           const std::function<Status(int fd)>& writeContent,
                           GuardedWrite* guard = nullptr);

// Whether two identities are of the same content as written: the same inode with the same size
// and modification time (a rename changes only the change time).
bool sameWrite(const FileIdentity& a, const FileIdentity& b);

// Removes the temporary files that an interrupted write of `path` left beside it (a crash or a
// power loss between creating one and renaming it). Only names of exactly that pattern go.
// Returns how many were removed.
int removeLeftoverTemporaryFiles(const std::string& path);

// Whether `name` is the name of a temporary file written for the file named `baseName`.
bool isTemporaryFileName(const std::string& name, const std::string& baseName);

}  // namespace quillora::backend
