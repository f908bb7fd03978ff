#include "quillora/backend/unreadable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "quillora/backend/data_file.h"
#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/link_resolution.h"

namespace quillora::backend {
namespace {

constexpr int kMaxNameAttempts = 100;

// The names a kept copy may take, in order of preference.
std::vector<std::string> keptNames(const std::string& target) {
  const std::time_t seconds = std::time(nullptr);
  struct tm local {};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = target + ".unreadable-" + stamp;
  std::vector<std::string> names{base};
  for (int attempt = 2; attempt <= kMaxNameAttempts; ++attempt) {
    names.push_back(base + "-" + std::to_string(attempt));
  }
  return names;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Moves `target` to the first free name; an error when the file system will not move it.
Expected<std::string> moveAside(const std::string& target, const std::vector<std::string>& names,
                                RenameNoReplace rename) {
  for (const std::string& kept : names) {
    if (rename(target.c_str(), kept.c_str()) == 0) return kept;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return systemError("keep", target, errno);
    // The file system cannot refuse to replace by itself.
    if (exists(kept)) continue;
    if (::rename(target.c_str(), kept.c_str()) == 0) return kept;
    return systemError("keep", target, errno);
  }
  return systemError("keep", target, EEXIST);
}

// Copies the bytes of `target` to the first free name, as a private file on disk.
Expected<std::string> copyAside(const std::string& target, const std::vector<std::string>& names) {
  auto bytes = readWholeFile(target);
  if (!bytes) return bytes.error();
  for (const std::string& kept : names) {
    FileDescriptor fd(::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return systemError("copy", kept, errno);
    }
    if (!writeAll(fd.get(), bytes.value()) || ::fsync(fd.get()) != 0 || fd.close() != 0) {
      const int error = errno;
      ::unlink(kept.c_str());
      return systemError("copy", kept, error);
    }
    return kept;
  }
  return systemError("copy", target, EEXIST);
}

}  // namespace

int renameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

Expected<std::string> keepUnreadableFile(const std::string& path, RenameNoReplace rename) {
  auto resolved = resolveSymlinks(path);
  if (!resolved) return resolved.error();
  const std::string& target = resolved.value();
  const std::vector<std::string> names = keptNames(target);
  auto moved = moveAside(target, names, rename);
  if (moved) return moved;
  // An older kernel or a sandbox may refuse the move: a copy keeps the bytes just as well.
  auto copied = copyAside(target, names);
  if (copied) return copied;
  return Error::wrap(moved.error().message() + "; ", copied.error());
}

}  // namespace quillora::backend
