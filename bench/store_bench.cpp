// The store's cost at growing sizes: reading the data file form, writing it, and saving to disk.
#include <benchmark/benchmark.h>

#include <glib.h>
#include <unistd.h>

#include <string>

#include "quillora/backend/note_set.h"

namespace {

using quillora::backend::NoteSet;

// A data file text with `count` notes; with `pictureKiB`, each note carries a picture of that
// many KiB of base64 (1024: at the stored-size limit).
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

void reportBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["file_bytes"] = static_cast<double>(text.size());
}

void BM_Loads(benchmark::State& state) {
  const std::string text =
      makeDataFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    NoteSet set("unused", nullptr);
    benchmark::DoNotOptimize(set.Loads(text));
  }
  reportBytes(state, text);
}

void BM_Dumps(benchmark::State& state) {
  const std::string text =
      makeDataFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  NoteSet set("unused", nullptr);
  (void)set.Loads(text);
  for (auto _ : state) benchmark::DoNotOptimize(set.Dumps());
  reportBytes(state, text);
}

void BM_Save(benchmark::State& state) {
  const std::string text =
      makeDataFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  gchar* dir = g_dir_make_tmp("quillora-bench-XXXXXX", nullptr);
  const std::string path = std::string(dir) + "/quillora";
  NoteSet set(path, nullptr);
  (void)set.Loads(text);
  for (auto _ : state) benchmark::DoNotOptimize(set.Save());
  reportBytes(state, text);
  unlink(path.c_str());
  rmdir(dir);
  g_free(dir);
}

void sizes(benchmark::internal::Benchmark* bench) {
  bench->Args({10, 0})->Args({1000, 0})->Args({10000, 0})->Args({10, 300})->Args({100, 300});
  // Fifty notes, each holding a picture at the stored-size limit.
  bench->Args({50, 1024});
  bench->ArgNames({"notes", "picture_kib"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Loads)->Apply(sizes);
BENCHMARK(BM_Dumps)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
