/*
 * Keeps one process per data file and lets a later launch pass its action to the process that
 * holds the file. InstanceLock follows links to the real path, locks a file beside it and derives
 * a bus name from a hash of that same path, so both launches arrive at the same name. The holder
 * exports its methods under that name through InstanceService, while askRunningInstance waits for
 * the name and calls one of them. Both sides read the method names from kMethods, so an action
 * added there is exported, dispatched and callable at once.
 */
#include "main/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include <glib.h>

#include "quillora/backend/link_resolution.h"
#include "quillora/backend/path_rules.h"
#include "quillora/gui/session.h"
#include "quillora/info/logger.h"
#include "quillora/window_calls/window_calls.h"

namespace quillora::app {
namespace {

// The first limit covers the wait for the name, the second each call. With the fallback call in
// askRunningInstance the longest wait is about 5000 + 2 * 2000 = 9000 ms.
constexpr guint kWaitForHolderMs = 5000;
constexpr int kCallTimeoutMs = 2000;

// FNV-1a: a stable short name for a path.
std::uint64_t pathHash(const std::string& path) {
  // Both launches must compute the same value, so the constants and the order of XOR and multiply
  // have to stay as they are; std::hash promises no such stability between builds. The product
  // wraps modulo 2^64, which is well defined for unsigned types.
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

// The lock file holds nothing, and every account that shares the data file must be able to
// open it to take the lock.
constexpr mode_t kLockFileMode = 0644;

// The umask may have taken bits off a new file, and an earlier run may have made it private.
void makeReadableToAll(int fd) {
  // Changing the mode is left to the file's owner, as others would normally be refused. The mask
  // strips the file type bits before comparing: under umask 077 a new file gets 0600, which
  // differs from 0644 and is corrected.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
      (info.st_mode & 07777) != kLockFileMode) {
    ::fchmod(fd, kLockFileMode);
  }
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The holder's methods, one an action.
constexpr std::pair<Action, const char*> kMethods[] = {{Action::ShowAll, "ShowAll"},
                                                       {Action::NewNote, "NewNote"},
                                                       {Action::HideAll, "HideAll"},
                                                       {Action::Toggle, "Toggle"},
                                                       {Action::Find, "Find"}};

const char* methodOf(Action action) {
  for (const auto& [known, method] : kMethods) {
    if (known == action) return method;
  }
  // An action without an entry in the table, such as None, cannot be sent, and askRunningInstance
  // then returns false.
  return nullptr;
}

}  // namespace

std::string instanceInterface() { return std::string(QUILLORA_APP_ID) + ".Instance"; }

// Dots become slashes, so an application id of "org.example.App" would give
// "/org/example/App/Instance".
std::string instanceObjectPath() {
  std::string path = "/" + instanceInterface();
  std::replace(path.begin(), path.end(), '.', '/');
  return path;
}

// Each early return leaves the outcome at its initial Unavailable, with the reason in problem_.
InstanceLock::InstanceLock(const std::string& dataFilePath) {
  auto resolved = backend::resolveSymlinks(dataFilePath);
  if (!resolved) {
    dataFile_ = dataFilePath;
    problem_ = resolved.error().message();
    return;
  }
  dataFile_ = resolved.value();
  const std::string directory = backend::dirName(dataFile_);
  const std::string name = backend::baseName(dataFile_);
  if (name.empty()) {
    problem_ = "no file name in " + dataFile_;
    return;
  }
  // The lock file is hidden without doubling a leading dot: "notes.json" gives ".notes.json.lock"
  // and ".notes" gives ".notes.lock".
  const std::string lockPath =
      backend::joinPath(directory, (name.front() == '.' ? name : "." + name) + ".lock");
  if (g_mkdir_with_parents(directory.c_str(), 0700) != 0) {
    problem_ = "mkdir " + directory + ": " + std::strerror(errno);
    return;
  }
  // A flock belongs to the open file description, so a child program that inherited the descriptor
  // could keep the lock after this process ends; O_CLOEXEC prevents that.
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode);
  if (fd_ >= 0) {
    makeReadableToAll(fd_);
  } else if (errno == EACCES) {
    // A lock file left by another user (one run with sudo) can still be locked through reading.
    fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) {
    problem_ = "open " + lockPath + ": " + std::strerror(errno);
    return;
  }
  lockPath_ = lockPath;
  tryLock();
}

void InstanceLock::tryLock() {
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of blocking the launch until
  // the holder ends.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    outcome_ = Outcome::Acquired;
  } else if (errno == EWOULDBLOCK) {
    outcome_ = Outcome::HeldElsewhere;
  } else {
    outcome_ = Outcome::Unavailable;
    problem_ = "lock " + lockPath_ + ": " + std::strerror(errno);
  }
}

