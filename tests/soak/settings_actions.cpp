// The Settings dialog, driven through the accessibility bus as a screen reader user does.
#include <cstdio>
#include <map>
#include <optional>

#include "main/tray_labels.h"
#include "quillora/backend/category_order.h"
#include "quillora/settings/colour_choice.h"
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

// The categories whose rows can be told apart by their names: a row is found by its name (a
// kill can leave a category added but never renamed, so two may be "New Category").
std::vector<std::string> nameable(const World& world) {
  std::map<std::string, int> uses;
  for (const auto& [id, name] : world.model.categories) ++uses[name];
  std::vector<std::string> ids;
  for (const auto& id : shownCategories(world)) {
    if (uses[world.model.categories.at(id)] == 1) ids.push_back(id);
  }
  return ids;
}

// A category the user may delete: not the default one, and never the last.
std::vector<std::string> deletable(const World& world) {
  std::vector<std::string> ids;
  if (world.model.categories.size() < 2) return ids;
  for (const auto& id : nameable(world)) {
    if (id != world.model.defaultCategory) ids.push_back(id);
  }
  return ids;
}

bool newCategoryNamed(const World& world) {
  for (const auto& [id, name] : world.model.categories) {
    if (name == "New Category") return true;
  }
  return false;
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

void iconSet(World& world, const Accessible& dialog);

void addCategory(World& world, const Accessible& dialog) {
  // Its row would share its name with that one's.
  if (newCategoryNamed(world)) return iconSet(world, dialog);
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
  world.model.looks.erase(id);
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

// The chooser a button of the row opened, once it is on the accessibility bus.
Accessible chooser(World& world, const std::string& title) {
  require([&] { return !testing::findWindow(world.program.pid(), title).empty(); },
          "no " + title + " dialog");
  const Accessible dialog = world.application().waitForChild(title);
  if (!dialog) fail("the " + title + " dialog is not on the accessibility bus");
  return dialog;
}

// A chooser's Select or Cancel, which closes it.
void answer(World& world, const Accessible& dialog, const std::string& title,
            const std::string& button) {
  const Accessible pressed = dialog.waitFor(button);
  if (!pressed || !pressed.act("click")) fail("no " + button + " button in " + title);
  require([&] { return testing::findWindow(world.program.pid(), title).empty(); },
          "the " + title + " dialog stayed");
}

// A colour typed into the chooser's editor as its code, as a user who knows it does.
void colour(World& world, const Accessible& dialog, const std::string& id, bool background) {
  const std::string name = world.model.categories[id];
  const int red = world.pick(256), green = world.pick(256), blue = world.pick(256);
  char code[8];
  std::snprintf(code, sizeof code, "#%02x%02x%02x", red, green, blue);
  world.log(std::string("  ") + (background ? "background" : "text") + " colour of " + name + " " +
            code);
  const Accessible button =
      dialog.waitFor(name + (background ? ": background colour" : ": text colour"));
  if (!button || !button.act("click")) fail("no colour button for " + name);
  const std::string title = background ? "Pick a Background Color" : "Pick a Text Color";
  const Accessible picker = chooser(world, title);
  const Accessible custom = picker.waitFor("Custom color");
  if (!custom || !custom.act("activate")) fail("no Custom color button");
  const Accessible field = picker.waitFor("Color Name");
  if (!field || !field.setText(code) || !field.act("activate")) fail("the colour code was refused");
  answer(world, picker, title, "Select");
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const char* key = background ? "bgcolor_hsv" : "textcolor";
  const json stored = settings::colourJson(background ? settings::backgroundFromPicked(r, g, b)
                                                      : settings::textColourFromPicked(r, g, b));
  world.model.looks[id][key] = stored;
  // Saved at once.
  require(
      [&] {
        const json data = world.readData();
        if (!data.is_object()) return false;
        Model picked;
        picked.looks[id][key] = stored;
        return picked.lookDifferences(Model::fromDocument(data)).empty();
      },
      std::string("the ") + key + " of " + name + " was not saved at once as " + stored.dump());
}

// A face found by the chooser's search and a size typed into its field.
void font(World& world, const Accessible& dialog, const std::string& id) {
  // Faces of the fonts every machine here has, each the only one its words find, with the
  // description the chooser gives them.
  struct Face {
    const char* shown;
    const char* described;
  };
  static const Face kFaces[] = {
      {"DejaVu Sans Mono Bold Oblique", "DejaVu Sans Mono Bold Oblique"},
      {"DejaVu Serif Condensed Bold Italic", "DejaVu Serif Bold Italic Semi-Condensed"},
      {"C059 Bold Italic", "C059 Bold Italic"}};
  const Face& chosen = kFaces[world.pick(3)];
  const std::string face = chosen.shown;
  const std::string size = std::to_string(8 + world.pick(17));
  const std::string name = world.model.categories[id];
  world.log("  font of " + name + " " + face + " " + size);
  const Accessible button = dialog.waitFor(name + ": font");
  if (!button || !button.act("click")) fail("no font button for " + name);
  const std::string title = "Pick a Font";
  const Accessible picker = chooser(world, title);
  const Accessible search = picker.waitFor("Search");
  if (!search || !search.setText(face)) fail("the font search took no text");
  const Accessible sizeField = picker.waitForRole("spin button");
  if (!sizeField || !sizeField.setText(size) || !sizeField.act("activate")) {
    fail("the font size was refused");
  }
  // The face the search leaves alone is clicked where it shows, which lets Select be pressed,
  // again when the click came before the row was where it was seen.
  std::string window;
  require(
      [&] {
        window = testing::findWindow(world.program.pid(), title);
        return !window.empty();
      },
      "the " + title + " dialog went");
  const Accessible select = picker.waitFor("Select");
  bool covered = false;
  require(
      [&] {
        const auto cells =
            picker.findAll([](const Accessible& a) { return a.roleName() == "table cell"; });
        if (cells.size() != 1 || cells.front().name() != face) return false;
        const auto row = cells.front().extents();
        if (!row) return false;
        if (!pointAt(world, window, row->x + row->width / 2, row->y + row->height / 2)) {
          covered = true;
          return true;
        }
        testing::xdotool({"click", "1"});
        return testing::waitUntil([&] { return select.sensitive(); }, 2000ms);
      },
      "the font search did not show " + face + " alone, to be chosen");
  if (covered) {
    world.log("  the face is covered: not chosen");
    return answer(world, picker, title, "Cancel");
  }
  answer(world, picker, title, "Select");
  // Saved with the next save.
  world.model.looks[id]["font"] = std::string(chosen.described) + " " + size;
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
  const Accessible dialog = world.application().waitForChild("Settings");
  if (!dialog) fail("the Settings dialog is not on the accessibility bus");
  const int choice = world.pick(7);
  const auto named = nameable(world);
  // Each choice of a category is made only when there is one to choose.
  const std::string category =
      named.empty() ? "" : named[world.pick(static_cast<int>(named.size()))];
  const bool needsCategory = choice == 0 || (choice >= 3 && choice <= 5);
  switch (needsCategory && category.empty() ? 6 : choice) {
    case 0:
      rename(world, dialog, category);
      break;
    case 1:
      addCategory(world, dialog);
      break;
    case 2:
      deleteCategory(world, dialog);
      break;
    case 3:
      colour(world, dialog, category, true);
      break;
    case 4:
      colour(world, dialog, category, false);
      break;
    case 5:
      font(world, dialog, category);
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
