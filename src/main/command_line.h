#pragma once

#include <string>
#include <vector>

namespace quillora::app {

// What a launch asks of the notes once Quillora runs on its data file: the running one does it,
// or this one after its start. A desktop binds keys to these (Wayland gives no global hotkey).
enum class Action { None, NewNote, ShowAll, HideAll, Toggle, Find };

struct Args {
  bool Dev = false;    // -d: use the development data file
  bool Debug = false;  // -debug: enable debug logging
  // -data-file / -f: the data file, absolute or beginning with "~"; empty when not given.
  std::string DataFile;
  Action action = Action::None;
};

struct CommandLine {
  enum class Outcome { Run, Help, Invalid };
  Outcome outcome = Outcome::Run;
  Args args;
  std::string problem;  // the line naming what is wrong, for Invalid
};

// Parses the arguments after the program name. Options are single words after one or two
// dashes; a boolean one is set by its bare name or by "=true" / "=false", one with a value takes
// it after "=" or as the next argument. Parsing stops at the first argument that is not an
// option. A relative data file is taken against `workingDirectory`, so that it names the same
// file however the process moves later.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& workingDirectory);

// The option naming `action` ("new-note" for Action::NewNote), empty for none.
const char* actionName(Action action);

// The usage text: each option with its description.
std::string usageText();

// The data file for these arguments: the one given, else the default, still beginning with "~".
std::string dataFileFor(const Args& args);

}  // namespace quillora::app
