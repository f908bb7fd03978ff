#pragma once

#include <memory>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tray_client.h"

namespace quillora::testing {

// The desktop's tray host, stood in for by the watcher program: tray items register with it,
// and each registration is a line of its output.
class TrayHost {
 public:
  // Starts `watcherBinary` and waits until it serves; ok() tells whether it came.
  explicit TrayHost(const std::string& watcherBinary);
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  bool ok() const { return ready_; }
  // The registrations so far.
  std::size_t registrations() const;
  // The item of the registration after the first `before`, once it comes; null when none did.
  std::unique_ptr<TrayClient> itemAfter(std::size_t before,
                                        std::chrono::milliseconds deadline = 20000ms) const;

 private:
  std::vector<std::string> lines() const;

  TempDir output_;
  ChildProcess watcher_;
  bool ready_ = false;
};

// The entry of `tray`'s menu with that label, once the menu shows one; an empty entry (id 0)
// when it never did.
MenuEntry waitForEntry(const TrayClient& tray, const std::string& label,
                       std::chrono::milliseconds deadline = 20000ms);

}  // namespace quillora::testing
