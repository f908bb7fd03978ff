/*
 * Recognises the copies that sync engines leave beside a data file, lists them and moves a file
 * out of the way. The name test is pure text work: it cuts the data file's stem and extension off
 * a candidate and judges what is left between them. The listing applies that test to each entry of
 * the data file's folder and then asks the file system whether the match is a regular file. Moving
 * is independent of both and takes whatever path it is given.
 */
#include "quillora/backend/conflict_copies.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/path_rules.h"
#include "quillora/backend/unreadable_file.h"

namespace quillora::backend {
namespace {

struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool digits(const std::string& text, std::size_t at, std::size_t count) {
  // Checked first, since iterators past the end of the text would be undefined.
  if (at + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + count),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "<date>-<time>-<device>" of a Syncthing copy.
bool syncthingStamp(const std::string& stamp) {
  // In "20240102-030405-ABC" the date fills 0 to 7, the time 9 to 14 and the device starts at 16.
  // The size test comes before the indexing, and 17 leaves at least one device character.
  if (!digits(stamp, 0, 8) || stamp.size() < 17 || stamp[8] != '-' || !digits(stamp, 9, 6) ||
      stamp[15] != '-' || stamp.size() == 16) {
    return false;
  }
  return std::all_of(stamp.begin() + 16, stamp.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

bool isConflictCopyName(const std::string& name, const std::string& dataName) {
  // A hidden name is all extension to Syncthing: ".name" has its copies as
  // ".sync-conflict-<date>-<time>-<device>.name".
  const std::string syncthingHidden = ".sync-conflict-";
  if (!dataName.empty() && dataName[0] == '.' && startsWith(name, syncthingHidden) &&
      endsWith(name, dataName) && name.size() > syncthingHidden.size() + dataName.size()) {
    return syncthingStamp(name.substr(syncthingHidden.size(),
                                      name.size() - syncthingHidden.size() - dataName.size()));
  }
  // A leading dot starts a hidden name, not an extension.
  const std::size_t dot = dataName.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? dataName.substr(0, dot) : dataName;
  const std::string extension = hasExtension ? dataName.substr(dot) : "";
  // The size test keeps stem and extension from overlapping, which would wrap the length taken
  // below, and rejects the data file's own name. For "notes.json", the name
  // "notes.sync-conflict-20240102-030405-ABC.json" leaves ".sync-conflict-20240102-030405-ABC".
  if (!startsWith(name, stem) || !endsWith(name, extension) ||
      name.size() <= stem.size() + extension.size()) {
    return false;
  }
  const std::string middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
  const std::string syncthing = ".sync-conflict-";
  if (startsWith(middle, syncthing)) return syncthingStamp(middle.substr(syncthing.size()));
  // Nextcloud and Dropbox: " (… conflicted copy …)".
  return startsWith(middle, " (") && endsWith(middle, ")") &&
         middle.find("conflicted copy") != std::string::npos &&
         middle.find(')') == middle.size() - 1 && middle.find('/') == std::string::npos;
}

std::vector<std::string> conflictCopiesOf(const std::string& dataPath) {
  const std::string folder = dirName(dataPath);
  const std::string dataName = baseName(dataPath);
  std::vector<std::string> copies;
  std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(folder.c_str()));
  // A folder that cannot be opened counts as one without copies.
  if (!dir) return copies;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!isConflictCopyName(name, dataName)) continue;
    const std::string path = joinPath(folder, name);
    struct stat info {};
    // lstat does not follow links, so a link named like a copy is left out, as is an entry that
    // has vanished since it was read.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) copies.push_back(path);
  }
  // readdir promises no order.
  std::sort(copies.begin(), copies.end());
  return copies;
}

Expected<std::string> moveIntoFolder(const std::string& path, const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return systemError("mkdir", folder, errno);
  }
  const std::string name = baseName(path);
  // Tries "name", then "name.1" up to "name.999".
  for (int number = 0; number < 1000; ++number) {
    const std::string target =
        joinPath(folder, number == 0 ? name : name + "." + std::to_string(number));
    if (renameNoReplace(path.c_str(), target.c_str()) == 0) return target;
    // Only a taken name is worth another number; any other failure would meet the next one too.
    if (errno != EEXIST) return systemError("rename", path, errno);
  }
  return systemError("rename", path, EEXIST);
}

}  // namespace quillora::backend
