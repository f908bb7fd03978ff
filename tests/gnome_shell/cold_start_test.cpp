// The built program inside a real GNOME Shell session with the window extension (`make
// test-gnome-shell` runs it there): the first start in a fresh session, when the shell lists
// new windows late, still puts the notes at their stored places. Skips outside such a session.
#include <giomm.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/quillora_fixture.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

class GnomeShellSession : public QuilloraRun {
 protected:
  void SetUp() override {
    Gio::init();
    const char* display = std::getenv("WAYLAND_DISPLAY");
    try {
      bus_ = Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SESSION);
    } catch (const Glib::Error& error) {
      GTEST_SKIP() << "no session bus: " << error.what();
    }
    if (!list().is_array()) GTEST_SKIP() << "no GNOME Shell with the window extension here";
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no Wayland display";
    extraEnvironment = {{"GDK_BACKEND", "wayland"},
                        {"WAYLAND_DISPLAY", display},
                        {"XDG_SESSION_TYPE", "wayland"},
                        {"DISPLAY", ""},
                        // the session's own would take the data file out of the test's HOME
                        {"XDG_CONFIG_HOME", ""}};
  }

  // The reply's JSON; null when the shell refused or did not answer in time (a window that has
  // just gone, a shell busy starting a program).
  json call(const char* method, const Glib::VariantContainerBase& arguments) {
    try {
      auto reply = bus_->call_sync("/org/gnome/Shell/Extensions/Windows",
                                   "org.gnome.Shell.Extensions.Windows", method, arguments, {},
                                   "org.gnome.Shell", 5000);
      Glib::Variant<Glib::ustring> text;
      reply.get_child(text, 0);
      return json::parse(text.get().raw());
    } catch (const Glib::Error&) {
      return nullptr;
    }
  }

  json list() { return call("List", {}); }

  // The place the shell reports for the window of that process with that title, or null.
  json placeOf(pid_t pid, const std::string& title) {
    const json windows = list();
    if (!windows.is_array()) return nullptr;
    for (const auto& window : windows) {
      if (window.value("pid", 0) != pid) continue;
      const json details = call("Details", Glib::VariantContainerBase::create_tuple(
                                               Glib::Variant<guint32>::create(window["id"])));
      if (details.is_object() && details.value("title", "") == title) {
        return json::array({details["x"], details["y"]});
      }
    }
    return nullptr;
  }

  json storedPosition(const std::string& uuid) const {
    const json data = readData();
    if (!data.is_object() || !data.contains("notes")) return nullptr;
    for (const auto& note : data["notes"]) {
      if (note["uuid"] == uuid) return note["properties"]["position"];
    }
    return nullptr;
  }

  Glib::RefPtr<Gio::DBus::Connection> bus_;
};

TEST_F(GnomeShellSession, AFirstStartPutsTheNotesAtTheirStoredPlaces) {
  std::filesystem::create_directories(home.file(".config"));
  writeFile(dataPath(), R"({"notes":[)"
                        R"({"uuid":"one00000","body":"first","properties":{"position":[120,140],)"
                        R"("size":[300,200]}},)"
                        R"({"uuid":"two00000","body":"second","properties":{"position":[600,300],)"
                        R"("size":[300,200]}}]})");
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); })) << quillora->standardError();
  json first;
  json second;
  EXPECT_TRUE(waitUntil([&] {
    first = placeOf(quillora->pid(), "Dirira Divad - one00000");
    second = placeOf(quillora->pid(), "Dirira Divad - two00000");
    return first == json::parse("[120,140]") && second == json::parse("[600,300]");
  })) << "the shell has them at "
      << first << " and " << second << "\n"
      << quillora->standardOutput();
  quillora->sendSignal(SIGTERM);
  EXPECT_EQ(quillora->waitForExit(), 0) << quillora->standardError();
  EXPECT_EQ(storedPosition("one00000"), json::parse("[120,140]"));
  EXPECT_EQ(storedPosition("two00000"), json::parse("[600,300]"));
}

}  // namespace
}  // namespace quillora::testing
