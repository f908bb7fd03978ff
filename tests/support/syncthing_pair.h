#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "support/process.h"

namespace quillora::testing {

// Two real Syncthing instances that keep one folder in step between two "computers" over
// 127.0.0.1 only: each has its own home (keys, configuration, database, logs) and its own copy
// of the folder under `directory`. Discovery, relays, NAT traversal, usage reports and upgrades
// are off; the devices, their addresses and the folder are written into their configuration.
// The constructor returns once both answer on their REST API (it throws when one does not);
// the destructor stops them, and prints their logs when the test has failed.
class SyncthingPair {
 public:
  enum Side { A = 0, B = 1 };

  explicit SyncthingPair(const std::string& directory);
  SyncthingPair(const SyncthingPair&) = delete;
  SyncthingPair& operator=(const SyncthingPair&) = delete;
  ~SyncthingPair();

  // The shared folder of one side, and a file in it.
  const std::string& folder(Side side) const;
  std::string file(Side side, const std::string& name) const;

  // Both see each other connected.
  bool waitUntilConnected(std::chrono::milliseconds deadline = 60000ms);
  // Both have scanned, pulled and told each other everything they hold. Changes on disk that
  // their watchers have not reported yet are not known: rescan() first to include them.
  bool waitUntilInSync(std::chrono::milliseconds deadline = 60000ms);
  // Scans the side's folder at once; returns when the scan is done.
  bool rescan(Side side);
  // Both drop the link to each other and stay apart, until resume().
  bool pause(std::chrono::milliseconds deadline = 60000ms);
  bool resume(std::chrono::milliseconds deadline = 60000ms);
  // The file `name` in the side's folder holds exactly `content`.
  bool waitForContent(Side side, const std::string& name, const std::string& content,
                      std::chrono::milliseconds deadline = 60000ms) const;

  // Both instances' output.
  std::string logs() const;

 private:
  class Instance;
  Instance& at(Side side) const;
  Instance& peer(Side side) const;

  std::array<std::unique_ptr<Instance>, 2> instances_;
};

}  // namespace quillora::testing
