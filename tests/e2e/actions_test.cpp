// Actions from the command line, as a key bound on the desktop runs them: handed over to the
// Quillora that runs on the data file, or done by one that starts for them.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <gio/gio.h>

#include "e2e/quillora_fixture.h"
#include "main/single_instance.h"

namespace quillora::testing {
namespace {

class ActionsTest : public QuilloraRun {
 protected:
  void SetUp() override { writeNotes(); }

  // One note shown and one hidden.
  void writeNotes() {
    mkdir(home.file(".config").c_str(), 0700);
    writeFile(dataPath(), R"({"notes":[{"uuid":"shown000","body":"shown"},)"
                          R"({"uuid":"hidden00","body":"hidden","properties":{"hidden":true}}]})");
  }

  static std::size_t visible(const ChildProcess& process) {
    return visibleNoteWindows(process).size();
  }

  // A launch with `option` beside the running program: it must end at once, and well.
  std::optional<int> launchBeside(const std::string& option, std::string* errors = nullptr,
                                  const std::string& startupId = "") {
    TempDir launchOutput;
    std::map<std::string, std::string> environment{
        {"HOME", home.path()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}};
    if (!startupId.empty()) environment["DESKTOP_STARTUP_ID"] = startupId;
    ChildProcess launch({QUILLORA_BINARY, option}, environment, launchOutput.path());
    const auto status = launch.waitForExit();
    if (errors != nullptr) *errors = launch.standardError();
    return status;
  }

  // Whether the data file has notes and every one is hidden (given false: none is).
  bool everyNoteHidden(bool hidden) const {
    // Not const: a key the file does not hold reads as null.
    nlohmann::json data = readData();
    if (!data.is_object() || !data["notes"].is_array() || data["notes"].empty()) return false;
    for (auto& note : data["notes"]) {
      if (note["properties"].value("hidden", false) != hidden) return false;
    }
    return true;
  }
};

// The option of each of the desktop entry's actions: what its Exec line gives the program.
std::map<std::string, std::string> desktopActionOptions() {
  std::ifstream entry(QUILLORA_DESKTOP_FILE);
  std::map<std::string, std::string> options;
  std::string action;
  for (std::string line; std::getline(entry, line);) {
    if (line.rfind("[Desktop Action ", 0) == 0) {
      action = line.substr(16, line.size() - 17);
    } else if (!action.empty() && line.rfind("Exec=quillora ", 0) == 0) {
      options[action] = line.substr(14);
    }
  }
  return options;
}

TEST_F(ActionsTest, TheRunningProgramDoesWhatEachLaunchAsksAndTheLaunchEndsAtOnce) {
  const auto entry = desktopActionOptions();
  ASSERT_EQ(entry, (std::map<std::string, std::string>{{"new-note", "--new-note"},
                                                       {"show-all", "--show-all"}}));
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora) && visible(*quillora) == 1; }));

  struct Step {
    std::string option;
    std::size_t windows;
  };
  for (const Step& step :
       {Step{entry.at("new-note"), 2}, Step{"--hide-all", 0}, Step{"--toggle", 3},
        Step{"--toggle", 0}, Step{entry.at("show-all"), 3}, Step{"--toggle", 0}}) {
    EXPECT_EQ(launchBeside(step.option), 0) << step.option;
    EXPECT_TRUE(waitUntil([&] { return visible(*quillora) == step.windows; }))
        << step.option << ": " << visible(*quillora) << " windows";
  }
  EXPECT_TRUE(running(*quillora));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readData()["notes"].size(), 3u) << "the new note is kept";
  EXPECT_TRUE(everyNoteHidden(true)) << "the last toggle hid them all";
}

TEST_F(ActionsTest, WithoutARunningProgramOneStartsAndDoesIt) {
  struct Case {
    const char* option;
    std::size_t windows;
    std::size_t notes;
  };
  for (const Case& c : {Case{"--new-note", 2, 3}, Case{"--show-all", 2, 2}, Case{"--toggle", 2, 2},
                        Case{"--hide-all", 0, 2}}) {
    writeNotes();
    auto quillora = start({c.option});
    ASSERT_TRUE(waitUntil([&] { return running(*quillora); })) << c.option;
    // Once it runs the action is done: no window shows after all are hidden.
    EXPECT_TRUE(waitUntil([&] { return visible(*quillora) == c.windows; }))
        << c.option << ": " << visible(*quillora) << " windows";
    quillora->sendSignal(SIGTERM);
    ASSERT_EQ(quillora->waitForExit(), 0) << c.option;
    EXPECT_EQ(readData()["notes"].size(), c.notes) << c.option;
    EXPECT_EQ(everyNoteHidden(true), c.windows == 0) << c.option;
  }
}

