// Writes a data file of notes that each hold a real picture near the stored-size limit (noise,
// so it does not compress), for measuring the program's memory with such notes shown.
#include <cstdio>
#include <random>
#include <string>

#include <glibmm/base64.h>

#include "quillora/backend/data_file.h"
#include "quillora/backend/note_set.h"
#include "quillora/gui/picture_encoding.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_picture_notes DATA_FILE COUNT\n");
    return 2;
  }
  const int count = std::stoi(argv[2]);
  // 310 pixels wide, as a paste into a default note stores it; tall enough to come close to
  // the limit of 786,432 encoded bytes.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 310, 620);
  std::mt19937 random(7);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const std::size_t length = gdk_pixbuf_get_byte_length(pixbuf);
  for (std::size_t i = 0; i < length; ++i) pixels[i] = static_cast<guchar>(random());
  const auto bytes = quillora::gui::encodePicture(pixbuf);
  g_object_unref(pixbuf);
  if (!bytes || !quillora::gui::fitsStoredSize(bytes->size())) {
    std::fprintf(stderr, "the picture does not fit the limit\n");
    return 1;
  }
  quillora::backend::NoteSet set(argv[1], nullptr);
  set.makeWindow = nullptr;
  for (int i = 0; i < count; ++i) {
    auto& note = set.New();
    note.Properties = {{"position", {20 + 40 * (i % 20), 20 + 20 * (i % 20)}},
                       {"size", {350, 700}},
                       {"has_image", true},
                       {"image", Glib::Base64::encode(*bytes)},
                       {"image_position", 0},
                       {"image_format", "png"}};
  }
  std::printf("%d notes, each with a picture of %zu encoded bytes\n", count, bytes->size());
  return set.Save() ? 1 : 0;
}
