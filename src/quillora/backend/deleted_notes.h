#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillora/backend/wall_clock.h"
#include "quillora/info/error.h"

namespace quillora::backend {

// One kept copy of a deleted note, as listed.
struct DeletedNote {
  std::string fileName;  // in the store's folder
  std::string uuid;
  std::string body;
  WallClock deleted;
};

// The notes deleted lately, each kept as it stood in a file of its own in the folder "deleted"
// of the backups folder: {"deleted":"YYYY-MM-DDTHH:MM:SS","note":{...}}, the note object as the
// data file holds it, in the data file's writing form. One copy per uuid; a later deletion of
// the same uuid replaces it. Files of other names there are neither read nor removed; a damaged
// copy is skipped, and goes only with the others when they are all removed.
class DeletedNotes {
 public:
  static constexpr int kDaysKept = 30;
  static constexpr std::size_t kListed = 20;

  // The folder of the copies for the data file at `dataPath` (links already followed).
  static std::string folderFor(const std::string& dataPath);

  // The file name of the copy of the note `uuid`. The uuid comes from a data file others may
  // have written: only a plain one (lower-case letters, digits and "-", at most 64) is used as it
  // stands; any other (empty, slashes, dots, upper case, which a case-blind file system would
  // mix up, or too long) is named "~" and the SHA-256 of its bytes in hex.
  static std::string fileNameFor(const std::string& uuid);

  explicit DeletedNotes(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }

  // Keeps `note` (a note object with a uuid) as deleted at `deleted`, written as a save writes
  // (temporary file, flush, rename), private, the folder made private when missing.
  Status keep(nlohmann::json note, const WallClock& deleted);

  // The copies that can be read, newest first, at most `most` of them.
  std::vector<DeletedNote> list(std::size_t most = kListed) const;

  // The note object kept in `fileName`, when that is a readable copy.
  std::optional<nlohmann::json> note(const std::string& fileName) const;

  // The names of every file of a copy's name, readable or not.
  std::vector<std::string> fileNames() const;

  // Removes the copies of these names (a missing one is no failure).
  Status remove(const std::vector<std::string>& fileNames);

  // Removes the copies deleted more than kDaysKept days before `now`, and what an interrupted
  // write of one left. Returns how many copies went.
  int removeExpired(std::time_t now);

 private:
  struct Copy {
    nlohmann::json note;
    WallClock deleted;
  };
  std::optional<Copy> read(const std::string& fileName) const;

  std::string folder_;
};

}  // namespace quillora::backend
