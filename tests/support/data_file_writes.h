#pragma once

#include <string>

namespace quillora::testing {

// Counts the replacements of one file in a folder, as the atomic save makes them.
class DataFileWrites {
 public:
  DataFileWrites(const std::string& folder, std::string name);
  DataFileWrites(const DataFileWrites&) = delete;
  DataFileWrites& operator=(const DataFileWrites&) = delete;
  ~DataFileWrites();

  // The replacements since the last call.
  int count();

  // Waits until a second goes by without a write (ten seconds at most).
  bool waitForQuiet();

 private:
  int fd_;
  std::string name_;
};

}  // namespace quillora::testing
