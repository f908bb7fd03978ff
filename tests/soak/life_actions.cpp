// The program's life on the desktop: closes from the window manager, signals and restarts,
// second launches and the command-line actions, and the quiet moments between.
#include <signal.h>

#include "quillora/backend/json_reader.h"
#include "soak/actions.h"
#include "soak/checks.h"
#include "support/x_windows.h"

namespace quillora::soak {
namespace {

bool always(const World&) { return true; }

void leave(World& world) {
  world.log("leave the notes for another program (a quiet point)");
  quietPoint(world);
}

void closeFromOutside(World& world) {
  ModelNote& note = chooseVisible(world);
  world.log("the window manager closes " + note.uuid);
  const std::string window = world.program.windowOf(note.uuid);
  if (!testing::runCommandWithStatus({"wmctrl", "-i", "-c", window}).succeeded) {
    fail("wmctrl could not close the window");
  }
  // A close from outside only hides the note.
  note.hidden = true;
  world.model.allVisible = false;
  world.expectWindows();
}

void endAndRestart(World& world, int signal, const char* name) {
  world.log(std::string(name) + ", then a restart");
  const int status = world.program.stop(signal);
  if (status != 0)
    fail(std::string("the program ended with ") + std::to_string(status) + " on " + name);
  // Everything is saved on the way out, pending or not.
  checkQuiet(world, true);
  world.startProgram();
}

void terminate(World& world) { endAndRestart(world, SIGTERM, "SIGTERM"); }
void interrupt(World& world) { endAndRestart(world, SIGINT, "SIGINT"); }

void killAndRestart(World& world) {
  world.log("SIGKILL, then a restart");
  const std::string left = world.program.kill();
  auto parsed = backend::parseJson(left);
  if (!parsed.ok()) fail("the kill left a data file that cannot be read:\n" + left);
  checkKilled(world, parsed.value());
  // What was not saved is gone; the notes are those of the file.
  world.model = Model::fromDocument(parsed.value());
  world.startProgram();
  quietPoint(world);
}

void secondLaunch(World& world) {
  world.log("a second launch");
  world.program.launchBeside({});
  world.model.showAll();
  world.expectWindows();
}

void launchAction(World& world) {
  static const char* const kActions[] = {"--new-note", "--show-all", "--hide-all", "--toggle"};
  const std::string action = kActions[world.pick(4)];
  world.log("quillora " + action);
  world.program.launchBeside({action});
  if (action == "--new-note") {
    world.learnNewNote(world.model.defaultCategory);
    return;
  }
  // The toggle does what the tray's middle click would.
  const bool show =
      action == "--show-all" || (action == "--toggle" && !world.model.middleClickHides);
  show ? world.model.showAll() : world.model.hideAll();
  world.expectWindows();
}

}  // namespace

std::vector<ActionKind> lifeActions() {
  return {
      {"quiet point", 12, always, leave},
      {"close from the window manager", 2, anyVisible, closeFromOutside},
      {"SIGTERM", 1, always, terminate},
      {"SIGINT", 1, always, interrupt},
      {"SIGKILL", 1, always, killAndRestart},
      {"second launch", 1, always, secondLaunch},
      {"command-line action", 2, always, launchAction},
  };
}

}  // namespace quillora::soak
