#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "main/command_line.h"

namespace quillora::app {

// The holder's interface and object path on the session bus, derived from the application id.
std::string instanceInterface();
std::string instanceObjectPath();

// One process per data file. Two processes on one file would each rewrite the whole file from
// their own memory, silently undoing each other's edits. The guard is an advisory lock on a
// file beside the data file: the kernel releases it when its holder ends, however it ends, so
// a crash never leaves it stale.
class InstanceLock {
 public:
  enum class Outcome {
    Acquired,       // this process is the one for the data file
    HeldElsewhere,  // another running process is
    Unavailable     // no lock could be made (for example a read-only folder): run unguarded
  };

  // Takes the lock of the data file at `dataFilePath` (expanded; links are followed, so every
  // path to one file shares its lock).
  explicit InstanceLock(const std::string& dataFilePath);
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  Outcome outcome() const { return outcome_; }
  // The data file the lock stands for, links followed.
  const std::string& dataFile() const { return dataFile_; }
  // Why the lock is unavailable.
  const std::string& problem() const { return problem_; }
  // The session-bus name under which the holder answers.
  std::string busName() const;
  // Tries again for a lock that was held elsewhere (its holder may have been ending); true
  // when it is this process's now.
  bool retry();

 private:
  void tryLock();

  int fd_ = -1;
  std::string lockPath_;
  Outcome outcome_ = Outcome::Unavailable;
  std::string dataFile_;
  std::string problem_;
};

// What another launch asks for: the action, and the startup id (X11) or activation token
// (Wayland) its launcher gave it, so that a window it brings may take the keyboard; empty when
// it had none.
using InstancePerform = std::function<void(Action, const std::string& startupId)>;

// The holder's side: answers the actions of other launches on the session bus under `busName`
// by calling `perform` on the main loop. Owning the name is asynchronous and never blocks;
// without a bus the service is simply absent.
class InstanceService {
 public:
  InstanceService(const std::string& busName, InstancePerform perform);
  InstanceService(const InstanceService&) = delete;
  InstanceService& operator=(const InstanceService&) = delete;
  ~InstanceService();

 private:
  static void onBusAcquired(GDBusConnection* connection, const gchar* name, gpointer self);
  static void onMethodCall(GDBusConnection* connection, const gchar* sender,
                           const gchar* objectPath, const gchar* interfaceName,
                           const gchar* methodName, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);

  InstancePerform perform_;
  guint ownerId_ = 0;
  guint registrationId_ = 0;
  GDBusConnection* connection_ = nullptr;
};

// The other side: asks the process answering under `busName` to do `action` (not None), waiting
// a few seconds at most for it to come up on the bus, and hands it `startupId`. False when it
// could not be reached.
bool askRunningInstance(const std::string& busName, Action action, const std::string& startupId);

// The startup id or activation token this process was launched with (DESKTOP_STARTUP_ID,
// XDG_ACTIVATION_TOKEN); read before GTK starts, which takes it out of the environment.
std::string launchStartupId();

}  // namespace quillora::app
