#pragma once

#include <string>
#include <vector>

namespace quillora::app {

struct Args {
  bool Dev = false;    // -d: use the development data file
  bool Debug = false;  // -debug: enable debug logging
};

struct CommandLine {
  enum class Outcome { Run, Help, Invalid };
  Outcome outcome = Outcome::Run;
  Args args;
  std::string problem;  // the line naming what is wrong, for Invalid
};

// Parses the arguments after the program name. Options are single words after one or two
// dashes, set by their bare name or by "=true" / "=false"; parsing stops at the first argument
// that is not an option.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage text: each option with its description.
std::string usageText();

// The data file for these arguments, still beginning with "~".
std::string dataFileFor(const Args& args);

}  // namespace quillora::app
