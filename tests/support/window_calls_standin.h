#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillora::testing {

// One window as the stand-in reports it.
struct StandInWindow {
  std::uint32_t id = 0;
  long long pid = 0;
  // When set, `pid` is replaced by the process id of whoever makes the call.
  bool ownedByCaller = false;
  std::string title;
  std::string wmClass;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int maximized = 0;
  bool focus = false;
  // The shell maps a window only some time after it was opened: this long after the first call
  // the stand-in received with the window in its table (a program's start-up probe), and until
  // then no method knows it.
  std::chrono::milliseconds mapDelay{0};
  // The shell may list a window before placing it, and its own placement then overrides a move:
  // this many Move calls are answered but leave the window where it is.
  int overriddenMoves = 0;
};

// How the stand-in answers one method.
enum class StandInBehaviour {
  Answer,         // as the extension does
  Hang,           // no reply until reset() or destruction, then an error
  UnknownMethod,  // the D-Bus error org.freedesktop.DBus.Error.UnknownMethod
  JSError,        // the D-Bus error org.gnome.gjs.JSError.Error
  NotJson,        // the string notJsonReply()
  EmptyString,    // an empty string
  NotAString,     // a body of one unsigned integer (Move: of one string)
};

// One call the stand-in received: the method and its integer arguments in order.
struct StandInCall {
  std::string method;
  std::vector<long long> arguments;
};

// A stand-in for the GNOME Shell window extension on the session bus of DBUS_SESSION_BUS_ADDRESS:
// object /org/gnome/Shell/Extensions/Windows, interface org.gnome.Shell.Extensions.Windows, with
// List() -> (s), Details(u) -> (s) and Move(u, i, i) -> (). It serves from a thread of its own
// over a connection of its own, so it never shares the process's default session connection.
// Every member may be called from any thread.
class WindowCallsStandIn {
 public:
  // The NotJson reply: more than 100 bytes of text that is no JSON, each position distinct.
  static std::string notJsonReply();

  // Starts serving; with `ownName`, returns once the bus names org.gnome.Shell as ours, and
  // without, once the name has no owner at all (20 s at most either way).
  explicit WindowCallsStandIn(bool ownName = true);
  WindowCallsStandIn(const WindowCallsStandIn&) = delete;
  WindowCallsStandIn& operator=(const WindowCallsStandIn&) = delete;
  // Answers every hanging call with an error, then stops and leaves the bus.
  ~WindowCallsStandIn();

  // Whether the stand-in is on the bus, owning the name or finding it free as asked at start.
  bool ok() const;
  // Asks for org.gnome.Shell; true once the bus names us its owner (20 s at most).
  bool ownName();

  void setWindows(std::vector<StandInWindow> windows);
  // The table as it stands now, after any Move.
  std::vector<StandInWindow> windows() const;
  // How "List", "Details" or "Move" is answered from now on.
  void setBehaviour(const std::string& method, StandInBehaviour behaviour);
  // Every method answers again, and calls left hanging get an error reply.
  void reset();

  std::vector<StandInCall> calls() const;
  std::size_t callCount(const std::string& method) const;
  std::size_t totalCalls() const;
  // True once `method` has been received `count` times in all, false at the deadline.
  bool waitForCall(const std::string& method, std::size_t count,
                   std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;

 private:
  class Service;
  bool ownNameAtStart_;
  std::unique_ptr<Service> service_;
};

}  // namespace quillora::testing
