// The Find Note window's search over 1,000 notes of a few hundred characters, at each keystroke
// of a query typed one character at a time; and folding the notes once, when they change. Ends
// with the goal per keystroke.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "main/note_search.h"
#include "quillora/backend/note_set.h"

namespace {

using quillora::app::NoteSearch;
using quillora::backend::NoteSet;

constexpr int kNotes = 1000;
constexpr double kGoalMs = 5.0;
// What the user types: every prefix of it is one keystroke.
constexpr const char* kTyped = "plant tomatoes fence";

// Words of a notes' vocabulary, accents and capitals among them.
const std::vector<std::string> kWords = {"meeting",
                                         "Monday",
                                         "garden",
                                         "plant",
                                         "milk",
                                         "bread",
                                         "call",
                                         "doctor",
                                         "\xC3\x9C"
                                         "ber",
                                         "caf\xC3\xA9",
                                         "\xC3\xA9"
                                         "cole",
                                         "report",
                                         "budget",
                                         "fence",
                                         "tomatoes",
                                         "Friday",
                                         "ideas",
                                         "book",
                                         "train",
                                         "ticket",
                                         "birthday",
                                         "present",
                                         "password",
                                         "remember",
                                         "river",
                                         "kitchen",
                                         "paint",
                                         "window",
                                         "letter"};

// 1,000 notes of four to six lines, 250 to 400 characters each, changed over a year.
void fillNotes(NoteSet& set) {
  std::mt19937 random(20270101);
  std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
  std::uniform_int_distribution<std::size_t> length(250, 400);
  std::uniform_int_distribution<std::size_t> lines(4, 6);
  std::uniform_int_distribution<int> day(1, 28);
  std::uniform_int_distribution<int> month(1, 12);
  for (int i = 0; i < kNotes; ++i) {
    const std::size_t size = length(random);
    const std::size_t lineTarget = size / lines(random);
    std::string body = "Note " + std::to_string(i);
    std::size_t lineLength = body.size();
    while (body.size() < size) {
      const std::string& next = kWords[word(random)];
      if (lineLength + 1 + next.size() > lineTarget) {
        body += '\n';
        lineLength = 0;
      } else {
        body += ' ';
        ++lineLength;
      }
      body += next;
      lineLength += next.size();
    }
    auto& note = set.New();
    note.Body = body;
    note.LastModified = {2026, month(random), day(random), 12, 0, 0};
  }
}

const NoteSet& notes() {
  static NoteSet set("unused", nullptr);
  static const bool filled = (fillNotes(set), true);
  (void)filled;
  return set;
}

std::vector<std::string> keystrokes() {
  std::vector<std::string> queries;
  const std::string typed = kTyped;
  for (std::size_t length = 1; length <= typed.size(); ++length) {
    queries.push_back(typed.substr(0, length));
  }
  return queries;
}

// One keystroke per iteration, the query growing as it is typed, then starting again.
void BM_FindPerKeystroke(benchmark::State& state) {
  NoteSearch search;
  search.update(notes());
  const std::vector<std::string> queries = keystrokes();
  std::size_t next = 0;
  std::size_t listed = 0;
  for (auto _ : state) {
    const auto matches = search.find(queries[next]);
    listed += matches.size();
    benchmark::DoNotOptimize(matches.data());
    next = (next + 1) % queries.size();
  }
  state.counters["notes_listed"] =
      benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
}

// The first keystroke lists the most notes, each with its matched line.
void BM_FindFirstKeystroke(benchmark::State& state) {
  NoteSearch search;
  search.update(notes());
  const std::string query(kTyped, 1);
  for (auto _ : state) benchmark::DoNotOptimize(search.find(query).data());
}

// Folding every note afresh, as when the window opens.
void BM_FoldAllNotes(benchmark::State& state) {
  for (auto _ : state) {
    NoteSearch search;
    search.update(notes());
    benchmark::DoNotOptimize(search.size());
  }
}

BENCHMARK(BM_FindPerKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldAllNotes)->Unit(benchmark::kMillisecond);

// The console report, keeping each case's time per iteration for the goal.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      milliseconds_[run.benchmark_name()] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    }
  }

  void printGoal(const char* name, const char* what) const {
    const auto it = milliseconds_.find(name);
    if (it == milliseconds_.end()) return;
    std::printf("%s over %d notes: %.3f ms (goal < %.0f ms) %s\n", what, kNotes, it->second,
                kGoalMs, it->second < kGoalMs ? "met" : "NOT met");
  }

 private:
  std::map<std::string, double> milliseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter report;
  benchmark::RunSpecifiedBenchmarks(&report);
  std::printf("\nFind goals\n");
  report.printGoal("BM_FindPerKeystroke", "Search per keystroke");
  report.printGoal("BM_FindFirstKeystroke", "Search at the first keystroke");
  benchmark::Shutdown();
  return 0;
}
