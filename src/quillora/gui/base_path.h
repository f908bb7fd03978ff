#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quillora::gui {

// The name of the folder that holds the program's files during development.
inline constexpr const char* kDevelopmentDirectoryName = "quillora-dev";

// What the base path search needs to know about the file system.
struct FileProbe {
  std::function<bool(const std::string&)> isDirectory;
  // An entry exists and is not a directory.
  std::function<bool(const std::string&)> isFile;
};

// The base path search for a program file (none when it cannot be determined) and a working
// directory (none when that cannot be determined either).
std::string basePathFor(const std::optional<std::string>& programFile,
                        const std::optional<std::string>& workingDirectory, const FileProbe& probe);

// The directory where files on disk are looked for; searched afresh at each call.
std::string getBasePath();
inline std::string GetBasePath() { return getBasePath(); }

}  // namespace quillora::gui
