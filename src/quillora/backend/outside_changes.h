#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "quillora/backend/data_file.h"
#include "quillora/backend/three_way_merge.h"

namespace quillora::backend {

// Tells the data file as others left it (sync engines, restored backups, editors) from what the
// program itself last read or wrote there, which is also the base of the merge.
class OutsideChanges {
 public:
  enum class Outcome { Unchanged, Changed, Unreadable };
  struct Check {
    Outcome outcome = Outcome::Unchanged;
    nlohmann::json document;  // Changed: the file's document
    DocumentVersion version;  // Changed: and what the merge compares of it
    std::optional<FileIdentity> identity;
    std::string problem;  // Unreadable: why
  };

  // The file at `path` now. A missing file is no change: a file that went is not "no notes".
  Check check(const std::string& path);

  // The program read `document` from the file, or merged it, or wrote it.
  void remember(DocumentVersion document, std::optional<FileIdentity> identity,
                MergeBase::Origin origin);

  // A text of this side that an outside version replaced or removed.
  void overwritten(const NoteVersion& version) { base_.overwritten(version); }
  // Texts that came from elsewhere in a file that is not the data file.
  void receive(const DocumentVersion& document) { base_.receive(document); }

  const MergeBase& base() const { return base_; }
  // The file as the program last read or wrote it, when known.
  const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
  MergeBase base_;
  std::optional<FileIdentity> identity_;
};

}  // namespace quillora::backend
