// Start-up time and memory of Quillora against the floor program (the least a gtkmm program does
// for the same job) and a peer sticky-notes program, on the display and session bus it is given
// (see startup_bench.sh).
//
// Per run and program: a fresh HOME holding the case's notes in that program's own form; the time
// from launch to the first and to the last note window's MapNotify; the time until the program
// has settled (its notes on disk and its CPU time no longer change); then its memory; then
// SIGTERM and the time to its exit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "map_listener.h"
#include "note_files.h"

namespace {

namespace fs = std::filesystem;
using namespace quillora::bench;
using Clock = MapListener::Clock;
using namespace std::chrono_literals;

// Highest accepted ratio quillora/floor of the median times to the first note window: 1.05 allows
// 5 % more than the floor. Applied to 1, 20 and 200 notes.
constexpr double kFirstWindowGoal = 1.05;
// The same kind of ratio for the last window, applied to the 20 notes case.
constexpr double kAllWindowsGoal = 1.15;
// Highest accepted growth of Quillora's PSS per note, taken between the 1 note and 20 notes cases.
constexpr double kPerNoteGoalKiB = 120.0;

// What the command line sets. An empty peer path means that the peer is left out; parse insists on
// the other four paths.
struct Options {
  std::string quillora, floor, peer, watcher, makePictures;
  int runs = 5;
  // Length of the idle watch, which run asks for in the 20 notes case.
  int idleSeconds = 5;
};

// One set of notes, prepared once in the work folder and copied into a new HOME for each launch.
// The notes count is also the number of windows a launch must show.
struct Case {
  std::string name;
  std::size_t notes;
  fs::path quilloraData;  // also read by the floor program
  fs::path peerData;      // empty: the peer has no such notes (pictures)
};

// How to launch a program, recognize its windows and give it its notes. The member pointer picks
// which of a case's two data paths it reads, so which.*program.data works the same for a single
// file and for the peer's folder.
struct Program {
  std::string label;
  std::string path;
  WindowRule rule;
  fs::path Case::*data;
  fs::path kept;  // where in HOME it keeps its notes
};

// Figures of one launch. Times are in ms from just before the launch, but stopMs counts from the
// call that sends SIGTERM. The wake-up counts stay -1 when no idle watch was made.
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

// Sizes and times of a file, or of every file in a folder, and the process's CPU time.
std::string snapshot(pid_t pid, const fs::path& notes) {
  std::string text = std::to_string(cpuTicks(pid));
  const auto add = [&](const fs::path& path) {
    // Zeroed first, so that a file which vanishes before the stat adds zeros and not leftover
    // stack contents.
    struct stat info {};
    stat(path.c_str(), &info);
    text += ":" + std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
            std::to_string(info.st_mtim.tv_nsec);
  };
  std::error_code error;
  if (fs::is_directory(notes, error)) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(notes, error)) files.push_back(entry.path());
    // Folder iteration has no fixed order; unsorted, two looks at the same files could differ and
    // pass for a change.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) add(file);
  } else {
    add(notes);
  }
  return text;
}

// Settled: the notes on disk and the CPU time unchanged over five polls 100 ms apart. Returns the
// poll that saw the last change, or none when the program was still busy at the deadline.
std::optional<Clock::time_point> waitUntilSettled(pid_t pid, const fs::path& notes,
                                                  Clock::time_point deadline) {
  std::string last = snapshot(pid, notes);
  // Counts as a change until a poll sees one, so a program that is quiet from the start settles at
  // about this moment.
  auto changed = Clock::now();
  int quiet = 0;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
    const std::string now = snapshot(pid, notes);
    if (now != last) changed = Clock::now();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
    // Returns the time of the change, not of this poll: when poll 3 sees the last change and polls
    // 4 to 8 are quiet, the answer is about 300 ms after the start, not 800.
    if (quiet >= 5) return changed;
  }
  return std::nullopt;
}

