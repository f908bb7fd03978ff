// The Help dialog: the help text and a mascot that looks surprised for a while when clicked.
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/textview.h>

#include "tests/gui/application_fixture.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

Gtk::TextView* helpTextView() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (!window->get_visible() || window->get_title() != "Help") continue;
    std::vector<Gtk::Widget*> pending{window};
    while (!pending.empty()) {
      Gtk::Widget* widget = pending.back();
      pending.pop_back();
      if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) return view;
      if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
        for (Gtk::Widget* child : container->get_children()) pending.push_back(child);
      }
    }
  }
  return nullptr;
}

// Presses a mouse button over the character at `offset` of the view; true when it was consumed.
bool pressAt(Gtk::TextView& view, int offset, guint button) {
  Gdk::Rectangle place;
  view.get_iter_location(view.get_buffer()->get_iter_at_offset(offset), place);
  int x = 0;
  int y = 0;
  view.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, place.get_x() + 2, place.get_y() + 2, x, y);
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = GDK_WINDOW(g_object_ref(view.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
  event->button.x = x;
  event->button.y = y;
  event->button.button = button;
  gdk_event_set_device(
      event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  const bool consumed = view.event(event);
  gdk_event_free(event);
  return consumed;
}

TEST(HelpDialog, MascotLooksSurprisedForAWhileAfterAClick) {
  app::IndicatorStickyNotes& application = sharedApplication();

  bool checked = false;
  // The dialog runs its own loop; the checks run inside it, and the dialog is closed after them
  // however they end, so that a failure fails the test instead of leaving it waiting.
  const auto check = [&] {
    Gtk::TextView* view = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (view = helpTextView()) != nullptr; }));
    auto buffer = view->get_buffer();
    const std::string text = buffer->get_text(false);
    EXPECT_NE(text.find("Ctrl+W"), std::string::npos);
    const int mascot = buffer->get_char_count() - 1;
    const auto original = buffer->get_iter_at_offset(mascot).get_pixbuf();
    ASSERT_TRUE(original) << "the mascot is the last character";

    pressAt(*view, mascot, 3);
    EXPECT_EQ(buffer->get_iter_at_offset(mascot).get_pixbuf(), original)
        << "other buttons leave the mascot alone";
    EXPECT_TRUE(pressAt(*view, mascot, 1));
    const auto surprised = buffer->get_iter_at_offset(mascot).get_pixbuf();
    ASSERT_TRUE(surprised);
    EXPECT_NE(surprised, original);
    pressAt(*view, mascot, 1);
    EXPECT_EQ(buffer->get_iter_at_offset(mascot).get_pixbuf(), surprised)
        << "a second click while surprised changes nothing";
    // After a while the picture is gone.
    EXPECT_TRUE(pumpUntil([&] { return buffer->get_char_count() == mascot; },
                          std::chrono::milliseconds(5000)));
    checked = true;
  };
  Glib::signal_timeout().connect_once(
      [&] {
        check();
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
          if (auto* dialog = dynamic_cast<Gtk::Dialog*>(window); dialog && dialog->get_visible()) {
            dialog->response(Gtk::RESPONSE_CLOSE);
          }
        }
      },
      50);
  application.ShowHelp();
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace quillora::testing
