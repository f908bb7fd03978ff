// The store's cost at growing sizes: reading the data file form, writing it, and saving to disk,
// next to the plain cost of writing the same bytes safely. Ends with each goal and its ratio.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "quillora/backend/note_set.h"

namespace {

using quillora::backend::NoteSet;

constexpr int kPictureNotes = 50;
// A stored picture near the limit: 1 MiB of base64.
constexpr int kPictureKiB = 1024;

// A data file text with `count` notes; with `pictureKiB`, each note carries a picture of that
// many KiB of base64.
std::string makeDataFile(int count, int pictureKiB) {
  NoteSet set("unused", nullptr);
  set.makeWindow = nullptr;
  set.Categories["work"] = {
      {"name", "Work"}, {"bgcolor_hsv", {0.6, 0.8, 1.0}}, {"textcolor", {0, 0, 0}}, {"font", ""}};
  set.Properties["default_cat"] = "work";
  const std::string picture(static_cast<std::size_t>(pictureKiB) * 1024, 'A');
  for (int i = 0; i < count; ++i) {
    auto& note = set.New();
    note.Body = "Note number " + std::to_string(i) + "\nwith a second line <and> \"quotes\" ✓";
    note.Properties = {{"position", {10 + i, 20 + i}}, {"size", {350, 250}}, {"locked", false}};
    if (pictureKiB > 0) {
      note.Properties["has_image"] = true;
      note.Properties["image"] = picture;
      note.Properties["image_format"] = "png";
    }
  }
  return set.Dumps();
}

// One data file text per case, made once: the picture set alone is 50 MiB.
const std::string& dataFile(int count, int pictureKiB) {
  static std::map<std::pair<int, int>, std::string> made;
  auto [it, inserted] = made.try_emplace({count, pictureKiB});
  if (inserted) it->second = makeDataFile(count, pictureKiB);
  return it->second;
}

const std::string& dataFileOf(const benchmark::State& state) {
  return dataFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void reportBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["file_bytes"] = static_cast<double>(text.size());
}

// A private folder for the files a case writes, gone with the case.
class ScratchFolder {
 public:
  ScratchFolder() : path_(g_dir_make_tmp("quillora-bench-XXXXXX", nullptr)) {
    if (path_ == nullptr) throw std::runtime_error("no temporary folder");
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    for (const char* name : {"quillora", "quillora.new"}) unlink(file(name).c_str());
    rmdir(path_);
    g_free(path_);
  }
  std::string file(const char* name) const { return std::string(path_) + "/" + name; }
  const char* path() const { return path_; }

