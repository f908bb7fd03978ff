#pragma once

#include <string>

#include <gdkmm/pixbuf.h>

namespace quillora::gui {

// Decodes picture file bytes of any format gdk-pixbuf knows; empty when they cannot be decoded.
Glib::RefPtr<Gdk::Pixbuf> pixbufFromBytes(const std::string& bytes);

// Scales a picture to exactly width x height (the same picture when it already has that size).
Glib::RefPtr<Gdk::Pixbuf> scalePixbufToSize(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int width,
                                            int height);

}  // namespace quillora::gui
