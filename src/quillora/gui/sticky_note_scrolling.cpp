// A note's text scrolls once it is taller than its note. The scroller costs a note window about
// as much time and memory as the rest of it, and most notes never need it: it comes only then.
#include <algorithm>
#include <optional>
#include <utility>

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "quillora/backend/note.h"
#include "quillora/gui/note_text_view.h"
#include "quillora/gui/sticky_note.h"

namespace quillora::gui {
namespace {

// A text this long is taller than any note window: it gets its scroller before it is first shown
// rather than one frame after.
constexpr std::size_t kPlainlyLongLines = 60;
constexpr std::size_t kPlainlyLongBytes = 6000;

bool plainlyLong(const std::string& text) {
  return text.size() >= kPlainlyLongBytes ||
         static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= kPlainlyLongLines;
}

}  // namespace

void StickyNote::scrollWhenTaller() {
  if (plainlyLong(Note->Body)) {
    putTextInScroller();
    return;
  }
  TxtNote->signal_size_allocate().connect(
      sigc::track_obj([this](Gtk::Allocation&) { scrollIfTaller(); }, *this), true);
  // The move takes the keyboard focus from the text for a moment, and an input method may drop
  // what is being composed then: it waits until that is in the text.
  // (A signal gtkmm does not wrap; the window, and the text view with it, goes with the note.)
  g_signal_connect(TxtNote->gobj(), "preedit-changed",
                   G_CALLBACK(+[](GtkTextView*, const gchar* preedit, gpointer self) {
                     auto* note = static_cast<StickyNote*>(self);
                     note->composing_ = preedit != nullptr && preedit[0] != '\0';
                     if (!note->composing_) note->scrollIfTaller();
                   }),
                   this);
  // Out of focus the text has nothing to lose: an unfinished character waits for the note's
  // return, and the move need not.
  TxtNote->signal_focus_out_event().connect(sigc::track_obj(
                                                [this](GdkEventFocus*) {
                                                  scrollIfTaller();
                                                  return false;
                                                },
                                                *this),
                                            true);
}

void StickyNote::scrollIfTaller() {
  if (SwNote != nullptr || scrollerPending_.connected() || waitsForComposedText()) return;
  if (!note_text_view_overflows(GTK_WIDGET(TxtNote->gobj()))) return;
  // Not in the middle of GTK's layout: the widget tree changes at the next moment.
  scrollerPending_ = Glib::signal_idle().connect(sigc::track_obj(
                                                     [this] {
                                                       if (!waitsForComposedText()) {
                                                         putTextInScroller();
                                                       }
                                                       return false;
                                                     },
                                                     *this),
                                                 G_PRIORITY_HIGH_IDLE);
}

bool StickyNote::waitsForComposedText() const { return composing_ && TxtNote->has_focus(); }

void StickyNote::putTextInScroller() {
  auto* box = dynamic_cast<Gtk::Box*>(TxtNote->get_parent());
  if (SwNote != nullptr || box == nullptr) return;
  const bool focused = TxtNote->is_focus();
  std::optional<std::pair<int, int>> selection;
  if (BBody->get_has_selection()) {
    selection = {BBody->get_iter_at_mark(BBody->get_insert()).get_offset(),
                 BBody->get_iter_at_mark(BBody->get_selection_bound()).get_offset()};
  }
  const int position = box->child_property_position(*TxtNote);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("sw-note");
  scroller->set_hexpand(true);
  scroller->set_vexpand(true);
  scroller->set_propagate_natural_height(true);
  // The scroller draws its background around the text: it wears the note's look too.
  if (CSSProvider) {
    scroller->get_style_context()->add_provider(CSSProvider, GTK_STYLE_PROVIDER_PRIORITY_USER);
  }
  // The text view stays referenced while it is out of its container.
  g_object_ref(TxtNote->gobj());
  box->remove(*TxtNote);
  scroller->add(*TxtNote);
  g_object_unref(TxtNote->gobj());
  box->pack_start(*scroller, true, true);
  box->reorder_child(*scroller, position);
  scroller->show();
  SwNote = scroller;
  if (focused) TxtNote->grab_focus();
  // Out of its window the text gave up the primary selection, and with it the selection; the
  // same range is selected again once the text is back in a window to claim it from.
  if (selection && WinMain->get_realized()) {
    gtk_widget_realize(GTK_WIDGET(TxtNote->gobj()));
    BBody->select_range(BBody->get_iter_at_offset(selection->first),
                        BBody->get_iter_at_offset(selection->second));
  }
  TxtNote->scroll_to(BBody->get_insert());
}

}  // namespace quillora::gui
