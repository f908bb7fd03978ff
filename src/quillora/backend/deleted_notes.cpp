/*
 * Keeps each deleted note as a JSON file named after its uuid, lists and hands back those copies,
 * and removes them by name or by age. A strict name test stands before each read and removal, so a
 * name holding a slash or dots cannot lead out of the folder. Listing, fetching and expiry all go
 * through one checking read, so they agree on what a valid copy is. The folder is the only state:
 * nothing is cached, and each call looks at the disk afresh.
 */
#include "quillora/backend/deleted_notes.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "quillora/backend/daily_backup.h"
#include "quillora/backend/data_file.h"
#include "quillora/backend/file_descriptor.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/json_writer.h"
#include "quillora/backend/path_rules.h"
#include "quillora/backend/property_shapes.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

constexpr char kExtension[] = ".json";
// Without the terminating NUL: 6 - 1 = 5.
constexpr std::size_t kExtensionLength = sizeof kExtension - 1;
constexpr std::size_t kLongestPlainUuid = 64;
constexpr std::size_t kHashLength = 64;  // SHA-256 in hex

// The unique_ptr calls this only for a non-null DIR, so a failed opendir closes nothing.
struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isPlainUuid(std::string_view uuid) {
  if (uuid.empty() || uuid.size() > kLongestPlainUuid) return false;
  return std::all_of(uuid.begin(), uuid.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// "~" is outside the plain alphabet, so a hashed name can never equal the name of a plain uuid.
// The length must be exactly 1 + 64 = 65.
bool isHashName(std::string_view stem) {
  if (stem.size() != 1 + kHashLength || stem[0] != '~') return false;
  return std::all_of(stem.begin() + 1, stem.end(),
                     [](char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9'); });
}

// A name fileNameFor can give: nothing else in the folder is read or removed as a copy.
bool isCopyFileName(const std::string& name) {
  if (name.size() <= kExtensionLength ||
      name.compare(name.size() - kExtensionLength, kExtensionLength, kExtension) != 0) {
    return false;
  }
  const std::string_view stem(name.data(), name.size() - kExtensionLength);
  return isPlainUuid(stem) || isHashName(stem);
}

// lstat does not follow links, so a symlink under a copy's name is not taken for a copy.
bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The copy whose temporary file `name` is, when it is one: ".<copy>.tmp-<suffix>".
std::optional<std::string> interruptedCopyOf(const std::string& name) {
  // 5 + 10 = 15 characters end the name. For ".ab.json.tmp-0123456789" (23 characters), dropping
  // these and the leading dot leaves 7: "ab.json".
  constexpr std::size_t kTail = sizeof ".tmp-" - 1 + 10;
  if (name.size() <= 1 + kTail || name[0] != '.') return std::nullopt;
  const std::string copy = name.substr(1, name.size() - 1 - kTail);
  if (!isCopyFileName(copy) || !isTemporaryFileName(name, copy)) return std::nullopt;
  return copy;
}

}  // namespace

std::string DeletedNotes::folderFor(const std::string& dataPath) {
  return joinPath(DailyBackup::folderFor(dataPath), "deleted");
}

std::string DeletedNotes::fileNameFor(const std::string& uuid) {
  if (isPlainUuid(uuid)) return uuid + kExtension;
  // GLib allocates the digest text, hence g_free; it is lower-case hex, the only form isHashName
  // accepts.
  const std::unique_ptr<gchar, decltype(&g_free)> hash(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(uuid.data()),
                                  uuid.size()),
      &g_free);
  return "~" + std::string(hash.get()) + kExtension;
}

Status DeletedNotes::keep(json note, const WallClock& deleted) {
  const std::string* uuid = textMember(note, "uuid");
  if (uuid == nullptr) return Error("the deleted note has no uuid");
  // Built before the note is moved from below, since `uuid` may point into it.
  const std::string path = joinPath(folder_, fileNameFor(*uuid));
  // Taken over, not copied: the note may hold a picture.
  json copy = json::object();
  copy["deleted"] = deleted.format();
  copy["note"] = std::move(note);
  auto text = encodeJson(copy);
  // Nothing on disk has been touched yet, so an earlier copy of the same uuid survives a failed
  // encoding.
  if (!text) return text.error();
  // The helper makes the missing folders private (0700) and the file 0600.
  return writeFileAtomically(path, text.value());
}

std::optional<DeletedNotes::Copy> DeletedNotes::read(const std::string& fileName) const {
  if (!isCopyFileName(fileName)) return std::nullopt;
  const std::string path = joinPath(folder_, fileName);
  if (!isRegularFile(path)) return std::nullopt;
  auto content = readWholeFile(path);
  if (!content) return std::nullopt;
  auto parsed = parseJsonObject(content.value());
  if (!parsed) return std::nullopt;
  json& document = parsed.value();
  const std::string* when = textMember(document, "deleted");
  const auto deleted = when != nullptr ? WallClock::parse(*when) : std::nullopt;
  const auto note = document.find("note");
  // A missing or unreadable time also rejects the copy: without it the copy could be neither
  // sorted nor expired.
  if (!deleted || note == document.end() || !note->is_object()) return std::nullopt;
  // A copy is of the note its name says: one uuid, one file.
  const std::string* uuid = textMember(*note, "uuid");
  if (uuid == nullptr || fileNameFor(*uuid) != fileName) return std::nullopt;
  return Copy{std::move(*note), *deleted};
}

std::vector<std::string> DeletedNotes::fileNames() const {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(folder_.c_str()));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (isCopyFileName(name) && isRegularFile(joinPath(folder_, name))) names.push_back(name);
  }
  // readdir gives no fixed order; sorted names make the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads every copy, since the deletion time is inside the file and not in its name; the cut to
// `most` can only come after the sort. Copies deleted in the same second stay in name order, as
// the sort is stable.
std::vector<DeletedNote> DeletedNotes::list(std::size_t most) const {
  std::vector<DeletedNote> listed;
  for (const std::string& name : fileNames()) {
    auto copy = read(name);
    if (!copy) continue;
    const std::string* body = textMember(copy->note, "body");
    // The uuid is known to be text, as read has checked it; a note without a text body is listed
    // with an empty one.
    listed.push_back(
        {name, copy->note["uuid"].get<std::string>(), body ? *body : "", copy->deleted});
  }
  // The time's text sorts as the time does.
  std::stable_sort(listed.begin(), listed.end(), [](const DeletedNote& a, const DeletedNote& b) {
    return a.deleted.format() > b.deleted.format();
  });
  if (listed.size() > most) listed.resize(most);
  return listed;
}

std::optional<json> DeletedNotes::note(const std::string& fileName) const {
  auto copy = read(fileName);
  if (!copy) return std::nullopt;
  return std::move(copy->note);
}

// One failure does not stop the rest: the loop goes on and the first error is returned. Damaged
// copies go too, as only the name is tested.
Status DeletedNotes::remove(const std::vector<std::string>& fileNames) {
  Status failed;
  for (const std::string& name : fileNames) {
    if (!isCopyFileName(name)) continue;
    const std::string path = joinPath(folder_, name);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && !failed) {
      failed = systemError("remove", path, errno);
    }
  }
  return failed;
}

