// The Settings dialog, driven through the accessibility bus as a screen reader user does.
#include "main/tray_labels.h"
#include "quillora/backend/category_order.h"
#include "soak/actions.h"
#include "support/x_windows.h"

namespace quillora::soak {
namespace {

using nlohmann::json;
using testing::Accessible;

bool always(const World&) { return true; }

// The categories in the order the user sees them, by name: their ids are the program's own,
// new in each run, so choosing by id would not replay from a seed.
std::vector<std::string> shownCategories(const World& world) {
  return backend::sortedCategoryIds(world.model.categoriesJson());
}

// A category the user may delete: not the default one, and never the last.
std::vector<std::string> deletable(const World& world) {
  std::vector<std::string> ids;
  if (world.model.categories.size() < 2) return ids;
  for (const auto& id : shownCategories(world)) {
    if (id != world.model.defaultCategory) ids.push_back(id);
  }
  return ids;
}

std::string chooseCategory(World& world) {
  const auto ids = shownCategories(world);
  return ids[world.pick(static_cast<int>(ids.size()))];
}

void rename(World& world, const Accessible& dialog, const std::string& id) {
  const std::string from = world.model.categories[id];
  const std::string to = world.fresh("Cat");
  world.log("  rename category " + from + " to " + to);
  const Accessible field = dialog.waitFor(from + ": name");
  if (!field || !field.setText(to)) fail("no name field for " + from);
  // Saved with the next save, whatever it is.
  world.model.categories[id] = to;
  if (!dialog.waitFor(to + ": name")) fail("the rename did not take");
}

void addCategory(World& world, const Accessible& dialog) {
  world.log("  add a category");
  const Accessible add = dialog.waitFor("Add Category");
  if (!add || !add.act("click")) fail("no Add Category button");
  // Saved at once, under an id of the program's.
  std::string id;
  require(
      [&] {
        json data = world.readData();
        if (!data.is_object()) return false;
        const json categories = data.value("categories", json::object());
        for (const auto& [stored, category] : categories.items()) {
          if (!world.model.categories.contains(stored)) id = stored;
        }
        return !id.empty();
      },
      "the new category was not saved");
  world.model.categories[id] = "New Category";
  rename(world, dialog, id);
}

void deleteCategory(World& world, const Accessible& dialog) {
  const auto ids = deletable(world);
  if (ids.empty()) return addCategory(world, dialog);
  const std::string id = ids[world.pick(static_cast<int>(ids.size()))];
  const std::string name = world.model.categories[id];
  world.log("  delete category " + name);
  const Accessible button = dialog.waitFor(name + ": delete");
  if (!button || !button.act("click")) fail("no delete button for " + name);
  // The question runs a loop of its own, in which the accessibility bus goes unanswered: it is
  // answered at the keyboard.
  std::string question;
  require(
      [&] {
        question = testing::findWindow(world.program.pid(), "");
        return !question.empty();
      },
      "no question before deleting " + name);
  require([&] { return testing::pressIn(question, "Tab"); }, "the question took no key");
  require([&] { return testing::pressIn(question, "Return"); }, "the question took no key");
  require([&] { return testing::findWindow(world.program.pid(), "").empty(); },
          "the question stayed");
  // The notes of the category keep its id, as the program keeps it.
  world.model.categories.erase(id);
  require([&] { return !dialog.find(name + ": name"); }, "the category's row stayed");
}

void iconSet(World& world, const Accessible& dialog) {
  static const char* const kSets[] = {"default", "set-1", "set-2"};
  const int index = world.pick(3);
  world.log(std::string("  icon set ") + kSets[index]);
  const Accessible list = dialog.waitFor("Icon set");
  if (!list || !list.select(index)) fail("no icon set list");
  world.model.iconSet = kSets[index];
  require([&] { return world.readData()["properties"].value("icon_set", "") == kSets[index]; },
          "the icon set was not saved at once");
}

void settings(World& world) {
  const bool fromNote = !world.model.visibleNotes().empty() && world.chance(30);
  world.log(fromNote ? "Settings from a note's menu" : "Settings from the tray");
  if (fromNote && openNoteMenu(world, world.focus(chooseVisible(world)))) {
    testing::xdotool({"key", "--delay", "5", "Down", "Down", "Down", "Return"});
  } else {
    world.program.click(app::labels::kSettings);
  }
  require([&] { return !testing::findWindow(world.program.pid(), "Settings").empty(); },
          "no Settings dialog");
  const Accessible dialog = world.application().waitFor("Settings");
  if (!dialog) fail("the Settings dialog is not on the accessibility bus");
  switch (world.pick(4)) {
    case 0:
      rename(world, dialog, chooseCategory(world));
      break;
    case 1:
      addCategory(world, dialog);
      break;
    case 2:
      deleteCategory(world, dialog);
      break;
    default:
      iconSet(world, dialog);
  }
  const Accessible ok = dialog.find("OK");
  if (!ok || !ok.act("click")) fail("no OK button");
  require([&] { return testing::findWindow(world.program.pid(), "Settings").empty(); },
          "the Settings dialog stayed");
}

}  // namespace

std::vector<ActionKind> settingsActions() { return {{"Settings", 3, always, settings}}; }

}  // namespace quillora::soak
