#include "quillora/backend/daily_backup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

#include "quillora/backend/data_file.h"
#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/link_resolution.h"
#include "quillora/backend/path_rules.h"
#include "quillora/info/translation.h"

namespace quillora::backend {
namespace {

struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

std::string copyName(const std::string& dataPath, const std::string& date) {
  return baseName(dataPath) + "-" + date;
}

std::string localDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Only the process holding the data file's lock copies it: a temporary file of a copy in the
// folder is what a crash in the middle of one left.
void removeInterruptedCopies(const std::string& dataPath) {
  const std::string folder = DailyBackup::folderFor(dataPath);
  std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const std::string prefix = "." + baseName(dataPath) + "-";
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 10) continue;
    const std::string copy = name.substr(1, prefix.size() - 1 + 10);
    if (isDate(copy.substr(copy.size() - 10)) && isTemporaryFileName(name, copy)) {
      leftovers.push_back(name);
    }
  }
  for (const auto& name : leftovers) {
    const std::string path = joinPath(folder, name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
  }
}

// The copies belong beside the file that holds the notes: for a data file linked into a synced
// folder, in that folder, not beside the link.
std::string realFile(const std::string& dataPath) {
  auto resolved = resolveSymlinks(dataPath);
  return resolved ? resolved.value() : dataPath;
}

}  // namespace

std::string DailyBackup::folderFor(const std::string& dataPath) { return dataPath + ".backups"; }

std::vector<std::string> DailyBackup::copyDates(const std::string& path) {
  const std::string dataPath = realFile(path);
  std::vector<std::string> dates;
  const std::string folder = folderFor(dataPath);
  std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(folder.c_str()));
  if (!dir) return dates;
  const std::string prefix = baseName(dataPath) + "-";
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string date = name.substr(prefix.size());
    if (!isDate(date)) continue;
    // Only files are copies: a folder or link of that name is neither kept nor removed.
    struct stat info {};
    if (::lstat(joinPath(folder, name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      dates.push_back(date);
    }
  }
  std::sort(dates.begin(), dates.end());
  return dates;
}

Status DailyBackup::beforeSave(const std::string& path, const std::string& today) {
  const std::string dataPath = realFile(path);
  const std::string folder = folderFor(dataPath);
  const std::string copy = joinPath(folder, copyName(dataPath, today));
  struct stat info {};
  if (::lstat(copy.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return std::nullopt;  // today's copy is made
    return Error(copy + " is there but is not a file");
  }
  auto content = readWholeFile(dataPath);
  if (!content) {
    if (content.error().is(Error::Kind::NotFound)) return std::nullopt;
    return content.error();
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return systemError("mkdir", folder, errno);
  }
  if (auto error = writeFileAtomically(copy, content.value())) return error;
  removeInterruptedCopies(dataPath);
  // Dates sort as text; the oldest copies beyond the kept number go, never today's. Copies
  // dated after today (a clock once set ahead) count as the oldest: were they the newest, each
  // day would push out a real copy until none of the last week were left.
  std::vector<std::string> others = copyDates(dataPath);
  others.erase(std::remove(others.begin(), others.end(), today), others.end());
  std::stable_partition(others.begin(), others.end(),
                        [&](const std::string& date) { return date > today; });
  Status failed;
  for (std::size_t i = 0; i + kCopiesKept - 1 < others.size(); ++i) {
    const std::string old = joinPath(folder, copyName(dataPath, others[i]));
    if (::unlink(old.c_str()) != 0 && !failed) failed = systemError("remove", old, errno);
  }
  return failed;
}

void DailyBackup::beforeSave(const std::string& dataPath) {
  const Status failed = beforeSave(dataPath, localDate());
  if (!failed || failureSaid_) return;
  failureSaid_ = true;
  std::fprintf(
      stderr, "quillora: %s\n",
      info::substitute(_("could not back up the data file: %1"), {failed->message()}).c_str());
}

}  // namespace quillora::backend
