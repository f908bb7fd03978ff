// Start-up time and memory of Quillora against the floor program (the least a gtkmm program does
// for the same job), on the display and session bus it is given (see startup_bench.sh).
//
// Per run and program: a fresh HOME holding the case's data file; the time from launch to the
// first and to the last note window's MapNotify; the time until the program has settled (its
// data file and CPU time no longer change); then its PSS; then SIGTERM and the time to its exit.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "map_listener.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quillora::bench::MapListener;
using Clock = MapListener::Clock;
using namespace std::chrono_literals;

constexpr const char* kTitlePrefix = "Dirira Divad - ";
constexpr double kStartupRatioGoal = 1.05;
constexpr double kBaseMemoryGoalMiB = 65.0;
constexpr double kPerNoteGoalKiB = 150.0;

struct Options {
  std::string quillora, floor, watcher, makePictures;
  int runs = 5;
  int idleSeconds = 5;
};

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A child process with its output in a file; stopped with SIGTERM, then SIGKILL, when it goes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const fs::path& output) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (env.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
    }
    for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
    std::vector<char*> args, envp;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // Waits for a child that ends by itself; returns its exit status.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // SIGTERM and a wait of 10 s; returns the exit status, or -1 when it had to be killed.
  int stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + 10s;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        status = -1;
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    pid_ = 0;
    status_ =
        status == -1 ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return status_;
  }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
};

// The kB figure of a "Name: value kB" line of a /proc file, or -1.
long procField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

// User plus system CPU ticks of the whole process.
long cpuTicks(pid_t pid) {
  const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
  // Fields after the command name, which may hold spaces, start after the last ')'.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::atol(field.c_str());
    if (index == 15) {
      stime = std::atol(field.c_str());
      break;
    }
  }
  return utime + stime;
}

// Context switches per thread ("name/tid" → voluntary + involuntary): each is one wake-up.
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

// Settled: the data file and the CPU time both unchanged over five polls 100 ms apart. Returns
// the poll that saw the last change, or none when the program was still busy at the deadline.
std::optional<Clock::time_point> waitUntilSettled(pid_t pid, const fs::path& dataFile,
                                                  Clock::time_point deadline) {
  const auto snapshot = [&] {
    struct stat info {};
    stat(dataFile.c_str(), &info);
    return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(cpuTicks(pid));
  };
  std::string last = snapshot();
  auto changed = Clock::now();
  int quiet = 0;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
    const std::string now = snapshot();
    if (now != last) changed = Clock::now();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
    if (quiet >= 5) return changed;
  }
  return std::nullopt;
}

struct Case {
  std::string name;
  std::size_t notes;
  fs::path dataFile;
};

struct Sample {
  double startupMs = 0;
  double allMappedMs = 0;
  double settledMs = 0;
  double stopMs = 0;
  double pssKiB = 0;
  double dirtyKiB = 0;
  long idleMainWakeups = -1;
  long idleAllWakeups = -1;
  std::string idleDetail;
};

std::string randomUuid(std::mt19937& random) {
  static const char* digits = "0123456789abcdef";
  std::string uuid;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) uuid += '-';
    uuid += digits[i == 12 ? 4 : random() % 16];
  }
  return uuid;
}

void writeTextNotes(const fs::path& path, std::size_t count) {
  std::mt19937 random(11);
  nlohmann::json notes = nlohmann::json::array();
  for (std::size_t i = 0; i < count; ++i) {
    const int column = static_cast<int>(i % 20), row = static_cast<int>(i / 20 % 10);
    notes.push_back(
        {{"uuid", randomUuid(random)},
         {"body", "Note " + std::to_string(i + 1) + "\nsome text to show"},
         {"properties", {{"position", {20 + 50 * column, 20 + 60 * row}}, {"size", {300, 200}}}}});
  }
  std::ofstream(path) << nlohmann::json{{"notes", notes}}.dump();
}