bool InstanceLock::retry() {
  // HeldElsewhere implies an open descriptor, which Unavailable does not, so only the former is
  // tried again.
  if (outcome_ == Outcome::HeldElsewhere) tryLock();
  return outcome_ == Outcome::Acquired;
}

InstanceLock::~InstanceLock() {
  // Closing the descriptor gives up the lock. The file stays on disk: were it unlinked, one
  // process could lock a new file while another still held the old one.
  if (fd_ >= 0) ::close(fd_);
}

std::string InstanceLock::busName() const {
  // One name per data file, so that two data files still run side by side.
  char hash[24];
  // A bus name element may not start with a digit, hence the "h". The suffix takes 2 + 16
  // characters and a terminator, 19 of the 24 bytes.
  std::snprintf(hash, sizeof hash, ".h%016" PRIx64, pathHash(dataFile_));
  return instanceInterface() + hash;
}

InstanceService::InstanceService(const std::string& busName, InstancePerform perform)
    : perform_(std::move(perform)) {
  // GDBus calls onBusAcquired before it requests the name, so the object is already exported when
  // a waiting launch sees the name appear. The callbacks keep a plain pointer to this object until
  // the destructor withdraws them.
  ownerId_ = g_bus_own_name(G_BUS_TYPE_SESSION, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                            &InstanceService::onBusAcquired, nullptr, nullptr, this, nullptr);
}

InstanceService::~InstanceService() {
  if (connection_ != nullptr) {
    if (registrationId_ != 0) g_dbus_connection_unregister_object(connection_, registrationId_);
    g_object_unref(connection_);
  }
  g_bus_unown_name(ownerId_);
}

void InstanceService::onBusAcquired(GDBusConnection* connection, const gchar*, gpointer self) {
  auto* service = static_cast<InstanceService*>(self);
  std::string introspection = "<node><interface name='" + instanceInterface() + "'>";
  for (const auto& [action, method] : kMethods)
    introspection += "<method name='" + std::string(method) +
                     "'><arg type='s' name='startup_id' direction='in'/></method>";
  introspection += "</interface></node>";
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection.c_str(), nullptr);
  if (node == nullptr) return;
  static const GDBusInterfaceVTable vtable = {&InstanceService::onMethodCall, nullptr, nullptr, {}};
  GError* error = nullptr;
  service->registrationId_ =
      g_dbus_connection_register_object(connection, instanceObjectPath().c_str(),
                                        node->interfaces[0], &vtable, service, nullptr, &error);
  // The registration holds its own reference to the interface description, so the node can be
  // released here.
  g_dbus_node_info_unref(node);
  if (error != nullptr) {
    QLOG_DEBUG("Instance: could not export the instance object", {"error", error->message});
    g_error_free(error);
    return;
  }
  // Stored only after a successful export, so a null connection tells the destructor there is
  // nothing to unregister.
  service->connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
}

