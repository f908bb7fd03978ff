// The client's session-bus connection when the bus refuses it or never answers. Each case runs
// in a fresh copy of this program, since the outcome of connecting is kept for the whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "quillora/window_calls/window_calls.h"
#include "support/own_process.h"
#include "support/silent_bus.h"
#include "support/temp_dir.h"
#include "wayland/stdout_capture.h"
#include "wayland/text_pattern.h"

namespace quillora::window_calls {
namespace {

using testing::endWithVerdict;
using testing::matchesPattern;
using testing::SilentBus;
using testing::StdoutCapture;

// Points the client at a bus that refuses or never answers, and checks what initialise() prints
// and what later calls return. Each scenario sets the bus address before its first client call,
// because the outcome of connecting is kept. It starts under Wayland to run the probe, then
// switches to X11, where the closed gate no longer hides the connection's own result from List and
// Move.
void useWayland() {
  unsetenv("WAYLAND_DISPLAY");
  setenv("XDG_SESSION_TYPE", "wayland", 1);
}

void useX11() {
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
}

void refusedThenKept() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr) << "run these on a session bus";
  // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
  const std::string realBus = address;
  testing::TempDir dir;
  // Nothing is created at that path in the new directory, so connecting fails at once instead of
  // timing out.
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
  // The later calls only return the kept failure; the printed line belongs to initialise().
  EXPECT_EQ(capture.text(), "");
  ASSERT_FALSE(listed.ok());
  EXPECT_TRUE(matchesPattern(listed.error().message(),
                             "failed to connect to D-Bus: failed to connect to session bus: <any>"))
      << listed.error().message();
  // True means that an error is held, which must be certain before its message is read.
  ASSERT_TRUE(moved);
  EXPECT_TRUE(matchesPattern(moved->message(), "failed to connect to session bus: <any>"))
      << moved->message();

  // The failure is kept: with the bus back, the run still has none.
  setenv("DBUS_SESSION_BUS_ADDRESS", realBus.c_str(), 1);
  auto again = getDBusConnection();
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(matchesPattern(again.error().message(), "failed to connect to session bus: <any>"))
      << again.error().message();
}

void silentBus() {
  testing::TempDir dir;
  // Declared after the directory that holds its socket, so it is destroyed first.
  SilentBus bus(dir.file("bus"));
  ASSERT_TRUE(bus.listening());
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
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
  // One line for each call: a timed-out connection is reported anew every time, unlike the refused
  // one.
  EXPECT_EQ(capture.text(), timedOut + timedOut);
  // For List a timeout is a success without a value, while Move has to return it as an error.
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  EXPECT_FALSE(listed.value().has_value());
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->message(), "D-Bus connection timed out");
}

using SessionBusDeathTest = testing::FreshProcessTest;

TEST_F(SessionBusDeathTest, AFailedConnectionIsReportedAndKept) {
  // The block runs in the child process. A fatal assertion leaves only refusedThenKept(), so
  // endWithVerdict() is still reached.
  EXPECT_EXIT(
      {
        refusedThenKept();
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
