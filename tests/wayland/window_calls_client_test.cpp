// The window extension's client against a stand-in extension on the private session bus: the
// start-up probe, the gate and every way the extension can fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillora/window_calls/window_calls.h"
#include "support/window_calls_standin.h"
#include "wayland/stdout_capture.h"
#include "wayland/text_pattern.h"

namespace quillora::window_calls {
namespace {

using testing::matchesPattern;
using testing::StandInBehaviour;
using testing::StandInWindow;
using testing::StdoutCapture;
using testing::WindowCallsStandIn;

constexpr std::uint32_t kKnownId = 4000000001u;
// The error when the gate stops a call before the bus. Move's "extension not available", without
// "window-calls", means that the bus was asked and had no such service or method.
constexpr const char* kNotAvailable = "window-calls extension not available";
constexpr const char* kMissing =
    "[WindowCalls] Service/Method not found, marking extension as unavailable\n";

// What one call yielded: whether it gave a value (Move: succeeded) and its error text.
struct Outcome {
  // For List and Details, false together with an empty error means that no answer was had, which
  // the client does not treat as an error.
  bool value = false;
  std::string error;
};

// List and Details have three results: an error gives {false, message}, an empty optional {false,
// ""} and a filled one {true, ""}. Any name other than those two is taken as Move.
Outcome invoke(const std::string& method) {
  if (method == "List") {
    auto listed = ListWindows();
    if (!listed) return {false, listed.error().message()};
    // Tests the optional and not the list in it, so an answer with no windows would still count as
    // a value.
    return {listed.value().has_value(), ""};
  }
  if (method == "Details") {
    auto details = GetWindowDetails(kKnownId);
    if (!details) return {false, details.error().message()};
    return {details.value().has_value(), ""};
  }
  // A Status is true when it holds an error, hence the negation below and the message being read
  // only when it is true.
  const Status moved = MoveWindow(kKnownId, 5, 6);
  return {!moved, moved ? moved->message() : ""};
}

std::vector<StandInWindow> someWindows() {
  StandInWindow note;
  // 4000000001 is above 2147483647, the largest signed 32-bit number, so an id passed through a
  // signed int on its way would come back changed and fail the comparisons.
  note.id = kKnownId;
  note.ownedByCaller = true;
  note.title = "Shopping";
  note.wmClass = "quillora";
  note.x = 100;
  note.y = 200;
  note.width = 300;
  note.height = 250;
  note.maximized = 2;
  note.focus = true;
  StandInWindow other;
  other.id = 7;
  other.pid = 1;
  other.title = "Terminal";
  other.wmClass = "org.gnome.Terminal";
  // A negative coordinate, as a window partly off the left edge has, shows that positions are
  // decoded as signed numbers.
  other.x = -40;
  other.width = 800;
  other.height = 600;
  return {note, other};
}

// Each test sets the session type the client sees and re-runs its start-up.
class WindowCallsClient : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY"}) {
      const char* value = std::getenv(name);
      // nullopt records a variable that was not set, which TearDown must tell apart from one set
      // to an empty string.
      saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
    }
    // Either variable alone makes the client see Wayland. A display inherited from the surrounding
    // session would therefore defeat useX11(), which removes only the session type.
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_SESSION_TYPE", "wayland", 1);
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        // Setting an empty value instead would leave the variable defined for whatever runs next
        // in this process.
        unsetenv(name.c_str());
      }
    }
  }

  // Enough only because SetUp has already removed WAYLAND_DISPLAY. Tests call it before start(),
  // so that the probe sees the change.
  static void useX11() { unsetenv("XDG_SESSION_TYPE"); }

  // Starts the stand-in with some windows and runs the start-up; its output is returned.
  std::string start(bool ownName = true) {
    standIn_ = std::make_unique<WindowCallsStandIn>(ownName);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(standIn_->ok());
    standIn_->setWindows(someWindows());
    StdoutCapture capture;
    initialise();
    return capture.text();
  }

  // Under Wayland with the extension found at start.
  void startAvailable() {
    ASSERT_EQ(start(), "[WindowCalls] Extension is available and enabled\n");
    ASSERT_TRUE(IsWindowCallsAvailable());
  }

  // Every call returns at once through the closed gate, without reaching the bus.
  void expectGateClosed() {
    // The count is compared with itself later rather than with zero, because the probe and earlier
    // calls may already have been recorded.
    const std::size_t before = standIn_->totalCalls();
    StdoutCapture capture;
    const Outcome listed = invoke("List");
    const Outcome details = invoke("Details");
    const Outcome moved = invoke("Move");
    const auto own = GetCurrentProcessWindows();
    // Reading the text ends the capture. The calls are made before it and the checks come after
    // it, so a failure message from a check is neither swallowed nor mistaken for client output.
    EXPECT_EQ(capture.text(), "");
    EXPECT_FALSE(listed.value);
    EXPECT_EQ(listed.error, "");
    EXPECT_FALSE(details.value);
    EXPECT_EQ(details.error, "");
    EXPECT_FALSE(moved.value);
    // Move has no third state between success and error, so a closed gate has to be an error here,
    // where List and Details simply yield nothing.
    EXPECT_EQ(moved.error, kNotAvailable);
    ASSERT_FALSE(own.ok());
    EXPECT_EQ(own.error().message(), kNotAvailable);
    EXPECT_EQ(standIn_->totalCalls(), before);
  }

  std::unique_ptr<WindowCallsStandIn> standIn_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// --- the start-up probe -------------------------------------------------------------------

