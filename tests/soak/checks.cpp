#include "soak/checks.h"

#include <dirent.h>
#include <signal.h>

#include <filesystem>
#include <set>
#include <vector>

#include "main/tray_labels.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/json_writer.h"
#include "support/x_windows.h"

namespace quillora::soak {
namespace {

using nlohmann::json;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "\n  " + line;
  return text;
}

// The files of the program's and the engine's beside the data file that do not belong there: a
// temporary file left, a conflict copy not taken. (GTK keeps its own folder there too.)
std::vector<std::string> strayFiles(const World& world) {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(world.program.configFolder())) {
    const std::string name = entry.path().filename().string();
    const bool ours =
        name.find("quillora") != std::string::npos || name.find("tmp") != std::string::npos;
    if (ours && name != "quillora" && name != ".quillora.lock" && name != "quillora.backups") {
      stray.push_back(name);
    }
  }
  return stray;
}

void checkDataFile(World& world, bool settled) {
  std::vector<std::string> differences;
  std::string bytes;
  const bool agreed = testing::waitUntil(
      [&] {
        bytes = testing::readFile(world.program.dataPath());
        auto parsed = backend::parseJson(bytes);
        if (!parsed.ok()) {
          differences = {"the data file cannot be read: " + parsed.error().message()};
          return false;
        }
        differences = world.model.differences(parsed.value(), settled);
        if (!differences.empty()) return false;
        auto rewritten = backend::encodeJson(parsed.value());
        if (!rewritten.ok() || rewritten.value() != bytes) {
          differences = {"the data file is not in the writing form"};
          return false;
        }
        return true;
      },
      kDeadline);
  if (!agreed) fail("the data file is not the model:" + joined(differences));
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a save may have caught the note with `text`: one of the texts it had after each
// action, or one an action went through between two of them, since a save (of another note's
// focus, a picture, a merge) may come while keys are still arriving. Typing passes through the
// texts between the two, a deletion at the end too, and a cut moved to the start through the
// text without the cut part.
bool hadText(const std::vector<std::string>& texts, const std::string& text) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return true;
    if (i == 0) continue;
    const std::string& before = texts[i - 1];
    const std::string& after = texts[i];
    if (startsWith(text, before) && startsWith(after, text)) return true;
    if (startsWith(before, text) && startsWith(text, after)) return true;
    if (startsWith(before, text) && endsWith(after, text)) return true;
  }
  return false;
}

}  // namespace

void checkNoteList(World& world) {
  const std::vector<std::string> want = world.model.noteListLabels();
  std::vector<std::string> shown;
  const bool agreed = testing::waitUntil(
      [&] {
        const testing::MenuEntry root = world.program.tray().layout();
        const testing::MenuEntry* list = testing::TrayClient::find(root, app::labels::kNoteList);
        shown.clear();
        if (list == nullptr) return false;
        for (const auto& entry : list->children) {
          if (entry.enabled) shown.push_back(entry.label);
        }
        return shown == want;
      },
      kDeadline);
  if (!agreed) fail("the tray's note list is" + joined(shown) + "\nnot" + joined(want));
}

void checkOutput(const World& world) {
  std::string output = world.program.output();
  // GTK's file chooser complains when keys reach its location entry before it is realized (the
  // e2e suite spares it too): the driver types paths into it as fast as a user pastes them.
  for (std::size_t at;
       (at = output.find("gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT")) !=
       std::string::npos;) {
    const std::size_t start = output.rfind('\n', at);
    output.erase(start == std::string::npos ? 0 : start, output.find('\n', at) - start);
  }
  for (const char* bad : {"CRITICAL", "Sanitizer", "runtime error"}) {
    const auto at = output.find(bad);
    if (at != std::string::npos) {
      fail(std::string("the program printed ") + bad + ":\n" +
           output.substr(at > 2000 ? at - 2000 : 0, 6000));
    }
  }
}

void checkNoStrayProcess(const World& world) {
  const std::string home = "HOME=" + world.program.home().path();
  const pid_t running = world.program.running() ? world.program.pid() : 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (pid == running || pid == getpid()) continue;
    const std::string environ = testing::readFile(entry.path().string() + "/environ");
    std::size_t at = 0;
    for (std::size_t end; (end = environ.find('\0', at)) != std::string::npos; at = end + 1) {
      if (environ.compare(at, end - at, home) == 0) {
        fail("a stray process " + name + ": " +
             testing::readFile(entry.path().string() + "/cmdline"));
      }
    }
  }
}

void checkKilled(const World& world, const json& left) {
  std::vector<std::string> wrong;
  std::set<std::string> stored;
  const Model file = Model::fromDocument(left);
  // A colour picked is saved at once; a font waits for the next save.
  Model colours;
  for (const auto& [id, look] : world.model.looks) {
    for (const char* key : {"bgcolor_hsv", "textcolor"}) {
      if (look.contains(key)) colours.looks[id][key] = look[key];
    }
  }
  for (const auto& lost : colours.lookDifferences(file)) wrong.push_back(lost);
  for (const auto& note : file.notes) {
    stored.insert(note.uuid);
    const auto texts = world.textsSinceSettled.find(note.uuid);
    if (world.model.find(note.uuid) == nullptr || texts == world.textsSinceSettled.end()) {
      wrong.push_back("back though deleted, or never made: " + note.uuid);
    } else if (!hadText(texts->second, note.text)) {
      wrong.push_back(note.uuid.substr(0, 8) +
                      " has a text it never had: " + json(note.text).dump());
    }
  }
  // A note seen in the file at the last quiet point and not deleted since cannot be gone.
  for (const auto& note : world.settled.notes) {
    if (world.model.find(note.uuid) != nullptr && !stored.contains(note.uuid)) {
      wrong.push_back("gone though never deleted: " + note.uuid + " " + json(note.text).dump());
    }
  }
  if (!wrong.empty()) fail("after the kill the data file is wrong:" + joined(wrong));
}

void checkQuiet(World& world, bool settled) {
  checkDataFile(world, settled);
  world.settle();
  // A save may be writing its temporary file just now: only one that stays was left.
  std::vector<std::string> stray;
  if (!testing::waitUntil(
          [&] {
            stray = strayFiles(world);
            return stray.empty();
          },
          kDeadline)) {
    fail("left beside the data file:" + joined(stray));
  }
  if (world.program.running()) checkNoteList(world);
  checkOutput(world);
  checkNoStrayProcess(world);
}

void quietPoint(World& world) {
  const auto shown = world.model.visibleNotes();
  // Mostly straight from the note last used: leaving an edited note must save it by itself,
  // before any other note's leaving could save it too. Else into a note and out again.
  if (!shown.empty() && world.chance(30)) {
    world.focus(*shown[world.pick(static_cast<int>(shown.size()))]);
  }
  // What waits for the next save is compared only when a note is left now.
  const std::string focused = testing::xdotool({"getwindowfocus"});
  const bool leavesNote =
      !focused.empty() && testing::xdotool({"getwindowname", focused}).rfind(kTitlePrefix, 0) == 0;
  if (!world.sink.take()) fail("the driver's own window did not take the keyboard");
  checkQuiet(world, leavesNote);
}

}  // namespace quillora::soak
