/*
 * Treats the watcher's output file as the record of tray registrations: each query rereads it
 * whole, and a registration is known by its position among the complete lines other than "ready".
 * Waiting is done by polling that file or the tray's menu.
 */
#include "support/tray_host.h"

#include <sstream>

namespace quillora::testing {

// output_ is declared before watcher_, so the directory exists before the process writes there and
// outlasts it.
TrayHost::TrayHost(const std::string& watcherBinary)
    : watcher_({watcherBinary}, {}, output_.path()) {
  ready_ = waitUntil([&] { return watcher_.standardOutput().find("ready") != std::string::npos; });
}

std::vector<std::string> TrayHost::lines() const {
  std::string text = watcher_.standardOutput();
  // A line still being written is not a registration yet.
  text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  std::vector<std::string> complete;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (line != "ready") complete.push_back(line);
  }
  return complete;
}

std::size_t TrayHost::registrations() const { return lines().size(); }

std::unique_ptr<TrayClient> TrayHost::itemAfter(std::size_t before,
                                                std::chrono::milliseconds deadline) const {
  std::string sender;
  std::string service;
  if (!waitUntil(
          [&] {
            const auto seen = lines();
            // A count taken earlier serves as the index: with `before` 2, this waits for a third
            // line and reads seen[2].
            if (seen.size() <= before) return false;
            std::istringstream words(seen[before]);
            words >> sender >> service;
            return true;
          },
          deadline)) {
    return nullptr;
  }
  return std::make_unique<TrayClient>(sender, service);
}

MenuEntry waitForEntry(const TrayClient& tray, const std::string& label,
                       std::chrono::milliseconds deadline) {
  MenuEntry found;
  waitUntil(
      [&] {
        const MenuEntry root = tray.layout();
        const MenuEntry* entry = TrayClient::find(root, label);
        // Copied because `entry` points into `root`, which ends with this poll.
        if (entry != nullptr) found = *entry;
        return entry != nullptr;
      },
      deadline);
  return found;
}

}  // namespace quillora::testing
