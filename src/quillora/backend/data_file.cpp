#include "quillora/backend/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>

#include <glib.h>

#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/link_resolution.h"
#include "quillora/backend/path_rules.h"

namespace quillora::backend {
namespace {

constexpr char kSuffixChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 10;
constexpr mode_t kPrivateMode = 0600;

std::string temporaryPrefix(const std::string& dataName) { return "." + dataName + ".tmp-"; }

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    suffix += kSuffixChars[generator() % (sizeof kSuffixChars - 1)];
  }
  return suffix;
}

struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

namespace {

FileIdentity identityFrom(const struct stat& info) {
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

}  // namespace

bool sameWrite(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityFrom(info);
}

Expected<std::string> readWholeFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return systemError("open", path, errno);
  // Read straight into a string of the file's size: a data file of pictures is megabytes,
  // and growing a string to it copies it several times over.
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<std::size_t>(info.st_size);
  }
  std::string content(expected + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    // A file that grew since it was measured gets more room.
    if (filled == content.size()) content.resize(std::max(content.size() * 2, filled + 65536));
    const ssize_t n = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("read", path, errno);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  content.resize(filled);
  return content;
}

bool isTemporaryFileName(const std::string& name, const std::string& dataName) {
  const std::string prefix = temporaryPrefix(dataName);
  if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

Status writeFileAtomically(const std::string& path, const std::string& content) {
  return writeFileAtomically(
      path,
      [&](int fd) -> Status {
        if (!writeAll(fd, content)) return systemError("write", path, errno);
        return std::nullopt;
      },
      nullptr);
}

namespace {

// Puts the temporary file in place. With a guard, the two are exchanged, so that a file that
// someone renamed there after the writer merged is caught instead of lost.
int commit(const std::string& tempPath, const std::string& target, GuardedWrite* guard) {
  // Only a regular file is exchanged: anything else there (a folder) must make the rename fail,
  // not be moved aside.
  struct stat current {};
  if (guard == nullptr || ::lstat(target.c_str(), &current) != 0 || !S_ISREG(current.st_mode)) {
    return ::rename(tempPath.c_str(), target.c_str());
  }
  if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    // No file there to exchange with, or a file system that cannot exchange.
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    return ::rename(tempPath.c_str(), target.c_str());
  }
  struct stat previous {};
  if (::lstat(tempPath.c_str(), &previous) == 0 && guard->expected &&
      sameWrite(identityFrom(previous), *guard->expected)) {
    ::unlink(tempPath.c_str());
    return 0;
  }
  const std::string kept = tempPath + ".displaced";
  guard->displaced = ::rename(tempPath.c_str(), kept.c_str()) == 0 ? kept : tempPath;
  return 0;
}

}  // namespace

Status writeFileAtomically(const std::string& path,
                           const std::function<Status(int fd)>& writeContent, GuardedWrite* guard) {
  if (guard != nullptr) {
    guard->written.reset();
    guard->displaced.clear();
  }
  auto resolved = resolveSymlinks(path);
  if (!resolved) return resolved.error();
  const std::string& target = resolved.value();
  const std::string directory = dirName(target);
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0) {
    return systemError("mkdir", directory, errno);
  }

  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;

  std::string tempPath;
  int rawFd = -1;
  const std::string name = baseName(target);
  for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
    tempPath = joinPath(directory, temporaryPrefix(name) + randomSuffix());
    rawFd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateMode);
    if (rawFd < 0 && errno != EEXIST) return systemError("create", tempPath, errno);
  }
  if (rawFd < 0) return systemError("create", tempPath, EEXIST);
  FileDescriptor fd(rawFd);

  const auto fail = [&](const std::string& operation, int errorNumber) -> Status {
    fd.close();
    ::unlink(tempPath.c_str());
    return systemError(operation, operation == "rename" ? target : tempPath, errorNumber);
  };

  // A new file keeps the private mode it was created with. A replaced one takes the old file's
  // mode before the notes are in it, so they are never more readable than the file they
  // replace. File systems without modes of their own (FAT, many network and phone mounts)
  // refuse or ignore the change; the notes are worth more than the mode, so they are written
  // all the same.
  if (replacing) {
    const mode_t oldMode = existing.st_mode & 07777;
    struct stat created {};
    if (::fstat(fd.get(), &created) != 0 || (created.st_mode & 07777) != oldMode) {
      (void)::fchmod(fd.get(), oldMode);
    }
  }
  Status written;
  try {
    written = writeContent(fd.get());
  } catch (...) {
    fd.close();
    ::unlink(tempPath.c_str());
    throw;
  }
  if (written) {
    fd.close();
    ::unlink(tempPath.c_str());
    return written;
  }
  if (::fsync(fd.get()) != 0) return fail("fsync", errno);
  struct stat ours {};
  const bool measured = ::fstat(fd.get(), &ours) == 0;
  if (fd.close() != 0) return fail("close", errno);
  if (commit(tempPath, target, guard) != 0) return fail("rename", errno);
  // The file there now is ours unless another writer renamed over it in between: only the
  // same inode counts (a rename may change the times, so they are read again).
  struct stat there {};
  if (guard != nullptr && measured && ::stat(target.c_str(), &there) == 0 &&
      there.st_dev == ours.st_dev && there.st_ino == ours.st_ino) {
    guard->written = identityFrom(there);
  }

  // The rename only survives a crash once the directory entry itself is on disk.
  FileDescriptor dirFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.valid()) ::fsync(dirFd.get());
  return std::nullopt;
}

int removeLeftoverTemporaryFiles(const std::string& path) {
  auto resolved = resolveSymlinks(path);
  if (!resolved) return 0;
  const std::string directory = dirName(resolved.value());
  const std::string dataName = baseName(resolved.value());
  std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(directory.c_str()));
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!isTemporaryFileName(name, dataName)) continue;
    const std::string leftover = joinPath(directory, name);
    struct stat info {};
    if (::lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(leftover.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace quillora::backend
