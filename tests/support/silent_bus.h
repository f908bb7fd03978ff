#pragma once

#include <string>

namespace quillora::testing {

// A listening Unix socket that never accepts, reads or answers: a session bus that takes the
// connection and then says nothing.
class SilentBus {
 public:
  explicit SilentBus(const std::string& path);
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  ~SilentBus();

  bool listening() const { return listening_; }
  // The address to give as DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  // Takes every connection waiting in the queue, closed by its client or not, and returns how
  // many there were.
  int takeWaitingConnections();

 private:
  int fd_;
  bool listening_ = false;
  std::string address_;
};

}  // namespace quillora::testing
