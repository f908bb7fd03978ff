/*
 * Reads interface, category and icon files through one process-wide getter first, then from disk
 * under getBasePath(). An error from the getter is dropped and leads to the disk read, so a caller
 * sees only the disk's error. The lookups consult the shared gGetter afresh at each call.
 */
#include "quillora/gui/resource_lookup.h"

#include <sys/stat.h>

#include "quillora/backend/data_file.h"
#include "quillora/backend/path_rules.h"
#include "quillora/gui/base_path.h"
#include "quillora/settings/icon_sets.h"

namespace quillora::gui {
namespace {

// The one getter of the note package, installed at start.
std::shared_ptr<const ResourceGetter> gGetter;

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

void SetResourceGetter(std::shared_ptr<const ResourceGetter> getter) {
  gGetter = std::move(getter);
}

const ResourceGetter* resourceGetter() { return gGetter.get(); }

Expected<std::string> getEmbeddedUI(const std::string& name) {
  if (gGetter) {
    auto text = gGetter->GetEmbeddedUI(name);
    if (text) return text;
  }
  return backend::readWholeFile(backend::joinPath(getBasePath(), name));
}

Expected<std::string> getEmbeddedDefaultCategories() {
  if (gGetter) {
    auto text = gGetter->GetEmbeddedDefaultCategories();
    if (text) return text;
  }
  return backend::readWholeFile(backend::joinPath(getBasePath(), "assets/default-categories.json"));
}

Expected<std::string> getEmbeddedIcon(const std::string& name, const backend::NoteSet* noteSet) {
  const std::string set = settings::getIconSet(noteSet);
  if (gGetter) {
    // Both built-in places come before the disk, so a built-in shared icon wins over the set's own
    // file on disk.
    auto fromSet = gGetter->GetEmbeddedIcon(set + "/" + name);
    if (fromSet) return fromSet;
    auto shared = gGetter->GetEmbeddedIcon(name);
    if (shared) return shared;
  }
  const std::string iconFolder = backend::joinPath(getBasePath(), "assets/Icons");
  const std::string inSet = backend::joinPath(iconFolder, set + "/" + name);
  // A set file that exists but cannot be read returns its error; the shared icon serves only when
  // stat fails.
  if (fileExists(inSet)) return backend::readWholeFile(inSet);
  return backend::readWholeFile(backend::joinPath(iconFolder, name));
}

}  // namespace quillora::gui
