// Build step: renders the built-in SVG icons to PNG at the size the note buttons show them, on
// screens of every scale from 1 to MOST_SCALE, so that a start of the program decodes PNG only.
// Writes one PNG per icon and scale into OUTDIR, named as the program looks it up, and a resource
// bundle description listing them:
//   render_icons OUTDIR SIZE MOST_SCALE BUNDLE_XML ICON.svg...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <gdkmm/wrap_init.h>
#include <glibmm/fileutils.h>
#include <glibmm/init.h>

#include "quillora/gui/icon_rendering.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: render_icons OUTDIR SIZE MOST_SCALE BUNDLE_XML ICON.svg...\n");
    return 2;
  }
  Glib::init();
  Gdk::wrap_init();
  const std::string outdir = argv[1];
  const int size = std::atoi(argv[2]);
  const int mostScale = std::atoi(argv[3]);
  std::set<std::string> names;
  for (int i = 5; i < argc; ++i) {
    std::string bytes;
    try {
      bytes = Glib::file_get_contents(argv[i]);
    } catch (const Glib::Error& e) {
      std::fprintf(stderr, "render_icons: %s\n", e.what().c_str());
      return 1;
    }
    for (int scale = 1; scale <= mostScale; ++scale) {
      const auto picture = quillora::gui::renderIcon(bytes, size, scale);
      // An icon that cannot be rendered here is rendered by the program when it is shown.
      if (!picture) {
        std::fprintf(stderr,
                     "render_icons: warning: %s could not be rendered (is the SVG loader "
                     "of gdk-pixbuf installed?); the program will render it itself\n",
                     argv[i]);
        break;
      }
      const std::string name = quillora::gui::renderedIconName(bytes, size, scale);
      if (!names.insert(name).second) continue;
      try {
        picture->save(outdir + "/" + name, "png");
      } catch (const Glib::Error& e) {
        std::fprintf(stderr, "render_icons: %s: %s\n", name.c_str(), e.what().c_str());
        return 1;
      }
    }
  }
  std::ofstream bundle(argv[4]);
  bundle << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n"
            "  <gresource prefix=\"/quillora/rendered\">\n";
  for (const auto& name : names) bundle << "    <file>" << name << "</file>\n";
  bundle << "  </gresource>\n</gresources>\n";
  return bundle.good() ? 0 : 1;
}
