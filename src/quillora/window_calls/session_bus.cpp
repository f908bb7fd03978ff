#include <giomm/init.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "quillora/window_calls/window_calls.h"

namespace quillora::window_calls {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(2);

using ConnectionRef = Glib::RefPtr<Gio::DBus::Connection>;

// A one-slot mailbox between the connecting task and the main thread. The task posts once and
// never waits; a result that comes after the main thread has stopped waiting is released by the
// task itself. Only plain GIO objects cross threads: C++ wrappers are made on the main thread.
class Mailbox {
 public:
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

  // The main thread's side: false when nothing came in time, and the mailbox is then abandoned.
  bool wait(std::chrono::steady_clock::duration limit) {
    std::unique_lock lock(mutex_);
    if (posted_signal_.wait_for(lock, limit, [&] { return posted_; })) return true;
    abandoned_ = true;
    return false;
  }

  // After a successful wait: the connection (owned by the caller) or the error's text.
  GDBusConnection* takeConnection() { return std::exchange(connection_, nullptr); }
  const std::string& error() const { return error_; }

  ~Mailbox() {
    if (connection_ != nullptr) g_object_unref(connection_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_signal_;
  bool posted_ = false;
  bool abandoned_ = false;
  GDBusConnection* connection_ = nullptr;
  std::string error_;
};

// Kept for the rest of the run and never closed: the holder is never destroyed, so no exit-time
// destructor touches the bus. Written and read on the main thread only.
ConnectionRef& cachedConnection() {
  static auto* holder = new ConnectionRef();
  return *holder;
}

}  // namespace

Expected<ConnectionRef> getDBusConnection() {
  ConnectionRef& cached = cachedConnection();
  if (cached) return cached;
  // The probe runs before the toolkit starts, so the wrappers may not be set up yet.
  Gio::init();
  auto mailbox = std::make_shared<Mailbox>();
  std::thread([mailbox] {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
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
  cached = Glib::wrap(connection);  // takes over the task's reference
  return cached;
}

}  // namespace quillora::window_calls