// One note holding about `bytes` of text in lines of words.
void writeBigNote(const fs::path& path, std::size_t bytes) {
  static const char* words[] = {"alpha", "beta", "gamma", "delta", "sticky", "note", "text"};
  std::mt19937 random(13);
  std::string body;
  while (body.size() < bytes) {
    for (int word = 0; word < 12; ++word) {
      if (word > 0) body += ' ';
      body += words[random() % 7];
    }
    body += '\n';
  }
  nlohmann::json note = {{"uuid", randomUuid(random)},
                         {"body", body},
                         {"properties", {{"position", {100, 100}}, {"size", {400, 300}}}}};
  std::ofstream(path) << nlohmann::json{{"notes", {note}}}.dump();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class Bench {
 public:
  Bench(Options options, fs::path work) : options_(std::move(options)), work_(std::move(work)) {
    // No note under the pointer: a focused text view's blinking cursor would wake either program.
    listener_.parkPointer();
  }

  // One launch: returns false (and says why) when the windows did not all come.
  bool measure(const std::string& program, const Case& which, bool idleCheck, Sample& sample) {
    const fs::path home = fs::path(work_) / ("home-" + std::to_string(++launches_));
    fs::create_directories(home / ".config");
    fs::copy_file(which.dataFile, home / ".config/quillora");
    listener_.reset();
    const auto launched = Clock::now();
    Child child({program}, {{"HOME", home.string()}}, home / "output.log");
    const bool all = listener_.waitForMapped(which.notes, Clock::now() + 120s);
    bool ok = all && listener_.firstMapped().has_value();
    const auto since = [&](Clock::time_point then) {
      return std::chrono::duration<double, std::milli>(then - launched).count();
    };
    if (ok) {
      sample.startupMs = since(*listener_.firstMapped());
      sample.allMappedMs = since(*listener_.lastMapped());
      const auto settled =
          waitUntilSettled(child.pid(), home / ".config/quillora", Clock::now() + 120s);
      if (!settled) std::printf("  note: %s did not settle within 120 s\n", program.c_str());
      sample.settledMs = since(settled.value_or(Clock::now()));
      const std::string rollup = "/proc/" + std::to_string(child.pid()) + "/smaps_rollup";
      sample.pssKiB = static_cast<double>(procField(rollup, "Pss"));
      sample.dirtyKiB = static_cast<double>(procField(rollup, "Private_Dirty"));
      if (idleCheck) idle(child.pid(), sample);
    } else {
      std::printf("  %s: %zu of %zu note windows mapped\n", program.c_str(), listener_.mapped(),
                  which.notes);
    }
    const auto stopping = Clock::now();
    const int status = child.stop();
    sample.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
    if (status != 0) {
      std::printf("  %s exited with status %d; its output:\n%s\n", program.c_str(), status,
                  readText(home / "output.log").c_str());
      ok = false;
    }
    fs::remove_all(home);
    return ok;
  }

  // Smaps of both programs side by side, largest PSS first, for where the difference goes.
  void keepSmaps(const std::string& program, const Case& which, const fs::path& into) {
    const fs::path home = fs::path(work_) / "home-smaps";
    fs::create_directories(home / ".config");
    fs::copy_file(which.dataFile, home / ".config/quillora", fs::copy_options::overwrite_existing);
    listener_.reset();
    Child child({program}, {{"HOME", home.string()}}, home / "output.log");
    if (listener_.waitForMapped(which.notes, Clock::now() + 60s)) {
      waitUntilSettled(child.pid(), home / ".config/quillora", Clock::now() + 120s);
      // /proc files report no size, so they are read rather than copied.
      std::ofstream(into) << readText("/proc/" + std::to_string(child.pid()) + "/smaps");
    }
    child.stop();
    fs::remove_all(home);
  }

 private:
  void idle(pid_t pid, Sample& sample) {
    const auto before = wakeups(pid);
    std::this_thread::sleep_for(std::chrono::seconds(options_.idleSeconds));
    const auto after = wakeups(pid);
    sample.idleMainWakeups = 0;
    sample.idleAllWakeups = 0;
    for (const auto& [thread, count] : after) {
      const auto found = before.find(thread);
      const long delta = count - (found == before.end() ? 0 : found->second);
      sample.idleAllWakeups += delta;
      if (thread.rfind("main:", 0) == 0) sample.idleMainWakeups = delta;
      if (delta > 0) sample.idleDetail += " " + thread + "=" + std::to_string(delta);
    }
  }

  Options options_;
  fs::path work_;
  MapListener listener_{kTitlePrefix};
  int launches_ = 0;
};

const char* verdict(bool met) { return met ? "met" : "not met"; }

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--quillora")
      options.quillora = value;
    else if (key == "--floor")
      options.floor = value;
    else if (key == "--watcher")
      options.watcher = value;
    else if (key == "--make-pictures")
      options.makePictures = value;
    else if (key == "--runs")
      options.runs = std::max(1, std::atoi(value.c_str()));
    else if (key == "--idle-seconds")
      options.idleSeconds = std::max(1, std::atoi(value.c_str()));
    else
      throw std::runtime_error("unknown option " + key);
  }
  if (options.quillora.empty() || options.floor.empty() || options.watcher.empty() ||
      options.makePictures.empty())
    throw std::runtime_error(
        "usage: startup_bench --quillora P --floor P --watcher P --make-pictures P "
        "[--runs N] [--idle-seconds S]");
  return options;
}

