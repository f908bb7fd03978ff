/*
 * Talks over the session bus to a GNOME Shell extension that lists, describes and moves windows.
 * initialise() probes the extension once and records the answer in a process-wide flag. The window
 * functions then pass a gate built on that flag, fetch the shared connection, make one blocking
 * call and turn the reply or the failure into their own result. In a Wayland session a timeout or
 * a missing service clears the flag, so later calls return before they reach the bus; nothing but
 * another initialise() sets it again.
 */
#include "quillora/window_calls/window_calls.h"

#include <giomm/dbuserrorutils.h>
#include <giomm/error.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "quillora/gui/session.h"

namespace quillora::window_calls {
namespace {

constexpr const char* kDestination = "org.gnome.Shell";
constexpr const char* kObjectPath = "/org/gnome/Shell/Extensions/Windows";
constexpr const char* kInterface = "org.gnome.Shell.Extensions.Windows";
constexpr int kCallTimeoutMs = 2000;
constexpr const char* kNotAvailable = "window-calls extension not available";

// Process-wide client state; touched on the main thread only.
bool gWindowCallsAvailable = false;
// Stays 0 until initialise() runs; GetCurrentProcessWindows() compares window PIDs with it.
long long gOwnPid = 0;

// Every line goes out at once: whoever reads our output through a pipe sees it as it happens.
void printLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Outside Wayland the gate is open whatever the flag says, so calls there go to the bus and fail
// on their own if nobody answers. Under Wayland the flag decides.
bool gateOpen() { return !gui::IsWayland() || IsWindowCallsAvailable(); }

// Clearing the flag closes the gate under Wayland only; in other sessions the next call still
// tries the bus.
void markUnavailable(const std::string& message) {
  printLine(message);
  gWindowCallsAvailable = false;
}

// The outcome of one method call: a reply or an error.
struct CallResult {
  // Meaningful only while `error` is empty; after a failed call it is a default-constructed
  // container, so check the error before text().
  Glib::VariantContainerBase reply;
  std::optional<Glib::Error> error;

