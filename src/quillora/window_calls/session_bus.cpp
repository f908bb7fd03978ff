#include <giomm/init.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "quillora/window_calls/window_calls.h"

namespace quillora::window_calls {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(2);
// Shown by debuggers and the process's task list.
constexpr char kTaskName[] = "session-bus";

using ConnectionRef = Glib::RefPtr<Gio::DBus::Connection>;

// A one-slot mailbox between the connecting task and the main thread. The task posts once and
// never waits; a result that comes after the main thread has stopped waiting is released by the
// task itself. Only plain GIO objects cross threads: C++ wrappers are made on the main thread.
class Mailbox {
 public:
  Mailbox() : cancellable_(g_cancellable_new()) {}
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;
  ~Mailbox() {
    if (connection_ != nullptr) g_object_unref(connection_);
    g_object_unref(cancellable_);
  }

  // Cancelled when the main thread stops waiting, so that the task ends too.
  GCancellable* cancellable() const { return cancellable_; }

  // The task's side. Takes ownership of `connection`.
  void post(GDBusConnection* connection, std::string error) {
    std::unique_lock lock(mutex_);
    if (abandoned_) {
      lock.unlock();
      if (connection != nullptr) g_object_unref(connection);
      return;
    }
    connection_ = connection;
    error_ = std::move(error);
    posted_ = true;
    lock.unlock();
    posted_signal_.notify_one();
  }

  // The main thread's side: false when nothing came in time; the mailbox is then abandoned and
  // the task cancelled.
  bool wait(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(mutex_);
    if (posted_signal_.wait_for(lock, limit, [&] { return posted_; })) return true;
    abandoned_ = true;
    lock.unlock();
    g_cancellable_cancel(cancellable_);
    return false;
  }

  // After a successful wait: the connection (owned by the caller) or the error's text.
  GDBusConnection* takeConnection() { return std::exchange(connection_, nullptr); }
  const std::string& error() const { return error_; }

 private:
  GCancellable* const cancellable_;
  std::mutex mutex_;
  std::condition_variable posted_signal_;
  bool posted_ = false;
  bool abandoned_ = false;
  GDBusConnection* connection_ = nullptr;
  std::string error_;
};

// Connects to the session bus with a time limit, on a task of its own so that a bus that never
// answers cannot hold the caller.
Expected<ConnectionRef> connect() {
  // The probe runs before the toolkit starts, so the wrappers may not be set up yet.
  Gio::init();
  auto mailbox = std::make_shared<Mailbox>();
  std::thread([mailbox] {
    pthread_setname_np(pthread_self(), kTaskName);
    GError* error = nullptr;
    GDBusConnection* connection =
        g_bus_get_sync(G_BUS_TYPE_SESSION, mailbox->cancellable(), &error);
    std::string text = error != nullptr ? error->message : "";
    if (error != nullptr) g_error_free(error);
    mailbox->post(connection, std::move(text));
  }).detach();
  if (!mailbox->wait(kConnectTimeout)) {
    return Error("D-Bus connection timed out", Error::Kind::Timeout);
  }
  GDBusConnection* connection = mailbox->takeConnection();
  if (connection == nullptr) {
    return Error::wrap("failed to connect to session bus: ", Error(mailbox->error()));
  }
  return ConnectionRef(Glib::wrap(connection));  // takes over the task's reference
}

// The outcome of the run's one attempt, kept for the rest of the run and never closed: the
// holder is never destroyed, so no exit-time destructor touches the bus. A bus that failed once
// is not tried again, since every try against a silent one would cost the full time limit.
// Written and read on the main thread only.
std::optional<Expected<ConnectionRef>>& attempt() {
  static auto* holder = new std::optional<Expected<ConnectionRef>>();
  return *holder;
}

}  // namespace

Expected<ConnectionRef> getDBusConnection() {
  auto& outcome = attempt();
  if (!outcome) outcome = connect();
  return *outcome;
}

}  // namespace quillora::window_calls
