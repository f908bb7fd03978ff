#pragma once

#include <optional>
#include <string>

namespace quillora::testing {

// A TCP port on 127.0.0.1 that nothing listens on right now, for a server the test starts.
int freeLoopbackPort();

// One HTTP/1.0 request to a server on 127.0.0.1, with an optional header line ("Name: value").
// The reply's status and body, or none when the server did not answer within half a minute.
struct HttpReply {
  int status = 0;
  std::string body;
};
std::optional<HttpReply> loopbackRequest(int port, const std::string& method,
                                         const std::string& target, const std::string& header = "");

}  // namespace quillora::testing
