#pragma once

#include <string>
#include <vector>

namespace quillora::app {

struct Args {
  bool Dev = false;    // -d: use the development data file
  bool Debug = false;  // -debug: enable debug logging
  // -data-file / -f: the data file, absolute or beginning with "~"; empty when not given.
  std::string DataFile;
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

// The usage text: each option with its description.
std::string usageText();

// The data file for these arguments: the one given, else the default, still beginning with "~".
std::string dataFileFor(const Args& args);

}  // namespace quillora::app