// Launches one program at a time and measures it. All launches share the one listener, so they
// must not overlap: a second program with a matching title would be counted with the first. The
// work folder must exist and outlive the bench, since each HOME is made inside it.
class Bench {
 public:
  Bench(Options options, fs::path work) : options_(std::move(options)), work_(std::move(work)) {
    // No note under the pointer: a focused text view's blinking cursor would wake either program.
    listener_.parkPointer();
  }

  // One launch: returns false (and says why) when the windows did not all come.
  bool measure(const Program& program, const Case& which, bool idleCheck, Sample& sample) {
    // A new number for each launch, so that caches and settings written by an earlier run cannot
    // speed up a later one.
    const fs::path home = work_ / ("home-" + std::to_string(++launches_));
    const fs::path notes = home / program.kept;
    // Makes just the parent folder; the copy then creates the last path part, as a file for a JSON
    // case or as a folder for the peer's notes.
    fs::create_directories(notes.parent_path());
    fs::copy(which.*program.data, notes, fs::copy_options::recursive);
    // Before the clock starts, so that late events of the previous program are dropped and this
    // work is not charged to the launch.
    listener_.reset(program.rule);
    // Taken before the spawn, so process creation and loading are part of the start-up time.
    const auto launched = Clock::now();
    // HOME replaces the inherited value and the rest of the environment passes through. The log
    // lies outside the notes path, so output does not disturb the settling check.
    Child child({program.path}, {{"HOME", home.string()}}, home / "output.log");
    const bool all = listener_.waitForMapped(which.notes, Clock::now() + 120s);
    // The second test protects the dereference below in a case of zero notes, where waitForMapped
    // succeeds at once with no first window.
    bool ok = all && listener_.firstMapped().has_value();
    const auto since = [&](Clock::time_point then) {
      return std::chrono::duration<double, std::milli>(then - launched).count();
    };
    if (ok) {
      sample.startupMs = since(*listener_.firstMapped());
      sample.allMappedMs = since(*listener_.lastMapped());
      // Memory is read after this, as a program that is still saving or laying out has not reached
      // its resting size.
      const auto settled = waitUntilSettled(child.pid(), notes, Clock::now() + 120s);
      if (!settled) std::printf("  note: %s did not settle within 120 s\n", program.label.c_str());
      // A program that never got quiet is reported but still counts, with the time at which the
      // wait gave up.
      sample.settledMs = since(settled.value_or(Clock::now()));
      const std::string rollup = "/proc/" + std::to_string(child.pid()) + "/smaps_rollup";
      // Read while the child lives, since its /proc folder goes when it is reaped. A missing line
      // gives -1.
      sample.pssKiB = static_cast<double>(procField(rollup, "Pss"));
      sample.dirtyKiB = static_cast<double>(procField(rollup, "Private_Dirty"));
      // Comes last, as it sleeps for whole seconds and would otherwise delay the memory figures.
      if (idleCheck) idle(child.pid(), sample);
    } else {
      std::printf("  %s, %s: %zu of %zu note windows mapped\n", program.label.c_str(),
                  which.name.c_str(), listener_.mapped(), which.notes);
    }
    const auto stopping = Clock::now();
    // Called here and not left to the destructor, to time it and to see the status. A clean end is
    // 0, so a program must handle SIGTERM itself: dying of it gives 143, and having to be killed
    // after 10 s gives -1.
    const int status = child.stop();
    sample.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
    if (status != 0) {
      std::printf("  %s exited with status %d; its output:\n%s\n", program.label.c_str(), status,
                  readText(home / "output.log").c_str());
      // A launch that ended badly is thrown out even when its windows all came; run drops the
      // sample on false.
      ok = false;
    }
    fs::remove_all(home);
    return ok;
  }

