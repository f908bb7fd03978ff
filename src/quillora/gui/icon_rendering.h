#pragma once

#include <string>

#include <gdkmm/pixbuf.h>

namespace quillora::gui {

// Decodes the icon file `bytes` and scales it to size x size (as decoded when scaling fails);
// empty when the bytes are no picture. What every button icon goes through, at build time for
// the built-in ones and at run time for the others.
Glib::RefPtr<Gdk::Pixbuf> renderIcon(const std::string& bytes, int size);

// The name under which a rendering of these icon file bytes at that size is built in.
std::string renderedIconName(const std::string& bytes, int size);

}  // namespace quillora::gui
