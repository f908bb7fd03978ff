// The client's session-bus connection when the bus refuses it or never answers. Each case runs
// in a fresh copy of this program, since the connection, once made, is kept for the whole run.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "quillora/window_calls/window_calls.h"
#include "support/temp_dir.h"
#include "wayland/stdout_capture.h"
#include "wayland/text_pattern.h"

namespace quillora::window_calls {
namespace {

using testing::matchesPattern;
using testing::StdoutCapture;

// A listening socket that never accepts: a bus that connects and then says nothing.
class SilentBus {
 public:
  explicit SilentBus(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listening_ = fd_ >= 0 &&
                 bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 8) == 0;
  }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  ~SilentBus() {
    if (fd_ >= 0) close(fd_);
  }
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

// Ends the copy of the program with the verdict of the checks made in it. GoogleTest prints
// nothing in such a copy, so each failure goes to standard error, which the parent shows.
[[noreturn]] void endWithVerdict() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const auto& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                   part.line_number(), part.summary());
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

void useWayland() {
  unsetenv("WAYLAND_DISPLAY");
  setenv("XDG_SESSION_TYPE", "wayland", 1);
}

void useX11() {
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
}

void refusedThenReachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr) << "run these on a session bus";
  const std::string realBus = address;
  testing::TempDir dir;
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
  useWayland();
  {
    StdoutCapture capture;
    initialise();
    const std::string output = capture.text();
    EXPECT_TRUE(matchesPattern(
        output,
        "[WindowCalls] Failed to connect to D-Bus: failed to connect to session bus: <any>\n"))
        << output;
  }
  EXPECT_FALSE(IsWindowCallsAvailable());

  useX11();
  StdoutCapture capture;
  auto listed = ListWindows();
  const Status moved = MoveWindow(1, 2, 3);
  EXPECT_EQ(capture.text(), "");
  ASSERT_FALSE(listed.ok());
  EXPECT_TRUE(matchesPattern(listed.error().message(),
                             "failed to connect to D-Bus: failed to connect to session bus: <any>"))
      << listed.error().message();
  ASSERT_TRUE(moved);
  EXPECT_TRUE(matchesPattern(moved->message(), "failed to connect to session bus: <any>"))
      << moved->message();

  // Nothing was kept of the failures: with the bus back, the next call connects.
  setenv("DBUS_SESSION_BUS_ADDRESS", realBus.c_str(), 1);
  auto connection = getDBusConnection();
  ASSERT_TRUE(connection.ok()) << connection.error().message();
  auto again = getDBusConnection();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), connection.value());
}

void silentBus() {
  testing::TempDir dir;
  SilentBus bus(dir.file("bus"));
  ASSERT_TRUE(bus.listening());
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("bus")).c_str(), 1);
  useWayland();
  {
    StdoutCapture capture;
    initialise();
    EXPECT_EQ(capture.text(), "[WindowCalls] D-Bus connection timed out during init check\n");
  }
  EXPECT_FALSE(IsWindowCallsAvailable());

  useX11();
  StdoutCapture capture;
  auto listed = ListWindows();
  const Status moved = MoveWindow(1, 2, 3);
  const std::string timedOut =
      "[WindowCalls] D-Bus connection timed out, marking extension as unavailable\n";
  EXPECT_EQ(capture.text(), timedOut + timedOut);
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  EXPECT_FALSE(listed.value().has_value());
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->message(), "D-Bus connection timed out");
}

class SessionBusDeathTest : public ::testing::Test {
 protected:
  // A fresh copy of the program: forking one that already runs GLib's threads is unsafe.
  void SetUp() override { ::testing::GTEST_FLAG(death_test_style) = "threadsafe"; }
};

TEST_F(SessionBusDeathTest, AFailedConnectionIsReportedAndNotKept) {
  EXPECT_EXIT(
      {
        refusedThenReachable();
        endWithVerdict();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SessionBusDeathTest, ASilentBusTimesOutAndEveryCallReturns) {
  EXPECT_EXIT(
      {
        silentBus();
        endWithVerdict();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillora::window_calls
