#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <glibmm/main.h>
#include <optional>
#include <thread>

#include "quillora/backend/note_set.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/gui/sticky_note.h"
#include "resources/embedded_resources.h"
#include "support/temp_dir.h"

namespace quillora::testing {

// Runs the main loop until `condition` holds or the deadline passes.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Lets every pending idle and timeout of the given span run.
inline void pumpFor(std::chrono::milliseconds span) {
  pumpUntil([] { return false; }, span);
}

// Runs the main loop until the window of `widget` has painted a frame asked for now, and so laid
// out what was pending: a widget drawn by hand then draws as on screen.
inline bool waitForFrame(Gtk::Widget& widget) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (clock == nullptr) return false;
  bool painted = false;
  const gulong handler = g_signal_connect_swapped(
      clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
  widget.get_toplevel()->queue_draw();
  const bool done = pumpUntil([&] { return painted; });
  g_signal_handler_disconnect(clock, handler);
  return done;
}

// The background colour the window's style context computes, as "#rrggbb".
inline std::string backgroundOf(Gtk::Widget& widget) {
  GdkRGBA* colour = nullptr;
  GtkStyleContext* context = widget.get_style_context()->gobj();
  gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &colour,
                        nullptr);
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(colour->red * 255 + 0.5),
                static_cast<int>(colour->green * 255 + 0.5),
                static_cast<int>(colour->blue * 255 + 0.5));
  gdk_rgba_free(colour);
  return text;
}

// One key press and its release in `window` through GTK's event dispatch, stamped `time`.
inline void pressKey(Gtk::Window& window, guint keyval, guint state = 0, guint32 time = 0) {
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    GdkDisplay* display = gdk_display_get_default();
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = time;
    event->key.state = state;
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                          &count) &&
        count > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  pumpFor(std::chrono::milliseconds(0));
}

inline void pressKey(gui::StickyNote& window, guint keyval, guint state, guint32 time) {
  pressKey(*window.WinMain, keyval, state, time);
}

// Types `text` into `window`, one key per character.
inline void typeText(Gtk::Window& window, const std::string& text) {
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    pressKey(window, gdk_unicode_to_keyval(g_utf8_get_char(p)));
  }
}

// Answers the next question dialog that comes up, from the main loop, after `before` has run;
// a question that never comes within ten seconds is a failure. Stops with the object.
class QuestionAnswer {
 public:
  explicit QuestionAnswer(int response, std::function<void()> before = {})
      : deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(10)) {
    poll_ = Glib::signal_timeout().connect(
        [this, response, before = std::move(before)] {
          GtkWidget* question = visibleQuestion();
          if (question == nullptr) {
            if (std::chrono::steady_clock::now() < deadline_) return true;
            ADD_FAILURE() << "no question came";
            return false;
          }
          if (before) before();
          gchar* text = nullptr;
          g_object_get(question, "text", &text, nullptr);
          message_ = text != nullptr ? text : "";
          g_free(text);
          gtk_dialog_response(GTK_DIALOG(question), response);
          return false;
        },
        10);
  }
  QuestionAnswer(const QuestionAnswer&) = delete;
  QuestionAnswer& operator=(const QuestionAnswer&) = delete;
  ~QuestionAnswer() { poll_.disconnect(); }

  // The text of the question that was answered; empty before.
  const std::string& message() const { return message_; }

 private:
  static GtkWidget* visibleQuestion() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* entry = toplevels; entry != nullptr && found == nullptr; entry = entry->next) {
      if (GTK_IS_MESSAGE_DIALOG(entry->data) && gtk_widget_get_visible(GTK_WIDGET(entry->data))) {
        found = GTK_WIDGET(entry->data);
      }
    }
    g_list_free(toplevels);
    return found;
  }

  std::chrono::steady_clock::time_point deadline_;
  std::string message_;
  sigc::connection poll_;
};

// A note set with real windows, the built-in files and a data file in a fresh folder.
class NoteWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::SetResourceGetter(resources::embeddedResourceGetter());
    set.DataFile = dir.file("quillora");
  }
  void TearDown() override {
    set.Notes.clear();
    pumpFor(std::chrono::milliseconds(20));
    gui::SetResourceGetter(nullptr);
  }

  // Loads the given data file text and shows every note not marked hidden.
  void load(const std::string& text) {
    ASSERT_FALSE(set.Loads(text));
    for (const auto& note : set.Notes) note->Show();
    // Under Wayland a window the extension cannot find is revealed only after a few seconds.
    ASSERT_TRUE(pumpUntil([&] { return revealed(); }, kRevealDeadline));
  }

  static constexpr std::chrono::milliseconds kRevealDeadline{20000};

  // Every window is on screen and opaque.
  bool revealed() const {
    for (const auto& note : set.Notes) {
      if (note->hasShownWindow() && note->GUI->WinMain->get_opacity() < 1) return false;
    }
    return true;
  }

  static gui::IntPair position(const gui::StickyNote& window) {
    int x = 0;
    int y = 0;
    window.WinMain->get_position(x, y);
    return {x, y};
  }

  static gui::IntPair size(const gui::StickyNote& window) {
    int width = 0;
    int height = 0;
    window.WinMain->get_size(width, height);
    return {width, height};
  }

  TempDir dir;
  backend::NoteSet set{"", nullptr};
};

}  // namespace quillora::testing
