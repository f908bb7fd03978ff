/*
 * Reads files compiled into the program as GResource bundles and returns their bytes as strings.
 * The accessors build a path from a group prefix and a name, and lookup() finds it, copies the
 * content and converts a GError to an Error. Most go through lookupOrWrap(), which puts the file's
 * name or role in front of the message. EmbeddedResourceGetter offers part of this through the gui
 * interface and adds the pre-rendered icons, which sit in a second bundle.
 */
#include "resources/embedded_resources.h"

#include <gio/gio.h>

extern "C" {
#include "quillora_rendered_icons.h"
#include "quillora_resources.h"
}

namespace quillora::resources {
namespace {

// Built-in files live under one prefix per group, so that each accessor finds only its own kind.
constexpr const char* kInterfacePrefix = "/quillora/ui/";
constexpr const char* kIconPrefix = "/quillora/icons/";
constexpr const char* kVersionPrefix = "/quillora/version/";
constexpr const char* kTextPrefix = "/quillora/text/";

// Searches the main bundle unless another is passed. The path must match exactly, letter case
// included.
Expected<std::string> lookup(const std::string& path, GResource* bundle = quillora_get_resource()) {
  GError* error = nullptr;
  GBytes* bytes =
      g_resource_lookup_data(bundle, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (bytes == nullptr) {
    // Copies the message before the GError is freed below; the NotFound kind lets callers
    // recognise a missing file.
    Error failure(error != nullptr ? error->message : "unknown resource error",
                  Error::Kind::NotFound);
    g_clear_error(&error);
    return failure;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The explicit size keeps zero bytes, so binary files such as PNG survive. GLib may return a
  // null pointer for empty content, and std::string must not be built from null, hence the "".
  std::string content(data != nullptr ? data : "", size);
  // Releases the reference from the lookup; `content` already holds its own copy.
  g_bytes_unref(bytes);
  return content;
}

Expected<std::string> lookupOrWrap(const std::string& path, const std::string& context) {
  auto content = lookup(path);
  if (!content) return Error::wrap(context, content.error());
  return content;
}

}  // namespace

Expected<std::string> GetEmbeddedUI(const std::string& name) {
  return lookupOrWrap(std::string(kInterfacePrefix) + "assets/" + name,
                      "failed to read embedded UI file " + name + ": ");
}

// Uses the same directory as GetEmbeddedUI(); only the error text differs.
Expected<std::string> GetEmbeddedCSS(const std::string& name) {
  return lookupOrWrap(std::string(kInterfacePrefix) + "assets/" + name,
                      "failed to read embedded CSS file " + name + ": ");
}

Expected<std::string> GetEmbeddedIcon(const std::string& name) {
  // Tries the Icons subfolder first, then assets itself: "a.svg" is sought as assets/Icons/a.svg,
  // then assets/a.svg. A name present in both resolves to the first, and if both fail the error
  // reported is that of the second lookup.
  auto inSets = lookup(std::string(kIconPrefix) + "assets/Icons/" + name);
  if (inSets) return inSets;
  return lookupOrWrap(std::string(kIconPrefix) + "assets/" + name,
                      "failed to read embedded icon " + name + ": ");
}

Expected<std::string> GetEmbeddedVersion(const std::string& name) {
  // Unlike the other groups, version files have no "assets/" part in their path.
  return lookupOrWrap(std::string(kVersionPrefix) + name,
                      "failed to read embedded version file " + name + ": ");
}

Expected<std::string> GetEmbeddedHelp() {
  return lookupOrWrap(std::string(kTextPrefix) + "assets/HELP.txt",
                      "failed to read embedded help file: ");
}

Expected<std::string> GetEmbeddedAbout() {
  return lookupOrWrap(std::string(kTextPrefix) + "assets/ABOUT.txt",
                      "failed to read embedded about file: ");
}

Expected<std::string> GetEmbeddedDefaultCategories() {
  return lookupOrWrap(std::string(kTextPrefix) + "assets/default-categories.json",
                      "failed to read embedded default categories file: ");
}

Expected<std::string> EmbeddedResourceGetter::GetRenderedIcon(const std::string& name) const {
  // The prefix must equal the one render_icons.cpp writes into its bundle description. A miss is
  // an ordinary outcome, since that tool skips icons it cannot render, so the lookup error is
  // returned without added context.
  return lookup("/quillora/rendered/" + name, quillora_rendered_icons_get_resource());
}

Expected<std::string> EmbeddedResourceGetter::GetEmbeddedCSS(const std::string& name) const {
  // The qualifier is required: inside the class the plain name finds this member first, and the
  // call would recurse without end. The same holds for the three forwarders below.
  return resources::GetEmbeddedCSS(name);
}
Expected<std::string> EmbeddedResourceGetter::GetEmbeddedDefaultCategories() const {
  return resources::GetEmbeddedDefaultCategories();
}
Expected<std::string> EmbeddedResourceGetter::GetEmbeddedIcon(const std::string& name) const {
  return resources::GetEmbeddedIcon(name);
}
Expected<std::string> EmbeddedResourceGetter::GetEmbeddedUI(const std::string& name) const {
  return resources::GetEmbeddedUI(name);
}

std::shared_ptr<const gui::ResourceGetter> embeddedResourceGetter() {
  // Makes a new object per call; it has no fields of its own, so separate instances give the same
  // answers.
  return std::make_shared<EmbeddedResourceGetter>();
}

}  // namespace quillora::resources
