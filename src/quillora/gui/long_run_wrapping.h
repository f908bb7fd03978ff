#pragma once

#include <cstddef>
#include <string_view>

#include <gtkmm/textbuffer.h>
#include <sigc++/connection.h>

namespace quillora::gui {

// Whether `text` holds more than `limit` characters in a row with no place a line may break at
// (a space, an ideograph, a hyphen, a slash and the like).
bool holdsLongUnbrokenRun(std::string_view text, std::size_t limit);

// Pango wraps a paragraph by word in time that grows with the square of its longest unbroken run:
// a pasted token of tens of thousands of characters would freeze the note at every key. Such
// paragraphs wrap by character instead; every other paragraph keeps the view's word wrapping.
class LongRunWrapping {
 public:
  static constexpr std::size_t kLongRun = 1000;

  explicit LongRunWrapping(Glib::RefPtr<Gtk::TextBuffer> buffer);
  ~LongRunWrapping();
  LongRunWrapping(const LongRunWrapping&) = delete;
  LongRunWrapping& operator=(const LongRunWrapping&) = delete;

  // The wrapping of every paragraph from `from` to the end of the paragraph holding `to`.
  void refresh(Gtk::TextBuffer::iterator from, Gtk::TextBuffer::iterator to);

 private:
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  Glib::RefPtr<Gtk::TextTag> tag_;
  bool refreshing_ = false;
  sigc::connection inserted_;
  sigc::connection pictureInserted_;
  sigc::connection copiedTag_;
  sigc::connection erased_;
};

}  // namespace quillora::gui
