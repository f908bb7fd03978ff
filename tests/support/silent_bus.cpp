/*
 * Listens on a Unix socket without accepting, so that the kernel completes each client's connect
 * and keeps it queued until takeWaitingConnections drains the queue.
 */
#include "support/silent_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace quillora::testing {

SilentBus::SilentBus(const std::string& path)
    : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)),
      address_("unix:path=" + path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed struct and the -1 keep the path terminated, as strncpy adds no terminator to a path
  // that fills the space.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  listening_ = fd_ >= 0 &&
               ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(fd_, 8) == 0;
}

SilentBus::~SilentBus() {
  if (fd_ >= 0) ::close(fd_);
}

int SilentBus::takeWaitingConnections() {
  int count = 0;
  // The socket does not block: accept fails once the queue is empty.
  for (int client; (client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count) {
    ::close(client);
  }
  return count;
}

}  // namespace quillora::testing
