#pragma once

#include <string>

#include <gdkmm/pixbuf.h>

namespace quillora::gui {

// Decodes the icon file `bytes` for a size x size place on a screen of `scale` device pixels per
// pixel: a picture of size * scale pixels square (as decoded when scaling fails); empty when the
// bytes are no picture. What every button icon goes through, at build time for the built-in ones
// and at run time for the others.
Glib::RefPtr<Gdk::Pixbuf> renderIcon(const std::string& bytes, int size, int scale);

// The name under which a rendering of these icon file bytes at that size and scale is built in.
std::string renderedIconName(const std::string& bytes, int size, int scale);

}  // namespace quillora::gui
