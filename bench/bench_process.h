#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillora::bench {

std::string readText(const std::filesystem::path& path);

// A child process with its output in a file; stopped with SIGTERM, then SIGKILL, when it goes.
// The program is looked up on PATH when it names no folder.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::filesystem::path& output);
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for a child that ends by itself; returns its exit status.
  int wait();

  // SIGTERM and a wait of 10 s; returns the exit status, or -1 when it had to be killed.
  int stop();

 private:
  pid_t pid_ = 0;
  int status_ = 0;
};

// The kB figure of a "Name: value kB" line of a /proc file, or -1.
long procField(const std::string& path, const std::string& name);

// User plus system CPU ticks of the whole process.
long cpuTicks(pid_t pid);

// Context switches per thread ("name/tid" → voluntary + involuntary): each is one wake-up. The
// main thread's key starts with "main:".
std::map<std::string, long> wakeups(pid_t pid);

}  // namespace quillora::bench