  bool timedOut() const { return error && error->matches(G_IO_ERROR, G_IO_ERROR_TIMED_OUT); }
  // The D-Bus error name of a failed call, or empty when the failure is not a D-Bus error.
  std::string remoteName() const {
    // Failures raised on this side, such as the call's own timeout, carry no D-Bus name and give
    // "", which isMissingService() then rejects.
    if (!error || !Gio::DBus::ErrorUtils::is_remote_error(*error)) return "";
    return Gio::DBus::ErrorUtils::get_remote_error(*error).raw();
  }
  // The error's text without the encoded D-Bus error name, which remoteName() reports.
  Error failure() const {
    // Needs `error` to be set. The stripping works on a copy because remoteName() must still find
    // the encoded name in the original.
    Glib::Error stripped = *error;
    Gio::DBus::ErrorUtils::strip_remote_error(stripped);
    return Error(stripped.what().raw(), timedOut() ? Error::Kind::Timeout : Error::Kind::Other);
  }
  // The single string of a List or Details reply.
  std::string text() const {
    // The call must have succeeded with reply type "(s)": that check guarantees a tuple with a
    // string as child 0, which the cast relies on.
    Glib::VariantBase child;
    reply.get_child(child, 0);
    return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(child).get().raw();
  }
};

// One call with the 2-second limit. An empty `replyType` accepts any reply body; otherwise a
// body of another type is a failed call.
CallResult call(const Glib::RefPtr<Gio::DBus::Connection>& connection, const char* method,
                const Glib::VariantContainerBase& parameters, const char* replyType) {
  CallResult result;
  try {
    // Blocks the calling thread until the reply, an error or the time limit.
    result.reply = connection->call_sync(
        kObjectPath, kInterface, method, parameters, kDestination, kCallTimeoutMs,
        Gio::DBus::CALL_FLAGS_NONE,
        replyType != nullptr ? Glib::VariantType(replyType) : Glib::VariantType());
  } catch (const Glib::Error& error) {
    // The copy keeps the error's domain and code, which timedOut() matches on later, outside the
    // handler.
    result.error = error;
  }
  return result;
}

// Either nobody owns the bus name, or its owner has no such method, as when the shell runs without
// the extension. Callers treat both as the extension being absent.
bool isMissingService(const std::string& name) {
  return name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         name == "org.freedesktop.DBus.Error.UnknownMethod";
}

// Counts bytes, not characters; a shorter text is returned whole.
std::string firstBytes(const std::string& text) { return text.substr(0, 100); }

// Goes by the message, not by Error::Kind, so it depends on the wording in session_bus.cpp: "D-Bus
// connection timed out" matches. Rewording that text would make a timeout count as an ordinary
// connection failure.
bool timedOut(const Error& error) { return error.message().find("timed out") != std::string::npos; }

// A connection that timed out turns the client off for the rest of the run.
bool connectionTimedOut(const Error& error) {
  if (!timedOut(error)) return false;
  markUnavailable("[WindowCalls] D-Bus connection timed out, marking extension as unavailable");
  return true;
}

// `Value` is the caller's result type, so that the error can be returned directly. A bad window
// list gives "failed to parse window list: ", the decoder's message, then " (output: ...)" with
// the start of the reply. The flag is left alone, since the extension did answer.
template <typename Value>
Expected<Value> parseFailure(const char* what, const Error& error, const std::string& text) {
  printLine("[WindowCalls] JSON parsing failed: " + error.message());
  return Error::wrap(std::string("failed to parse ") + what + ": ", error)
      .withSuffix(" (output: " + firstBytes(text) + ")");
}

}  // namespace

void initialise() {
  gOwnPid = static_cast<long long>(getpid());
  // Outside Wayland the && stops before the probe, so no connection is attempted at start.
  gWindowCallsAvailable = gui::IsWayland() && checkWindowCallsExtension();
}

bool IsWindowCallsAvailable() { return gui::IsWayland() && gWindowCallsAvailable; }

bool checkWindowCallsExtension() {
  auto connection = getDBusConnection();
  if (!connection) {
    if (timedOut(connection.error())) {
      printLine("[WindowCalls] D-Bus connection timed out during init check");
    } else {
      printLine("[WindowCalls] Failed to connect to D-Bus: " + connection.error().message());
    }
    return false;
  }
  // Calls the extension without asking the gate, which is still closed at this point under
  // Wayland.
  const CallResult result = call(connection.value(), "List", {}, "(s)");
  if (result.timedOut()) {
    printLine("[WindowCalls] Extension check timed out (extension not responding)");
    return false;
  }
  if (result.error) {
    printLine("[WindowCalls] Extension check failed: " + result.failure().message());
    return false;
  }
  const std::string text = result.text();
  // Looks at the first byte only, without parsing: "[]" passes, while an empty text, "null" or a
  // leading space does not.
  if (!text.empty() && (text.front() == '[' || text.front() == '{')) {
    printLine("[WindowCalls] Extension is available and enabled");
    return true;
  }
  return false;
}

Expected<std::optional<std::vector<WindowInfo>>> ListWindows() {
  using Result = std::optional<std::vector<WindowInfo>>;
  // An empty optional, not an error: callers must tell it apart from an engaged but empty list.
  if (!gateOpen()) return Result();
  auto connection = getDBusConnection();
  if (!connection) {
    if (connectionTimedOut(connection.error())) return Result();
    return Error::wrap("failed to connect to D-Bus: ", connection.error());
  }
  const CallResult result = call(connection.value(), "List", {}, "(s)");
  // The timeout and missing-service tests must come before the general error test below, which
  // would report them as errors and leave the flag set.
  if (result.timedOut()) {
    markUnavailable("[WindowCalls] List call timed out, marking extension as unavailable");
    return Result();
  }
  if (isMissingService(result.remoteName())) {
    markUnavailable("[WindowCalls] Service/Method not found, marking extension as unavailable");
    return Result();
  }
  if (result.error) return Error::wrap("failed to call List: ", result.failure());
  const std::string text = result.text();
  bool isNull = false;
  auto decoded = decodeWindowList(text, &isNull);
  if (!decoded) return parseFailure<Result>("window list", decoded.error(), text);
  // A reply of "null" means no list, whereas "[]" gives an engaged list with no windows.
  if (isNull) return Result();
  return Result(std::move(decoded).value());
}

Expected<std::optional<WindowDetails>> GetWindowDetails(std::uint32_t id) {
  using Result = std::optional<WindowDetails>;
  if (!gateOpen()) return Result();
  auto connection = getDBusConnection();
  if (!connection) {
    if (connectionTimedOut(connection.error())) return Result();
    return Error::wrap("failed to connect to D-Bus: ", connection.error());
  }
  // Packs the id as "(u)", an unsigned 32-bit argument.
  const auto parameters =
      Glib::VariantContainerBase::create_tuple(Glib::Variant<guint32>::create(id));
  const CallResult result = call(connection.value(), "Details", parameters, "(s)");
  if (result.timedOut()) {
    markUnavailable("[WindowCalls] Details call timed out, marking extension as unavailable");
    return Result();
  }
  const std::string remote = result.remoteName();
  if (isMissingService(remote)) {
    markUnavailable("[WindowCalls] Service/Method not found, marking extension as unavailable");
    return Result();
  }
  // The extension's way of saying it knows no window with that id.
  if (remote == "org.gnome.gjs.JSError.Error") return Result();
  // Reached by failures other than a timeout, a missing service or an unknown window; the flag
  // stays as it was, so the next call tries again.
  if (result.error) return Error::wrap("failed to call Details: ", result.failure());
  const std::string text = result.text();
  auto decoded = decodeWindowDetails(text);
  if (!decoded) return parseFailure<Result>("window details", decoded.error(), text);
  // A reply of "null" decodes to details with all fields at their defaults, so the optional is
  // engaged here, unlike in ListWindows().
  return Result(std::move(decoded).value());
}

Expected<std::vector<WindowInfo>> GetCurrentProcessWindows() {
  auto listed = ListWindows();
  if (!listed) return listed.error();
  // The result type has no room for "no information", so a closed gate or a missing extension
  // becomes an error here.
  if (!listed.value()) return Error(kNotAvailable);
  std::vector<WindowInfo> own;
  for (const auto& window : *listed.value()) {
    // initialise() must have run: a window listed without a pid decodes to PID 0, which equals
    // gOwnPid before that.
    if (window.PID == gOwnPid) own.push_back(window);
  }
  return own;
}

// An empty Status means success, so the cases that give the listing functions an empty optional
// must be returned as errors here.
Status MoveWindow(std::uint32_t id, int x, int y) {
  if (!gateOpen()) return Error(kNotAvailable);
  auto connection = getDBusConnection();
  if (!connection) {
    if (connectionTimedOut(connection.error())) {
      return Error("D-Bus connection timed out", Error::Kind::Timeout);
    }
    return connection.error();
  }
  // The argument order, id, x, y, forms the "(uii)" signature; the coordinates are signed, so
  // negative positions pass through.
  const auto parameters = Glib::VariantContainerBase::create_tuple(
      {Glib::Variant<guint32>::create(id), Glib::Variant<gint32>::create(x),
       Glib::Variant<gint32>::create(y)});
  // The null reply type accepts whatever body Move returns; the reply is never read.
  const CallResult result = call(connection.value(), "Move", parameters, nullptr);
  if (!result.error) return std::nullopt;
  if (result.timedOut()) {
    markUnavailable("[WindowCalls] Move call timed out, marking extension as unavailable");
    return Error("extension timed out", Error::Kind::Timeout);
  }
  const std::string remote = result.remoteName();
  if (!remote.empty()) {
    printLine("[WindowCalls] D-Bus error name: " + remote);
    if (isMissingService(remote)) {
      markUnavailable("[WindowCalls] Service/Method not found, marking extension as unavailable");
      return Error("extension not available");
    }
  }
  // Any other failure goes back without its encoded D-Bus name and leaves the flag unchanged.
  return result.failure();
}

}  // namespace quillora::window_calls
