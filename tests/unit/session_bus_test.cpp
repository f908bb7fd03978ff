// The session-bus connection is attempted once per run and its outcome kept: a bus that never
// answers costs the time limit once, leaves no task behind, and a refused bus is not tried
// again. Each case runs in a fresh copy of this program, since the outcome is kept for the run.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "quillora/window_calls/window_calls.h"
#include "support/own_process.h"
#include "support/process.h"
#include "support/silent_bus.h"
#include "support/temp_dir.h"

namespace quillora::window_calls {
namespace {

using testing::endWithVerdict;
using testing::SilentBus;
using testing::TempDir;
using namespace std::chrono_literals;

struct DirectoryCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// This process's threads: id and name.
std::map<std::string, std::string> threads() {
  std::map<std::string, std::string> found;
  std::unique_ptr<DIR, DirectoryCloser> tasks(::opendir("/proc/self/task"));
  while (const dirent* entry = tasks ? ::readdir(tasks.get()) : nullptr) {
    const std::string id = entry->d_name;
    if (id[0] != '.') found[id] = testing::readFile("/proc/self/task/" + id + "/comm");
  }
  return found;
}

bool connectingTaskRuns() {
  for (const auto& [id, name] : threads()) {
    if (name == "session-bus\n") return true;
  }
  return false;
}

Expected<Glib::RefPtr<Gio::DBus::Connection>> timedOutCall() {
  auto connection = getDBusConnection();
  EXPECT_FALSE(connection.ok());
  if (!connection.ok()) {
    EXPECT_EQ(connection.error().message(), "D-Bus connection timed out");
    EXPECT_TRUE(connection.error().is(Error::Kind::Timeout));
  }
  return connection;
}

void silentBusTriedOnce() {
  TempDir dir;
  SilentBus bus(dir.file("bus"));
  ASSERT_TRUE(bus.listening());
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  timedOutCall();
  // The given-up task is cancelled and ends instead of waiting on the bus for good.
  EXPECT_TRUE(testing::waitUntil([] { return !connectingTaskRuns(); }, 30000ms));

  // Later calls return the same failure without a task of their own (GLib's helper threads,
  // which stay for the run, were started by the first).
  const auto before = threads();
  for (int call = 2; call <= 3; ++call) {
    SCOPED_TRACE(call);
    timedOutCall();
  }
  for (const auto& [id, name] : threads()) {
    EXPECT_TRUE(before.count(id) == 1) << "a new thread: " << name;
  }
  EXPECT_EQ(bus.takeWaitingConnections(), 1);
}

void refusedBusNotTriedAgain() {
  TempDir dir;
  const std::string path = dir.file("bus");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  auto refused = getDBusConnection();
  ASSERT_FALSE(refused.ok());
  const std::string failure = refused.error().message();
  EXPECT_EQ(failure.rfind("failed to connect to session bus: ", 0), 0u) << failure;

  // A bus there now is not reached: the failure stands for the run.
  SilentBus bus(path);
  ASSERT_TRUE(bus.listening());
  auto again = getDBusConnection();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), failure);
  EXPECT_EQ(bus.takeWaitingConnections(), 0);
}

using SessionBusDeathTest = testing::FreshProcessTest;

TEST_F(SessionBusDeathTest, ASilentBusIsTriedOnceAndLeavesNoTaskBehind) {
  EXPECT_EXIT(
      {
        silentBusTriedOnce();
        endWithVerdict();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SessionBusDeathTest, ARefusedBusIsNotTriedAgain) {
  EXPECT_EXIT(
      {
        refusedBusNotTriedAgain();
        endWithVerdict();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillora::window_calls