struct ProbeCase {
  const char* what;
  // False leaves the service name without an owner, and then the behaviour in `list` plays no
  // part.
  bool ownName;
  StandInBehaviour list;
  bool available;
  std::string output;  // "<any>" matches any text
};

// GoogleTest finds this by the argument's namespace and uses it to name the failing case; without
// it the raw bytes of the struct would be printed.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.what; }

class Probe : public WindowCallsClient, public ::testing::WithParamInterface<ProbeCase> {};

// Does the work of start() step by step, because the List behaviour has to be in place before
// initialise() sends its probe.
TEST_P(Probe, DecidesAvailabilityOnce) {
  const ProbeCase& c = GetParam();
  standIn_ = std::make_unique<WindowCallsStandIn>(c.ownName);
  ASSERT_TRUE(standIn_->ok());
  standIn_->setWindows(someWindows());
  standIn_->setBehaviour("List", c.list);
  StdoutCapture capture;
  initialise();
  const std::string output = capture.text();
  EXPECT_TRUE(matchesPattern(output, c.output)) << "printed: " << output;
  EXPECT_EQ(IsWindowCallsAvailable(), c.available);
  // Exactly one call, even when the reply is bad or never comes: a failed probe is not retried.
  // With no owner for the name, nothing arrives at all.
  EXPECT_EQ(standIn_->callCount("List"), c.ownName ? 1u : 0u);
}

// Only an answer holding a JSON list opens the gate. A string that is empty or no list closes it
// silently, while a D-Bus error, a wrong body type or a timeout also prints its reason.
INSTANTIATE_TEST_SUITE_P(
    Table, Probe,
    ::testing::Values(
        ProbeCase{"a JSON list", true, StandInBehaviour::Answer, true,
                  "[WindowCalls] Extension is available and enabled\n"},
        ProbeCase{"an empty string", true, StandInBehaviour::EmptyString, false, ""},
        ProbeCase{"text that is no list", true, StandInBehaviour::NotJson, false, ""},
        ProbeCase{"a body that is no string", true, StandInBehaviour::NotAString, false,
                  "[WindowCalls] Extension check failed: <any>\n"},
        ProbeCase{"no such method", true, StandInBehaviour::UnknownMethod, false,
                  "[WindowCalls] Extension check failed: No such method 'List'\n"},
        ProbeCase{"the extension absent", false, StandInBehaviour::Answer, false,
                  "[WindowCalls] Extension check failed: <any>org.gnome.Shell<any>\n"},
        ProbeCase{"no reply", true, StandInBehaviour::Hang, false,
                  "[WindowCalls] Extension check timed out (extension not responding)\n"}));

