// The picture a note may hold: pasting one, watching deletions that take it, putting a stored one
// back into the text, and carrying its keys over when the note's properties are rewritten.
#include <gdkmm/pixbufloader.h>
#include <glibmm/base64.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/messagedialog.h>

#include <limits>

#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/property_shapes.h"
#include "quillora/backend/utf8.h"
#include "quillora/gui/picture_encoding.h"
#include "quillora/gui/pixbuf_utils.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/gui/text_history.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"

namespace quillora::gui {
namespace {

using nlohmann::json;

// The keys that describe the picture itself, erased together by clearImageProperties and
// updatePictureState. has_image is not among them because both set it to false instead of removing
// it.
constexpr const char* kPictureKeys[] = {
    "image",           "image_position", "image_format",    "image_width",          "image_height",
    "image_rowstride", "image_channels", "image_has_alpha", "image_bits_per_sample"};

// What the text holds in a picture's place.
constexpr gunichar kObjectCharacter = 0xFFFC;

constexpr const char* kTooLarge = N_("Image is too large (over 1MB). Please use a smaller image.");
constexpr const char* kTooLargeEvenScaled =
    N_("Image is too large (over 1MB) even after scaling. Please use a smaller image.");

// Gives a copy of the member, or a JSON null when the key is absent, so a caller can pass on the
// result without testing for the key first.
json memberOrNull(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? json() : *it;
}

std::optional<int> integerValue(const json& value) {
  if (!value.is_number()) return std::nullopt;
  // The range is tested as a double, before the cast, because casting a double that an int cannot
  // hold is undefined. The test is written negated so that a NaN, which fails both comparisons, is
  // refused too.
  const double number = value.get<double>();
  // Anything a text offset cannot be is no offset.
  if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

// A change of the text from `from` to `to` counts as touching the picture at `mark`.
bool nearPicture(int from, int to, int mark) { return from <= mark + 2 && to > mark - 2; }

// The range holds `picture`'s character, or with none given any picture (or other object),
// whatever the note's keys say.
bool holdsPictureCharacter(const Gtk::TextBuffer::iterator& start,
                           const Gtk::TextBuffer::iterator& end, GdkPixbuf* picture = nullptr) {
  // A copy, since the search below moves it and the caller's start must stay where it is.
  GtkTextIter at = *start.gobj();
  const auto isThePicture = [picture](const GtkTextIter& iter) {
    return gtk_text_iter_get_char(&iter) == kObjectCharacter &&
           (picture == nullptr || gtk_text_iter_get_pixbuf(&iter) == picture);
  };
  if (gtk_text_iter_compare(&at, end.gobj()) >= 0) return false;
  // The search below begins with the character after its start, so the first character of the
  // range has to be tested here.
  if (isThePicture(at)) return true;
  // The search may stop on the end position itself, which is outside the range. For the range 3 to
  // 5 with a picture at 5, it can report 5, and the second comparison then ends the loop without
  // counting it.
  while (gtk_text_iter_forward_find_char(
             &at, [](gunichar c, gpointer) -> gboolean { return c == kObjectCharacter; }, nullptr,
             end.gobj()) &&
         gtk_text_iter_compare(&at, end.gobj()) < 0) {
    // An object character that is not the wanted picture does not end the search: the loop goes on
    // from there to the next one.
    if (isThePicture(at)) return true;
  }
  return false;
}

}  // namespace

// Puts the note's body and stored picture into the text, replacing what was shown. The order
// matters: the old mark goes first, or restoreImage would take the picture as already present and
// return, and the body goes in before the picture, whose stored offset counts characters of that
// body.
void StickyNote::showBody() {
  if (!BBody) return;
  dropPictureMark();
  // Cleared before the picture is inserted again, so that adoptPastedBack, which runs on each
  // inserted picture, has no earlier picture to match.
  forgottenPicture_.reset();
  history_->changeWithoutHistory([this] {
    // Replacing the whole text deletes the old picture with it; the note's keys (maybe a new
    // picture's) stay for the restore.
    const bool watching = !deleteRangeWatch_.blocked();
    // With the mark already dropped and has_image still true, onDeleteRange would answer the
    // replacement by clearing the keys and saving the note without its picture. The watch is
    // released afterwards only if it was active on entry, so a block set by a caller stays in
    // force.
    deleteRangeWatch_.block();
    putBodyInText();
    if (watching) deleteRangeWatch_.unblock();
    restoreImage();
    BBody->place_cursor(BBody->begin());
  });
  // What the text shows is the note's own again.
  textChanged_ = false;
  UpdateFont();
}

// Remembers which pixbuf the text shows and keeps a mark on its character. shownPictureOffset
// trusts the mark only while that same pixbuf is found under it.
void StickyNote::anchorPicture(const Gtk::TextBuffer::iterator& at,
                               const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  // Right gravity: text typed just before the picture pushes the anchor along with it.
  if (pictureAnchor_ && !pictureAnchor_->get_deleted()) {
    // The mark is used again for each new place, even after dropPictureMark, which leaves the
    // anchor alone and forgets only the pixbuf.
    BBody->move_mark(pictureAnchor_, at);
  } else {
    pictureAnchor_ = BBody->create_mark(at, false);
  }
  shownPicture_ = picture;
}

// Forgets which picture is shown without changing the text or the note's keys. With shownPicture_
// empty, shownPictureOffset and copyOfShownPicture both find nothing, whatever the anchor still
// points at.
void StickyNote::dropPictureMark() {
  imageMark.reset();
  shownPicture_.reset();
}

// The offset of the picture's own character, or nothing when the anchor no longer stands on it. In
// that case onDeleteRange searches the deleted range instead.
std::optional<int> StickyNote::shownPictureOffset() const {
  if (!shownPicture_ || !pictureAnchor_ || pictureAnchor_->get_deleted()) return std::nullopt;
  const auto at = pictureAnchor_->get_iter();
  // Compares the pixbuf objects and not their pixels: another picture that looks the same does not
  // count.
  if (gtk_text_iter_get_pixbuf(at.gobj()) != shownPicture_->gobj()) return std::nullopt;
  return at.get_offset();
}

// Looks through the whole text for the same pixbuf object outside the range from..to, with to
// itself not part of the range. This is how onDeleteRange tells a move, where the copy is inserted
// before the original is deleted, from a real deletion.
std::optional<Gtk::TextBuffer::iterator> StickyNote::copyOfShownPicture(int from, int to) const {
  if (!shownPicture_) return std::nullopt;
  for (auto at = BBody->begin(); !at.is_end(); ++at) {
    const int offset = at.get_offset();
    if (offset >= from && offset < to) continue;
    if (gtk_text_iter_get_pixbuf(at.gobj()) == shownPicture_->gobj()) return at;
  }
  return std::nullopt;
}

// Gives the note its picture back when the pixbuf that onDeleteRange last forgot is inserted
// again, as when it is cut and pasted back. The keys come from the copy set aside at the deletion,
// so the picture is not encoded anew.
void StickyNote::adoptPastedBack(const Gtk::TextBuffer::iterator& after,
                                 const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  // A different pixbuf is ignored, and so is any insertion while the keys already describe a
  // picture. The second case covers restoreImage, whose own insertion arrives here with has_image
  // still true.
  if (!forgottenPicture_ || picture != forgottenPicture_ || holdsPicture()) return;
  auto at = after;
  // The iterator handed over points just past the inserted picture: with 8 given, the picture is
  // at 7, and that is the offset to store.
  at.backward_char();
  json& properties = Note->Properties;
  properties.update(forgottenKeys_);
  properties["image_position"] = at.get_offset();
  properties["has_image"] = true;
  forgottenPicture_.reset();
  forgottenKeys_ = json();
  imageMark = BBody->create_mark("image-mark", at, false);
  anchorPicture(at, picture);
  // The deletion saved the note without its picture, so the restored keys have to be written
  // again.
  NoteSet->Save();
}

void StickyNote::putBodyInText() {
  std::string shown = backend::showableText(Note->Body);
  // What GTK could not hold was replaced: the shown text is the one the next save keeps, with
  // no edit to write at once.
  if (shown != Note->Body) Note->Body = shown;
  // The text and Note->Body now hold the same string, so a later UpdateNote finds no difference
  // and does not make the note newer.
  BBody->set_text(shown);
}

// Removes the picture from the note's keys and saves at once. The text is left alone: in
// onDeleteRange the pending deletion takes the character away, and in restoreImage none has been
// inserted yet.
void StickyNote::clearImageProperties() {
  QLOG_DEBUG("clearImageProperties: called", {"note", shortId()});
  dropPictureMark();
  json& properties = Note->Properties;
  const std::string* image = backend::textMember(properties, "image");
  // The size is copied now because the pointer leads into the properties, and erasing the key
  // below destroys the string.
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

// Decodes the stored picture and inserts it at its stored offset, expecting the body to be in the
// text already. Keys that contradict each other, or data that does not decode, are cleared and
// saved, so the same broken picture is not tried again next time.
void StickyNote::restoreImage() {
  QLOG_DEBUG("restoreImage: called", {"note", shortId()});
  // A live mark means the picture is already in the text, and going on would insert it a second
  // time.
  if (imageMark && !imageMark->get_deleted()) {
    QLOG_DEBUG("restoreImage: imageMark already exists and is valid, not restoring",
               {"note", shortId()}, {"imageOffset", imageMark->get_iter().get_offset()});
    return;
  }
  QLOG_DEBUG("restoreImage: imageMark is nil", {"note", shortId()});
  json& properties = Note->Properties;
  const auto flag = properties.find("has_image");
  // A missing flag, or one that is not a boolean, counts as no picture.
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
  // A JPEG is decoded at its stored size, like a PNG (the paste already scaled it to fit the
  // note).
  const Glib::RefPtr<Gdk::Pixbuf> picture = decodeStoredPicture(*image);
  if (!picture || picture->get_width() < 1 || picture->get_height() < 1) {
    QLOG_DEBUG("restoreImage: pixbuf is invalid, clearing properties", {"note", shortId()},
               {"width", picture ? picture->get_width() : 0},
               {"height", picture ? picture->get_height() : 0});
    clearImageProperties();
    return;
  }
  // Counted before the insertion, so an offset equal to the length is valid and puts the picture
  // at the end. With 20 characters, a stored 12 is used as it is, while 35, a negative number or a
  // missing key falls back to 20.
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
  // The returned iterator points past the picture, so for position 12 imageMark starts at 13 while
  // the anchor stands on 12. The anchor gets a newly made iterator because the insertion made
  // earlier ones invalid.
  auto at = BBody->insert_pixbuf(BBody->get_iter_at_offset(position), picture);
  imageMark = BBody->create_mark("image-mark", at, false);
  anchorPicture(BBody->get_iter_at_offset(position), picture);
  // Writes back the offset really used, which replaces a stored one that was missing or out of
  // range.
  properties["image_position"] = position;
  properties["has_image"] = true;
  QLOG_DEBUG("restoreImage: image restored successfully", {"note", shortId()},
             {"position", position});
}

bool StickyNote::onPasteClipboard() {
  // A locked note's text is read-only: GTK's own paste does nothing there, nor may a picture.
  if (Locked) return true;
  if (pasteWaiting_) return true;
  // Waiting for the clipboard runs a loop of its own, in which this window may go, or a picture
  // may arrive by another way (an import).
  const std::weak_ptr<const bool> alive = alive_;
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return true;
  if (holdsPicture()) {
    // Text pasted beside the picture is welcome; only a second picture is refused. Asking for
    // the clipboard's kinds leaves the picture on it unread.
    pasteWaiting_ = true;
    const bool offersPicture = clipboard->wait_is_image_available();
    const std::string text = offersPicture ? "" : clipboard->wait_for_text();
    if (alive.expired()) return false;
    pasteWaiting_ = false;
    if (offersPicture) {
      showPictureError(
          N_("Only one image per note is allowed. Please delete the existing image first."));
      return true;
    }
    // Only the text: a copy from a note carries its picture along, which GTK's own paste would
    // put in as a second one that is never stored.
    pasteText(text);
    return false;
  }
  pasteWaiting_ = true;
  Glib::RefPtr<Gdk::Pixbuf> picture = clipboard->wait_for_image();
  if (alive.expired()) return false;
  pasteWaiting_ = false;
  if (!picture || !BBody || holdsPicture()) return true;
  if (!fitsRawSize(picture->get_width(), picture->get_height(), picture->get_n_channels())) {
    showPictureError(kTooLarge);
    return true;
  }
  auto bytes = encodePicture(picture->gobj());
  if (!bytes) return true;
  if (!fitsStoredSize(bytes->size())) {
    showPictureError(kTooLarge);
    return true;
  }
  int maxWidth = 300;
  // The note's own width: a Wayland window's allocation also holds its invisible shadow.
  const Gtk::Widget* note = WinMain ? WinMain->get_child() : nullptr;
  if (note != nullptr && note->get_allocated_width() > 0) {
    maxWidth = note->get_allocated_width() - 40;
  }
  const IntPair shown = displaySize(picture->get_width(), picture->get_height(), maxWidth);
  if (shown[0] != picture->get_width() || shown[1] != picture->get_height()) {
    auto scaled = shown[0] > 0 && shown[1] > 0
                      ? picture->scale_simple(shown[0], shown[1], Gdk::INTERP_BILINEAR)
                      : Glib::RefPtr<Gdk::Pixbuf>();
    if (scaled) {
      auto scaledBytes = encodePicture(scaled->gobj());
      if (!scaledBytes) return true;
      if (!fitsStoredSize(scaledBytes->size())) {
        showPictureError(kTooLargeEvenScaled);
        return true;
      }
      picture = scaled;
      bytes = std::move(scaledBytes);
    }
  }
  const int offset = BBody->get_insert()->get_iter().get_offset();
  // The history cannot hold a picture: it starts afresh with the picture in the text.
  history_->changeWithoutHistory(
      [&] { BBody->insert_pixbuf(BBody->get_iter_at_offset(offset), picture); });
  imageMark = BBody->create_mark("image-mark", BBody->get_iter_at_offset(offset), false);
  anchorPicture(BBody->get_iter_at_offset(offset), picture);
  json& properties = Note->Properties;
  properties["image"] = Glib::Base64::encode(*bytes);
  properties["image_position"] = offset;
  properties["has_image"] = true;
  properties["image_format"] = pictureFormat(*bytes);
  NoteSet->Save();
  // The picture was the paste: a clipboard that also offers text (a copied picture's address)
  // must not add it, nor may an owner answering late bring a later clipboard's text.
  return false;
}

// True only when the flag is set and there is image data behind it. It also changes the note: a
// flag without data is set to false, without saving.
bool StickyNote::holdsPicture() {
  json& properties = Note->Properties;
  if (!backend::isTrue(properties, "has_image")) return false;
  const std::string* image = backend::textMember(properties, "image");
  if (image != nullptr && !image->empty()) return true;
  // The flag without a picture is no picture.
  properties["has_image"] = false;
  return false;
}

void StickyNote::pasteText(const std::string& text) {
  if (!BBody || !TxtNote || text.empty()) return;
  const bool editable = TxtNote->get_editable();
  BBody->begin_user_action();
  BBody->erase_selection(true, editable);
  BBody->insert_interactive_at_cursor(text, editable);
  BBody->end_user_action();
  TxtNote->scroll_to(BBody->get_insert());
}

void StickyNote::showPictureError(const char* message) {
  if (!WinMain) return;
  Gtk::MessageDialog dialog(*WinMain, _(message), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_CLOSE,
                            true);
  dialog.run();
}

// Decides whether a deletion takes the picture out of the note. It needs the text as it is before
// the deletion, because it looks for the picture's character inside the range.
void StickyNote::onDeleteRange(const Gtk::TextBuffer::iterator& start,
                               const Gtk::TextBuffer::iterator& end) {
  QLOG_DEBUG("onDeleteRange: called", {"note", shortId()}, {"imageMark_nil", !imageMark});
  json& properties = Note->Properties;
  // Without a mark the picture cannot be located, so a set flag is cleared on any deletion. Code
  // that replaces the text and wants to keep the keys must block this handler first, as showBody
  // does.
  if (!imageMark) {
    if (backend::isTrue(properties, "has_image")) {
      QLOG_DEBUG("onDeleteRange: imageMark is nil but has_image=true, clearing properties",
                 {"note", shortId()});
      clearImageProperties();
    } else {
      QLOG_DEBUG("onDeleteRange: imageMark is nil and has_image=false or missing",
                 {"note", shortId()}, {"has_image", memberOrNull(properties, "has_image")});
    }
    return;
  }
  const int mark = imageMark->get_iter().get_offset();
  const int from = start.get_offset();
  const int to = end.get_offset();
  QLOG_DEBUG("onDeleteRange: checking deletion range", {"note", shortId()}, {"imageOffset", mark},
             {"startOffset", from}, {"endOffset", to});
  // Only a deletion that takes the picture with it forgets it: nearness to the mark, which
  // typing beside the picture moves, says nothing.
  const auto pictureAt = shownPictureOffset();
  // The range includes its start and not its end: for a picture at 12, deleting 12 to 13 takes it,
  // while deleting 10 to 12 stops just before it. When the anchor gives no offset, the range
  // itself is searched for the picture's character.
  const bool overlaps =
      pictureAt
          ? (from <= *pictureAt && *pictureAt < to)
          : holdsPictureCharacter(start, end, shownPicture_ ? shownPicture_->gobj() : nullptr);
  // Goes into the log and decides nothing. With the mark at 12, deleting 8 to 11 counts as near
  // although it does not reach the picture.
  const bool near = nearPicture(from, to, mark);
  if (overlaps) {
    // The copy is looked for outside the range, since the one inside is about to go. If there is
    // one, the keys and the saved data stay and only the marks move over to it.
    if (auto copy = copyOfShownPicture(from, to)) {
      // Moved, not deleted: the copy is the note's picture now.
      QLOG_DEBUG("onDeleteRange: image moved within the note", {"note", shortId()},
                 {"startOffset", from}, {"endOffset", to}, {"copyOffset", copy->get_offset()});
      imageMark = BBody->create_mark("image-mark", *copy, false);
      anchorPicture(*copy, shownPicture_);
      return;
    }
    QLOG_DEBUG("onDeleteRange: deletion range includes or is near image, clearing properties",
               {"note", shortId()}, {"imageOffset", mark}, {"startOffset", from}, {"endOffset", to},
               {"deletion_overlaps_image", overlaps}, {"deletion_near_image", near});
    const std::string* image = backend::textMember(properties, "image");
    QLOG_DEBUG("onDeleteRange: state before clearImageProperties", {"note", shortId()},
               {"has_image", memberOrNull(properties, "has_image")},
               {"image_data_size", image != nullptr ? image->size() : 0UL});
    // The history cannot be emptied yet, because this deletion has still to be recorded. The last
    // erase handler in watchPicturesForHistory reads the flag and does it then.
    forgetHistoryAfterErase_ = true;
    // The pixbuf and its keys must be set aside before clearImageProperties, which resets
    // shownPicture_ and erases the keys. adoptPastedBack needs both.
    forgottenPicture_ = shownPicture_;
    forgottenKeys_ = json::object();
    // The offset is not kept, since adoptPastedBack stores the one where the picture lands.
    for (const char* key : {"image", "image_format"}) {
      if (auto it = properties.find(key); it != properties.end()) forgottenKeys_[key] = *it;
    }
    clearImageProperties();
    return;
  }
  QLOG_DEBUG("onDeleteRange: deletion range does not include image, image position still valid",
             {"note", shortId()}, {"imageOffset", mark}, {"startOffset", from}, {"endOffset", to},
             {"bufferStart", 0}, {"bufferEnd", BBody->end().get_offset()},
             {"deletion_overlaps_image", false});
}

// The history records text only: a picture entering or leaving the text would put its steps out
// of place. Each of these empties the history.
void StickyNote::watchPicturesForHistory() {
  // Connected to run before the buffer's own deletion, while the range still holds its characters;
  // afterwards there would be nothing left to find. sigc::track_obj ends the connection together
  // with the note object, so the handler does not outlive it.
  BBody->signal_erase().connect(
      sigc::track_obj(
          [this](const Gtk::TextBuffer::iterator& start, const Gtk::TextBuffer::iterator& end) {
            if (holdsPictureCharacter(start, end)) forgetHistoryAfterErase_ = true;
          },
          *this),
      false);
  // Runs after the buffer has inserted the picture, so the iterator already stands past it, as
  // adoptPastedBack expects.
  BBody->signal_insert_pixbuf().connect(
      sigc::track_obj(
          [this](const Gtk::TextBuffer::iterator& after, const Glib::RefPtr<Gdk::Pixbuf>& picture) {
            history_->forget();
            adoptPastedBack(after, picture);
          },
          *this),
      true);
  // The history has taken the deletion down by now; with the picture gone it no longer fits.
  BBody->signal_erase().connect(
      sigc::track_obj(
          [this](const Gtk::TextBuffer::iterator&, const Gtk::TextBuffer::iterator&) {
            if (!forgetHistoryAfterErase_) return;
            // Reset at once, so that one deletion of a picture empties the history once and later
            // text deletions are kept as steps.
            forgetHistoryAfterErase_ = false;
            history_->forget();
          },
          *this),
      true);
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
      dropPictureMark();
      offset = -1;
    } else {
      markValid = !imageMark->get_deleted();
    }
  }
  QLOG_DEBUG("UpdateNote: checking image state", {"note", shortId()}, {"has_image", hasImage},
             {"has_image_ok", flagOk}, {"imageMarkExists", markValid}, {"imageOffset", offset});
  if (hasImage && markValid) {
    // The picture is still in the text: its keys stay, but its place follows the text typed or
    // deleted before it, so that it comes back where it stands.
    QLOG_DEBUG("UpdateNote: preserving image properties (image exists in buffer)",
               {"note", shortId()});
    if (const auto at = shownPictureOffset()) properties["image_position"] = *at;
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
  dropPictureMark();
}

// Copies the picture's keys into the snapshot and leaves the note itself unchanged. Without a
// picture the snapshot gets has_image as false and none of the other picture keys.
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
    // Stores the offset as an integer even if the note holds it as a real, so 12.0 becomes 12. An
    // unusable value is left out, and restoreImage then puts the picture at the end of the text.
    if (auto offset = integerValue(*it)) snapshot["image_position"] = *offset;
  }
  snapshot["has_image"] = true;
  for (const char* key :
       {"image_width", "image_height", "image_rowstride", "image_channels", "image_format"}) {
    // Copied as they stand; a key the note lacks is left out and not filled with a default.
    if (auto it = properties.find(key); it != properties.end()) snapshot[key] = *it;
  }
}

}  // namespace quillora::gui
