#pragma once

#include <functional>
#include <string>
#include <utility>

#include <gdkmm/pixbuf.h>

namespace quillora::gui {

// Decodes picture file bytes of any format gdk-pixbuf knows, or of the one format named (which
// spares guessing the format); empty when they cannot be decoded.
Glib::RefPtr<Gdk::Pixbuf> pixbufFromBytes(const std::string& bytes, const char* format = nullptr);

// The width and height to draw a vector picture at, from its natural ones.
using DrawnSize = std::function<std::pair<int, int>(int width, int height)>;

// Decodes picture file bytes as pixbufFromBytes does, but draws a vector picture (SVG) at the
// size `drawnSize` gives: drawn at the size it is shown at, it loses nothing to scaling. A raster
// picture decodes at its own size.
Glib::RefPtr<Gdk::Pixbuf> pixbufFromBytesDrawnAt(const std::string& bytes,
                                                 const DrawnSize& drawnSize);

// Standard base64 with padding, as a note's picture is stored: nothing else.
bool isStrictBase64(const std::string& text);

// The picture stored in a note's "image" key, a PNG or a JPEG as a paste stores it; empty when
// the text is not strict base64, its bytes are no such picture, or it has more pixels than a
// paste takes (fitsRawSize).
Glib::RefPtr<Gdk::Pixbuf> decodeStoredPicture(const std::string& stored);

// Scales a picture to exactly width x height (the same picture when it already has that size).
Glib::RefPtr<Gdk::Pixbuf> scalePixbufToSize(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int width,
                                            int height);

}  // namespace quillora::gui
