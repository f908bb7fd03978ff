#include "quillora/gui/long_run_wrapping.h"

#include <glib.h>

namespace quillora::gui {
namespace {

// Whether a line may break beside the character, as word wrapping finds it.
bool breaksBeside(gunichar character) {
  switch (g_unichar_break_type(character)) {
    case G_UNICODE_BREAK_MANDATORY:
    case G_UNICODE_BREAK_CARRIAGE_RETURN:
    case G_UNICODE_BREAK_LINE_FEED:
    case G_UNICODE_BREAK_NEXT_LINE:
    case G_UNICODE_BREAK_SPACE:
    case G_UNICODE_BREAK_ZERO_WIDTH_SPACE:
    case G_UNICODE_BREAK_BEFORE_AND_AFTER:
    case G_UNICODE_BREAK_AFTER:
    case G_UNICODE_BREAK_BEFORE:
    case G_UNICODE_BREAK_HYPHEN:
    case G_UNICODE_BREAK_SYMBOL:
    case G_UNICODE_BREAK_IDEOGRAPHIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool holdsLongUnbrokenRun(std::string_view text, std::size_t limit) {
  std::size_t run = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const gunichar character = g_utf8_get_char_validated(at, end - at);
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
      ++at;  // not UTF-8: a byte counts as a character
      if (++run > limit) return true;
      continue;
    }
    at = g_utf8_next_char(at);
    if (breaksBeside(character)) {
      run = 0;
    } else if (++run > limit) {
      return true;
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
  // A picture put where the tag starts does not take it, yet becomes what the paragraph's
  // wrapping is read from.
  pictureInserted_ = buffer_->signal_insert_pixbuf().connect(
      [this](const Gtk::TextBuffer::iterator& after, const Glib::RefPtr<Gdk::Pixbuf>&) {
        auto at = after;
        at.backward_char();
        refresh(at, after);
      },
      true);
  // Text copied within the buffer brings its tags along: this one is only ever set here.
  copiedTag_ = buffer_->signal_apply_tag().connect(
      [this](const Glib::RefPtr<Gtk::TextTag>& tag, const Gtk::TextBuffer::iterator&,
             const Gtk::TextBuffer::iterator&) {
        if (tag == tag_ && !refreshing_) {
          g_signal_stop_emission_by_name(buffer_->gobj(), "apply-tag");
        }
      },
      false);
  erased_ = buffer_->signal_erase().connect(
      [this](const Gtk::TextBuffer::iterator& start, const Gtk::TextBuffer::iterator&) {
        refresh(start, start);
      },
      true);
  refresh(buffer_->begin(), buffer_->end());
}

LongRunWrapping::~LongRunWrapping() {
  inserted_.disconnect();
  pictureInserted_.disconnect();
  copiedTag_.disconnect();
  erased_.disconnect();
}

void LongRunWrapping::refresh(Gtk::TextBuffer::iterator from, Gtk::TextBuffer::iterator to) {
  refreshing_ = true;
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
  refreshing_ = false;
}

}  // namespace quillora::gui