TEST_F(WindowCallsClient, ProbeIsSkippedUnderX11) {
  useX11();
  EXPECT_EQ(start(), "");
  EXPECT_FALSE(IsWindowCallsAvailable());
  EXPECT_EQ(standIn_->totalCalls(), 0u);
}

TEST_F(WindowCallsClient, WaylandDisplayAloneMeansWayland) {
  useX11();
  // Set after useX11() has removed the session type, so this variable is the only sign of Wayland
  // left.
  setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  EXPECT_EQ(start(), "[WindowCalls] Extension is available and enabled\n");
  EXPECT_TRUE(IsWindowCallsAvailable());
}

TEST_F(WindowCallsClient, ClosedGateAfterAFailedProbeKeepsOffTheBus) {
  start(false);
  EXPECT_FALSE(IsWindowCallsAvailable());
  // The name is claimed only after the failed probe. From here a call that slipped past the gate
  // would be answered and counted, so an unchanged count proves that the gate held.
  ASSERT_TRUE(standIn_->ownName());
  expectGateClosed();
}

// --- the calls, answered ------------------------------------------------------------------

TEST_F(WindowCallsClient, ListsDecodesAndMovesWindows) {
  startAvailable();
  auto listed = ListWindows();
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  ASSERT_TRUE(listed.value().has_value());
  const auto& windows = *listed.value();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].ID, kKnownId);
  EXPECT_EQ(windows[0].PID, getpid());
  EXPECT_EQ(windows[0].Title, "Shopping");
  EXPECT_EQ(windows[0].WMClass, "quillora");
  EXPECT_EQ(windows[1].ID, 7u);
  EXPECT_EQ(windows[1].X, -40);
  EXPECT_EQ(windows[1].Width, 800);

  // A negative x and a large y must arrive as given, neither clamped to a screen nor turned
  // unsigned.
  const Status moved = MoveWindow(kKnownId, -30, 2000);
  EXPECT_FALSE(moved) << moved->message();
  const auto calls = standIn_->calls();
  ASSERT_FALSE(calls.empty());
  // The probe and the ListWindows call were recorded earlier, so the Move is the last entry.
  EXPECT_EQ(calls.back().method, "Move");
  EXPECT_EQ(calls.back().arguments, (std::vector<long long>{kKnownId, -30, 2000}));

  auto details = GetWindowDetails(kKnownId);
  ASSERT_TRUE(details.ok()) << details.error().message();
  ASSERT_TRUE(details.value().has_value());
  EXPECT_EQ(details.value()->X, -30);
  EXPECT_EQ(details.value()->Y, 2000);
  EXPECT_EQ(details.value()->Width, 300);
  EXPECT_EQ(details.value()->Height, 250);
  EXPECT_EQ(details.value()->Title, "Shopping");
  EXPECT_EQ(details.value()->Maximized, 2);
  EXPECT_TRUE(details.value()->Focus);
  EXPECT_EQ(standIn_->calls().back().arguments, (std::vector<long long>{kKnownId}));
}

TEST_F(WindowCallsClient, CurrentProcessWindowsAreOnlyOurs) {
  startAvailable();
  auto windows = someWindows();
  StandInWindow ours;
  ours.id = 11;
  ours.pid = getpid();
  StandInWindow neighbour;  // a pid next to ours, not ours
  neighbour.id = 12;
  neighbour.pid = getpid() + 1;
  // The input order is now 12, 4000000001, 7, 11. Dropping the foreign pids must leave 4000000001
  // and 11 in that same order.
  windows.insert(windows.begin(), neighbour);
  windows.push_back(ours);
  standIn_->setWindows(windows);

  auto own = GetCurrentProcessWindows();
  ASSERT_TRUE(own.ok()) << own.error().message();
  std::vector<std::uint32_t> ids;
  for (const auto& w : own.value()) ids.push_back(w.ID);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{kKnownId, 11}));

  standIn_->setWindows({neighbour});
  own = GetCurrentProcessWindows();
  ASSERT_TRUE(own.ok()) << own.error().message();
  // Owning no window is a successful, empty answer, unlike the error that a closed gate gives.
  EXPECT_TRUE(own.value().empty());
}

