// A note's stored picture: the text in its "image" key decoded to a pixbuf, without a display.
// The first byte picks the input's form: the stored text itself, or picture bytes that are
// stored as the program stores them (base64), so the image loaders see arbitrary files. A
// decoded picture has a size and all of its pixel bytes can be read.
#include <gdkmm/wrap_init.h>
#include <glibmm/base64.h>
#include <glibmm/init.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "check.h"
#include "quillora/gui/pixbuf_utils.h"

// Outside the function, so that the reads of every pixel byte stay in the program.
std::size_t pixelSum = 0;

namespace {

// A critical is a bug, as in the program's tests: it ends the run with the input kept.
void abortOnCritical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  std::fprintf(stderr, "%s: %s\n", domain != nullptr ? domain : "", message);
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_log_set_default_handler(&abortOnCritical, nullptr);
  Glib::init();
  Gdk::wrap_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool fromBytes = data[0] & 1;
  const std::string stored = fromBytes ? Glib::Base64::encode(rest) : rest;

  const auto picture = quillora::gui::decodeStoredPicture(stored);
  if (!quillora::gui::isStrictBase64(stored)) FUZZ_CHECK(!picture);
  if (!picture) return 0;
  FUZZ_CHECK(picture->get_width() >= 1 && picture->get_height() >= 1);
  const std::size_t rowBytes = static_cast<std::size_t>(picture->get_width()) *
                               static_cast<std::size_t>(picture->get_n_channels()) *
                               static_cast<std::size_t>(picture->get_bits_per_sample()) / 8;
  const std::size_t length = static_cast<std::size_t>(picture->get_rowstride()) *
                                 static_cast<std::size_t>(picture->get_height() - 1) +
                             rowBytes;
  FUZZ_CHECK(picture->get_byte_length() >= length);
  const guint8* pixels = picture->get_pixels();
  for (std::size_t i = 0; i < length; ++i) pixelSum += pixels[i];
  return 0;
}
