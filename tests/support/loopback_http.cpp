#include "support/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quillora::testing {
namespace {

// Closes the socket when it goes.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// send may take only part of the data, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
// connection closed by the peer into an error; otherwise SIGPIPE would end the test program.
bool sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int freeLoopbackPort() {
  Socket socket;
  // Port 0 makes bind choose an unused port, and getsockname then writes that port into `address`.
  // A result of 0 means failure.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (socket.fd() < 0 || ::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

std::optional<HttpReply> loopbackRequest(int port, const std::string& method,
                                         const std::string& target, const std::string& header) {
  Socket socket;
  if (socket.fd() < 0) return std::nullopt;
  // A server that hangs must not hang the test.
  const timeval timeout{30, 0};
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const sockaddr_in address = loopback(port);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
  if (!header.empty()) request += header + "\r\n";
  request += "Content-Length: 0\r\n\r\n";
  if (!sendAll(socket.fd(), request)) return std::nullopt;

  // HTTP/1.0: the server closes the connection after the reply.
  std::string reply;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A receive time-out ends here too, and what was read so far is dropped.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  // "HTTP/1.x 200 OK\r\n...\r\n\r\nbody"
  const auto headersEnd = reply.find("\r\n\r\n");
  // "HTTP/1.1 200" is 12 characters long, so the status at offset 9 is there to read. atoi stops
  // at the space after it: "HTTP/1.0 404 Not Found" gives 404.
  if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12 || headersEnd == std::string::npos) {
    return std::nullopt;
  }
  return HttpReply{std::atoi(reply.c_str() + 9), reply.substr(headersEnd + 4)};
}

}  // namespace quillora::testing
