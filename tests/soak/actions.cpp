/*
 * Turns a point measured from a window's edges into a real mouse position, and joins the action
 * kinds of all groups into one list. A click on a note's menu button goes through pointInto, which
 * works out screen coordinates, to pointAt, which moves the mouse and counts a hit or a miss. The
 * click is sent only after a hit.
 */
#include "soak/actions.h"

#include <cstdio>

#include "e2e/window_geometry.h"
#include "support/x_windows.h"

namespace quillora::soak {

bool anyVisible(const World& world) { return !world.model.visibleNotes().empty(); }

// Needs at least one visible note, which anyVisible tells beforehand.
ModelNote& chooseVisible(World& world) {
  return world.visibleNote(world.pick(static_cast<int>(world.model.visibleNotes().size())));
}

std::string newUuid(World& world) {
  // The text takes 8 + 16 + 12 = 36 characters and a closing zero, so 40 bytes hold it.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-50a6-4000-8000-%012x", world.pick(1 << 30),
                world.pick(1 << 30));
  return text;
}

bool pointInto(World& world, const std::string& window, int x, int y, bool fromRight) {
  const testing::Geometry g = testing::geometryOf(window);
  // With g.x 100 and width 300, x = 55 from the right gives 345; with g.y 50 and height 200, y =
  // -10 gives 240.
  return pointAt(world, window, fromRight ? g.x + g.width - x : g.x + x,
                 y < 0 ? g.y + g.height + y : g.y + y);
}

bool pointAt(World& world, const std::string& window, int atX, int atY) {
  // Off the screen (a note moved or cascaded low) no pointer reaches it.
  bool over = atX >= 0 && atY >= 0 && atX < kScreenWidth && atY < kScreenHeight;
  if (over) {
    testing::xdotool({"mousemove", std::to_string(atX), std::to_string(atY)});
    // Another window there (one kept on top, or one that came after the raise) takes the click.
    over = pointerIsOver(window);
  }
  ++(over ? world.pointer.landed : world.pointer.missed);
  return over;
}

bool openNoteMenu(World& world, const std::string& window) {
  if (!pointInto(world, window, 55, 16, true)) return false;
  testing::xdotool({"click", "1"});
  require(
      [&] { return !testing::findWindow(world.program.pid(), world.program.menuTitle()).empty(); },
      "the note's menu did not open");
  return true;
}

const std::vector<ActionKind>& actionKinds() {
  static const std::vector<ActionKind> all = [] {
    std::vector<ActionKind> kinds;
    for (auto part : {noteActions, trayActions, settingsActions, outsideActions, lifeActions}) {
      for (const ActionKind& kind : part()) kinds.push_back(kind);
    }
    return kinds;
  }();
  return all;
}

}  // namespace quillora::soak
