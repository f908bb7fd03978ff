#pragma once

#include <string>
#include <vector>

#include "quillora/info/error.h"

namespace quillora::backend {

// The data file as it stood before the first save of each day, kept in a folder beside it
// ("<data file>.backups", private), one copy per day named "<file name>-YYYY-MM-DD", the
// newest seven kept. Its last week is always there to import back. A linked data file is
// backed up beside the real file, under the real file's name.
class DailyBackup {
 public:
  static constexpr std::size_t kCopiesKept = 7;

  // The folder of the copies of the data file at `dataPath`, as written (links not followed).
  static std::string folderFor(const std::string& dataPath);

  // Before a save on `today` ("YYYY-MM-DD") replaces the file at `path`: copies it, once
  // that day, as a save writes (temporary file, flush, rename), and drops copies beyond the
  // newest seven; copies dated after `today` count as the oldest. Nothing to copy (no file yet)
  // is no failure.
  Status beforeSave(const std::string& path, const std::string& today);

  // The same for the local calendar day now. A failure never stops the save: it is said once
  // per run on standard error.
  void beforeSave(const std::string& dataPath);

  // The dates of the copies of the file at `path`, oldest first.
  static std::vector<std::string> copyDates(const std::string& path);

 private:
  bool failureSaid_ = false;
};

}  // namespace quillora::backend
