#pragma once

#include "soak/world.h"

namespace quillora::soak {

// Leaves the notes as a user does who turns to another program, lets the save come, and checks
// everything the data file, the tray and the processes must then be.
void quietPoint(World& world);

// The checks of a quiet point, once the save has been asked for. Without `settled`, what waits
// for the next save is not compared.
void checkQuiet(World& world, bool settled);

// What a SIGKILL left: every note of the last quiet point that was not deleted since, none that
// was, each with a text it had since then.
void checkKilled(const World& world, const nlohmann::json& left);

// The tray's note list shows the model's notes, in order.
void checkNoteList(World& world);

// The program's output holds no critical and no sanitizer report.
void checkOutput(const World& world);

// No process but the running program (when it runs) has the driver's throw-away home.
void checkNoStrayProcess(const World& world);

}  // namespace quillora::soak
