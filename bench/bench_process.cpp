/*
 * Starts programs as child processes with a changed environment and their output in a file, ends
 * them, and reads their figures from /proc. Child holds one process: the constructor spawns it,
 * and wait or stop reaps it and sets the pid back to 0, so that the destructor's stop then signals
 * nothing. The /proc readers share no state with Child and need the process to be still there.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quillora::bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// Folds both ways of ending into one number, as a shell does: exit code 3 gives 3, death by
// SIGTERM (15) gives 143.
int exitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const fs::path& output) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Inherited entries that env sets are left out, so that no name is listed twice with two
    // values.
    if (env.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
  }
  for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
  // Pointers into argv and environment, so neither may change from here until the spawn.
  std::vector<char*> args, envp;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // After the open, so that stderr shares stdout's file offset and neither overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
}

int Child::wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = 0;
  status_ = exitStatus(status);
  return status_;
}

int Child::stop() {
  // Already reaped; kill with pid 0 would signal the bench's own process group.
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int status = 0;
  bool killed = false;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      killed = true;
      break;
    }
    // An exit is noticed up to about 10 ms late, which also limits how finely a stop can be timed.
    std::this_thread::sleep_for(10ms);
  }
  pid_ = 0;
  status_ = killed ? -1 : exitStatus(status);
  return status_;
}

long procField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // The colon keeps "Pss" from matching "Pss_Dirty:"; atol skips the blanks and stops at the
    // unit.
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

long cpuTicks(pid_t pid) {
  const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
  // Fields after the command name, which may hold spaces, start after the last ')'.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // The first field read is number 3, the state; 14 and 15 are user and system time.
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::atol(field.c_str());
    if (index == 15) {
      stime = std::atol(field.c_str());
      break;
    }
  }
  return utime + stime;
}

std::map<std::string, long> wakeups(pid_t pid) {
  std::map<std::string, long> counts;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    const std::string status = (task.path() / "status").string();
    std::string name = readText(task.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    const bool main = task.path().filename() == std::to_string(pid);
    counts[(main ? "main:" : "") + name + "/" + task.path().filename().string()] =
        procField(status, "voluntary_ctxt_switches") +
        procField(status, "nonvoluntary_ctxt_switches");
  }
  return counts;
}

}  // namespace quillora::bench
