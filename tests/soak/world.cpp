/*
 * Holds a session together: the running program, the model of what it should hold, the seeded
 * random draws and a journal of what was done. Actions change the program and the model alike,
 * then wait here until the windows, the texts on the accessibility bus or the data file agree with
 * the model. What does not agree in time ends in fail, with both sides told. The journal is
 * searched afterwards for the notes a failure names. Apart from these waits, settle marks a point
 * from which the texts of each note are gathered anew.
 */
#include "soak/world.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>

#include "quillora/backend/json_reader.h"
#include "support/x_windows.h"

namespace quillora::soak {

using nlohmann::json;

World::World(const Options& options)
    : program(options.binary, options.watcher), random_(options.seed) {}

// Gives 0 to count - 1. A count of 0 or 1 gives 0 without a draw, so callers must see for
// themselves that a list is not empty. One draw more or less anywhere changes all that follow for
// the same seed.
int World::pick(int count) { return count <= 1 ? 0 : static_cast<int>(random_() % count); }

// Between 1 and longest characters, never empty. The four spaces in the set make a space four
// times as likely as any one letter.
std::string World::someText(int longest) {
  static const std::string kCharacters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789    .,-!?<>&";
  std::string text;
  const int length = 1 + pick(longest);
  for (int i = 0; i < length; ++i) {
    text += chance(4) ? '\n' : kCharacters[pick(static_cast<int>(kCharacters.size()))];
  }
  return text;
}

void World::log(const std::string& what) {
  // A step of an action is told under it, unnumbered.
  journal_.push_back(what.rfind("  ", 0) == 0 ? what
                                              : "#" + std::to_string(++counted_) + " " + what);
}

// Counts lines, so the steps told under an action count too. A count beyond the journal gives the
// whole of it.
std::vector<std::string> World::lastActions(std::size_t count) const {
  return {journal_.size() > count ? journal_.end() - static_cast<long>(count) : journal_.begin(),
          journal_.end()};
}

// The ids come from the journal, not from the model, so deleted notes are found as well. Each is
// given once, in sorted order.
std::vector<std::string> World::notesNamedIn(const std::string& text) const {
  // A uuid is told in full in the journal, by its first eight characters in a failure.
  static const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  std::set<std::string> named;
  for (const auto& line : journal_) {
    for (std::sregex_iterator it(line.begin(), line.end(), kUuid), end; it != end; ++it) {
      const std::string shortId = it->str().substr(0, 8);
      if (text.find(shortId) != std::string::npos) named.insert(shortId);
    }
  }
  return {named.begin(), named.end()};
}

std::vector<std::string> World::earlierActionsOn(const std::string& shortId,
                                                 std::size_t skipped) const {
  std::vector<std::string> found;
  // Leaves out the lines lastActions gives for the same count: of 100 lines with 30 skipped the
  // first 70 are searched, of 20 none.
  const std::size_t end = journal_.size() > skipped ? journal_.size() - skipped : 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (journal_[i].find(shortId) != std::string::npos) found.push_back(journal_[i]);
  }
  return found;
}

// The index counts visible notes only: with the second of three hidden, 1 is the third. The
// reference points into the model's list and does not outlast a note being added.
ModelNote& World::visibleNote(int index) {
  int seen = 0;
  for (auto& note : model.notes) {
    if (!note.hidden && seen++ == index) return note;
  }
  fail("no visible note " + std::to_string(index));
}

std::string World::focus(const ModelNote& note) {
  std::string window;
  require(
      [&] {
        window = program.windowOf(note.uuid);
        return !window.empty();
      },
      "the window of " + note.uuid + " is not shown");
  require(
      [&] {
        // Activated again on each try, and the focus is then asked for separately, since keys go
        // to the window that has it.
        testing::xdotool({"windowactivate", "--sync", window});
        return testing::waitUntil([&] { return testing::xdotool({"getwindowfocus"}) == window; },
                                  2000ms);
      },
      "the window of " + note.uuid + " did not take the keyboard");
  return window;
}

testing::Accessible World::application() {
  // Kept between calls, but a restarted program has another pid and must be looked up anew.
  if (applicationPid_ != program.pid() || !application_) {
    application_ = testing::Accessible::application(program.pid());
    applicationPid_ = program.pid();
    if (!application_) fail("the program is not on the accessibility bus");
  }
  return application_;
}