  // A program's smaps after start, for where its memory goes.
  void keepSmaps(const Program& program, const Case& which, const fs::path& into) {
    const fs::path home = work_ / "home-smaps";
    const fs::path notes = home / program.kept;
    // This HOME has a fixed name, so it is cleared before use as well as after.
    fs::remove_all(home);
    fs::create_directories(notes.parent_path());
    fs::copy(which.*program.data, notes, fs::copy_options::recursive);
    listener_.reset(program.rule);
    Child child({program.path}, {{"HOME", home.string()}}, home / "output.log");
    // When the windows do not all come, no file is written, and the child is still stopped below.
    if (listener_.waitForMapped(which.notes, Clock::now() + 60s)) {
      // The result is not used: smaps are kept from a program that did not settle, too.
      waitUntilSettled(child.pid(), notes, Clock::now() + 120s);
      // /proc files report no size, so they are read rather than copied.
      std::ofstream(into) << readText("/proc/" + std::to_string(child.pid()) + "/smaps");
    }
    // Before the folder is removed, so that the program cannot write into it meanwhile.
    child.stop();
    fs::remove_all(home);
  }

 private:
  // Counts context switches between two looks at the process's threads, idleSeconds apart. Call it
  // on a settled program, or the end of its start-up is counted as idle wake-ups.
  void idle(pid_t pid, Sample& sample) {
    const auto before = wakeups(pid);
    std::this_thread::sleep_for(std::chrono::seconds(options_.idleSeconds));
    const auto after = wakeups(pid);
    // From "not measured" (-1) to a real count, which may stay 0.
    sample.idleMainWakeups = 0;
    sample.idleAllWakeups = 0;
    for (const auto& [thread, count] : after) {
      const auto found = before.find(thread);
      // A thread that started in between has no earlier count and enters with its whole one; a
      // thread that ended is not in the second look and drops out. A thread going from 120 to 123
      // adds 3.
      const long delta = count - (found == before.end() ? 0 : found->second);
      sample.idleAllWakeups += delta;
      // Assigned, not added: one thread has the process's own id and so the "main:" key.
      if (thread.rfind("main:", 0) == 0) sample.idleMainWakeups = delta;
      // Threads that slept through are left out, so an empty detail means that nothing woke.
      if (delta > 0) sample.idleDetail += " " + thread + "=" + std::to_string(delta);
    }
  }

  Options options_;
  fs::path work_;
  MapListener listener_;
  int launches_ = 0;
};

// Who owns the accessibility bus's name on this session bus, by process: the bridge every GTK
// program loads talks to it, so whether it runs decides what the figures include.
std::string accessibilityBus(const fs::path& work) {
  Child ask({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
             "org.a11y.Bus"},
            {}, work / "a11y.log");
  // The reply is in the file once gdbus has ended, so it is read after the wait.
  const int status = ask.wait();
  const std::string reply = readText(work / "a11y.log");
  // Searches behind the word "uint32", or its own 32 would be taken for the pid: "(uint32 1234,)"
  // gives 1234. Without the word, npos + 6 wraps to 5, a harmless start, and the next check
  // rejects the reply.
  const auto digits = reply.find_first_of("0123456789", reply.find("uint32") + 6);
  if (status != 0 || reply.find("uint32") == std::string::npos || digits == std::string::npos)
    return "";
  const std::string pid =
      reply.substr(digits, reply.find_first_not_of("0123456789", digits) - digits);
  std::string command = readText("/proc/" + pid + "/cmdline");
  // The arguments in cmdline are separated by NUL bytes; this keeps the first, the program. An
  // empty text means that it could not be read, shown as "gone".
  command = command.substr(0, command.find('\0'));
  return "pid " + pid + ", " + (command.empty() ? std::string("gone") : command);
}

// Takes a copy, since it sorts. The list must not be empty: for n = 0 the index n / 2 - 1 would
// wrap around. An even count averages the middle two, so 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* verdict(bool met) { return met ? "met" : "not met"; }