int DeletedNotes::removeExpired(std::time_t now) {
  // 30 * 24 * 60 * 60 = 2,592,000 seconds. A copy of exactly that age stays; one second more and
  // it goes.
  constexpr std::time_t kSecondsKept = static_cast<std::time_t>(kDaysKept) * 24 * 60 * 60;
  int removed = 0;
  for (const std::string& name : fileNames()) {
    const auto copy = read(name);
    // A copy dated ahead of now (a clock once set wrong) is young, not old.
    if (!copy || now - copy->deleted.seconds() <= kSecondsKept) continue;
    if (::unlink(joinPath(folder_, name).c_str()) == 0) ++removed;
  }
  // Only the program holding the data file writes copies: a temporary file is a crash's.
  std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(folder_.c_str()));
  if (!dir) return removed;
  // Names are gathered first and unlinked after the scan, so the folder does not change while
  // readdir walks it.
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (interruptedCopyOf(entry->d_name)) leftovers.push_back(entry->d_name);
  }
  for (const std::string& name : leftovers) {
    const std::string path = joinPath(folder_, name);
    if (isRegularFile(path)) ::unlink(path.c_str());
  }
  // Leftover temporary files are not counted, nor are copies whose unlink failed.
  return removed;
}

}  // namespace quillora::backend