void World::expectShown(const ModelNote& note) {
  // A screen reader reads the text without the picture.
  const std::string& want = note.text;
  const std::string title = std::string(kTitlePrefix) + note.uuid.substr(0, 8);
  // Stays if no try finds a text, so the failure tells a missing window from a wrong text;
  // otherwise the last text read is told.
  std::string shown = "(no text)";
  const bool agreed = testing::waitUntil(
      [&] {
        const testing::Accessible window = application().child(title);
        const auto texts = window ? window.findAll([](const testing::Accessible& o) {
          return o.roleName() == "text";
        })
                                  : std::vector<testing::Accessible>();
        const testing::Accessible text = texts.empty() ? testing::Accessible() : texts.front();
        if (text) shown = text.text();
        // Not found: the application is looked up afresh next time.
        if (!text) application_ = testing::Accessible();
        return text && shown == want;
      },
      kDeadline);
  if (!agreed) {
    std::string windows;
    for (const auto& id : testing::searchWindows(
             {"--all", "--onlyvisible", "--pid", std::to_string(program.pid())})) {
      windows += " \"" + testing::xdotool({"getwindowname", id}) + "\"";
    }
    fail(note.uuid + " shows " + json(shown).dump() + ", not " + json(want).dump() +
         "\nthe program's windows:" + windows);
  }
}

// Call it before the model knows the note: it is found as the shown window that matches no uuid in
// the model. The window gives only the start of the uuid, so the whole is then read from the data
// file. The reference returned holds until the list of notes grows again.
ModelNote& World::learnNewNote(const std::string& category) {
  std::string shortId;
  require(
      [&] {
        for (const std::string& id : program.shownNotes()) {
          const bool known =
              std::any_of(model.notes.begin(), model.notes.end(),
                          [&](const ModelNote& n) { return n.uuid.rfind(id, 0) == 0; });
          if (!known) shortId = id;
        }
        return !shortId.empty();
      },
      "no window came for the new note");
  std::string uuid;
  require(
      [&] {
        json data = readData();
        if (!data.is_object()) return false;
        for (const auto& note : data.value("notes", json::array())) {
          const std::string id = note.value("uuid", "");
          if (id.rfind(shortId, 0) == 0) uuid = id;
        }
        return !uuid.empty();
      },
      "the new note " + shortId + " never reached the data file");
  ModelNote note;
  note.uuid = uuid;
  note.category = category;
  model.notes.push_back(note);
  return model.notes.back();
}

void World::settle() {
  settled = model;
  // Cleared before the texts are recorded, so each note starts again with just its present text.
  textsSinceSettled.clear();
  recordTexts();
}

void World::recordTexts() {
  for (const auto& note : model.notes) {
    auto& texts = textsSinceSettled[note.uuid];
    // Only a change from the last text is added: a note that went from "a" to "b" and back has
    // three entries.
    if (texts.empty() || texts.back() != note.text) texts.push_back(note.text);
  }
}

json World::readData() const {
  auto parsed = backend::parseJson(testing::readFile(program.dataPath()));
  // Text that does not parse gives a null value, which waits that test is_object() take as not yet
  // and read again.
  return parsed.ok() ? parsed.value() : json();
}

void World::startProgram(const std::vector<std::string>& options) {
  // The model must already match the data file, as the windows that come up are held against it.
  program.start(options);
  // A start points the middle click by the stored state.
  model.middleClickHides = model.allVisible;
  expectWindows();
}

void World::expectWindows() {
  std::vector<std::string> expected;
  for (const ModelNote* note : model.visibleNotes()) expected.push_back(note->uuid.substr(0, 8));
  // The lists are compared whole, and set_difference needs both in order, so this relies on
  // shownNotes giving its ids sorted.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> shown;
  if (testing::waitUntil(
          [&] {
            shown = program.shownNotes();
            return shown == expected;
          },
          kDeadline)) {
    return;
  }
  const auto list = [](const std::vector<std::string>& ids) {
    std::string all;
    for (const auto& id : ids) all += " " + id;
    return all;
  };
  std::vector<std::string> missing, extra;
  // Told from the last look: with a and b expected and b and c shown, a is missing and c is extra.
  std::set_difference(expected.begin(), expected.end(), shown.begin(), shown.end(),
                      std::back_inserter(missing));
  std::set_difference(shown.begin(), shown.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  fail("the note windows shown are not the model's\n  missing:" + list(missing) +
       "\n  not in the model:" + list(extra));
}

}  // namespace quillora::soak
