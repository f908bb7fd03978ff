#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillora::testing {

using namespace std::chrono_literals;

// Polls `condition` until it holds or the deadline passes; true when it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = 20000ms);

// A program started in the background, with its standard output and error sent to files.
// The process is killed when the object goes, should it still run.
class ChildProcess {
 public:
  // `environment` entries override the inherited ones; an empty value removes the variable.
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& environment,
               const std::string& outputDirectory);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  void sendSignal(int signal) const;
  // True once the process has installed a handler for `signal` (its main loop is about to run).
  bool catchesSignal(int signal) const;
  // The exit status (128 + signal number when killed by a signal), or none before the deadline.
  std::optional<int> waitForExit(std::chrono::milliseconds deadline = 20000ms);

  std::string standardOutput() const;
  std::string standardError() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stdoutPath_;
  std::string stderrPath_;
};

// Runs a command to completion (20 seconds at most) and returns its standard output (empty on
// failure).
std::string runCommand(const std::vector<std::string>& argv);

// The same, also telling whether the command ended with status 0.
struct CommandResult {
  bool succeeded = false;
  std::string output;
  std::string errors;
};
CommandResult runCommandWithStatus(const std::vector<std::string>& argv);

}  // namespace quillora::testing
