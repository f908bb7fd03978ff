#include "quillora/backend/data_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>

#include <glib.h>

#include "quillora/backend/path_rules.h"

namespace quillora::backend {
namespace {

Error systemError(const std::string& operation, const std::string& path, int errorNumber) {
  return Error(operation + " " + path + ": " + std::strerror(errorNumber),
               errorNumber == ENOENT ? Error::Kind::NotFound : Error::Kind::Other);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix += kChars[generator() % (sizeof kChars - 1)];
  return suffix;
}

}  // namespace

Expected<std::string> readWholeFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return systemError("open", path, errno);
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("read", path, errno);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

std::string resolveSymlinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    gchar* target = g_file_read_link(current.c_str(), nullptr);
    if (target == nullptr) return current;
    const std::string next(target);
    g_free(target);
    current = next.front() == '/' ? cleanPath(next) : joinPath(dirName(current), next);
  }
  return current;
}

Status writeFileAtomically(const std::string& path, const std::string& content) {
  const std::string target = resolveSymlinks(path);
  const std::string directory = dirName(target);
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0) {
    return systemError("mkdir", directory, errno);
  }

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;

  std::string tempPath;
  int rawFd = -1;
  const std::string baseName = target.substr(target.rfind('/') + 1);
  for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
    tempPath = joinPath(directory, "." + baseName + ".tmp-" + randomSuffix());
    rawFd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (rawFd < 0 && errno != EEXIST) return systemError("create", tempPath, errno);
  }
  if (rawFd < 0) return systemError("create", tempPath, EEXIST);
  FileDescriptor fd(rawFd);

  const auto fail = [&](const std::string& operation, int errorNumber) -> Status {
    fd.close();
    ::unlink(tempPath.c_str());
    return systemError(operation, operation == "rename" ? target : tempPath, errorNumber);
  };

  if (!writeAll(fd.get(), content)) return fail("write", errno);
  if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail("chmod", errno);
  if (::fsync(fd.get()) != 0) return fail("fsync", errno);
  if (fd.close() != 0) return fail("close", errno);
  if (::rename(tempPath.c_str(), target.c_str()) != 0) return fail("rename", errno);

  // The rename only survives a crash once the directory entry itself is on disk.
  FileDescriptor dirFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.valid()) ::fsync(dirFd.get());
  return std::nullopt;
}

}  // namespace quillora::backend

namespace quillora::backend {

Expected<std::string> keepUnreadableFile(const std::string& path) {
  const std::string target = resolveSymlinks(path);
  const std::time_t seconds = std::time(nullptr);
  struct tm local {};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = target + ".unreadable-" + stamp;
  // Never replace an earlier kept copy.
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string kept = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    int result = ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
      // The file system cannot refuse to replace by itself.
      struct stat info {};
      if (::lstat(kept.c_str(), &info) == 0) continue;
      result = ::rename(target.c_str(), kept.c_str());
    }
    if (result == 0) return kept;
    if (errno != EEXIST) return systemError("keep", target, errno);
  }
  return systemError("keep", target, EEXIST);
}

}  // namespace quillora::backend
