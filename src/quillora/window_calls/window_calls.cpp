#include "quillora/window_calls/window_calls.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "quillora/gui/session.h"

namespace quillora::window_calls {
namespace {

constexpr const char* kDestination = "org.gnome.Shell";
constexpr const char* kObjectPath = "/org/gnome/Shell/Extensions/Windows";
constexpr const char* kInterface = "org.gnome.Shell.Extensions.Windows";
constexpr int kCallTimeoutMs = 2000;
constexpr auto kConnectTimeout = std::chrono::seconds(2);

// Process-wide client state; touched on the main thread only.
GDBusConnection* gConnection = nullptr;
bool gWindowCallsAvailable = false;
long long gOwnPid = 0;

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

bool gateOpen() { return !gui::IsWayland() || IsWindowCallsAvailable(); }

void markUnavailable(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  gWindowCallsAvailable = false;
}

// The outcome of one method call.
struct CallResult {
  VariantPtr reply;
  ErrorPtr error;
  bool timedOut() const {
    return error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
  }
  std::string remoteName() const {
    if (!error || !g_dbus_error_is_remote_error(error.get())) return "";
    gchar* name = g_dbus_error_get_remote_error(error.get());
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
  }
  std::string message() const { return error ? error->message : ""; }
};

CallResult call(GDBusConnection* connection, const char* method, GVariant* parameters) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, kDestination, kObjectPath, kInterface,
                                                method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                kCallTimeoutMs, nullptr, &error);
  return CallResult{VariantPtr(reply), ErrorPtr(error)};
}

// The single string of a reply, or none when the body is anything else.
std::optional<std::string> singleString(const CallResult& result) {
  if (!result.reply || !g_variant_is_of_type(result.reply.get(), G_VARIANT_TYPE("(s)"))) {
    return std::nullopt;
  }
  const gchar* text = nullptr;
  g_variant_get(result.reply.get(), "(&s)", &text);
  return std::string(text != nullptr ? text : "");
}

bool isMissingService(const std::string& name) {
  return name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         name == "org.freedesktop.DBus.Error.UnknownMethod";
}

std::string firstBytes(const std::string& text) { return text.substr(0, 100); }

// A connection that timed out turns the client off for the rest of the run.
bool connectionTimedOut(const Error& error) {
  if (error.message().find("timed out") == std::string::npos) return false;
  markUnavailable("[WindowCalls] D-Bus connection timed out, marking extension as unavailable\n");
  return true;
}

}  // namespace

void initialise() {
  gOwnPid = static_cast<long long>(getpid());
  gWindowCallsAvailable = gui::IsWayland() && checkWindowCallsExtension();
}

bool IsWindowCallsAvailable() { return gui::IsWayland() && gWindowCallsAvailable; }

Expected<GDBusConnection*> getDBusConnection() {
  if (gConnection != nullptr) return gConnection;
  // The connecting task posts into a one-slot mailbox and never blocks on it; a late result
  // after the time limit is dropped.
  struct Mailbox {
    std::promise<std::pair<GDBusConnection*, std::string>> slot;
  };
  auto mailbox = std::make_shared<Mailbox>();
  auto result = mailbox->slot.get_future();
  std::thread([mailbox] {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    std::string message = error != nullptr ? error->message : "";
    if (error != nullptr) g_error_free(error);
    mailbox->slot.set_value({connection, message});
  }).detach();
  if (result.wait_for(kConnectTimeout) != std::future_status::ready) {
    return Error("D-Bus connection timed out", Error::Kind::Timeout);
  }
  auto [connection, message] = result.get();
  if (connection == nullptr) {
    return Error::wrap("failed to connect to session bus: ", Error(message));
  }
  gConnection = connection;
  return gConnection;
}

bool checkWindowCallsExtension() {
  auto connection = getDBusConnection();
  if (!connection) {
    if (connection.error().message().find("timed out") != std::string::npos) {
      std::fputs("[WindowCalls] D-Bus connection timed out during init check\n", stdout);
    } else {
      std::printf("[WindowCalls] Failed to connect to D-Bus: %s\n",
                  connection.error().message().c_str());
    }
    return false;
  }
  const CallResult result = call(connection.value(), "List", nullptr);
  if (result.timedOut()) {
    std::fputs("[WindowCalls] Extension check timed out (extension not responding)\n", stdout);
    return false;
  }
  const auto text = singleString(result);
  if (result.error || !text) {
    std::printf("[WindowCalls] Extension check failed: %s\n",
                result.error ? result.message().c_str() : "the reply is not a single string");
    return false;
  }
  if (!text->empty() && (text->front() == '[' || text->front() == '{')) {
    std::fputs("[WindowCalls] Extension is available and enabled\n", stdout);
    return true;
  }
  return false;
}

