// The picture a note may hold: putting a stored one back into the text, and carrying its keys
// over when the note's properties are rewritten.
#include <gdkmm/pixbufloader.h>
#include <glibmm/base64.h>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/info/logger.h"

namespace quillora::gui {
namespace {

using nlohmann::json;

constexpr const char* kPictureKeys[] = {
    "image",           "image_position", "image_format",    "image_width",          "image_height",
    "image_rowstride", "image_channels", "image_has_alpha", "image_bits_per_sample"};

// A stored JPEG is decoded no larger than this; the paste already scaled it to fit a note.
constexpr int kJpegDecodeLimit = 1024;

std::optional<int> integerValue(const json& value) {
  if (value.is_number_integer()) return value.get<int>();
  if (value.is_number_float()) return static_cast<int>(value.get<double>());
  return std::nullopt;
}

}  // namespace

void StickyNote::showBody() {
  if (!BBody) return;
  imageMark.reset();
  BBody->set_text(Note->Body);
  restoreImage();
  UpdateFont();
}

void StickyNote::clearImageProperties() {
  QLOG_DEBUG("clearImageProperties: called", {"note", shortId()});
  imageMark.reset();
  json& properties = Note->Properties;
  const std::string* image = backend::textMember(properties, "image");
  const std::size_t size = image != nullptr ? image->size() : 0;
  const bool hadImage = backend::isTrue(properties, "has_image");
  for (const char* key : kPictureKeys) properties.erase(key);
  properties["has_image"] = false;
  QLOG_DEBUG("clearImageProperties: cleared all image properties from memory", {"note", shortId()},
             {"had_image_before", hadImage}, {"image_data_size_bytes", size},
             {"image_data_still_in_memory", properties.contains("image")},
             {"has_image_after", false});
  QLOG_DEBUG("clearImageProperties: calling Save() to persist deletion", {"note", shortId()});
  NoteSet->Save();
  QLOG_DEBUG("clearImageProperties: Save() completed (image data removed from memory and disk)",
             {"note", shortId()});
}

void StickyNote::restoreImage() {
  QLOG_DEBUG("restoreImage: called", {"note", shortId()});
  if (imageMark && !imageMark->get_deleted()) {
    QLOG_DEBUG("restoreImage: imageMark already exists and is valid, not restoring",
               {"note", shortId()}, {"imageOffset", imageMark->get_iter().get_offset()});
    return;
  }
  QLOG_DEBUG("restoreImage: imageMark is nil", {"note", shortId()});
  json& properties = Note->Properties;
  const auto flag = properties.find("has_image");
  const bool flagOk = flag != properties.end() && flag->is_boolean();
  const bool hasImage = flagOk && flag->get<bool>();
  QLOG_DEBUG("restoreImage: checking has_image flag", {"note", shortId()}, {"has_image", hasImage},
             {"has_image_ok", flagOk});
  const std::string* image = backend::textMember(properties, "image");
  if (!hasImage) {
    if (image != nullptr && !image->empty()) {
      QLOG_DEBUG("restoreImage: found orphaned image data, clearing", {"note", shortId()},
                 {"image_data_length", image->size()});
      clearImageProperties();
    } else {
      QLOG_DEBUG("restoreImage: has_image is false/missing and no image data, not restoring",
                 {"note", shortId()});
    }
    return;
  }
  QLOG_DEBUG("restoreImage: has_image is true, checking image data", {"note", shortId()},
             {"image_data_exists", image != nullptr && !image->empty()},
             {"image_data_length", image != nullptr ? image->size() : 0UL},
             {"image_data_source", "from_Note.Properties"});
  if (image == nullptr || image->empty()) {
    QLOG_DEBUG("restoreImage: has_image is true but no image data, clearing properties",
               {"note", shortId()});
    clearImageProperties();
    return;
  }
  Glib::RefPtr<Gdk::Pixbuf> picture;
  try {
    const std::string bytes = Glib::Base64::decode(*image);
    const std::string* format = backend::textMember(properties, "image_format");
    auto loader = Gdk::PixbufLoader::create();
    if (format != nullptr && *format == "jpeg") {
      loader->signal_size_prepared().connect([loader](int width, int height) {
        const int largest = std::max(width, height);
        if (largest > kJpegDecodeLimit) {
          loader->set_size(width * kJpegDecodeLimit / largest, height * kJpegDecodeLimit / largest);
        }
      });
    }
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    picture = loader->get_pixbuf();
  } catch (const Glib::Error&) {
    picture.reset();
  }
  if (!picture || picture->get_width() < 1 || picture->get_height() < 1) {
    QLOG_DEBUG("restoreImage: pixbuf is invalid, clearing properties", {"note", shortId()},
               {"width", picture ? picture->get_width() : 0},
               {"height", picture ? picture->get_height() : 0});
    clearImageProperties();
    return;
  }
  const int length = BBody->get_char_count();
  int position = length;
  if (auto stored = properties.find("image_position"); stored != properties.end()) {
    if (auto offset = integerValue(*stored); offset && *offset >= 0 && *offset <= length) {
      position = *offset;
    }
  }
  QLOG_DEBUG("restoreImage: inserting image at position", {"note", shortId()},
             {"position", position}, {"width", picture->get_width()},
             {"height", picture->get_height()});
  auto at = BBody->insert_pixbuf(BBody->get_iter_at_offset(position), picture);
  imageMark = BBody->create_mark("image-mark", at, false);
  properties["image_position"] = position;
  properties["has_image"] = true;
  QLOG_DEBUG("restoreImage: image restored successfully", {"note", shortId()},
             {"position", position});
}

void StickyNote::updatePictureState() {
  json& properties = Note->Properties;
  const auto flag = properties.find("has_image");
  const bool flagOk = flag != properties.end() && flag->is_boolean();
  const bool hasImage = flagOk && flag->get<bool>();
  int offset = -1;
  bool markValid = false;
  if (imageMark) {
    offset = imageMark->get_iter().get_offset();
    if (!hasImage) {
      QLOG_DEBUG("UpdateNote: imageMark exists but has_image is false, clearing mark",
                 {"note", shortId()}, {"imageOffset", offset});
      imageMark.reset();
      offset = -1;
    } else {
      markValid = !imageMark->get_deleted();
    }
  }
  QLOG_DEBUG("UpdateNote: checking image state", {"note", shortId()}, {"has_image", hasImage},
             {"has_image_ok", flagOk}, {"imageMarkExists", markValid}, {"imageOffset", offset});
  if (hasImage && markValid) {
    // The picture is still in the text: its keys stay as they are.
    QLOG_DEBUG("UpdateNote: preserving image properties (image exists in buffer)",
               {"note", shortId()});
    return;
  }
  const char* reason = !flagOk ? "has_image not set"
                               : (!hasImage ? "has_image is false" : "imageMark is nil or invalid");
  QLOG_DEBUG("UpdateNote: NOT preserving image properties (image deleted or missing)",
             {"note", shortId()}, {"reason", reason});
  const std::string* image = backend::textMember(properties, "image");
  const bool hadImageData = properties.contains("image");
  const std::size_t size = image != nullptr ? image->size() : 0;
  for (const char* key : kPictureKeys) properties.erase(key);
  properties["has_image"] = false;
  QLOG_DEBUG("UpdateNote: cleared image properties from memory", {"note", shortId()},
             {"had_image_data", hadImageData}, {"image_data_size_bytes", size},
             {"image_data_still_exists", false});
  imageMark.reset();
}

void StickyNote::addPictureProperties(json& snapshot) const {
  const json& properties = Note->Properties;
  if (!backend::isTrue(properties, "has_image")) {
    snapshot["has_image"] = false;
    return;
  }
  const std::string* image = backend::textMember(properties, "image");
  if (image != nullptr && !image->empty()) {
    snapshot["image"] = *image;
    QLOG_DEBUG("Properties: including image data in save", {"note", shortId()},
               {"image_data_length", image->size()}, {"has_image", true});
  } else {
    QLOG_DEBUG("Properties: has_image is true but no image data, not including image in save",
               {"note", shortId()}, {"has_image", true}, {"image_data_exists", false});
  }
  if (auto it = properties.find("image_position"); it != properties.end()) {
    if (auto offset = integerValue(*it)) snapshot["image_position"] = *offset;
  }
  snapshot["has_image"] = true;
  for (const char* key :
       {"image_width", "image_height", "image_rowstride", "image_channels", "image_format"}) {
    if (auto it = properties.find(key); it != properties.end()) snapshot[key] = *it;
  }
}

}  // namespace quillora::gui