// Reads the arguments as pairs of option and value, hence the step of two. Both numbers are held
// to at least 1, which also covers text that atoi reads as 0; so median gets at least one value
// when launches succeed, and the idle watch lasts a second or more.
Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--quillora")
      options.quillora = value;
    else if (key == "--floor")
      options.floor = value;
    else if (key == "--peer")
      options.peer = value;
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
  // The peer is not asked for: without it the bench still runs, with its columns empty.
  if (options.quillora.empty() || options.floor.empty() || options.watcher.empty() ||
      options.makePictures.empty())
    throw std::runtime_error(
        "usage: startup_bench --quillora P --floor P [--peer P] --watcher P --make-pictures P "
        "[--runs N] [--idle-seconds S]");
  return options;
}

// Writes the data of every case into the work folder. The names are keys that printGoals and run
// look up by their text, and run uses the first two entries by position, so renaming or reordering
// cases means changing those places as well.
std::vector<Case> makeCases(const Options& options, const fs::path& work, bool peer) {
  std::vector<Case> cases;
  // Writes the same notes for both kinds of program; peerData stays empty without a peer, which
  // makes run skip it.
  const auto text = [&](const std::string& name, const std::vector<TextNote>& notes) {
    Case made{name, notes.size(), work / (name + ".json"), {}};
    writeQuilloraData(made.quilloraData, notes);
    if (peer) {
      made.peerData = work / (name + ".peer");
      writePeerNotes(made.peerData, notes);
    }
    cases.push_back(made);
  };
  text("1 note", shortNotes(1));
  text("20 notes", shortNotes(20));
  text("200 notes", shortNotes(200));
  // No peer data here, so the peer is not launched for this case.
  Case pictures{"20 pictures", 20, work / "20 pictures.json", {}};
  Child maker({options.makePictures, pictures.quilloraData.string(), "20"}, {},
              work / "pictures.log");
  // The maker must have ended before its file can be copied. Its own message is in the log, which
  // goes into the exception because the work folder is about to be deleted.
  if (maker.wait() != 0 || !fs::exists(pictures.quilloraData))
    throw std::runtime_error("make_picture_notes failed: " + readText(work / "pictures.log"));
  cases.push_back(pictures);
  text("300 notes", shortNotes(300));
  // 1 << 20 is 1,048,576 bytes in a single note, so this case waits for one window.
  text("1 MB note", bigNote(1 << 20));
  return cases;
}

// The figures of one run of the whole bench, by "case/program".
class Results {
 public:
  // Keeps samples in the order of the runs under a key such as "20 notes/floor".
  void add(const Case& which, const Program& program, const Sample& sample) {
    samples_[which.name + "/" + program.label].push_back(sample);
  }
  // The lookup creates an empty entry for an unknown pair, so a program that was not measured
  // counts 0; this is also why these methods are not const.
  std::size_t count(const std::string& which, const std::string& program) {
    return samples_[which + "/" + program].size();
  }
  // Takes a function from Sample to number, either one of the constants below or a lambda at the
  // call. Returns nothing when there are no samples, which keeps the free median from seeing an
  // empty list.
  template <typename Field>
  std::optional<double> median(const std::string& which, const std::string& program, Field field) {
    std::vector<double> values;
    for (const auto& sample : samples_[which + "/" + program]) values.push_back(field(sample));
    if (values.empty()) return std::nullopt;
    // The :: is needed: inside the class the plain name means this member template.
    return ::median(values);
  }
  const std::vector<Sample>& of(const std::string& which, const std::string& program) {
    return samples_[which + "/" + program];
  }

 private:
  std::map<std::string, std::vector<Sample>> samples_;
};

// A missing figure on either side, or a zero below the line, gives no ratio, which the tables show
// as "-" and the goals count as not met.
std::optional<double> ratio(std::optional<double> over, std::optional<double> under) {
  if (!over || !under || *under == 0) return std::nullopt;
  return *over / *under;
}