void InstanceService::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* methodName, GVariant* parameters,
                                   GDBusMethodInvocation* invocation, gpointer self) {
  const auto known = std::find_if(std::begin(kMethods), std::end(kMethods), [&](const auto& entry) {
    return std::strcmp(entry.second, methodName) == 0;
  });
  if (known == std::end(kMethods)) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    return;
  }
  QLOG_DEBUG("Instance: another launch asked for an action", {"method", methodName});
  // The interface says (s); GDBus has checked that before the call comes here.
  const gchar* startupId = nullptr;
  g_variant_get(parameters, "(&s)", &startupId);
  // "&s" borrows the text from the parameters, which may go with the invocation once it is
  // answered, so it is copied first.
  const std::string id = startupId;
  // Answer first: the caller is a process about to end, not waiting for the windows.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  static_cast<InstanceService*>(self)->perform_(known->first, id);
}

std::string launchStartupId() {
  // A desktop may set both; the session's own kind comes first.
  const bool wayland = gui::IsWayland();
  for (const char* name : {wayland ? "XDG_ACTIVATION_TOKEN" : "DESKTOP_STARTUP_ID",
                           wayland ? "DESKTOP_STARTUP_ID" : "XDG_ACTIVATION_TOKEN"}) {
    const char* value = std::getenv(name);
    // D-Bus strings must be valid UTF-8; an empty or invalid value falls through to the other
    // variable.
    if (value != nullptr && *value != '\0' && g_utf8_validate(value, -1, nullptr)) return value;
  }
  return "";
}

bool askRunningInstance(const std::string& busName, Action action, const std::string& startupId) {
  const char* method = methodOf(action);
  if (method == nullptr) return false;
  auto connection = window_calls::getDBusConnection();
  if (!connection) return false;
  GDBusConnection* bus = connection.value()->gobj();

  // The holder owns its name once its notes are up; wait for that, within limits.
  struct Wait {
    GMainLoop* loop;
    bool appeared = false;
    bool timedOut = false;
  } wait{g_main_loop_new(nullptr, FALSE)};
  // The handler also fires when the name is already owned, so a holder that is up is found without
  // waiting out the timeout. It is dispatched by the loop, so its quit cannot come before the run.
  const guint watch = g_bus_watch_name_on_connection(
      bus, busName.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        w->appeared = true;
        g_main_loop_quit(w->loop);
      },
      nullptr, &wait, nullptr);
  const guint timeout = g_timeout_add(
      kWaitForHolderMs,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Wait*>(data);
        w->timedOut = true;
        g_main_loop_quit(w->loop);
        return G_SOURCE_REMOVE;
      },
      &wait);
  g_main_loop_run(wait.loop);
  g_bus_unwatch_name(watch);
  // A timeout that fired has removed its own source, and removing it twice would draw a GLib
  // warning. Both sources must be gone before `wait` leaves scope.
  if (!wait.timedOut) g_source_remove(timeout);
  g_main_loop_unref(wait.loop);
  if (!wait.appeared) return false;

  const auto call = [&](GVariant* parameters, ErrorPtr& error) {
    GError* rawError = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, busName.c_str(), instanceObjectPath().c_str(), instanceInterface().c_str(), method,
        parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &rawError);
    // Frees the error of an earlier call as well, which is why the remote name is taken as a copy
    // before the second call.
    error.reset(rawError);
    if (reply != nullptr) g_variant_unref(reply);
    return reply != nullptr;
  };
  ErrorPtr error;
  if (call(g_variant_new("(s)", startupId.c_str()), error)) return true;
  // A holder started before an upgrade knows the methods without the startup id.
  if (!error || !g_dbus_error_is_remote_error(error.get())) return false;
  const std::unique_ptr<gchar, decltype(&g_free)> name(g_dbus_error_get_remote_error(error.get()),
                                                       &g_free);
  // InvalidArgs means the argument types were refused before the action ran, so repeating the call
  // without arguments does not perform it twice.
  return name && std::strcmp(name.get(), "org.freedesktop.DBus.Error.InvalidArgs") == 0 &&
         call(nullptr, error);
}

}  // namespace quillora::app
