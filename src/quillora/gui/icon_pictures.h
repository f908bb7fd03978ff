#pragma once

#include <map>
#include <string>
#include <tuple>

#include <cairomm/surface.h>

namespace quillora::gui {

// Button icons, decoded and scaled once per icon file, size and screen scale, then shared by
// every note window of a set: a set of many notes would otherwise decode the same six pictures
// for each, and each image keep pixels of its own. Keyed by the file's bytes, so a changed icon
// set or file on disk is simply another entry.
class IconPictures {
 public:
  // The icon file `bytes` as renderIcon draws it for a size x size place on a screen of that
  // scale, as a surface of that device scale (scaledSurface); empty when the bytes are no
  // picture. The built-in icons come already rendered with the program for the usual scales, so
  // no vector-picture decoder has to load for them.
  Cairo::RefPtr<Cairo::Surface> scaled(const std::string& bytes, int size, int scale);

 private:
  // A handful of sets at most are ever tried in one run; beyond that the cache starts afresh.
  static constexpr std::size_t kMostPictures = 64;
  std::map<std::tuple<std::string, int, int>, Cairo::RefPtr<Cairo::Surface>> pictures_;
};

}  // namespace quillora::gui