// Right-aligns the figure, or a "-" when there is none, so that columns stay in line. The value is
// divided by scale: 1024 turns KiB into MiB, so 30,720 prints as 30.0. A width of 0 adds no
// padding, for use inside a sentence.
std::string cell(std::optional<double> value, int width, int precision, double scale = 1) {
  char text[32];
  if (value)
    std::snprintf(text, sizeof text, "%*.*f", width, precision, *value / scale);
  else
    std::snprintf(text, sizeof text, "%*s", width, "-");
  return text;
}

using Field = double (*)(const Sample&);
// These lambdas capture nothing and so convert to plain function pointers; sharing one type lets
// them stand together in the lists that the tables loop over.
const Field kStartup = [](const Sample& s) { return s.startupMs; };
const Field kAllMapped = [](const Sample& s) { return s.allMappedMs; };
const Field kSettled = [](const Sample& s) { return s.settledMs; };
const Field kStop = [](const Sample& s) { return s.stopMs; };
const Field kPss = [](const Sample& s) { return s.pssKiB; };
const Field kDirty = [](const Sample& s) { return s.dirtyKiB; };

// One figure's median for each program, then quillora/floor.
void printMediansAndRatio(Results& results, const std::string& which, const Field& field, int width,
                          int precision, int ratioWidth) {
  // The order must match the table headings. It differs from the order of launches, which rotates.
  for (const char* program : {"floor", "peer", "quillora"})
    std::printf(" %s", cell(results.median(which, program, field), width, precision).c_str());
  std::printf(" %s", cell(ratio(results.median(which, "quillora", field),
                                results.median(which, "floor", field)),
                          ratioWidth, 2)
                         .c_str());
}

// Prints two tables from the collected samples: first window and memory, then the later stages.
// Widths passed to the cells repeat those of the heading formats, so change them together.
void printTables(const std::vector<Case>& cases, Results& results) {
  std::printf(
      "\nmedians. first: ms from launch to the first note window's MapNotify. PSS: proportional\n"
      "set size after the program settled, shared library pages split among the processes that\n"
      "map them (so it drops while other GTK programs run). dirty: Private_Dirty, the pages only\n"
      "this process wrote (steadier). MiB = 1024 KiB (/proc counts kB). ratio = quillora/floor\n");
  std::printf("%-11s %-8s %8s %8s %8s %6s %7s %7s %7s %7s %7s %7s\n", "case", "runs", "floor",
              "peer", "quil.", "ratio", "floor", "peer", "quil.", "floor", "peer", "quil.");
  std::printf("%-11s %-8s %8s %8s %8s %6s %7s %7s %7s %7s %7s %7s\n", "", "f/p/q", "first", "first",
              "first", "", "PSS MiB", "PSS MiB", "PSS MiB", "dirty", "dirty", "dirty");
  for (const auto& which : cases) {
    // Successful launches of floor, peer and quillora: 5/0/5 means that the peer has no samples in
    // this case.
    const std::string runs = std::to_string(results.count(which.name, "floor")) + "/" +
                             std::to_string(results.count(which.name, "peer")) + "/" +
                             std::to_string(results.count(which.name, "quillora"));
    std::printf("%-11s %-8s", which.name.c_str(), runs.c_str());
    printMediansAndRatio(results, which.name, kStartup, 8, 1, 6);
    for (const auto& field : {kPss, kDirty})
      for (const char* program : {"floor", "peer", "quillora"})
        std::printf(" %s", cell(results.median(which.name, program, field), 7, 1, 1024).c_str());
    std::printf("\n");
  }

  // What a start costs beyond the first window: every window up, the program quiet again (its
  // saves and layout done), and the time SIGTERM takes to end it.
  std::printf(
      "\nmedians, ms from launch: mapped = the last note window's MapNotify, settled = notes on\n"
      "disk and CPU time quiet again; stop = ms from SIGTERM to exit. ratio = quillora/floor\n");
  std::printf("%-11s", "case");
  // The heading over each ratio column carries the name of the figure to its left.
  for (const char* what : {"mapped", "settled", "stop"})
    std::printf(" %7s %7s %7s %5s", "floor", "peer", "quil.", what);
  std::printf("\n");
  for (const auto& which : cases) {
    std::printf("%-11s", which.name.c_str());
    for (const auto& field : {kAllMapped, kSettled, kStop})
      printMediansAndRatio(results, which.name, field, 7, 0, 5);
    std::printf("\n");
  }
}