int run(const Options& options, const fs::path& work) {
  // The stand-in tray host, so that the program's indicator registers as on a desktop.
  Child watcher({options.watcher}, {}, work / "watcher.log");
  const auto watcherDeadline = Clock::now() + 10s;
  while (readText(work / "watcher.log").find("ready") == std::string::npos) {
    if (Clock::now() > watcherDeadline) throw std::runtime_error("the tray watcher did not start");
    std::this_thread::sleep_for(20ms);
  }

  std::vector<Case> cases = {
      {"1 note", 1, work / "notes-1.json"},        {"20 notes", 20, work / "notes-20.json"},
      {"200 notes", 200, work / "notes-200.json"}, {"20 pictures", 20, work / "pictures-20.json"},
      {"300 notes", 300, work / "notes-300.json"}, {"1 MB note", 1, work / "big-note.json"}};
  for (std::size_t i = 0; i < 3; ++i) writeTextNotes(cases[i].dataFile, cases[i].notes);
  writeTextNotes(cases[4].dataFile, cases[4].notes);
  writeBigNote(cases[5].dataFile, 1 << 20);
  {
    Child maker({options.makePictures, cases[3].dataFile.string(), "20"}, {},
                work / "pictures.log");
    if (maker.wait() != 0 || !fs::exists(cases[3].dataFile))
      throw std::runtime_error("make_picture_notes failed: " + readText(work / "pictures.log"));
  }

  Bench bench(options, work);
  struct Program {
    const char* label;
    std::string path;
  };
  const Program programs[2] = {{"floor", options.floor}, {"quillora", options.quillora}};
  std::map<std::string, std::vector<Sample>> samples;  // "case/program"

  // A first launch of each, not counted, so that no measured run pays for a cold disk cache.
  for (const auto& program : programs) {
    Sample ignored;
    bench.measure(program.path, cases[0], false, ignored);
  }
  for (int run = 0; run < options.runs; ++run) {
    std::printf("run %d of %d\n", run + 1, options.runs);
    std::fflush(stdout);
    for (const auto& which : cases) {
      // Alternating which program goes first, so that neither always follows the other.
      for (int k = 0; k < 2; ++k) {
        const Program& program = programs[(run + k) % 2];
        Sample sample;
        if (bench.measure(program.path, which, which.name == "20 notes", sample))
          samples[which.name + "/" + program.label].push_back(sample);
      }
    }
  }

  const auto medianOf = [&](const std::string& key, auto field) {
    std::vector<double> values;
    for (const auto& sample : samples[key]) values.push_back(field(sample));
    return median(values);
  };
  const auto startup = [](const Sample& s) { return s.startupMs; };
  const auto pss = [](const Sample& s) { return s.pssKiB; };

  const auto dirty = [](const Sample& s) { return s.dirtyKiB; };
  const auto spread = [&](const std::string& key, auto field) {
    std::vector<double> values;
    for (const auto& sample : samples[key]) values.push_back(field(sample));
    if (values.empty()) return std::string("-");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return std::to_string(static_cast<long>(*low)) + "-" + std::to_string(static_cast<long>(*high));
  };

  // PSS splits library pages among every process mapping them, so it drops while others run GTK
  // programs; private dirty memory is the process's own and does not.
  std::printf("\nmedians; MiB = 1024 KiB (/proc counts kB); dirty = Private_Dirty\n");
  std::printf("%-12s %5s %9s %9s %6s %8s %8s %8s %8s  %s\n", "case", "runs", "floor ms", "quil. ms",
              "ratio", "floor", "quil.", "floor", "quil.", "ms min-max floor / quil.");
  std::printf("%-12s %5s %9s %9s %6s %8s %8s %8s %8s\n", "", "", "", "", "", "PSS MiB", "PSS MiB",
              "dirty", "dirty");
  bool allMet = true;
  for (const auto& which : cases) {
    const std::string f = which.name + "/floor", q = which.name + "/quillora";
    const double floorMs = medianOf(f, startup), quilloraMs = medianOf(q, startup);
    std::printf("%-12s %2zu/%-2zu %9.1f %9.1f %6.2f %8.1f %8.1f %8.1f %8.1f  %s / %s\n",
                which.name.c_str(), samples[f].size(), samples[q].size(), floorMs, quilloraMs,
                quilloraMs / floorMs, medianOf(f, pss) / 1024, medianOf(q, pss) / 1024,
                medianOf(f, dirty) / 1024, medianOf(q, dirty) / 1024, spread(f, startup).c_str(),
                spread(q, startup).c_str());
  }

  // What a start costs beyond the first window: every window up, the program quiet again (its
  // saves and layout done), and the time SIGTERM takes to end it.
  std::printf("\nmedians, ms from launch (stop: from SIGTERM); ratio = quillora / floor\n");
  std::printf("%-12s %9s %9s %6s %9s %9s %6s %7s %7s %6s\n", "case", "floor", "quil.", "ratio",
              "floor", "quil.", "ratio", "floor", "quil.", "ratio");
  std::printf("%-12s %9s %9s %6s %9s %9s %6s %7s %7s %6s\n", "", "mapped", "mapped", "", "settled",
              "settled", "", "stop", "stop", "");
  for (const auto& which : cases) {
    const std::string f = which.name + "/floor", q = which.name + "/quillora";
    const auto row = [&](auto field) {
      const double floorMs = medianOf(f, field), quilloraMs = medianOf(q, field);
      std::printf(" %9.0f %9.0f %6.2f", floorMs, quilloraMs, quilloraMs / floorMs);
    };
    std::printf("%-12s", which.name.c_str());
    row([](const Sample& s) { return s.allMappedMs; });
    row([](const Sample& s) { return s.settledMs; });
    row([](const Sample& s) { return s.stopMs; });
    std::printf("\n");
  }

  std::printf("\ngoals\n");
  for (const auto& which : cases) {
    const double ratio =
        medianOf(which.name + "/quillora", startup) / medianOf(which.name + "/floor", startup);
    const bool met = ratio <= kStartupRatioGoal;
    allMet = allMet && met;
    std::printf("start-up %-12s quillora/floor %.3f (goal <= %.2f): %s\n", which.name.c_str(),
                ratio, kStartupRatioGoal, verdict(met));
  }
  const double base = medianOf("1 note/quillora", pss) / 1024;
  std::printf(
      "PSS with 1 note: %.1f MiB, ratio to the goal of %.0f MiB %.2f: %s (floor %.1f MiB)\n", base,
      kBaseMemoryGoalMiB, base / kBaseMemoryGoalMiB, verdict(base <= kBaseMemoryGoalMiB),
      medianOf("1 note/floor", pss) / 1024);
  allMet = allMet && base <= kBaseMemoryGoalMiB;
  const auto perNote = [&](const char* program, auto field, const char* many, double extra) {
    return (medianOf(std::string(many) + "/" + program, field) -
            medianOf(std::string("1 note/") + program, field)) /
           extra;
  };
  const double perNotePss = perNote("quillora", pss, "20 notes", 19);
  std::printf(
      "PSS per extra note: %.0f KiB, ratio to the goal of %.0f KiB %.2f: %s (floor %.0f KiB)\n",
      perNotePss, kPerNoteGoalKiB, perNotePss / kPerNoteGoalKiB,
      verdict(perNotePss <= kPerNoteGoalKiB), perNote("floor", pss, "20 notes", 19));
  allMet = allMet && perNotePss <= kPerNoteGoalKiB;
  std::printf(
      "  steadier views, KiB per extra note, quillora (floor): private dirty 1 to 20 notes "
      "%.0f (%.0f); 1 to 200 notes PSS %.0f (%.0f), private dirty %.0f (%.0f)\n",
      perNote("quillora", dirty, "20 notes", 19), perNote("floor", dirty, "20 notes", 19),
      perNote("quillora", pss, "200 notes", 199), perNote("floor", pss, "200 notes", 199),
      perNote("quillora", dirty, "200 notes", 199), perNote("floor", dirty, "200 notes", 199));

  // Wake-ups: context switches of the main thread, where all of the program's own code runs.
  for (const auto& program : programs) {
    const std::string key = std::string("20 notes/") + program.label;
    const double mainWakeups =
        medianOf(key, [](const Sample& s) { return static_cast<double>(s.idleMainWakeups); });
    const double allWakeups =
        medianOf(key, [](const Sample& s) { return static_cast<double>(s.idleAllWakeups); });
    const bool met = mainWakeups == 0;
    if (program.label == std::string("quillora")) allMet = allMet && met;
    std::printf("idle, 20 notes, %d s: %s main thread woke %.0f times, all threads %.0f%s%s\n",
                options.idleSeconds, program.label, mainWakeups, allWakeups,
                program.label == std::string("quillora") ? " (goal 0): " : "",
                program.label == std::string("quillora") ? verdict(met) : "");
    for (const auto& sample : samples[key])
      if (!sample.idleDetail.empty()) std::printf("    by thread:%s\n", sample.idleDetail.c_str());
  }

  // Optional: each program's smaps after start with 1 and 20 notes, to see where memory goes.
  if (const char* keep = std::getenv("STARTUP_BENCH_SMAPS")) {
    for (const auto& program : programs)
      for (std::size_t i = 0; i < 2; ++i)
        bench.keepSmaps(program.path, cases[i],
                        fs::path(keep) / (std::string(program.label) + "-" +
                                          std::to_string(cases[i].notes) + ".smaps"));
    std::printf("smaps after start with 1 and 20 notes kept in %s\n", keep);
  }
  std::printf("\nall goals %s\n", allMet ? "met" : "not met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    std::string pattern = (fs::temp_directory_path() / "startup-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path work = pattern;
    int status = 1;
    try {
      status = run(options, work);
    } catch (...) {
      fs::remove_all(work);
      throw;
    }
    fs::remove_all(work);
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    return 1;
  }
}
