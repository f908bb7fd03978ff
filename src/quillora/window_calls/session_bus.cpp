#include <giomm/init.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "quillora/window_calls/window_calls.h"

namespace quillora::window_calls {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(2);

using ConnectionRef = Glib::RefPtr<Gio::DBus::Connection>;
// What the connecting task posts: the connection, or the text of its error.
using Outcome = std::variant<ConnectionRef, std::string>;

// Written and read on the main thread only.
ConnectionRef gConnection;

}  // namespace

Expected<ConnectionRef> getDBusConnection() {
  if (gConnection) return gConnection;
  // The probe runs before the toolkit starts, so the wrappers may not be set up yet.
  Gio::init();
  // A one-slot mailbox: the task posts once and never waits on it, so a task that outlives the
  // time limit finishes on its own and its result is dropped with the mailbox.
  auto mailbox = std::make_shared<std::promise<Outcome>>();
  auto result = mailbox->get_future();
  std::thread([mailbox] {
    try {
      mailbox->set_value(Gio::DBus::Connection::get_sync(Gio::DBus::BUS_TYPE_SESSION));
    } catch (const Glib::Error& error) {
      mailbox->set_value(std::string(error.what().raw()));
    }
  }).detach();
  if (result.wait_for(kConnectTimeout) != std::future_status::ready) {
    return Error("D-Bus connection timed out", Error::Kind::Timeout);
  }
  Outcome outcome = result.get();
  if (auto* message = std::get_if<std::string>(&outcome)) {
    return Error::wrap("failed to connect to session bus: ", Error(*message));
  }
  auto connection = std::get<ConnectionRef>(std::move(outcome));
  if (!connection) return Error("failed to connect to session bus: no connection");
  gConnection = std::move(connection);
  return gConnection;
}

}  // namespace quillora::window_calls
