// The least a gtkmm program can do for the same job as Quillora's start: read the data file with
// the same JSON library and show one bare window per note with its text, titled as the program
// titles its notes. The start-up benchmark measures Quillora against it.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

constexpr long kBareLines = 1000;

// Geometry is a pair of numbers; anything else leaves GTK's default.
bool readPair(const nlohmann::json& properties, const char* key, int& first, int& second) {
  const auto found = properties.find(key);
  if (found == properties.end() || !found->is_array() || found->size() != 2) return false;
  if (!(*found)[0].is_number() || !(*found)[1].is_number()) return false;
  first = (*found)[0].get<int>();
  second = (*found)[1].get<int>();
  return true;
}

std::unique_ptr<Gtk::Window> makeWindow(const nlohmann::json& note) {
  auto window = std::make_unique<Gtk::Window>();
  const std::string uuid = note.value("uuid", "");
  window->set_title("Dirira Divad - " + uuid.substr(0, 8));
  const auto properties = note.value("properties", nlohmann::json::object());
  int x = 0, y = 0;
  if (readPair(properties, "position", x, y)) window->move(x, y);
  if (readPair(properties, "size", x, y)) window->set_default_size(x, y);
  auto* text = Gtk::make_managed<Gtk::TextView>();
  const std::string body = note.value("body", "");
  text->get_buffer()->set_text(body);
  // A bare text view grows its window to the whole text, and past some thousand lines beyond
  // what X allows; only such a note gets a scroller, so that the short ones stay the least.
  if (std::count(body.begin(), body.end(), '\n') < kBareLines) {
    window->add(*text);
  } else {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->add(*text);
    window->add(*scroller);
  }
  window->show_all();
  return window;
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  Gtk::Main::init_gtkmm_internals();

  const char* home = std::getenv("HOME");
  std::ifstream file(std::string(home != nullptr ? home : "") + "/.config/quillora");
  const auto data = nlohmann::json::parse(std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>(), nullptr, false);
  std::vector<std::unique_ptr<Gtk::Window>> windows;
  if (data.is_object() && data.contains("notes") && data["notes"].is_array()) {
    for (const auto& note : data["notes"]) {
      if (note.is_object()) windows.push_back(makeWindow(note));
    }
  }

  g_unix_signal_add(
      SIGTERM,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  return 0;
}
