// Decoding a note's stored picture: only strict base64 of the formats a paste stores (PNG,
// JPEG), within the pixels a paste takes, gives a picture, and damaged data gives none without
// a GLib critical.
#include <gdkmm/pixbuf.h>
#include <gdkmm/wrap_init.h>
#include <glib.h>
#include <glibmm/base64.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "quillora/gui/picture_encoding.h"
#include "quillora/gui/pixbuf_utils.h"

namespace quillora::gui {
namespace {

// A picture of one colour, without alpha, in one of the paste's own formats.
std::string encoded(bool jpeg, int width = 3, int height = 2) {
  auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
  picture->fill(0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const auto encoder = jpeg ? &save_pixbuf_to_jpeg_bytes : &save_pixbuf_to_png_bytes;
  EXPECT_TRUE(encoder(picture->gobj(), &buffer, &size, &error));
  if (error != nullptr) g_error_free(error);
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

// A GIF of one pixel, and the same with an image of width 0.
std::string gif(char width) {
  return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19) +
         std::string("\x2c\x00\x00\x00\x00", 5) + width +
         std::string("\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 10);
}

// The paste's JPEG with its start-of-frame marker made `marker`.
std::string jpegWithFrame(unsigned char marker) {
  std::string bytes = encoded(true);
  const auto frame = bytes.find("\xFF\xC0");
  EXPECT_NE(frame, std::string::npos);
  bytes[frame + 1] = static_cast<char>(marker);
  return bytes;
}

// A damaged arithmetic-coded JPEG, on which libjpeg loops for ever.
constexpr const char* kEndlessJpeg =
    "/9j/4AABAAEAAP/"
    "bAEMAAwICAwICAwMDAwQDAwQFCAUFBAQFCgIHBggMCgwMCwoLDQ4SEA0OEQ4LCxAWEBE2ExQVFRUMDxcYFhQYEhQVFP/"
    "bAEMBAwREBQQFCQUFCRQNCw0UFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFP/"
    "JABEIAAIA6AMBEQACEQEDEQARAAAA/9oADAMBAAIRAxEAP//Z";

struct Case {
  const char* what;
  std::string (*stored)();                  // made in the test, once GLib is set up
  std::optional<std::pair<int, int>> size;  // none: no picture
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

int criticals = 0;

void countCriticals(const gchar*, GLogLevelFlags level, const gchar*, gpointer) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) ++criticals;
}

class StoredPicture : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    Glib::init();
    Gdk::wrap_init();
  }
  void SetUp() override {
    criticals = 0;
    previous_ = g_log_set_default_handler(&countCriticals, nullptr);
  }
  void TearDown() override { g_log_set_default_handler(previous_, nullptr); }

 private:
  GLogFunc previous_ = nullptr;
};

TEST_P(StoredPicture, DecodesOnlyWhatAPasteStores) {
  const Case& c = GetParam();
  const auto picture = decodeStoredPicture(c.stored());
  if (c.size) {
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_width(), c.size->first);
    EXPECT_EQ(picture->get_height(), c.size->second);
  } else {
    EXPECT_FALSE(picture);
  }
  EXPECT_EQ(criticals, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredPicture,
    ::testing::Values(
        Case{"png", [] { return Glib::Base64::encode(encoded(false)); }, std::pair{3, 2}},
        Case{"jpeg", [] { return Glib::Base64::encode(encoded(true)); }, std::pair{3, 2}},
        Case{"gif", [] { return Glib::Base64::encode(gif('\x01')); }, std::nullopt},
        Case{"gif_of_width_0", [] { return Glib::Base64::encode(gif('\x00')); }, std::nullopt},
        Case{"png_cut_short", [] { return Glib::Base64::encode(encoded(false).substr(0, 40)); },
             std::nullopt},
        // Of one colour, these take a few kilobytes, well within the stored size.
        Case{"png_at_the_pixel_limit",
             [] { return Glib::Base64::encode(encoded(false, 1870, 1869)); },
             std::pair{1870, 1869}},
        Case{"png_over_the_pixel_limit",
             [] { return Glib::Base64::encode(encoded(false, 2000, 2000)); }, std::nullopt},
        Case{"jpeg_over_the_pixel_limit",
             [] { return Glib::Base64::encode(encoded(true, 2000, 2000)); }, std::nullopt},
        Case{"jpeg_arithmetic_coded", [] { return std::string(kEndlessJpeg); }, std::nullopt},
        Case{"not_base64", [] { return std::string("iVBO!w0KGgo="); }, std::nullopt},
        Case{"unpadded", [] { return std::string("iVBORw0KGgo"); }, std::nullopt},
        Case{"empty", [] { return std::string(); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.what); });

struct FrameCase {
  const char* what;
  std::string (*bytes)();
  bool huffman;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class JpegFrame : public ::testing::TestWithParam<FrameCase> {
 protected:
  static void SetUpTestSuite() {
    Glib::init();
    Gdk::wrap_init();
  }
};

TEST_P(JpegFrame, OnlyHuffmanCodedFramesPass) {
  EXPECT_EQ(isHuffmanCodedJpeg(GetParam().bytes()), GetParam().huffman);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegFrame,
    ::testing::Values(
        FrameCase{"baseline", [] { return encoded(true); }, true},
        FrameCase{"extended", [] { return jpegWithFrame(0xC1); }, true},
        FrameCase{"progressive", [] { return jpegWithFrame(0xC2); }, true},
        FrameCase{"lossless", [] { return jpegWithFrame(0xC3); }, false},
        FrameCase{"arithmetic", [] { return jpegWithFrame(0xC9); }, false},
        FrameCase{"arithmetic_progressive", [] { return jpegWithFrame(0xCA); }, false},
        FrameCase{"cut_before_the_frame", [] { return encoded(true).substr(0, 20); }, false},
        FrameCase{"start_of_image_alone", [] { return std::string("\xFF\xD8\xFF", 3); }, false},
        FrameCase{"png", [] { return encoded(false); }, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace quillora::gui