// A key or launcher that starts `quillora --new-note` gives it a startup id: the running program
// puts it on the new note, which tells the window manager the note comes from the user's action.
TEST_F(ActionsTest, TheNewNoteOfALaunchCarriesItsStartupId) {
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora) && visible(*quillora) == 1; }));
  const std::vector<std::string> before = visibleNoteWindows(*quillora);
  const std::string id = "launcher-1234-test_TIME0";
  ASSERT_EQ(launchBeside("--new-note", nullptr, id), 0);
  std::string added;
  ASSERT_TRUE(waitUntil([&] {
    for (const std::string& window : visibleNoteWindows(*quillora)) {
      if (std::find(before.begin(), before.end(), window) == before.end()) added = window;
    }
    return !added.empty();
  }));
  EXPECT_TRUE(waitUntil([&] {
    return runCommand({"xprop", "-id", added, "_NET_STARTUP_ID"}).find("\"" + id + "\"") !=
           std::string::npos;
  })) << runCommand({"xprop", "-id", added, "_NET_STARTUP_ID"});
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
}

// A Quillora started before an upgrade: it holds the data file and answers on the bus, but its
// action methods take no startup id. It answers on a thread of its own while the test waits.
class HolderWithoutStartupIds {
 public:
  explicit HolderWithoutStartupIds(const std::string& dataFile)
      : lock_(dataFile), thread_([this] { run(); }) {
    std::unique_lock<std::mutex> held(mutex_);
    changed_.wait(held, [this] { return ready_; });
  }
  ~HolderWithoutStartupIds() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() const { return owned_; }
  std::vector<std::string> calls() {
    const std::lock_guard<std::mutex> held(mutex_);
    return calls_;
  }

 private:
  void run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string xml = "<node><interface name='" + app::instanceInterface() +
                            "'><method name='NewNote'/><method name='ShowAll'/></interface></node>";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
          auto* holder = static_cast<HolderWithoutStartupIds*>(self);
          {
            const std::lock_guard<std::mutex> held(holder->mutex_);
            holder->calls_.push_back(method);
          }
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    guint registration = 0;
    if (bus != nullptr && node != nullptr &&
        lock_.outcome() == app::InstanceLock::Outcome::Acquired) {
      registration =
          g_dbus_connection_register_object(bus, app::instanceObjectPath().c_str(),
                                            node->interfaces[0], &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", lock_.busName().c_str(), 0u), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        owned_ = registration != 0 && answer == 1;  // the primary owner
        g_variant_unref(reply);
      }
    }
    {
      const std::lock_guard<std::mutex> held(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    if (registration != 0) g_dbus_connection_unregister_object(bus, registration);
    if (node != nullptr) g_dbus_node_info_unref(node);
    if (bus != nullptr) g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  app::InstanceLock lock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool owned_ = false;
  std::vector<std::string> calls_;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

TEST_F(ActionsTest, AHolderStartedBeforeAnUpgradeStillDoesTheAction) {
  HolderWithoutStartupIds holder(dataPath());
  ASSERT_TRUE(holder.owned());
  std::string errors;
  EXPECT_EQ(launchBeside("--new-note", &errors, "launcher-1_TIME0"), 0) << errors;
  EXPECT_EQ(holder.calls(), std::vector<std::string>{"NewNote"});
}

// A program that holds the data file but cannot be reached (one ending, or a bus that fails)
// leaves the action undone: the launch says so and ends with an error.
TEST_F(ActionsTest, AnActionNoProgramCouldTakeEndsWithAnError) {
  const int lock = open(home.file(".config/.quillora.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  std::string errors;
  EXPECT_EQ(launchBeside("--new-note", &errors), 1);
  EXPECT_NE(errors.find("could not be reached: --new-note was not done"), std::string::npos)
      << errors;
  close(lock);
  EXPECT_EQ(readData()["notes"].size(), 2u);
}

}  // namespace
}  // namespace quillora::testing
