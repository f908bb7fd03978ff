/*
 * Builds Gtk builders from interface descriptions looked up by name. The text built into the
 * program comes first and can have its icon picture lines filtered out before it is parsed. A file
 * under the base path is read only when no built-in text is found. A Glib::Error on either way
 * ends as an empty pointer, so callers have to test the result.
 */
#include "quillora/gui/builder_utils.h"

#include <cstdio>
#include <vector>

#include "quillora/backend/path_rules.h"
#include "quillora/gui/base_path.h"
#include "quillora/gui/resource_lookup.h"

namespace quillora::gui {

std::string removePixbufProperties(const std::string& text) {
  std::vector<std::string> kept;
  bool dropNext = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dropNext) {
      dropNext = false;
    } else if (line.find("<property name=\"pixbuf\">") != std::string::npos) {
      // An opening tag with no closing tag on its own line takes exactly one more line with it.
      dropNext = line.find("</property>") == std::string::npos;
    } else if (line.find("Icons/") != std::string::npos &&
               line.find("</property>") != std::string::npos) {
      // dropped
    } else {
      kept.push_back(line);
    }
    // Text that ends in a newline yields a last, empty line: "a\nb\n" gives "a", "b" and "", and
    // the join below puts the final newline back.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\n';
    out += kept[i];
  }
  return out;
}

Glib::RefPtr<Gtk::Builder> loadBuilder(const std::string& name, bool withoutIconPictures,
                                       const std::vector<Glib::ustring>& onlyObjects) {
  const ResourceGetter* getter = resourceGetter();
  auto text = getter != nullptr ? getter->GetEmbeddedUI(name) : Expected<std::string>(Error(""));
  if (text) {
    try {
      const std::string description =
          withoutIconPictures ? removePixbufProperties(text.value()) : text.value();
      return onlyObjects.empty() ? Gtk::Builder::create_from_string(description)
                                 : Gtk::Builder::create_from_string(description, onlyObjects);
    } catch (const Glib::Error& error) {
      std::printf("Error loading UI from embedded resources: %s\n", error.what().c_str());
      // Built-in text that was found but cannot be built ends here; the file is not tried in its
      // place.
      return {};
    }
  }
  try {
    const std::string file = backend::joinPath(getBasePath(), name);
    return onlyObjects.empty() ? Gtk::Builder::create_from_file(file)
                               : Gtk::Builder::create_from_file(file, onlyObjects);
  } catch (const Glib::Error& error) {
    std::printf("Error loading UI file: %s\n", error.what().c_str());
    return {};
  }
}

}  // namespace quillora::gui
