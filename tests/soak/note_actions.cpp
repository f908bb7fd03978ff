// What a user does in a note window: typing and editing, pictures, the buttons, the menu and
// the handles.
#include <algorithm>
#include <functional>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "e2e/window_geometry.h"
#include "quillora/backend/category_order.h"
#include "soak/actions.h"
#include "support/x_windows.h"

namespace quillora::soak {
namespace {

using testing::xdotool;

void keys(const std::vector<std::string>& names) {
  std::vector<std::string> command = {"key", "--delay", "5"};
  command.insert(command.end(), names.begin(), names.end());
  xdotool(command);
}

void repeatKey(const std::string& name, int count) {
  xdotool({"key", "--delay", "5", "--repeat", std::to_string(count), name});
}

// Types `text` as a user does; a line break is the Return key.
void typeText(const std::string& text, const char* delay = "5") {
  std::size_t at = 0;
  for (std::size_t end; at <= text.size(); at = end + 1) {
    end = std::min(text.find('\n', at), text.size());
    if (end > at) xdotool({"type", "--delay", delay, "--", text.substr(at, end - at)});
    if (end < text.size()) xdotool({"key", "Return"});
  }
}

// Clicks a point of the window; false when another window covers it.
bool clickAt(World& world, const std::string& window, bool fromRight, int x, int y) {
  if (!pointInto(world, window, x, y, fromRight)) return false;
  xdotool({"click", "1"});
  return true;
}

// Gives the note the keyboard with a click into its text, as a user about to type does (the
// window alone when the text is covered), the cursor at the end.
void intoText(World& world, const ModelNote& note) {
  const std::string window = world.focus(note);
  if (pointInto(world, window, 40, 60)) xdotool({"click", "1"});
  keys({"ctrl+End"});
}

void type(World& world) {
  ModelNote& note = chooseVisible(world);
  const std::string text = world.someText(12);
  world.log("type " + nlohmann::json(text).dump() + " into " + note.uuid);
  intoText(world, note);
  typeText(text);
  if (!note.locked) note.append(text);
  world.expectShown(note);
}

void eraseAtEnd(World& world, ModelNote& note, int count) {
  intoText(world, note);
  repeatKey("BackSpace", count);
  if (!note.locked) note.eraseAtEnd(count);
  world.expectShown(note);
}

void backspace(World& world) {
  ModelNote& note = chooseVisible(world);
  const int count = 1 + world.pick(6);
  world.log("backspace " + std::to_string(count) + " in " + note.uuid);
  eraseAtEnd(world, note, count);
}

void cutToStart(World& world) {
  ModelNote& note = chooseVisible(world);
  // The characters after the picture, or all of them.
  const int after = note.picture ? note.shownLength() - *note.picture - 1 : note.shownLength();
  if (after < 1) return type(world);
  const int count = 1 + world.pick(std::min(after, 8));
  world.log("cut the last " + std::to_string(count) + " and paste them at the start of " +
            note.uuid);
  intoText(world, note);
  repeatKey("shift+Left", count);
  keys({"ctrl+x", "ctrl+Home", "ctrl+v"});
  if (!note.locked) note.moveTailToStart(count);
  world.expectShown(note);
}

void undoRedo(World& world) {
  ModelNote& note = chooseVisible(world);
  world.log("undo and redo in " + note.uuid);
  world.focus(note);
  keys({"ctrl+z", "ctrl+shift+z"});
  world.expectShown(note);
}

void undoTypedWord(World& world) {
  ModelNote& note = chooseVisible(world);
  std::string word;
  for (int i = 1 + world.pick(6); i >= 0; --i) word += static_cast<char>('a' + world.pick(26));
  world.log("type " + word + " in " + note.uuid + ", undo it, redo it");
  intoText(world, note);
  // An undo or redo ends the step before it: the word is a step of its own.
  keys({"ctrl+z", "ctrl+shift+z", "ctrl+End"});
  typeText(word, "0");
  keys({"ctrl+z"});
  world.expectShown(note);
  keys({"ctrl+shift+z"});
  if (!note.locked) note.append(word);
  world.expectShown(note);
}

bool crowded(const World& world) { return world.model.visibleNotes().size() > 40; }

bool visibleWithoutPicture(const World& world) {
  for (const ModelNote* note : world.model.visibleNotes()) {
    if (!note->picture) return true;
  }
  return false;
}

bool visibleWithPicture(const World& world) {
  for (const ModelNote* note : world.model.visibleNotes()) {
    if (note->picture) return true;
  }
  return false;
}

// The model's visible notes that `wanted` picks, one of them chosen.
template <typename Wanted>
ModelNote& chooseVisibleWhere(World& world, Wanted wanted) {
  std::vector<ModelNote*> candidates;
  for (auto& note : world.model.notes) {
    if (!note.hidden && wanted(note)) candidates.push_back(&note);
  }
  return *candidates[world.pick(static_cast<int>(candidates.size()))];
}

// The note's text takes typing exactly when the model has it unlocked.
void expectLockShown(World& world, const ModelNote& note) {
  require(
      [&] {
        const testing::Accessible window =
            world.application().child(std::string(kTitlePrefix) + note.uuid.substr(0, 8));
        return window && window.waitForRole("text").editable() == !note.locked;
      },
      std::string("the note's text did not become ") + (note.locked ? "read-only" : "editable"));
}

void pastePicture(World& world) {
  ModelNote& note = chooseVisibleWhere(world, [](const ModelNote& n) { return !n.picture; });
  world.log("paste a picture at the end of " + note.uuid);
  const std::string picture = world.files.file("copied.png");
  if (!testing::fileExists(picture)) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
    gdk_pixbuf_fill(pixbuf, 0x3060c0ff);
    const bool saved = gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    if (!saved) fail("the picture could not be made");
  }
  // Another program holds the picture on the clipboard, as long as it runs.
  TempDir clipOutput;
  ChildProcess clip(
      {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", picture}, {},
      clipOutput.path());
  require(
      [&] {
        return testing::runCommand({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"})
                   .find("image/png") != std::string::npos;
      },
      "xclip did not take the clipboard");
  intoText(world, note);
  keys({"ctrl+v"});
  if (note.locked) {
    // Unlocked and locked again by keys that come after the paste: once both are seen, the
    // paste was handled while the picture was still offered (the next quiet point finds any
    // picture it took in the file).
    note.locked = false;
    keys({"ctrl+l"});
    expectLockShown(world, note);
    note.locked = true;
    keys({"ctrl+l"});
    expectLockShown(world, note);
    return world.expectShown(note);
  }
  note.picture = note.shownLength();
  // A picture is saved as soon as it is in.
  require(
      [&] {
        nlohmann::json data = world.readData();
        if (!data.is_object()) return false;
        for (const auto& stored : data.value("notes", nlohmann::json::array())) {
          if (stored.value("uuid", "") == note.uuid) {
            return stored.value("properties", nlohmann::json::object()).value("has_image", false);
          }
        }
        return false;
      },
      "the pasted picture was not saved");
}

void deletePicture(World& world) {
  ModelNote& note =
      chooseVisibleWhere(world, [](const ModelNote& n) { return n.picture.has_value(); });
  const int count = note.shownLength() - *note.picture;
  world.log("delete the picture of " + note.uuid + " with the " + std::to_string(count) +
            " characters from it to the end");
  eraseAtEnd(world, note, count);
}

void newNoteByKey(World& world) {
  ModelNote& from = chooseVisible(world);
  const bool button = world.chance(50);
  world.log(std::string("new note from ") + from.uuid +
            (button ? " with its + button" : " with Ctrl+N"));
  const std::string window = world.focus(from);
  if (!button || !clickAt(world, window, true, 18, 16)) keys({"ctrl+n"});
  world.learnNewNote(from.category);
}

void deleteNote(World& world) {
  ModelNote& note = chooseVisible(world);
  const bool button = world.chance(50);
  const bool yes = world.chance(60);
  world.log(std::string("delete ") + note.uuid + (button ? " with its button" : " with Ctrl+W") +
            ", answering " + (yes ? "Delete" : "Cancel"));
  const std::string window = world.focus(note);
  if (!button || !clickAt(world, window, false, 18, 16)) keys({"ctrl+w"});
  std::string question;
  require(
      [&] {
        question = testing::findWindow(world.program.pid(), "");
        return !question.empty();
      },
      "no question before deleting");
  if (yes) {
    require([&] { return testing::pressIn(question, "Tab"); }, "the question took no key");
    require([&] { return testing::pressIn(question, "Return"); }, "the question took no key");
  } else {
    require([&] { return testing::pressIn(question, "Escape"); }, "the question took no key");
  }
  require([&] { return testing::findWindow(world.program.pid(), "").empty(); },
          "the question stayed");
  if (yes) world.model.remove(note.uuid);
  world.expectWindows();
}

// Picks the `downs`-th item of the note's menu; false when another window covers its button.
bool menuItem(World& world, const ModelNote& note, int downs) {
  const std::string window = world.focus(note);
  if (!openNoteMenu(world, window)) {
    world.log("  its menu button is covered: not done");
    return false;
  }
  keys(std::vector<std::string>(downs, "Down"));
  keys({"Return"});
  require(
      [&] { return testing::findWindow(world.program.pid(), world.program.menuTitle()).empty(); },
      "the note's menu stayed");
  return true;
}

void hideFromMenu(World& world) {
  ModelNote& note = chooseVisible(world);
  world.log("hide " + note.uuid + " from its menu");
  if (!menuItem(world, note, 2)) return;
  note.hidden = true;
  world.model.allVisible = false;
  world.expectWindows();
}

void alwaysOnTop(World& world) {
  ModelNote& note = chooseVisible(world);
  world.log("always on top " + std::string(note.onTop ? "off" : "on") + " for " + note.uuid);
  if (!menuItem(world, note, 1)) return;
  note.onTop = !note.onTop;
  const std::string window = world.program.windowOf(note.uuid);
  require(
      [&] {
        const bool above = testing::runCommand({"xprop", "-id", window, "_NET_WM_STATE"})
                               .find("_NET_WM_STATE_ABOVE") != std::string::npos;
        return above == note.onTop;
      },
      "the window manager was not told of always on top");
}

void chooseCategory(World& world) {
  ModelNote& note = chooseVisible(world);
  const auto ids = backend::sortedCategoryIds(world.model.categoriesJson());
  const int index = world.pick(static_cast<int>(ids.size()));
  world.log("category " + world.model.categories[ids[index]] + " for " + note.uuid);
  if (!menuItem(world, note, 4 + index)) return;
  note.category = ids[index];
  require(
      [&] {
        nlohmann::json data = world.readData();
        if (!data.is_object()) return false;
        for (const auto& stored : data.value("notes", nlohmann::json::array())) {
          if (stored.value("uuid", "") == note.uuid)
            return stored.value("cat", "") == note.category;
        }
        return false;
      },
      "the category was not saved at once");
}

void lock(World& world) {
  ModelNote& note = chooseVisible(world);
  const bool button = world.chance(50);
  world.log(std::string(note.locked ? "unlock " : "lock ") + note.uuid +
            (button ? " with its button" : " with Ctrl+L"));
  const std::string window = world.focus(note);
  if (!button || !clickAt(world, window, true, 90, 16)) keys({"ctrl+l"});
  note.locked = !note.locked;
  expectLockShown(world, note);
}

// Drags a point of the window by (dx, dy) with the mouse, as a user does; false when another
// window covers the point.
// Holds the button down until `arrived`: the window manager takes the pointer only once the
// program asked it to, and motion before that is lost, so the last step is made again until
// the window follows.
bool drag(World& world, const std::string& window, int x, int y, int dx, int dy, bool fromRight,
          const std::function<bool()>& arrived) {
  if (!pointInto(world, window, x, y, fromRight)) return false;
  const testing::Geometry g = testing::geometryOf(window);
  x = fromRight ? g.x + g.width - x : g.x + x;
  y = y < 0 ? g.y + g.height + y : g.y + y;
  xdotool({"mousedown", "1"});
  for (int step = 1; step <= 4; ++step) {
    xdotool({"mousemove", std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)});
  }
  const bool followed = testing::waitUntil(
      [&] {
        if (arrived()) return true;
        xdotool({"mousemove", std::to_string(x + dx + 1), std::to_string(y + dy)});
        xdotool({"mousemove", std::to_string(x + dx), std::to_string(y + dy)});
        return arrived();
      },
      kDeadline);
  if (!followed) {
    const testing::Geometry now = testing::geometryOf(window);
    fail("the window did not follow the drag: it is at " + std::to_string(now.x) + "," +
         std::to_string(now.y) + " " + std::to_string(now.width) + "x" +
         std::to_string(now.height) + ", was at " + std::to_string(g.x) + "," +
         std::to_string(g.y) + " " + std::to_string(g.width) + "x" + std::to_string(g.height) +
         "; the pointer: " + xdotool({"getmouselocation"}) + "; the window " + window);
  }
  xdotool({"mouseup", "1"});
  return true;
}

void move(World& world) {
  ModelNote& note = chooseVisible(world);
  const std::string window = world.focus(note);
  const testing::Geometry before = testing::geometryOf(window);
  // Kept on the screen; a note already (partly) off it is moved back towards it.
  const auto within = [](int wanted, int low, int high) {
    return std::clamp(wanted, std::min(low, high), std::max(low, high));
  };
  const int dx = within(world.pick(301) - 150, -before.x, kScreenWidth - before.x - before.width);
  const int dy = within(world.pick(301) - 150, -before.y, kScreenHeight - before.y - before.height);
  const bool bottom = world.chance(50);
  world.log("move " + note.uuid + " by " + std::to_string(dx) + "," + std::to_string(dy) +
            (bottom ? " by its bottom strip" : " by its top strip"));
  if (!pointInto(world, window, before.width / 2 - 30, bottom ? -8 : 12, false)) {
    return world.log("  the strip is covered: not moved");
  }
  const auto arrived = [&] {
    const testing::Geometry after = testing::geometryOf(window);
    return after.x == before.x + dx && after.y == before.y + dy;
  };
  if (!drag(world, window, before.width / 2 - 30, bottom ? -8 : 12, dx, dy, false, arrived)) {
    fail("the note did not move");
  }
}

void resize(World& world) {
  ModelNote& note = chooseVisible(world);
  const std::string window = world.focus(note);
  const testing::Geometry before = testing::geometryOf(window);
  // Not below the note's smallest size, nor beyond the screen when it fits there.
  const int width =
      std::clamp(before.width + world.pick(201) - 100, 260, std::max(260, kScreenWidth - before.x));
  const int height = std::clamp(before.height + world.pick(201) - 100, 180,
                                std::max(180, kScreenHeight - before.y));
  world.log("resize " + note.uuid + " to " + std::to_string(width) + "x" + std::to_string(height));
  if (!pointInto(world, window, 5, -5, true))
    return world.log("  the grip is covered: not resized");
  const auto arrived = [&] {
    const testing::Geometry after = testing::geometryOf(window);
    return after.width == width && after.height == height;
  };
  if (!drag(world, window, 5, -5, width - before.width, height - before.height, true, arrived)) {
    fail("the note did not take the size");
  }
}

}  // namespace

std::vector<ActionKind> noteActions() {
  return {
      {"type", 30, anyVisible, type},
      {"backspace", 10, anyVisible, backspace},
      {"cut and paste", 6, anyVisible, cutToStart},
      {"undo and redo", 4, anyVisible, undoRedo},
      {"undo a typed word", 4, anyVisible, undoTypedWord},
      {"paste a picture", 2, visibleWithoutPicture, pastePicture},
      {"delete a picture", 2, visibleWithPicture, deletePicture},
      {"new note from a note", 5, anyVisible, newNoteByKey},
      {"delete a note", 4, anyVisible, deleteNote},
      // New notes come more often than deletions: a crowd of windows would make each step
      // slower without finding more. Weighted to thin it out, not merely hold it (a session of
      // 10,000 actions grew to 150 windows with a weight of 12).
      {"delete a note of a crowd", 40, crowded, deleteNote},
      {"hide from the menu", 3, anyVisible, hideFromMenu},
      {"always on top", 2, anyVisible, alwaysOnTop},
      {"category from the menu", 3, anyVisible, chooseCategory},
      {"lock", 5, anyVisible, lock},
      {"move", 3, anyVisible, move},
      {"resize", 3, anyVisible, resize},
  };
}

}  // namespace quillora::soak
