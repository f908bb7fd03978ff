#pragma once

#include <vector>

#include "soak/world.h"

namespace quillora::soak {

// One kind of thing a user (or their desktop, or a sync engine) does. `run` does it through the
// door they use, keeps the model in step and waits until the program has taken it.
struct ActionKind {
  const char* name;
  int weight;
  bool (*possible)(const World&);
  void (*run)(World&);
};

// Every kind, grouped by where it happens.
std::vector<ActionKind> noteActions();
std::vector<ActionKind> trayActions();
std::vector<ActionKind> settingsActions();
std::vector<ActionKind> outsideActions();
std::vector<ActionKind> lifeActions();
const std::vector<ActionKind>& actionKinds();

// The display's size (with-display.sh).
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

// Shared by the kinds.
bool anyVisible(const World& world);
ModelNote& chooseVisible(World& world);
// A new note's uuid, made by the driver as another computer would.
std::string newUuid(World& world);
// Moves the mouse to a point of the window, (x, y) from its left or right edge and its top, or
// from its bottom when y is negative; false when another window covers it there (one kept on
// top, or one that came after the raise) or the point is off the screen.
bool pointInto(World& world, const std::string& window, int x, int y, bool fromRight = false);
// The same for a point of the screen that shows `window`.
bool pointAt(World& world, const std::string& window, int atX, int atY);
// Opens the note's menu with its button and waits for it; false when the button is covered.
bool openNoteMenu(World& world, const std::string& window);

}  // namespace quillora::soak
