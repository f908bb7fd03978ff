#pragma once

#include <optional>
#include <string>

namespace quillora::backend {

// Lexical clean-up of a path: duplicate separators, "." and "x/.." elements go; nothing on disk
// is consulted. An empty path becomes ".".
std::string cleanPath(const std::string& path);

// Joins two path pieces with one separator and cleans the result.
std::string joinPath(const std::string& a, const std::string& b);

// The directory part of a cleaned path ("." when there is none).
std::string dirName(const std::string& path);

// The last element of a path: everything after its last separator.
std::string baseName(const std::string& path);

// Expands a data file path: a leading "~" becomes the home directory (the remainder after "~/"
// is joined to it); without a known home the remainder is relative to the working directory.
std::string expandDataFilePath(const std::string& path, const std::optional<std::string>& home);

// The home directory as the environment gives it: HOME when set and non-empty.
std::optional<std::string> homeFromEnvironment();

}  // namespace quillora::backend
