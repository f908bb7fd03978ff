#pragma once

#include <memory>
#include <string>

#include "quillora/info/error.h"

namespace quillora::backend {
class NoteSet;
}

namespace quillora::gui {

// How the note package reads the files built into the program.
class ResourceGetter {
 public:
  virtual ~ResourceGetter() = default;
  virtual Expected<std::string> GetEmbeddedCSS(const std::string& name) const = 0;
  virtual Expected<std::string> GetEmbeddedDefaultCategories() const = 0;
  virtual Expected<std::string> GetEmbeddedIcon(const std::string& name) const = 0;
  virtual Expected<std::string> GetEmbeddedUI(const std::string& name) const = 0;
  // A built-in icon already rendered to PNG, by renderedIconName; none by default.
  virtual Expected<std::string> GetRenderedIcon(const std::string& name) const {
    return Error("no rendered icon " + name, Error::Kind::NotFound);
  }
};

// Installs the getter once at start; null uninstalls it (every lookup then goes to disk).
void SetResourceGetter(std::shared_ptr<const ResourceGetter> getter);
const ResourceGetter* resourceGetter();

// Lookups that prefer the built-in files and fall back to files under the base path.
Expected<std::string> getEmbeddedUI(const std::string& name);
Expected<std::string> getEmbeddedDefaultCategories();
// An icon of the icon set in force for `noteSet` (may be null), then of the shared icons.
Expected<std::string> getEmbeddedIcon(const std::string& name, const backend::NoteSet* noteSet);

}  // namespace quillora::gui
