#pragma once

#include <memory>
#include <string>

#include "quillora/gui/resource_lookup.h"
#include "quillora/info/error.h"

namespace quillora::resources {

// Accessors of the files built into the program. Each error names the file and wraps the
// underlying lookup error.
Expected<std::string> GetEmbeddedUI(const std::string& name);
Expected<std::string> GetEmbeddedCSS(const std::string& name);
Expected<std::string> GetEmbeddedIcon(const std::string& name);
Expected<std::string> GetEmbeddedVersion(const std::string& name);
Expected<std::string> GetEmbeddedHelp();
Expected<std::string> GetEmbeddedAbout();
Expected<std::string> GetEmbeddedDefaultCategories();

// The note package's view of the accessors above.
class EmbeddedResourceGetter final : public gui::ResourceGetter {
 public:
  Expected<std::string> GetEmbeddedCSS(const std::string& name) const override;
  Expected<std::string> GetEmbeddedDefaultCategories() const override;
  Expected<std::string> GetEmbeddedIcon(const std::string& name) const override;
  Expected<std::string> GetEmbeddedUI(const std::string& name) const override;
  Expected<std::string> GetRenderedIcon(const std::string& name) const override;
};

std::shared_ptr<const gui::ResourceGetter> embeddedResourceGetter();

}  // namespace quillora::resources