// --- the calls, failing ------------------------------------------------------------------

struct FailureCase {
  const char* method;
  StandInBehaviour behaviour;
  std::string output;  // "<any>" matches any text
  // Its error text is a pattern too, matched in the same way as the output.
  Outcome outcome;
  bool closesGate;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  // Indexed by the enumerator's number, so the names must stay in the order of StandInBehaviour,
  // and a behaviour added there needs its name here.
  static const char* const kNames[] = {"Answer",  "Hang",        "UnknownMethod", "JSError",
                                       "NotJson", "EmptyString", "NotAString"};
  *os << c.method << " " << kNames[static_cast<int>(c.behaviour)];
}

class FailingCall : public WindowCallsClient, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingCall, IsReportedAndClosesTheGateOnlyWhenTheExtensionIsGone) {
  const FailureCase& c = GetParam();
  startAvailable();
  // Set only after startAvailable(), or a List failure would spoil the probe and the gate would
  // never have been open.
  standIn_->setBehaviour(c.method, c.behaviour);
  StdoutCapture capture;
  const Outcome outcome = invoke(c.method);
  const std::string output = capture.text();
  EXPECT_TRUE(standIn_->waitForCall(c.method, 1));
  EXPECT_TRUE(matchesPattern(output, c.output)) << "printed: " << output;
  EXPECT_EQ(outcome.value, c.outcome.value);
  EXPECT_TRUE(matchesPattern(outcome.error, c.outcome.error)) << "error: " << outcome.error;
  EXPECT_EQ(IsWindowCallsAvailable(), !c.closesGate);
  standIn_->reset();
  if (c.closesGate) {
    expectGateClosed();
  } else {
    // Still open: the next call reaches the extension and is answered.
    const std::size_t before = standIn_->callCount("List");
    // List is asked whichever method failed, since the gate is shared by all of them.
    const Outcome listed = invoke("List");
    EXPECT_TRUE(listed.value) << listed.error;
    EXPECT_EQ(standIn_->callCount("List"), before + 1);
  }
}

std::string first100() { return WindowCallsStandIn::notJsonReply().substr(0, 100); }

// A timeout closes the gate for each method, which spares later calls the same wait. List and
// Details yield nothing without an error, and only Move reports one.
INSTANTIATE_TEST_SUITE_P(
    Hang, FailingCall,
    ::testing::Values(
        FailureCase{"List",
                    StandInBehaviour::Hang,
                    "[WindowCalls] List call timed out, marking extension as unavailable\n",
                    {false, ""},
                    true},
        FailureCase{"Details",
                    StandInBehaviour::Hang,
                    "[WindowCalls] Details call timed out, marking extension as unavailable\n",
                    {false, ""},
                    true},
        FailureCase{"Move",
                    StandInBehaviour::Hang,
                    "[WindowCalls] Move call timed out, marking extension as unavailable\n",
                    {false, "extension timed out"},
                    true}));

// A missing method closes the gate as a timeout does. Move prints the D-Bus error name before the
// common line, the other two print the common line alone.
INSTANTIATE_TEST_SUITE_P(
    Missing, FailingCall,
    ::testing::Values(
        FailureCase{"List", StandInBehaviour::UnknownMethod, kMissing, {false, ""}, true},
        FailureCase{"Details", StandInBehaviour::UnknownMethod, kMissing, {false, ""}, true},
        FailureCase{"Move",
                    StandInBehaviour::UnknownMethod,
                    std::string("[WindowCalls] D-Bus error name: "
                                "org.freedesktop.DBus.Error.UnknownMethod\n") +
                        kMissing,
                    {false, "extension not available"},
                    true}));

