/*
 * Finds out which icon sets can be offered and which one is in force. Candidates come from the
 * folders on disk and from a fixed list of names that may also be built into the program; both go
 * into one list, which is then sorted and stripped of duplicates. The choice stored in the note
 * set is checked against that list. Nothing is cached, so the disk is read anew whenever the list
 * is needed.
 */
#include "quillora/settings/icon_sets.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include <glib.h>

#include "quillora/backend/note_set.h"
#include "quillora/backend/path_rules.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/base_path.h"
#include "quillora/gui/resource_lookup.h"

namespace quillora::settings {
namespace {

constexpr std::array<const char*, 6> kRequiredIcons = {"add.svg",    "close.svg", "lock.svg",
                                                       "unlock.svg", "menu.svg",  "resizer.svg"};
constexpr std::array<const char*, 4> kKnownSets = {"default", "set-1", "set-2", "neon"};

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool hasRequiredIcons(const std::string& folder) {
  return std::all_of(kRequiredIcons.begin(), kRequiredIcons.end(),
                     [&](const char* icon) { return exists(backend::joinPath(folder, icon)); });
}

std::vector<std::string> discoverIconSets() {
  const std::string iconFolder = backend::joinPath(gui::getBasePath(), "assets/Icons");
  std::vector<std::string> names;
  struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
  };
  // The custom deleter closes the directory on every way out; a folder that cannot be opened gives
  // null and simply adds no names.
  std::unique_ptr<DIR, DirCloser> dir(opendir(iconFolder.c_str()));
  if (dir) {
    while (const dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      // A name that is not UTF-8 could be neither shown nor stored as it is.
      if (name == "." || name == ".." || !g_utf8_validate(name.c_str(), -1, nullptr)) continue;
      const std::string path = backend::joinPath(iconFolder, name);
      if (isDirectory(path) && hasRequiredIcons(path)) names.push_back(name);
    }
  }
  const gui::ResourceGetter* getter = gui::resourceGetter();
  for (const char* known : kKnownSets) {
    const std::string name = known;
    // One icon is enough for a known set, whereas the folders above need all six.
    if (exists(backend::joinPath(iconFolder, name + "/add.svg")) ||
        (getter != nullptr && getter->GetEmbeddedIcon(name + "/add.svg"))) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  // A known set with a complete folder was added by both loops; std::unique drops only adjacent
  // equals, so the sort must come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const auto defaultSet = std::find(names.begin(), names.end(), "default");
  // Moves "default" to the front and keeps the rest sorted: aqua, default, neon becomes default,
  // aqua, neon.
  if (defaultSet != names.end()) std::rotate(names.begin(), defaultSet, defaultSet + 1);
  return names;
}

std::string getIconSet(const backend::NoteSet* noteSet) {
  if (noteSet == nullptr) return "default";
  const std::string* chosen = backend::textMember(noteSet->Properties, "icon_set");
  if (chosen == nullptr || chosen->empty()) return "default";
  const auto available = discoverIconSets();
  if (std::find(available.begin(), available.end(), *chosen) == available.end()) return "default";
  return *chosen;
}

}  // namespace quillora::settings
