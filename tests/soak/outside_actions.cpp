// The data file changed by others: a sync engine bringing the other computer's notes, and the
// conflict copies it leaves when it could not merge.
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "quillora/backend/json_writer.h"
#include "soak/actions.h"
#include "soak/checks.h"

namespace quillora::soak {
namespace {

using nlohmann::json;

bool always(const World&) { return true; }

// Written in the program's writing form, as the other computer's program wrote it, to a file
// of the engine's own and renamed over `path`.
void writeAsEngine(World& world, const std::string& path, const json& document) {
  auto bytes = backend::encodeJson(document);
  if (!bytes.ok()) fail("the outside document cannot be encoded");
  const std::string incoming = world.program.configFolder() + "/.syncthing.incoming.tmp";
  testing::writeFile(incoming, bytes.value());
  std::filesystem::rename(incoming, path);
}

// The other computer made its change after every change here: its time is a few seconds
// ahead, as the data file writes times (local, to the second).
std::string outsideTime() {
  const std::time_t later = std::time(nullptr) + 5;
  std::tm local{};
  localtime_r(&later, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

json noteObject(const ModelNote& note) {
  return {{"uuid", note.uuid},
          {"body", note.text},
          {"cat", note.category},
          {"last_modified", outsideTime()},
          {"properties", {{"position", {600, 500}}, {"size", {300, 200}}}}};
}

// The document as the program last saved it, once everything is saved. Its categories are the
// program's as they stand: a deletion or a font may wait for the next save, and the other
// computer had them already.
json settledDocument(World& world) {
  quietPoint(world);
  json document = world.readData();
  if (!document.is_object()) fail("the data file cannot be read");
  const json stored = document.value("categories", json::object());
  json categories = json::object();
  for (const auto& [id, category] : stored.items()) {
    if (!world.model.categories.contains(id)) continue;
    categories[id] = category;
    if (const auto look = world.model.looks.find(id); look != world.model.looks.end()) {
      categories[id].update(look->second);
    }
  }
  document["categories"] = categories;
  return document;
}

void waitForMerge(World& world) {
  world.expectWindows();
  checkNoteList(world);
}

void changeOutside(World& world) {
  json document = settledDocument(world);
  json& notes = document["notes"];
  std::string what;
  // A file that shares no note with ours is taken for another one: its notes are added and none
  // of ours is deleted. So the last note is never deleted from outside here.
  const int kind = world.model.notes.empty() ? 0 : world.pick(3);
  switch (kind == 2 && world.model.notes.size() == 1 ? 0 : kind) {
    case 0: {
      ModelNote added;
      added.uuid = newUuid(world);
      added.text = world.fresh("ext") + " " + world.someText(10);
      notes.push_back(noteObject(added));
      world.model.notes.push_back(added);
      what = "a note added: " + added.uuid;
      break;
    }
    case 1: {
      const int index = world.pick(static_cast<int>(notes.size()));
      ModelNote& note = world.model.notes[index];
      if (note.picture) return changeOutside(world);
      note.text = world.fresh("ext") + " " + world.someText(10);
      notes[index]["body"] = note.text;
      notes[index]["last_modified"] = outsideTime();
      what = "a note changed: " + note.uuid;
      break;
    }
    default: {
      const int index = world.pick(static_cast<int>(notes.size()));
      what = "a note deleted: " + world.model.notes[index].uuid;
      world.model.remove(world.model.notes[index].uuid);
      notes.erase(index);
    }
  }
  world.log("the data file replaced from outside, " + what);
  writeAsEngine(world, world.program.dataPath(), document);
  waitForMerge(world);
}

void conflictCopy(World& world) {
  json document = settledDocument(world);
  ModelNote added;
  added.uuid = newUuid(world);
  added.text = world.fresh("copy") + " " + world.someText(10);
  document["notes"].push_back(noteObject(added));
  char name[80];
  std::snprintf(name, sizeof name, "quillora.sync-conflict-20260101-%06d-SOAKDEV",
                world.pick(1000000));
  world.log(std::string("a conflict copy ") + name + " with a note added: " + added.uuid);
  writeAsEngine(world, world.program.configFolder() + "/" + name, document);
  world.model.notes.push_back(added);
  waitForMerge(world);
  const std::string copy = world.program.configFolder() + "/" + name;
  require([&] { return !testing::fileExists(copy); }, "the conflict copy stayed beside the file");
}

}  // namespace

std::vector<ActionKind> outsideActions() {
  return {
      {"outside change", 3, always, changeOutside},
      {"conflict copy", 1, always, conflictCopy},
  };
}

}  // namespace quillora::soak
