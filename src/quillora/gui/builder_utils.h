#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include "quillora/info/error.h"

namespace quillora::gui {

// Drops the picture properties that name icon files from an interface description, so the
// builder does not look for files that are not there (the icons are set in code).
std::string removePixbufProperties(const std::string& text);

// A button's "image" property makes GTK wrap the image in a box and an alignment of its own, two
// widgets a button that holds nothing else does without. Drops those properties (and
// "image_position", which only orders that box) and returns which image each button names.
struct ButtonImage {
  std::string button;
  std::string image;
};
std::string takeButtonImages(const std::string& text, std::vector<ButtonImage>& images);

struct BuildOptions {
  // The pictures naming icon files are dropped first (their icons are set in code).
  bool withoutIconPictures = false;
  // Each button's image becomes its only child, styled as GTK styles an image button.
  bool imagesAsButtonChildren = false;
  // Only these objects (and what they hold) are built: a file of several dialogs leaves no stray
  // hidden windows behind, and a window builds no part it does not use. All when empty.
  std::vector<Glib::ustring> onlyObjects;
};

// A builder for the interface description `name`: the built-in text first, else the file of
// that name under the base path. Empty when it cannot be built; the reason is printed on
// standard output as one line.
Glib::RefPtr<Gtk::Builder> loadBuilder(const std::string& name, const BuildOptions& options = {});

// Puts `image` in `button` as its only child, in place of whatever it held.
void setButtonChildImage(Gtk::Button& button, Gtk::Image& image);

// The builder's object with that id, as the requested type; the builder keeps owning it.
template <typename T>
Expected<T*> getObject(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& id) {
  Glib::RefPtr<Glib::Object> object = builder->get_object(id);
  if (!object) return Error("object with ID " + id + " not found");
  T* typed = dynamic_cast<T*>(object.get());
  if (typed == nullptr) {
    return Error("object with ID " + id + " is a " + G_OBJECT_TYPE_NAME(object->gobj()) +
                 ", not the requested type");
  }
  return typed;
}

}  // namespace quillora::gui
