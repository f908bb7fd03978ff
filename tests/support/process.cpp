/*
 * Runs other programs for the tests and polls for their effects. ChildProcess forks a program into
 * the background with its output in two files, which can be read while it runs. waitForExit reaps
 * it and keeps the result in `status_`, which also tells the destructor whether there is still a
 * process to kill. runCommandWithStatus blocks until its command ends and captures the output in
 * memory.
 */
#include "support/process.h"
#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <glib.h>

#include "support/temp_dir.h"

extern char** environ;

namespace quillora::testing {

// The condition is tested before the clock, so it runs at least once, even with a zero deadline.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment,
                           const std::string& outputDirectory)
    : stdoutPath_(outputDirectory + "/stdout.txt"), stderrPath_(outputDirectory + "/stderr.txt") {
  // The environment and arguments are built before the fork: in a child forked from a threaded
  // process, allocating memory could wait forever for a lock that another thread held.
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : environment) {
    if (value.empty()) {
      env.erase(key);
    } else {
      env[key] = value;
    }
  }
  std::vector<std::string> envText;
  for (const auto& [key, value] : env) envText.push_back(key + "=" + value);
  // The pointers refer to the strings in `envText`, so they are taken only once it is complete;
  // growing it would move the strings.
  std::vector<char*> envPointers;
  for (auto& text : envText) envPointers.push_back(text.data());
  envPointers.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argPointers;
  for (auto& text : args) argPointers.push_back(text.data());
  argPointers.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int out = ::open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // execve doesn't search PATH, so argv[0] has to be a path. It returns only on failure; _exit
    // then reports 127, as a shell does, without flushing stdio buffers copied from the parent.
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  // Once `status_` is set the process has been reaped and its number may belong to another one, so
  // it must not be signalled.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

void ChildProcess::sendSignal(int signal) const { ::kill(pid_, signal); }

bool ChildProcess::catchesSignal(int signal) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      // The mask is hexadecimal, with signal n at bit n - 1. For SIGTERM (15), a mask of 4000
      // shifted right by 14 leaves 1.
      const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
      return (mask >> (signal - 1)) & 1ULL;
    }
  }
  return false;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
  // A process can be reaped only once, so later calls answer from the stored status.
  if (status_) return status_;
  waitUntil(
      [this] {
        int status = 0;
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_) {
          // A process killed by SIGKILL (9) gives 137.
          status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        }
        return false;
      },
      deadline);
  return status_;
}

std::string ChildProcess::standardOutput() const { return readFile(stdoutPath_); }
std::string ChildProcess::standardError() const { return readFile(stderrPath_); }

CommandResult runCommandWithStatus(const std::vector<std::string>& argv) {
  // A tool that waits for a person (xwininfo without a window picks one by click) must not
  // stall the suite.
  std::vector<std::string> bounded = {"timeout", "20"};
  // When time runs out, `timeout` exits with 124, so the result counts as not succeeded.
  bounded.insert(bounded.end(), argv.begin(), argv.end());
  std::vector<gchar*> args;
  // These pointers refer to the strings in `bounded`, which must not change until the spawn is
  // done.
  for (const auto& arg : bounded) args.push_back(const_cast<gchar*>(arg.c_str()));
  args.push_back(nullptr);
  gchar* output = nullptr;
  gchar* errors = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &output,
                    &errors, &status, nullptr)) {
    return {};
  }
  CommandResult result{g_spawn_check_wait_status(status, nullptr) != FALSE,
                       output != nullptr ? output : "", errors != nullptr ? errors : ""};
  g_free(output);
  g_free(errors);
  // Still shown in the test's log, as when the command wrote there itself.
  std::fputs(result.errors.c_str(), stderr);
  return result;
}

std::string runCommand(const std::vector<std::string>& argv) {
  return runCommandWithStatus(argv).output;
}

}  // namespace quillora::testing
