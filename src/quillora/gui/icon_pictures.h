#pragma once

#include <map>
#include <string>
#include <tuple>

#include <gdkmm/pixbuf.h>

namespace quillora::gui {

// Button icons, decoded and scaled once per icon file, size and screen scale, then shared by
// every note window of a set: a set of many notes would otherwise decode the same six pictures
// for each. Keyed by the file's bytes, so a changed icon set or file on disk is simply another
// entry.
class IconPictures {
 public:
  // The icon file `bytes` as renderIcon draws it for a size x size place at that scale: size *
  // scale pixels square (as decoded when scaling fails); empty when the bytes are no picture.
  // The built-in icons come already rendered with the program for the usual scales, so no
  // vector-picture decoder has to load for them.
  Glib::RefPtr<Gdk::Pixbuf> scaled(const std::string& bytes, int size, int scale);

 private:
  // A handful of sets at most are ever tried in one run; beyond that the cache starts afresh.
  static constexpr std::size_t kMostPictures = 64;
  std::map<std::tuple<std::string, int, int>, Glib::RefPtr<Gdk::Pixbuf>> pictures_;
};

}  // namespace quillora::gui
