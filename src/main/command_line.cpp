/*
 * Turns the arguments of a launch into a CommandLine and builds the usage text from the same
 * option tables. The parser goes left to right, splits each option into a name and an optional
 * value, and looks the name up. The help and data file options are matched by name before the
 * tables are searched. A row added to a table is therefore both accepted by the parser and listed
 * in the usage text. Errors come back as an Invalid outcome with a translated message; nothing is
 * printed here.
 */
#include "main/command_line.h"

#include <algorithm>
#include <array>

#include "quillora/backend/path_rules.h"
#include "quillora/info/translation.h"

namespace quillora::app {
namespace {

struct BooleanOption {
  const char* name;
  const char* description;
  // A pointer to member lets one assignment in the parser set whichever flag the row names:
  // "-debug=false" stores false in Args::Debug.
  bool Args::*field;
};

constexpr std::array<BooleanOption, 2> kBooleanOptions = {{
    {"d", N_("use the development data file"), &Args::Dev},
    {"debug", N_("enable debug logging"), &Args::Debug},
}};

struct ActionOption {
  const char* name;
  const char* description;
  Action action;
};

// Rows appear in the usage text in this order. Names must differ, since the parser's lookup runs
// through the whole table and a later duplicate would win.
constexpr std::array<ActionOption, 5> kActionOptions = {{
    {"new-note", N_("make a new note"), Action::NewNote},
    {"find", N_("find a note by words from its text"), Action::Find},
    {"show-all", N_("show all notes"), Action::ShowAll},
    {"hide-all", N_("hide all notes"), Action::HideAll},
    {"toggle", N_("hide all notes when all are shown, else show them all"), Action::Toggle},
}};

constexpr const char* kDataFileName = "data-file";
constexpr const char* kDataFileShortName = "f";
// TRANSLATORS: PATH stands for the path the user gives after the option.
constexpr const char* kDataFileDescription = N_("use PATH as the data file");

// Where the descriptions start in the usage text.
constexpr std::size_t kUsageColumn = 22;

// Starts from a fresh result, so options read before the error are dropped and args holds its
// defaults.
CommandLine invalid(std::string problem) {
  CommandLine result;
  result.outcome = CommandLine::Outcome::Invalid;
  result.problem = std::move(problem);
  return result;
}

// "~" stays for the usual expansion at each use; anything else relative is fixed now.
std::string absoluteDataFile(const std::string& path, const std::string& workingDirectory) {
  // front() needs a non-empty path; parseCommandLine refuses an empty value before it calls this.
  if (path.front() == '~') return path;
  if (path.front() == '/') return backend::cleanPath(path);
  return backend::joinPath(workingDirectory, path);
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& workingDirectory) {
  CommandLine result;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // A lone "-" ends the options too. Whatever follows the stopping point is ignored without an
    // error.
    if (argument.size() < 2 || argument[0] != '-') break;  // not an option: stop here
    std::size_t dashes = argument[1] == '-' ? 2 : 1;
    if (dashes == 2 && argument.size() == 2) break;  // "--" ends the options
    std::string body = argument.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return invalid(info::substitute(_("bad flag syntax: %1"), {argument}));
    }
    std::string name = body;
    std::string value;
    bool hasValue = false;
    // Only the first "=" splits, so "-f=/a=b" gives the value "/a=b". "-f=" counts as having a
    // value, an empty one, and is refused below instead of taking the next argument.
    if (const auto equals = body.find('='); equals != std::string::npos) {
      name = body.substr(0, equals);
      value = body.substr(equals + 1);
      hasValue = true;
    }
    // Returns at once: an error in an earlier argument wins over help, one in a later argument is
    // never seen.
    if (name == "h" || name == "help") {
      result.outcome = CommandLine::Outcome::Help;
      return result;
    }
    if (name == kDataFileName || name == kDataFileShortName) {
      if (!hasValue) {
        if (index + 1 == arguments.size()) {
          return invalid(info::substitute(_("flag needs an argument: -%1"), {name}));
        }
        // Moving the index on keeps the loop from reading the value as an option. The value may
        // itself begin with a dash: "-f -d" names a file "-d".
        value = arguments[++index];
      }
      if (value.empty()) {
        return invalid(info::substitute(_("invalid value \"\" for -%1: an empty path"), {name}));
      }
      result.args.DataFile = absoluteDataFile(value, workingDirectory);
      continue;
    }
    const BooleanOption* spec = nullptr;
    for (const auto& option : kBooleanOptions) {
      if (name == option.name) spec = &option;
    }
    const ActionOption* action = nullptr;
    for (const auto& option : kActionOptions) {
      if (name == option.name) action = &option;
    }
    if (spec == nullptr && action == nullptr) {
      return invalid(info::substitute(_("flag provided but not defined: -%1"), {name}));
    }
    bool enabled = true;
    if (hasValue) {
      if (value == "true") {
        enabled = true;
      } else if (value == "false") {
        enabled = false;
      } else {
        return invalid(info::substitute(
            _("invalid boolean value \"%1\" for -%2: expected true or false"), {value, name}));
      }
    }
    if (spec != nullptr) {
      result.args.*(spec->field) = enabled;
    } else if (enabled) {
      // Repeating one action is allowed; only two different ones clash.
      if (result.args.action != Action::None && result.args.action != action->action) {
        return invalid(info::substitute(_("only one action at a time: -%1 and -%2"),
                                        {actionName(result.args.action), name}));
      }
      result.args.action = action->action;
    } else if (result.args.action == action->action) {
      result.args.action = Action::None;
    }
  }
  return result;
}

const char* actionName(Action action) {
  for (const auto& option : kActionOptions) {
    if (option.action == action) return option.name;
  }
  return "";
}

std::string usageText() {
  const auto line = [](std::string names, const char* description) {
    names = "  " + names;
    // Adding one to the size keeps a space before the description even when the names reach the
    // column. The data file line has 21 characters, so it gets exactly one.
    names.resize(std::max(names.size() + 1, kUsageColumn), ' ');
    return names + _(description) + "\n";
  };
  std::string text = _("Usage: quillora [options]\n\nOptions:\n");
  for (const auto& option : kBooleanOptions) {
    text += line(std::string("-") + option.name, option.description);
  }
  text += line(std::string("-") + kDataFileShortName + ", -" + kDataFileName + " PATH",
               kDataFileDescription);
  // Marked with N_ only, because the lambda does the translating.
  text += line("-h, -help", N_("show this help"));
  text +=
      _("\nActions (given to the Quillora that runs on the data file, or done after the start):\n");
  for (const auto& option : kActionOptions) {
    text += line(std::string("--") + option.name, option.description);
  }
  return text;
}

std::string dataFileFor(const Args& args) {
  // A given file outranks -d, whatever their order.
  if (!args.DataFile.empty()) return args.DataFile;
  return args.Dev ? "~/.quillora-debug" : "~/.config/quillora";
}

}  // namespace quillora::app
