#include "quillora/gui/long_run_wrapping.h"

namespace quillora::gui {

bool holdsLongUnbrokenRun(std::string_view text, std::size_t limit) {
  std::size_t run = 0;
  for (const char byte : text) {
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') {
      run = 0;
    } else if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80 && ++run > limit) {
      return true;  // counted once per character, at its first byte
    }
  }
  return false;
}

LongRunWrapping::LongRunWrapping(Glib::RefPtr<Gtk::TextBuffer> buffer)
    : buffer_(std::move(buffer)), tag_(buffer_->create_tag()) {
  tag_->property_wrap_mode() = Gtk::WRAP_CHAR;
  inserted_ = buffer_->signal_insert().connect(
      [this](const Gtk::TextBuffer::iterator& end, const Glib::ustring& text, int) {
        auto start = end;
        start.backward_chars(static_cast<int>(text.size()));
        refresh(start, end);
      },
      true);
  erased_ = buffer_->signal_erase().connect(
      [this](const Gtk::TextBuffer::iterator& start, const Gtk::TextBuffer::iterator&) {
        refresh(start, start);
      },
      true);
  refresh(buffer_->begin(), buffer_->end());
}

LongRunWrapping::~LongRunWrapping() {
  inserted_.disconnect();
  erased_.disconnect();
}

void LongRunWrapping::refresh(Gtk::TextBuffer::iterator from, Gtk::TextBuffer::iterator to) {
  from.set_line_offset(0);
  while (true) {
    auto next = from;
    if (!next.forward_line()) next = buffer_->end();
    // The tag covers the whole paragraph: its wrapping is taken where the paragraph starts.
    const bool longRun =
        holdsLongUnbrokenRun(buffer_->get_slice(from, next, false).raw(), kLongRun);
    if (longRun) {
      buffer_->apply_tag(tag_, from, next);  // new characters of the paragraph take it too
    } else if (from.has_tag(tag_)) {
      buffer_->remove_tag(tag_, from, next);
    }
    if (next.is_end() || next.compare(to) > 0) break;
    from = next;
  }
}

}  // namespace quillora::gui
