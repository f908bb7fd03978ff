#include "quillora/backend/link_resolution.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <glib.h>

#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/path_rules.h"

namespace quillora::backend {
namespace {

// The kernel's own limit on links followed while resolving one path.
constexpr int kMaxLinks = 40;

// Pushes the elements of `path` so that the first one is popped first.
void pushElements(std::vector<std::string>& pending, const std::string& path) {
  std::vector<std::string> elements;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) elements.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  pending.insert(pending.end(), elements.rbegin(), elements.rend());
}

std::string workingDirectory() {
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  return cwd ? std::string(cwd.get()) : std::string(".");
}

// The parent of an already resolved path ("" stands for the root).
std::string parentOf(const std::string& resolved) {
  const std::size_t slash = resolved.rfind('/');
  return slash == std::string::npos ? std::string() : resolved.substr(0, slash);
}

}  // namespace

Expected<std::string> resolveSymlinks(const std::string& path) {
  std::vector<std::string> pending;
  pushElements(pending, path);
  // Resolved so far, always real: "" is the root.
  std::string resolved = !path.empty() && path.front() == '/' ? "" : workingDirectory();
  if (resolved == "/") resolved.clear();
  int links = 0;
  while (!pending.empty()) {
    const std::string element = pending.back();
    pending.pop_back();
    if (element == ".") continue;
    if (element == "..") {
      resolved = parentOf(resolved);
      continue;
    }
    const std::string candidate = resolved + "/" + element;
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) != 0) {
      if (errno != ENOENT) return systemError("resolve", path, errno);
      // Not there (yet): the folders to come will be made, but nothing climbs out of them.
      std::string rest = candidate;
      while (!pending.empty()) {
        if (pending.back() == "..") return systemError("resolve", path, ENOENT);
        if (pending.back() != ".") rest += "/" + pending.back();
        pending.pop_back();
      }
      return rest;
    }
    if (!S_ISLNK(info.st_mode)) {
      const bool more = std::any_of(pending.begin(), pending.end(),
                                    [](const std::string& e) { return e != "."; });
      if (more && !S_ISDIR(info.st_mode)) return systemError("resolve", path, ENOTDIR);
      resolved = candidate;
      continue;
    }
    if (++links > kMaxLinks) return systemError("resolve", path, ELOOP);
    gchar* target = g_file_read_link(candidate.c_str(), nullptr);
    if (target == nullptr) return systemError("resolve", path, EINVAL);
    const std::string next(target);
    g_free(target);
    if (!next.empty() && next.front() == '/') resolved.clear();
    pushElements(pending, next);
  }
  return resolved.empty() ? std::string("/") : resolved;
}

}  // namespace quillora::backend
