#include "main/command_line.h"

#include <array>

namespace quillora::app {
namespace {

struct OptionSpec {
  const char* name;
  const char* description;
  bool Args::*field;
};

constexpr std::array<OptionSpec, 2> kOptions = {{
    {"d", "use the development data file", &Args::Dev},
    {"debug", "enable debug logging", &Args::Debug},
}};

CommandLine invalid(std::string problem) {
  CommandLine result;
  result.outcome = CommandLine::Outcome::Invalid;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  for (const std::string& argument : arguments) {
    if (argument.size() < 2 || argument[0] != '-') break;  // not an option: stop here
    std::size_t dashes = argument[1] == '-' ? 2 : 1;
    if (dashes == 2 && argument.size() == 2) break;  // "--" ends the options
    std::string body = argument.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return invalid("bad flag syntax: " + argument);
    }
    std::string name = body;
    std::string value;
    bool hasValue = false;
    if (const auto equals = body.find('='); equals != std::string::npos) {
      name = body.substr(0, equals);
      value = body.substr(equals + 1);
      hasValue = true;
    }
    if (name == "h" || name == "help") {
      result.outcome = CommandLine::Outcome::Help;
      return result;
    }
    const OptionSpec* spec = nullptr;
    for (const auto& option : kOptions) {
      if (name == option.name) spec = &option;
    }
    if (spec == nullptr) return invalid("flag provided but not defined: -" + name);
    bool enabled = true;
    if (hasValue) {
      if (value == "true") {
        enabled = true;
      } else if (value == "false") {
        enabled = false;
      } else {
        return invalid("invalid boolean value \"" + value + "\" for -" + name +
                       ": expected true or false");
      }
    }
    result.args.*(spec->field) = enabled;
  }
  return result;
}

std::string usageText() {
  std::string text = "Usage: quillora [options]\n\nOptions:\n";
  for (const auto& option : kOptions) {
    std::string name = std::string("  -") + option.name;
    name.resize(12, ' ');
    text += name + option.description + "\n";
  }
  text += "  -h, -help   show this help\n";
  return text;
}

std::string dataFileFor(const Args& args) {
  return args.Dev ? "~/.quillora-debug" : "~/.config/quillora";
}

}  // namespace quillora::app