// Prints one goal with its figure and verdict; a goal without its figures is not met.
bool goal(const std::string& what, std::optional<double> figure, const std::string& limit, bool met,
          const std::string& aside = "") {
  // Goes by the figure alone; the met argument is not looked at here, and callers pass false in
  // this case anyway.
  if (!figure) {
    std::printf("%s: not measured: not met%s\n", what.c_str(), aside.c_str());
    return false;
  }
  std::printf("%s: %.3f (goal %s): %s%s\n", what.c_str(), *figure, limit.c_str(), verdict(met),
              aside.c_str());
  return met;
}

// Compares the medians with the limits and returns whether all goals were met. Results are joined
// with &=, which, unlike &&, still evaluates every goal, so each line is printed even after a
// miss.
bool printGoals(const Options& options, Results& results) {
  std::printf("\ngoals\n");
  bool allMet = true;
  for (const char* which : {"1 note", "20 notes", "200 notes"}) {
    const auto r = ratio(results.median(which, "quillora", kStartup),
                         results.median(which, "floor", kStartup));
    char limit[16];
    // Built from the same constant as the test, so the printed limit cannot drift from the one
    // applied.
    std::snprintf(limit, sizeof limit, "<= %.2f", kFirstWindowGoal);
    allMet &= goal(std::string("launch to first note window, ") + which + ", quillora/floor", r,
                   limit, r && *r <= kFirstWindowGoal);
  }
  {
    const auto r = ratio(results.median("20 notes", "quillora", kAllMapped),
                         results.median("20 notes", "floor", kAllMapped));
    char limit[16];
    std::snprintf(limit, sizeof limit, "<= %.2f", kAllWindowsGoal);
    allMet &= goal("launch to last of 20 note windows, quillora/floor", r, limit,
                   r && *r <= kAllWindowsGoal);
  }
  {
    const auto quillora = results.median("1 note", "quillora", kPss);
    const auto peer = results.median("1 note", "peer", kPss);
    // Measured against the peer, not the floor. Without peer samples there is no ratio, so this
    // goal, and with it the overall result, is not met.
    const auto r = ratio(quillora, peer);
    // Stays empty when a peer was given but one of the two figures is missing.
    char aside[96] = "";
    if (quillora && peer)
      std::snprintf(aside, sizeof aside, " (quillora %.1f MiB, peer %.1f MiB)", *quillora / 1024,
                    *peer / 1024);
    else if (options.peer.empty())
      std::snprintf(aside, sizeof aside, " (the peer is not installed)");
    allMet &= goal("PSS after start with 1 note, quillora/peer, same run", r, "<= 1.00",
                   r && *r <= 1.0, aside);
  }
  // The slope between the 1 note case and a larger one; the fixed cost of the program cancels out.
  // With 30,000 KiB at 1 note and 32,280 KiB at 20, the 19 extra notes cost 2,280 / 19 = 120 KiB
  // each, which just meets the goal.
  const auto perNote = [&](const char* program, auto field, const char* many, double extra) {
    const auto low = results.median("1 note", program, field);
    const auto high = results.median(many, program, field);
    return low && high ? std::optional<double>((*high - *low) / extra) : std::nullopt;
  };
  {
    // 19 is the number of notes beyond the first, not the size of the case.
    const auto kib = perNote("quillora", kPss, "20 notes", 19);
    char limit[24], aside[64];
    std::snprintf(limit, sizeof limit, "<= %.0f KiB", kPerNoteGoalKiB);
    std::snprintf(aside, sizeof aside, " (floor %s, peer %s KiB)",
                  cell(perNote("floor", kPss, "20 notes", 19), 0, 0).c_str(),
                  cell(perNote("peer", kPss, "20 notes", 19), 0, 0).c_str());
    allMet &= goal("PSS per extra note, 1 to 20 notes, quillora, KiB", kib, limit,
                   kib && *kib <= kPerNoteGoalKiB, aside);
  }
  std::printf("  KiB per extra note, quillora / floor / peer:\n");
  // For information: these rows do not touch allMet. The last number must be the case's note count
  // less one.
  for (const auto& [label, field, many, extra] :
       {std::tuple<const char*, Field, const char*, double>{"PSS, 1 to 200 notes", kPss,
                                                            "200 notes", 199.0},
        std::tuple<const char*, Field, const char*, double>{"dirty, 1 to 20 notes", kDirty,
                                                            "20 notes", 19.0},
        std::tuple<const char*, Field, const char*, double>{"dirty, 1 to 200 notes", kDirty,
                                                            "200 notes", 199.0}}) {
    std::printf("    %-22s %s / %s / %s\n", label,
                cell(perNote("quillora", field, many, extra), 0, 0).c_str(),
                cell(perNote("floor", field, many, extra), 0, 0).c_str(),
                cell(perNote("peer", field, many, extra), 0, 0).c_str());
  }

  // Wake-ups: context switches of the main thread, where all of the program's own code runs.
  for (const char* program : {"floor", "peer", "quillora"}) {
    // The 20 notes case is the one run measures with the idle watch; in the others this field is
    // still -1.
    const auto mainWakeups = results.median("20 notes", program, [](const Sample& s) {
      return static_cast<double>(s.idleMainWakeups);
    });
    const auto allWakeups = results.median(
        "20 notes", program, [](const Sample& s) { return static_cast<double>(s.idleAllWakeups); });
    // Leaves out a program without samples. For Quillora that cannot hide a miss, as the 20 notes
    // ratios above have then already failed.
    if (!mainWakeups) continue;
    const bool own = program == std::string("quillora");
    // An exact comparison works, since the counts are whole numbers. It is the median that must be
    // 0: runs of 0, 0, 0, 1, 4 meet the goal.
    const bool met = *mainWakeups == 0;
    // The floor and the peer are printed for comparison and have no goal of their own.
    if (own) allMet &= met;
    std::printf("idle, 20 notes, %d s: %s main thread woke %.0f times, all threads %.0f%s%s\n",
                options.idleSeconds, program, *mainWakeups, allWakeups.value_or(0),
                own ? " (goal 0): " : "", own ? verdict(met) : "");
    // One line for each run in which a thread woke, so a rare wake-up that the median hides can
    // still be seen.
    for (const auto& sample : results.of("20 notes", program))
      if (!sample.idleDetail.empty()) std::printf("    by thread:%s\n", sample.idleDetail.c_str());
  }
  return allMet;
}

