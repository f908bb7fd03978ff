#pragma once

#include <string>
#include <vector>

#include "quillora/info/error.h"

namespace quillora::backend {

// Whether `name` is a sync engine's conflict copy of the file named `dataName`: Syncthing's
// "<stem>.sync-conflict-YYYYMMDD-HHMMSS-<device><ext>", Nextcloud's
// "<stem> (conflicted copy <date> <time>)<ext>" and Dropbox's
// "<stem> (<device>'s conflicted copy <date>)<ext>", where <ext> is the name's extension if
// it has one.
bool isConflictCopyName(const std::string& name, const std::string& dataName);

// The conflict copies of the file at `dataPath` lying beside it, in name order.
std::vector<std::string> conflictCopiesOf(const std::string& dataPath);

// Moves the file at `path` into `folder` (made private when missing) under its own name, or
// with a number added when that name is taken: nothing there is replaced. Returns the new path.
Expected<std::string> moveIntoFolder(const std::string& path, const std::string& folder);

}  // namespace quillora::backend
