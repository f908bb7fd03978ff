// A long session of use, drawn from a seed, through the doors users and their desktops use,
// checked against a model of the notes at every quiet point:
//   soak_driver [--seed N] [--actions N] [--binary PATH] [--watcher PATH]
// Runs on a display with a window manager and a session bus of its own (with-display.sh).
#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>

#include "quillora/backend/json_writer.h"
#include "soak/actions.h"
#include "soak/checks.h"

namespace quillora::soak {
namespace {

using nlohmann::json;

// Where the session starts: two categories, three notes, one of them hidden.
json firstDocument() {
  // The place sets only the x position: 0, 1 and 2 give 60, 440 and 820. Each note is 350 wide, so
  // neighbours start 30 apart and none begins on top of another.
  const auto note = [](const char* uuid, const char* body, const char* category, int place,
                       bool hidden) {
    return json{{"uuid", uuid},
                {"body", body},
                {"cat", category},
                {"last_modified", "2026-01-01T09:00:00"},
                {"properties",
                 {{"position", {60 + 380 * place, 80}}, {"size", {350, 250}}, {"hidden", hidden}}}};
  };
  // The bodies, categories and hidden flags differ on purpose of reach: one text has two lines,
  // one note has no category, and the hidden one gives the show actions something to bring back.
  // The default category must be one of the ids listed here.
  return {{"notes",
           {note("a0a0a0a0-0000-4000-8000-000000000001", "Shopping:\nmilk", "c-work", 0, false),
            note("b1b1b1b1-0000-4000-8000-000000000002", "call back", "c-home", 1, false),
            note("c2c2c2c2-0000-4000-8000-000000000003", "kept away", "", 2, true)}},
          {"categories",
           {{"c-work", {{"name", "Work"}, {"bgcolor_hsv", {0.6, 0.8, 1.0}}}},
            {"c-home", {{"name", "Home"}, {"bgcolor_hsv", {0.3, 0.7, 1.0}}}}}},
          {"properties", {{"default_cat", "c-work"}, {"icon_set", "default"}}}};
}

// Draws a kind by weight among those possible now. The first pass sums the weights and the second
// walks the same kinds in the same order, so possible() must answer alike in both. With weights 3,
// 3 and 2 the roll is 0 to 7: a roll of 6 passes the first two, becoming 3 and then 0, and takes
// the third.
const ActionKind& chooseKind(World& world) {
  int total = 0;
  for (const ActionKind& kind : actionKinds()) total += kind.possible(world) ? kind.weight : 0;
  int roll = world.pick(total);
  for (const ActionKind& kind : actionKinds()) {
    if (!kind.possible(world)) continue;
    if (roll < kind.weight) return kind;
    roll -= kind.weight;
  }
  // Reached when every kind was skipped: the total is then 0, for which pick gives 0 without a
  // draw.
  fail("no action is possible");
}

// A whole decimal number, nothing before or after it.
template <typename Number>
bool number(const std::string& text, Number& value) {
  // from_chars skips no spaces and stops at the first character that does not fit, so "12x" leaves
  // at short of end and is refused. A number too large for the type comes back as an error.
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty();
}

// Fills in the defaults first, so an option left out keeps its own. False means the usage text is
// shown and nothing is run.
bool parse(int argc, char** argv, Options& options) {
  // A seed nobody chose still replays, since run prints it first.
  options.seed = std::random_device{}();
  options.actions = 300;
  options.binary = QUILLORA_BINARY;
  options.watcher = SNI_WATCHER_BINARY;
  // Options are read in pairs; a last name without a value is not looked at here but refused by
  // the count at the end.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--seed") {
      if (!number(value, options.seed)) return false;
    } else if (name == "--actions") {
      if (!number(value, options.actions) || options.actions < 1) return false;
    } else if (name == "--binary") {
      options.binary = value;
    } else if (name == "--watcher") {
      options.watcher = value;
    } else {
      return false;
    }
  }
  // Asked before the session starts, so that a wrong path is told plainly and not as a failed
  // action.
  if (access(options.binary.c_str(), X_OK) != 0 || access(options.watcher.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "soak_driver: %s or %s cannot be run\n", options.binary.c_str(),
                 options.watcher.c_str());
    return false;
  }
  // The program's own name makes argc odd when each option has its value: "--seed 5" gives 3,
  // "--seed 5 --actions" gives 4 and is refused.
  return argc % 2 == 1;
}

