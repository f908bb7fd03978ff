#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include <glibmm/ustring.h>
#include <gtkmm/builder.h>

#include "quillora/info/error.h"

namespace quillora::gui {

// Drops the picture properties that name icon files from an interface description, so the
// builder does not look for files that are not there (the icons are set in code).
std::string removePixbufProperties(const std::string& text);

// A builder for the interface description `name`: the built-in text first, else the file of
// that name under the base path. Empty when it cannot be built; the reason is printed on
// standard output as one line. With `withoutIconPictures` the pictures naming icon files are
// dropped first (their icons are set in code). With `onlyObjects`, only those objects (and what
// they hold) are built: a file of several dialogs leaves no stray hidden windows behind, and a
// window builds no part it does not use.
Glib::RefPtr<Gtk::Builder> loadBuilder(const std::string& name, bool withoutIconPictures = false,
                                       const std::vector<Glib::ustring>& onlyObjects = {});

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