// Runs the whole bench: tray watcher, case data, uncounted first launches, measured runs, tables,
// goals. The watcher is the first local, so it is destroyed last and stays up for every launch.
int run(const Options& options, const fs::path& work) {
  // The stand-in tray host, so that both programs' indicators register as on a desktop.
  Child watcher({options.watcher}, {}, work / "watcher.log");
  const auto watcherDeadline = Clock::now() + 10s;
  // The watcher's output goes to this log, so its "ready" is polled for there; a file that cannot
  // be read gives an empty text and counts as not ready yet.
  while (readText(work / "watcher.log").find("ready") == std::string::npos) {
    if (Clock::now() > watcherDeadline) throw std::runtime_error("the tray watcher did not start");
    std::this_thread::sleep_for(20ms);
  }

  const bool withPeer = !options.peer.empty();
  const std::vector<Case> cases = makeCases(options, work, withPeer);
  // The order sets the rotation below; the peer goes between the other two. The floor and Quillora
  // share title rule and data, so their figures differ by the program alone.
  std::vector<Program> programs = {
      {"floor", options.floor, {"Dirira Divad - ", ""}, &Case::quilloraData, ".config/quillora"},
      {"quillora",
       options.quillora,
       {"Dirira Divad - ", ""},
       &Case::quilloraData,
       ".config/quillora"}};
  // The peer titles a note window by the note's first line ("Note N" here) and gives it the X
  // class "xpad"; its help window has the same class and another title.
  if (withPeer)
    programs.insert(programs.begin() + 1,
                    {"peer", options.peer, {"Note ", "xpad"}, &Case::peerData, ".config/xpad"});

  Bench bench(options, work);
  Results results;

  // A first launch of each, not counted, so that no measured run pays for a cold disk cache or
  // for starting the accessibility bus.
  for (const auto& program : programs) {
    // Both the figures and the success flag are dropped; a failure here shows up as messages and
    // again in the measured runs.
    Sample ignored;
    bench.measure(program, cases[0], false, ignored);
  }
  // Asked after the first launches, because those may be what starts the bus.
  const std::string bus = accessibilityBus(work);
  if (bus.empty())
    std::printf(
        "accessibility bus: not running (NO_AT_BRIDGE=1?): the figures leave out what every "
        "program carries on a desktop\n");
  else
    std::printf("accessibility bus: up, as on a desktop (org.a11y.Bus owned by %s)\n", bus.c_str());
  std::printf("peer: %s\n", withPeer ? options.peer.c_str() : "not installed, not measured");

  for (int run = 0; run < options.runs; ++run) {
    std::printf("run %d of %d\n", run + 1, options.runs);
    // Progress would otherwise sit in the buffer for minutes when the output goes to a file or
    // pipe.
    std::fflush(stdout);
    for (const auto& which : cases) {
      // Rotating which program goes first, so that none always follows another.
      for (std::size_t k = 0; k < programs.size(); ++k) {
        // With three programs, the second run (run = 1) goes peer, quillora, floor. The start
        // moves once per run and is the same for all cases of that run.
        const Program& program = programs[(run + k) % programs.size()];
        // The peer has no data for the picture case.
        if ((which.*program.data).empty()) continue;
        Sample sample;
        // Only a launch that showed every window and ended with status 0 is kept; a failed one
        // lowers the count in the "runs" column and is not repeated.
        if (bench.measure(program, which, which.name == "20 notes", sample))
          results.add(which, program, sample);
      }
    }
  }

  printTables(cases, results);
  const bool allMet = printGoals(options, results);

  // Optional: each program's smaps after start with 1 and 20 notes, to see where memory goes.
  if (const char* keep = std::getenv("STARTUP_BENCH_SMAPS")) {
    // The first two cases are 1 note and 20 notes. These launches come after the results are
    // printed and do not enter them.
    for (const auto& program : programs)
      for (std::size_t i = 0; i < 2; ++i)
        bench.keepSmaps(
            program, cases[i],
            fs::path(keep) / (program.label + "-" + std::to_string(cases[i].notes) + ".smaps"));
    std::printf("smaps after start with 1 and 20 notes kept in %s\n", keep);
  }
  std::printf("\nall goals %s\n", allMet ? "met" : "not met");
  // Missed goals do not change the exit status; 1 is for a bench that could not be carried out.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    // Not const, because mkdtemp replaces the X characters in place and the result is then the
    // folder's name.
    std::string pattern = (fs::temp_directory_path() / "startup-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path work = pattern;
    int status = 1;
    try {
      status = run(options, work);
    } catch (...) {
      // By now the locals of run are gone and their children stopped, so nothing is still writing
      // into the folder. The inner try exists for this removal; the rethrown error is printed by
      // the outer one.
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
