#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <optional>
#include <string>

#include "quillora/gui/screen_fit.h"

// The native encoders: gdk-pixbuf's own save calls. The caller owns what they hand back (the
// buffer, to be freed with g_free, and the error).
extern "C" {
gboolean save_pixbuf_to_png_bytes(GdkPixbuf* pixbuf, gchar** buffer, gsize* size, GError** error);
gboolean save_pixbuf_to_jpeg_bytes(GdkPixbuf* pixbuf, gchar** buffer, gsize* size, GError** error);
}

namespace quillora::gui {

// How large a pasted picture may be: its pixels, and its encoded bytes once in base64.
inline constexpr std::size_t kMaxPictureRawBytes = 10 * 1048576;
inline constexpr std::size_t kMaxPictureStoredBytes = 1048576;

// The picture's pixels (width × height × channels) are within the limit.
bool fitsRawSize(int width, int height, int channels);
// n encoded bytes are within the stored-size limit: ⌊4n/3⌋ ≤ 1,048,576.
bool fitsStoredSize(std::size_t encodedBytes);

// The picture's file bytes: PNG, else JPEG at quality 90; none when neither encodes.
std::optional<std::string> encodePicture(GdkPixbuf* pixbuf);

// "jpeg" for bytes that begin FF D8 FF, else "png".
std::string pictureFormat(const std::string& bytes);

// JPEG bytes whose frame is Huffman-coded (baseline, extended or progressive), as a paste
// stores them; false for any other JPEG (arithmetic-coded, lossless) and for other bytes.
bool isHuffmanCodedJpeg(const std::string& bytes);

// The size a picture is shown at in a note whose text may be `maxWidth` wide: scaled down by
// one factor to that width, each side truncated; unchanged when it fits.
IntPair displaySize(int width, int height, int maxWidth);

}  // namespace quillora::gui
