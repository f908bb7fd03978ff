#include "quillora/gui/picture_encoding.h"

#include <memory>

extern "C" {

gboolean save_pixbuf_to_png_bytes(GdkPixbuf* pixbuf, gchar** buffer, gsize* size, GError** error) {
  return gdk_pixbuf_save_to_buffer(pixbuf, buffer, size, "png", error, nullptr);
}

gboolean save_pixbuf_to_jpeg_bytes(GdkPixbuf* pixbuf, gchar** buffer, gsize* size, GError** error) {
  return gdk_pixbuf_save_to_buffer(pixbuf, buffer, size, "jpeg", error, "quality", "90", nullptr);
}

}  // extern "C"

namespace quillora::gui {
namespace {

struct BufferFree {
  void operator()(gchar* buffer) const { g_free(buffer); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

using Encoder = gboolean (*)(GdkPixbuf*, gchar**, gsize*, GError**);

// One encoder's bytes, or none; whatever it handed back is freed here.
std::optional<std::string> encodeWith(Encoder encoder, GdkPixbuf* pixbuf, bool* succeeded) {
  gchar* rawBuffer = nullptr;
  gsize size = 0;
  GError* rawError = nullptr;
  *succeeded = encoder(pixbuf, &rawBuffer, &size, &rawError) && rawBuffer != nullptr;
  std::unique_ptr<gchar, BufferFree> buffer(rawBuffer);
  std::unique_ptr<GError, ErrorFree> error(rawError);
  // An error beside a success is not trusted either.
  if (!*succeeded || error || size == 0) return std::nullopt;
  return std::string(buffer.get(), size);
}

}  // namespace

bool fitsRawSize(int width, int height, int channels) {
  if (width <= 0 || height <= 0 || channels <= 0) return true;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
             static_cast<std::size_t>(channels) <=
         kMaxPictureRawBytes;
}

bool fitsStoredSize(std::size_t encodedBytes) {
  return 4 * encodedBytes / 3 <= kMaxPictureStoredBytes;
}

std::optional<std::string> encodePicture(GdkPixbuf* pixbuf) {
  if (pixbuf == nullptr) return std::nullopt;
  bool succeeded = false;
  auto png = encodeWith(&save_pixbuf_to_png_bytes, pixbuf, &succeeded);
  if (succeeded) return png;
  auto jpeg = encodeWith(&save_pixbuf_to_jpeg_bytes, pixbuf, &succeeded);
  if (succeeded) return jpeg;
  return std::nullopt;
}

std::string pictureFormat(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                 static_cast<unsigned char>(bytes[1]) == 0xD8 &&
                 static_cast<unsigned char>(bytes[2]) == 0xFF
             ? "jpeg"
             : "png";
}

bool isHuffmanCodedJpeg(const std::string& bytes) {
  if (pictureFormat(bytes) != "jpeg") return false;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The segments after the start of image, up to the first start of frame.
  std::size_t pos = 2;
  while (pos + 4 <= bytes.size()) {
    if (at(pos) != 0xFF) return false;
    const unsigned marker = at(pos + 1);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) return true;
    // Any other start of frame (0xC4 defines Huffman tables, 0xC8 is reserved, 0xCC defines
    // arithmetic conditioning), or a scan or the end before any frame.
    if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
        marker == 0xDA || marker == 0xD9) {
      return false;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      pos += 2;
      continue;
    }
    const std::size_t length = std::size_t{at(pos + 2)} << 8 | at(pos + 3);
    if (length < 2) return false;
    pos += 2 + length;
  }
  return false;
}

IntPair displaySize(int width, int height, int maxWidth) {
  if (width <= maxWidth || width <= 0) return {width, height};
  const double factor = static_cast<double>(maxWidth) / width;
  return {static_cast<int>(width * factor), static_cast<int>(height * factor)};
}

}  // namespace quillora::gui