// An error raised inside the extension proves that it is there, so the gate stays open. Details
// turns the refusal into "no details", while List and Move pass the message on.
INSTANTIATE_TEST_SUITE_P(
    Refused, FailingCall,
    ::testing::Values(FailureCase{"Details", StandInBehaviour::JSError, "", {false, ""}, false},
                      FailureCase{"List",
                                  StandInBehaviour::JSError,
                                  "",
                                  {false, "failed to call List: Error: the stand-in refuses List"},
                                  false},
                      FailureCase{"Move",
                                  StandInBehaviour::JSError,
                                  "[WindowCalls] D-Bus error name: org.gnome.gjs.JSError.Error\n",
                                  {false, "Error: the stand-in refuses Move"},
                                  false}));

// A reply that cannot be used is an error for that call only and leaves the gate open. Text that
// fails to parse is printed and quoted in the error; a body of the wrong type is returned as an
// error without a printed line.
INSTANTIATE_TEST_SUITE_P(
    BadReply, FailingCall,
    ::testing::Values(
        FailureCase{"List",
                    StandInBehaviour::NotJson,
                    "[WindowCalls] JSON parsing failed: <any>\n",
                    {false, "failed to parse window list: <any> (output: " + first100() + ")"},
                    false},
        FailureCase{"Details",
                    StandInBehaviour::NotJson,
                    "[WindowCalls] JSON parsing failed: <any>\n",
                    {false, "failed to parse window details: <any> (output: " + first100() + ")"},
                    false},
        FailureCase{"List",
                    StandInBehaviour::EmptyString,
                    "[WindowCalls] JSON parsing failed: <any>\n",
                    {false, "failed to parse window list: <any> (output: )"},
                    false},
        FailureCase{
            "List", StandInBehaviour::NotAString, "", {false, "failed to call List: <any>"}, false},
        FailureCase{"Details",
                    StandInBehaviour::NotAString,
                    "",
                    {false, "failed to call Details: <any>"},
                    false},
        // Move's reply body is never read.
        FailureCase{"Move", StandInBehaviour::NotAString, "", {true, ""}, false}));

TEST_F(WindowCallsClient, UnknownWindowYieldsNoDetailsAndKeepsTheGate) {
  startAvailable();
  StdoutCapture capture;
  auto details = GetWindowDetails(999);
  EXPECT_EQ(capture.text(), "");
  ASSERT_TRUE(details.ok()) << details.error().message();
  EXPECT_FALSE(details.value().has_value());
  EXPECT_TRUE(IsWindowCallsAvailable());
}

// --- X11 ----------------------------------------------------------------------------------

TEST_F(WindowCallsClient, UnderX11TheGateStaysOpenWithoutTheExtension) {
  useX11();
  ASSERT_EQ(start(false), "");
  StdoutCapture capture;
  const Outcome listed = invoke("List");
  const Outcome details = invoke("Details");
  const Outcome moved = invoke("Move");
  // The missing-service line appears three times, once for each call: the first failure did not
  // stop the later ones from trying the bus. The name is ServiceUnknown because nobody owns the
  // service, where an owner lacking the method gives UnknownMethod.
  EXPECT_EQ(capture.text(), std::string(kMissing) + kMissing +
                                "[WindowCalls] D-Bus error name: "
                                "org.freedesktop.DBus.Error.ServiceUnknown\n" +
                                kMissing);
  EXPECT_FALSE(listed.value);
  EXPECT_EQ(listed.error, "");
  EXPECT_FALSE(details.value);
  EXPECT_EQ(details.error, "");
  EXPECT_EQ(moved.error, "extension not available");

  // The flag plays no part under X11: once the extension is there, calls reach it.
  ASSERT_TRUE(standIn_->ownName());
  EXPECT_TRUE(invoke("List").value);
  EXPECT_TRUE(invoke("Move").value);
  // Just the last List and Move. The three earlier calls had no owner to reach, and no probe was
  // sent under X11.
  EXPECT_EQ(standIn_->totalCalls(), 2u);
}

}  // namespace
}  // namespace quillora::window_calls