Expected<std::optional<std::vector<WindowInfo>>> ListWindows() {
  using Result = std::optional<std::vector<WindowInfo>>;
  if (!gateOpen()) return Result();
  auto connection = getDBusConnection();
  if (!connection) {
    if (connectionTimedOut(connection.error())) return Result();
    return Error::wrap("failed to connect to D-Bus: ", connection.error());
  }
  const CallResult result = call(connection.value(), "List", nullptr);
  if (result.timedOut()) {
    markUnavailable("[WindowCalls] List call timed out, marking extension as unavailable\n");
    return Result();
  }
  if (isMissingService(result.remoteName())) {
    markUnavailable("[WindowCalls] Service/Method not found, marking extension as unavailable\n");
    return Result();
  }
  const auto text = singleString(result);
  if (result.error || !text) {
    return Error::wrap("failed to call List: ",
                       Error(result.error ? result.message() : "the reply is not a single string"));
  }
  bool isNull = false;
  auto decoded = decodeWindowList(*text, &isNull);
  if (!decoded) {
    std::printf("[WindowCalls] JSON parsing failed: %s\n", decoded.error().message().c_str());
    return Error::wrap("failed to parse window list: ", decoded.error())
        .withSuffix(" (output: " + firstBytes(*text) + ")");
  }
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
  const CallResult result = call(connection.value(), "Details", g_variant_new("(u)", id));
  if (result.timedOut()) {
    markUnavailable("[WindowCalls] Details call timed out, marking extension as unavailable\n");
    return Result();
  }
  const std::string remote = result.remoteName();
  if (isMissingService(remote)) {
    markUnavailable("[WindowCalls] Service/Method not found, marking extension as unavailable\n");
    return Result();
  }
  if (remote == "org.gnome.gjs.JSError.Error") return Result();
  const auto text = singleString(result);
  if (result.error || !text) {
    return Error::wrap("failed to call Details: ",
                       Error(result.error ? result.message() : "the reply is not a single string"));
  }
  auto decoded = decodeWindowDetails(*text);
  if (!decoded) {
    std::printf("[WindowCalls] JSON parsing failed: %s\n", decoded.error().message().c_str());
    return Error::wrap("failed to parse window details: ", decoded.error())
        .withSuffix(" (output: " + firstBytes(*text) + ")");
  }
  return Result(std::move(decoded).value());
}

Expected<std::vector<WindowInfo>> GetCurrentProcessWindows() {
  auto listed = ListWindows();
  if (!listed) return listed.error();
  if (!listed.value()) return Error("window-calls extension not available");
  std::vector<WindowInfo> own;
  for (const auto& window : *listed.value()) {
    if (window.PID == gOwnPid) own.push_back(window);
  }
  return own;
}

Status MoveWindow(std::uint32_t id, int x, int y) {
  if (!gateOpen()) return Error("window-calls extension not available");
  auto connection = getDBusConnection();
  if (!connection) {
    if (connectionTimedOut(connection.error())) {
      return Error("D-Bus connection timed out", Error::Kind::Timeout);
    }
    return connection.error();
  }
  const CallResult result = call(connection.value(), "Move", g_variant_new("(uii)", id, x, y));
  if (!result.error) return std::nullopt;
  if (result.timedOut()) {
    markUnavailable("[WindowCalls] Move call timed out, marking extension as unavailable\n");
    return Error("extension timed out", Error::Kind::Timeout);
  }
  const std::string remote = result.remoteName();
  if (!remote.empty()) {
    std::printf("[WindowCalls] D-Bus error name: %s\n", remote.c_str());
    if (isMissingService(remote)) {
      markUnavailable("[WindowCalls] Service/Method not found, marking extension as unavailable\n");
      return Error("extension not available");
    }
  }
  return Error(result.message());
}

}  // namespace quillora::window_calls
