// The tray menu's items, clicked through its D-Bus menu as a tray host does.
#include <signal.h>

#include <set>

#include "main/note_list_labels.h"
#include "main/tray_labels.h"
#include "quillora/backend/json_writer.h"
#include "soak/actions.h"
#include "soak/checks.h"
#include "support/x_windows.h"

namespace quillora::soak {
namespace {

namespace labels = app::labels;
using nlohmann::json;

bool always(const World&) { return true; }
bool anyNote(const World& world) { return !world.model.notes.empty(); }

void newNote(World& world) {
  world.log("New Note from the tray");
  world.program.click(labels::kNewNote);
  world.learnNewNote(world.model.defaultCategory);
}

void showAllFromTray(World& world) {
  world.log("Show All from the tray");
  world.program.click(labels::kShowAll);
  world.model.showAll();
  world.expectWindows();
}

void hideAllFromTray(World& world) {
  world.log("Hide All from the tray");
  world.program.click(labels::kHideAll);
  world.model.hideAll();
  world.expectWindows();
}

void toggleByMiddleClick(World& world) {
  world.log("a middle click on the tray icon");
  if (!world.program.tray().secondaryActivate()) fail("the tray icon took no middle click");
  world.model.middleClickHides ? world.model.hideAll() : world.model.showAll();
  world.expectWindows();
}

void setAllLocked(World& world, bool locked) {
  world.program.click(locked ? labels::kLockAll : labels::kUnlockAll);
  for (auto& note : world.model.notes) note.locked = locked;
  // Saved at once, for hidden notes too.
  require(
      [&] {
        json data = world.readData();
        if (!data.is_object()) return false;
        for (const auto& note : data.value("notes", json::array())) {
          if (note.value("properties", json::object()).value("locked", !locked) != locked) {
            return false;
          }
        }
        return true;
      },
      "Lock All or Unlock All was not saved");
}

void lockAll(World& world) {
  world.log("Lock All from the tray");
  setAllLocked(world, true);
}

void unlockAll(World& world) {
  world.log("Unlock All from the tray");
  setAllLocked(world, false);
}

// The path typed into the file chooser, checked on the accessibility bus before it is taken.
bool chooseFile(World& world, const std::string& title, const std::string& path) {
  testing::Accessible dialog;
  return testing::chooseInFileDialog(world.program.process(), title, path, [&] {
    if (!dialog) dialog = world.application().child(title);
    return dialog && dialog.find([&](const testing::Accessible& field) {
      return field.editable() && field.text() == path;
    });
  });
}

void fromNoteList(World& world) {
  const int index = world.pick(static_cast<int>(world.model.notes.size()));
  ModelNote& note = world.model.notes[index];
  world.log("the tray's note list: entry " + std::to_string(index) + ", " + note.uuid);
  const std::string label = world.model.noteListLabels()[index];
  // The list takes a note's text when the note is left: text typed into the note that still has
  // the keyboard may not be in it yet.
  std::set<std::string> accepted{label};
  for (const std::string& text : world.textsSinceSettled[note.uuid]) {
    accepted.insert(app::noteListLabel(text, note.hidden));
  }
  std::string seen;
  require(
      [&] {
        const testing::MenuEntry root = world.program.tray().layout();
        const testing::MenuEntry* list = testing::TrayClient::find(root, labels::kNoteList);
        seen.clear();
        for (const auto& child :
             list != nullptr ? list->children : std::vector<testing::MenuEntry>{}) {
          seen += "\n  " + child.label;
        }
        if (list == nullptr || static_cast<int>(list->children.size()) <= index) return false;
        const testing::MenuEntry& entry = list->children[index];
        // The list is rebuilt when notes change: an id read just before that is gone, and a tray
        // host reads the new layout before the next click.
        return accepted.contains(entry.label) && world.program.tray().click(entry.id);
      },
      "the note list has no entry " + label + " at " + std::to_string(index) +
          " that takes a click; it has" + seen);
  note.hidden = false;
  world.expectWindows();
}

void exportData(World& world) {
  // What is exported is the data file as it is: first everything is saved.
  quietPoint(world);
  const std::string target = world.files.file(world.fresh("export") + ".json");
  world.log("Export Data to " + target);
  world.program.click(labels::kExportData);
  if (!chooseFile(world, "Export Data", target)) {
    fail("the export's file chooser did not take " + target);
  }
  require(
      [&] {
        const std::string exported = testing::readFile(target);
        return !exported.empty() && exported == testing::readFile(world.program.dataPath());
      },
      "the export is not the data file");
}

void importData(World& world) {
  json notes = json::array();
  std::vector<ModelNote*> plain;
  for (auto& note : world.model.notes) {
    if (!note.picture) plain.push_back(&note);
  }
  const std::string changedText = world.fresh("imp") + " " + world.someText(10);
  ModelNote* changed = plain.empty() ? nullptr : plain[world.pick(static_cast<int>(plain.size()))];
  if (changed != nullptr) notes.push_back({{"uuid", changed->uuid}, {"body", changedText}});
  ModelNote added;
  added.uuid = newUuid(world);
  added.text = world.fresh("new") + " " + world.someText(10);
  notes.push_back({{"uuid", added.uuid}, {"body", added.text}});
  const std::string source = world.files.file(world.fresh("import") + ".json");
  testing::writeFile(source, json{{"notes", notes}}.dump());
  world.log("Import Data of " + source + ": " + json{{"notes", notes}}.dump());
  world.program.click(labels::kImportData);
  if (!chooseFile(world, "Import Data", source)) {
    fail("the import's file chooser did not take " + source);
  }
  if (changed != nullptr) changed->text = changedText;
  const std::string changedUuid = changed != nullptr ? changed->uuid : "";
  // The notes may move in memory from here on.
  world.model.notes.push_back(added);
  // The merge shows every note by the note set, not by the tray's Show All: the middle click
  // stays as it was.
  const bool middleClickHides = world.model.middleClickHides;
  world.model.showAll();
  world.model.middleClickHides = middleClickHides;
  world.expectWindows();
  if (ModelNote* note = world.model.find(changedUuid)) world.expectShown(*note);
  world.expectShown(world.model.notes.back());
}

}  // namespace

std::vector<ActionKind> trayActions() {
  return {
      {"tray: New Note", 3, always, newNote},
      {"tray: Show All", 3, always, showAllFromTray},
      {"tray: Hide All", 2, always, hideAllFromTray},
      {"tray: middle click", 1, always, toggleByMiddleClick},
      {"tray: Lock All", 2, anyNote, lockAll},
      {"tray: Unlock All", 2, anyNote, unlockAll},
      {"tray: a note from the note list", 4, anyNote, fromNoteList},
      {"tray: Export Data", 1, always, exportData},
      {"tray: Import Data", 1, always, importData},
  };
}

}  // namespace quillora::soak
