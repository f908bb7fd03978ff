/*
 * Turns an interface description into a Gtk::Builder, editing its text before GTK parses it.
 * loadBuilder chooses the source of the text and passes it to build, which makes the requested
 * edits, has the objects created, and then attaches the images whose properties it took out. The
 * edits match whole lines rather than XML elements, so they depend on how the description is laid
 * out.
 */
#include "quillora/gui/builder_utils.h"

#include <cstdio>

#include <glibmm/fileutils.h>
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
    // The line after an unclosed pixbuf property goes too, without being looked at.
    if (dropNext) {
      dropNext = false;
    } else if (line.find("<property name=\"pixbuf\">") != std::string::npos) {
      // A property closed on its own line takes nothing else with it; otherwise exactly one more
      // line is dropped.
      dropNext = line.find("</property>") == std::string::npos;
    } else if (line.find("Icons/") != std::string::npos &&
               line.find("</property>") != std::string::npos) {
      // dropped
    } else {
      kept.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out;
  // Newlines go between lines only, which preserves the ending: "a\n" is split into "a" and an
  // empty line and comes back as "a\n".
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\n';
    out += kept[i];
  }
  return out;
}

// Remembers the id of the last button opened while it goes through the lines, and credits image
// properties to that button.
std::string takeButtonImages(const std::string& text, std::vector<ButtonImage>& images) {
  static const std::string kButton = "<object class=\"GtkButton\" id=\"";
  static const std::string kImage = "<property name=\"image\">";
  static const std::string kImagePosition = "<property name=\"image_position\">";
  std::string out;
  std::string button;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The line keeps its newline, so appending the kept lines reproduces the text exactly.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    start = end;
    if (const auto at = line.find(kButton); at != std::string::npos) {
      const auto from = at + kButton.size();
      button = line.substr(from, line.find('"', from) - from);
    } else if (line.find("<object ") != std::string::npos) {
      // Another object has begun, so properties from here on are not the button's. A button's
      // image property is therefore recognised only ahead of its child objects.
      button.clear();
    }
    if (const auto at = line.find(kImage); at != std::string::npos && !button.empty()) {
      const auto from = at + kImage.size();
      const auto to = line.find("</property>", from);
      if (to != std::string::npos) {
        images.push_back({button, line.substr(from, to - from)});
        continue;
      }
    }
    if (line.find(kImagePosition) != std::string::npos && !button.empty()) continue;
    out += line;
  }
  return out;
}

void setButtonChildImage(Gtk::Button& button, Gtk::Image& image) {
  if (button.get_child() == &image) return;
  // A button holds a single child, so the old one must leave before the image goes in.
  if (button.get_child() != nullptr) button.remove();
  button.add(image);
  image.show();
  // GTK sets this class itself for images given through the property; adding it here keeps the
  // theme's rules for image buttons in force.
  button.get_style_context()->add_class("image-button");
}

namespace {

Glib::RefPtr<Gtk::Builder> build(const std::string& text, const BuildOptions& options) {
  std::string description = options.withoutIconPictures ? removePixbufProperties(text) : text;
  std::vector<ButtonImage> images;
  if (options.imagesAsButtonChildren) description = takeButtonImages(description, images);
  auto builder = Gtk::Builder::create();
  // The texts marked translatable come in the user's language, whatever domain the process set.
  builder->set_translation_domain(GETTEXT_PACKAGE);
  if (options.onlyObjects.empty()) {
    builder->add_from_string(description);
  } else {
    builder->add_from_string(description, options.onlyObjects);
  }
  // The pairs come from the whole description, even when only some objects were built. A pair with
  // a missing half is skipped, so an image defined outside its button must be listed in
  // onlyObjects as well.
  for (const auto& [buttonId, imageId] : images) {
    auto button = getObject<Gtk::Button>(builder, buttonId);
    auto image = getObject<Gtk::Image>(builder, imageId);
    if (button && image) setButtonChildImage(*button.value(), *image.value());
  }
  return builder;
}

}  // namespace

Glib::RefPtr<Gtk::Builder> loadBuilder(const std::string& name, const BuildOptions& options) {
  const ResourceGetter* getter = resourceGetter();
  // Having no getter is treated as a failed lookup, and both lead to the file on disk.
  auto text = getter != nullptr ? getter->GetEmbeddedUI(name) : Expected<std::string>(Error(""));
  if (text) {
    try {
      return build(text.value(), options);
    } catch (const Glib::Error& error) {
      // Built-in text that GTK rejects ends the attempt here; the file on disk is not tried.
      std::printf("Error loading UI from embedded resources: %s\n", error.what().c_str());
      return {};
    }
  }
  try {
    // An unreadable file and a description GTK rejects both throw a Glib::Error, so one handler
    // covers the two.
    return build(Glib::file_get_contents(backend::joinPath(getBasePath(), name)), options);
  } catch (const Glib::Error& error) {
    std::printf("Error loading UI file: %s\n", error.what().c_str());
    return {};
  }
}

}  // namespace quillora::gui