 private:
  gchar* path_;
};

void BM_Loads(benchmark::State& state) {
  const std::string& text = dataFileOf(state);
  for (auto _ : state) {
    NoteSet set("unused", nullptr);
    benchmark::DoNotOptimize(set.Loads(text));
  }
  reportBytes(state, text);
}

void BM_Dumps(benchmark::State& state) {
  const std::string& text = dataFileOf(state);
  NoteSet set("unused", nullptr);
  (void)set.Loads(text);
  for (auto _ : state) benchmark::DoNotOptimize(set.Dumps());
  reportBytes(state, text);
}

void BM_Save(benchmark::State& state) {
  const std::string& text = dataFileOf(state);
  const ScratchFolder folder;
  NoteSet set(folder.file("quillora"), nullptr);
  (void)set.Loads(text);
  for (auto _ : state) {
    if (set.Save()) {
      state.SkipWithError("save failed");
      break;
    }
  }
  reportBytes(state, text);
}

// The least any safe save of these bytes costs: write a new file, fsync it, rename it over the
// old one and fsync the folder.
void BM_SafeWrite(benchmark::State& state) {
  const std::string& text = dataFileOf(state);
  const ScratchFolder folder;
  const std::string target = folder.file("quillora");
  const std::string fresh = folder.file("quillora.new");
  for (auto _ : state) {
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (std::size_t done = 0; written && done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      written = n > 0;
      if (written) done += static_cast<std::size_t>(n);
    }
    written = written && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    written = written && ::rename(fresh.c_str(), target.c_str()) == 0;
    const int dir = ::open(folder.path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    written = written && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    if (!written) {
      state.SkipWithError("safe write failed");
      break;
    }
  }
  reportBytes(state, text);
}

// Taking the other computer's version of the file, one note changed in it: read, parse, merge.
void BM_MergeOutside(benchmark::State& state) {
  const std::string& text = dataFileOf(state);
  const ScratchFolder folder;
  const std::string path = folder.file("quillora");
  std::string versions[2] = {text, text};
  const std::string from = "Note number 0\\n";
  versions[1].replace(versions[1].find(from), from.size(), "Note number 0, changed there\\n");
  { std::ofstream(path, std::ios::binary) << text; }
  NoteSet set(path, nullptr);
  set.makeWindow = nullptr;
  (void)set.Open();
  std::size_t next = 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << versions[next];
    next = 1 - next;
    state.ResumeTiming();
    set.takeOutsideChanges();
  }
  reportBytes(state, text);
}

void sizes(benchmark::internal::Benchmark* bench) {
  for (int notes : {10, 100, 1000, 10000}) bench->Args({notes, 0});
  bench->Args({kPictureNotes, kPictureKiB});
  bench->ArgNames({"notes", "picture_kib"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Loads)->Apply(sizes);
BENCHMARK(BM_Dumps)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_MergeOutside)->Apply(sizes);
BENCHMARK(BM_SafeWrite)
    ->Args({kPictureNotes, kPictureKiB})
    ->ArgNames({"notes", "picture_kib"})
    ->Unit(benchmark::kMillisecond);

// The console report, keeping each run's time per iteration and bytes for the goals.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    double seconds = 0;
    double bytes = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const auto bytes = run.counters.find("file_bytes");
      figures_[run.benchmark_name()] = {
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit),
          bytes == run.counters.end() ? 0.0 : static_cast<double>(bytes->second)};
    }
  }

  // Nothing when the case did not run (a filter, or an error).
  const Figure* figure(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Figure> figures_;
};

std::string caseName(const char* operation, int notes, int pictureKiB) {
  return std::string("BM_") + operation + "/notes:" + std::to_string(notes) +
         "/picture_kib:" + std::to_string(pictureKiB);
}

// Cost is linear in the bytes when the time per byte stays put as the file grows tenfold.
void printLinearity(const GoalReporter& report) {
  for (const char* operation : {"Loads", "Dumps", "Save"}) {
    if (report.figure(caseName(operation, 10, 0)) == nullptr &&
        report.figure(caseName(operation, 10000, 0)) == nullptr) {
      continue;
    }
    std::printf("%-6s ns per byte:", operation);
    double smallest = 0;
    double largest = 0;
    for (int notes : {10, 100, 1000, 10000}) {
      const auto* figure = report.figure(caseName(operation, notes, 0));
      if (figure == nullptr || figure->bytes == 0) continue;
      const double perByte = figure->seconds * 1e9 / figure->bytes;
      std::printf("  %d notes %.2f", notes, perByte);
      if (notes == 1000) smallest = perByte;
      if (notes == 10000) largest = perByte;
    }
    if (smallest > 0 && largest > 0) {
      std::printf(
          "\n       goal: linear; 10,000 notes against 1,000 per byte: %.2f (goal <= 1.5) %s",
          largest / smallest, largest / smallest <= 1.5 ? "met" : "NOT met");
    }
    std::printf("\n");
  }
}

void printPictureSave(const GoalReporter& report) {
  const auto* save = report.figure(caseName("Save", kPictureNotes, kPictureKiB));
  const auto* safe = report.figure(caseName("SafeWrite", kPictureNotes, kPictureKiB));
  if (save == nullptr || safe == nullptr) return;
  const double ratio = save->seconds / safe->seconds;
  std::printf(
      "Save of %d picture notes (%.1f MiB): %.1f ms; safe write of the same bytes: %.1f ms\n"
      "       goal: Save <= 1.5 x safe write: %.2f %s\n",
      kPictureNotes, save->bytes / (1024 * 1024), save->seconds * 1e3, safe->seconds * 1e3, ratio,
      ratio <= 1.5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter report;
  benchmark::RunSpecifiedBenchmarks(&report);
  std::printf("\nStore goals\n");
  printLinearity(report);
  printPictureSave(report);
  benchmark::Shutdown();
  return 0;
}