int run(const Options& options) {
  std::printf("soak: seed %llu, %ld actions, %s\n", options.seed, options.actions,
              options.binary.c_str());
  // Flushed at once, so the seed is out even if the output is a pipe and the session ends
  // abruptly.
  std::fflush(stdout);
  const auto began = std::chrono::steady_clock::now();
  std::map<std::string, int> done;
  long performed = 0;
  // Declared outside the try, since the report below needs its journal and data file. It is still
  // null if the failure came while the world was being made.
  std::unique_ptr<World> world;
  try {
    world = std::make_unique<World>(options);
    const json first = firstDocument();
    // The same document goes to the data file and to the model, and before the start, so the
    // program and the model begin from one state.
    testing::writeFile(world->program.dataPath(), backend::encodeJson(first).value());
    world->model = Model::fromDocument(first);
    world->settle();
    world->startProgram();
    for (; performed < options.actions; ++performed) {
      const ActionKind& kind = chooseKind(*world);
      kind.run(*world);
      // Taken after each action, so that the texts a note has had since the last settling are
      // known to the note list action, which accepts any of them.
      world->recordTexts();
      // A long session says it is alive now and then.
      if ((performed + 1) % 500 == 0) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - began);
        std::printf("soak: %ld actions done, %lld s; the pointer landed %ld times, missed %ld\n",
                    performed + 1, static_cast<long long>(seconds.count()), world->pointer.landed,
                    world->pointer.missed);
        std::fflush(stdout);
      }
      ++done[kind.name];
    }
    // Misses are windows kept on top or come after the raise, and points off the screen; only
    // misses would mean the check itself is broken.
    constexpr long kFewestMisses = 10;
    // A short session may miss a few times by chance: none landed and 9 missed passes, none landed
    // and 10 missed fails.
    if (world->pointer.landed == 0 && world->pointer.missed >= kFewestMisses) {
      fail("the pointer was over the window meant none of " +
           std::to_string(world->pointer.missed) + " times: no handle or button was used");
    }
    world->log("SIGTERM at the end");
    // The program has ended before the last check, so the check comes after whatever it saves on
    // its way out.
    if (world->program.stop(SIGTERM) != 0) fail("the program did not end well on SIGTERM");
    checkQuiet(*world, true);
  } catch (const Failure& failure) {
    std::printf("soak: FAILED at action %ld: %s\n\nThe last actions:\n", performed + 1,
                failure.what.c_str());
    if (world) {
      constexpr std::size_t kShown = 30;
      for (const auto& line : world->lastActions(kShown)) std::printf("  %s\n", line.c_str());
      // What was done before to the notes the failure names, deleted ones included.
      for (const auto& shortId : world->notesNamedIn(failure.what)) {
        // Passes over the last lines already printed above, so no line is told twice.
        const auto earlier = world->earlierActionsOn(shortId, kShown);
        if (earlier.empty()) continue;
        std::printf("\nEarlier actions on %s:\n", shortId.c_str());
        for (const auto& line : earlier) std::printf("  %s\n", line.c_str());
      }
      // The whole session, for what the lines above leave out.
      const std::string journal = (std::filesystem::temp_directory_path() /
                                   ("soak-" + std::to_string(options.seed) + ".journal"))
                                      .string();
      if (std::FILE* file = std::fopen(journal.c_str(), "w")) {
        // The count is larger than any journal, which gives all of it.
        for (const auto& line : world->lastActions(SIZE_MAX))
          std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
        std::printf("\nEvery action: %s\n", journal.c_str());
      }
      std::printf("\nThe data file's notes:\n");
      json data = world->readData();
      for (const auto& note : data.value("notes", json::array())) {
        json properties = note.value("properties", json::object());
        properties.erase("image");
        // Dumped as JSON, a body with line breaks stays on one line, its breaks shown as \n.
        std::printf("  %s %s %s\n", note.value("uuid", "").c_str(),
                    json(note.value("body", "")).dump().c_str(), properties.dump().c_str());
      }
    }
    if (world && std::getenv("SOAK_DEBUG") != nullptr) {
      std::printf("\nThe program's output:\n%s\n", world->program.output().c_str());
    }
    // A failure of the check at the end replays with the actions done.
    const long replay = std::min(performed + 1, options.actions);
    // The number of actions only ends the loop and does not touch the draws, so a shorter replay
    // makes the same ones. A failure in the 120th of 300 replays with 120; one in the check at the
    // end would count as 301 and is held to 300.
    std::printf("\nReplay: make soak SOAK_SEED=%llu SOAK_ACTIONS=%ld SOAK_BINARY=%s\n",
                options.seed, replay, options.binary.c_str());
    return 1;
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
  for (const auto& [name, count] : done) std::printf("  %5d  %s\n", count, name.c_str());
  // Only a session without a failure comes here, so each action performed counts as passed.
  std::printf(
      "soak: %ld actions in %lld s, seed %llu; the pointer landed %ld times, missed %ld\n"
      "%ld passed, 0 failed\n",
      performed, static_cast<long long>(seconds.count()), options.seed, world->pointer.landed,
      world->pointer.missed, performed);
  return 0;
}

}  // namespace
}  // namespace quillora::soak

// Exits with 0 when the session passed, 1 when it failed and 2 when the arguments were refused.
int main(int argc, char** argv) {
  quillora::soak::Options options;
  if (!quillora::soak::parse(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: soak_driver [--seed N] [--actions N (300)] [--binary PATH] [--watcher PATH]\n"
        "(in a display of its own: tests/support/with-display.sh --window-manager "
        "openbox soak_driver ..., or make soak)\n");
    return 2;
  }
  return quillora::soak::run(options);
}
