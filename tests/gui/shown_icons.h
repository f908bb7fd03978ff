#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtkmm/image.h>

#include "quillora/gui/sticky_note.h"

namespace quillora::testing {

// A note window's button pictures with the names of their icons, the lock button's two included.
std::vector<std::pair<Gtk::Image*, std::string>> buttonIcons(gui::StickyNote& window);

// The icon file a note of that window shows under that name.
std::string iconBytes(const gui::StickyNote& window, const std::string& name);

// `image` shows the icon file `bytes`, rendered for a size x size place on a screen of `scale`:
// a surface of that device scale, size * scale pixels square. On a scaled screen they are the
// drawing's own drawn at that size; on a plain one the pictures of old, the drawing decoded at
// its own size and scaled.
void expectShownFor(const Gtk::Image& image, const std::string& bytes, int size, int scale);

// And GTK draws those pixels on such a screen; on a scaled one, not the plain screen's picture
// enlarged. For an image on screen.
void expectDrawnFor(Gtk::Image& image, const std::string& bytes, int size, int scale);

// Every picture of the window's buttons shown for `scale`.
void expectButtonIconsShownFor(gui::StickyNote& window, int scale);

// And those on screen drawn so.
void expectButtonIconsFor(gui::StickyNote& window, int scale);

}  // namespace quillora::testing
