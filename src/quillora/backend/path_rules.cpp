/*
 * Works on path text alone, apart from one read of the environment. cleanPath splits at slashes
 * and keeps the surviving elements as a stack; joinPath, dirName and expandDataFilePath build on
 * it, while baseName takes its path as given.
 */
#include "quillora/backend/path_rules.h"

#include <cstdlib>
#include <vector>

namespace quillora::backend {

std::string cleanPath(const std::string& path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  // After a trailing slash start equals the size, which yields one empty part; end + 1 then passes
  // the size and ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to cancel stays in a relative path and is dropped at the root:
      // "a/../../b" gives "../b", "/../b" gives "/b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b.empty() ? "" : cleanPath(b);
  if (b.empty()) return cleanPath(a);
  return cleanPath(a + "/" + b);
}

std::string dirName(const std::string& path) {
  const std::string clean = cleanPath(path);
  const std::size_t slash = clean.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return clean.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole path comes back; "a/" gives an empty name.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string expandDataFilePath(const std::string& path, const std::optional<std::string>& home) {
  if (path.empty() || path.front() != '~') return path;
  const std::string rest = path.size() > 2 ? path.substr(2) : "";
  // For "~" alone rest is empty, so this gives ".".
  if (!home) return cleanPath(rest);
  return joinPath(*home, rest);
}

std::optional<std::string> homeFromEnvironment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::string(home);
}

}  // namespace quillora::backend
