/*
 * Works out which directory holds the program's files, from the location of the running executable
 * or, when that is unknown, from the working directory. getBasePath gathers these facts and
 * basePathFor decides: its checks run in a fixed order and the first match wins, so moving one
 * changes the result for layouts that fit several. The decision touches the file system only
 * through the probe, so it can run against an invented one.
 */
#include "quillora/gui/base_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <glib.h>

#include "quillora/backend/path_rules.h"

namespace quillora::gui {
namespace {

using backend::cleanPath;
using backend::joinPath;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// stat follows symlinks, so a link to a directory counts as a directory. A path that cannot be
// examined is neither a directory nor a file.
FileProbe realFileSystem() {
  return FileProbe{
      [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      },
      [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
      },
  };
}

// On Linux this link names the running executable, whatever the working directory or the command
// typed. GLib allocates the result, which is freed once copied.
std::optional<std::string> programFile() {
  gchar* target = g_file_read_link("/proc/self/exe", nullptr);
  if (target == nullptr) return std::nullopt;
  std::string path(target);
  g_free(target);
  return path;
}

std::optional<std::string> workingDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

}  // namespace

std::string basePathFor(const std::optional<std::string>& program,
                        const std::optional<std::string>& cwd, const FileProbe& probe) {
  const std::string devName = kDevelopmentDirectoryName;
  if (!program) {
    if (!cwd) return ".";
    // The working directory itself is returned, even below the development folder:
    // /home/u/quillora-dev/build stays as it is.
    if (contains(*cwd, devName)) return *cwd;
    if (probe.isDirectory(joinPath(*cwd, devName))) return joinPath(*cwd, devName);
    return ".";
  }
  const std::string dir = backend::dirName(*program);
  // An interface file beside the program outranks every layout below.
  if (probe.isFile(joinPath(dir, "StickyNotes.ui"))) return dir;
  // Paths of a mounted or unpacked AppImage. Without the shared folder the search goes on with the
  // later checks.
  if (contains(dir, ".mount_") || contains(dir, "appimage_extracted_")) {
    const std::string shared = joinPath(dir, "../share/quillora");
    if (probe.isDirectory(shared)) return shared;
  }
  if (contains(dir, "AppDir")) {
    // Both forms name the same place: /x/AppDir/usr/bin and /x/AppDir each lead to
    // /x/AppDir/usr/share/quillora. It is returned without a probe.
    return endsWith(dir, "usr/bin") ? joinPath(dir, "../share/quillora")
                                    : joinPath(dir, "usr/share/quillora");
  }
  if (endsWith(dir, devName)) return dir;
  if (endsWith(dir, "bin")) {
    // An installed program finds the files installed with it, whatever the prefix.
    const std::string shared = joinPath(dir, "../share/quillora");
    if (probe.isDirectory(shared)) return shared;
    if (probe.isDirectory("/usr/share/quillora")) return "/usr/share/quillora";
  }
  // The parent of the program's directory is the last resort, also for a bin directory when
  // neither shared folder exists.
  return cleanPath(joinPath(dir, ".."));
}

std::string getBasePath() {
  return basePathFor(programFile(), workingDirectory(), realFileSystem());
}

}  // namespace quillora::gui
