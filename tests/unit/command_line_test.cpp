// The command line: option forms, help, errors and where parsing stops.
#include <gtest/gtest.h>

#include "main/command_line.h"

namespace quillora::app {
namespace {

using Outcome = CommandLine::Outcome;

// Relative paths are joined to this directory and tidied: "../sync/./notes.json" becomes
// /home/u/sync/notes.json, since ".." takes off "work" and "." adds nothing.
constexpr const char* kWorkingDirectory = "/home/u/work";
// The tilde stays in the expected text: dataFileFor hands back the path unexpanded.
constexpr const char* kDefault = "~/.config/quillora";

// Rows fill these members by position, so a new member belongs at the end with a default, or the
// existing rows shift.
struct Case {
  std::vector<std::string> arguments;
  Outcome outcome;
  // Compared only when the outcome is Run. In Help and Invalid rows false is a filler: "-d -help
  // -bogus" has false here although -d was given.
  bool dev;
  bool debug;
  // Compared in every row, so a line that runs or asks for help must leave the problem empty.
  const char* problem;
  const char* dataFile = kDefault;  // what dataFileFor gives for a line that runs
  Action action = Action::None;
};

class CommandLineTable : public ::testing::TestWithParam<Case> {};

// Each row is a test of its own. The arguments hold no program name, so an empty list is a command
// line without options.
TEST_P(CommandLineTable, Parses) {
  const Case& c = GetParam();
  const CommandLine result = parseCommandLine(c.arguments, kWorkingDirectory);
  EXPECT_EQ(result.outcome, c.outcome);
  // After Help or Invalid the parsed options are not looked at, so the parser may leave them half
  // filled.
  if (c.outcome == Outcome::Run) {
    EXPECT_EQ(result.args.Dev, c.dev);
    EXPECT_EQ(result.args.Debug, c.debug);
    // Asking dataFileFor, and not reading a field, also tests precedence: "-d --f=~/Sync/notes"
    // must give ~/Sync/notes and not the development file.
    EXPECT_EQ(dataFileFor(result.args), c.dataFile);
    EXPECT_EQ(result.args.action, c.action);
  }
  EXPECT_EQ(result.problem, c.problem);
}

// Reading goes left to right and a later value replaces an earlier one, so "-d -d=false" ends with
// false. The first plain word, "-" or "--" ends the options, which is why "file -d" leaves Dev
// off. An option that takes a path swallows the next argument whatever it looks like: "-f -debug"
// names a file called -debug. Help ends the reading too, so the unknown -bogus after it is not
// reported.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTable,
    ::testing::Values(
        Case{{}, Outcome::Run, false, false, ""},
        Case{{"-d"}, Outcome::Run, true, false, "", "~/.quillora-debug"},
        Case{{"--d", "--debug"}, Outcome::Run, true, true, "", "~/.quillora-debug"},
        Case{{"-debug=true", "-d=false"}, Outcome::Run, false, true, ""},
        Case{{"-d", "-d=false"}, Outcome::Run, false, false, ""},
        Case{{"file", "-d"}, Outcome::Run, false, false, ""},
        Case{{"-debug", "--", "-d"}, Outcome::Run, false, true, ""},
        Case{{"-debug", "-", "-d"}, Outcome::Run, false, true, ""},
        Case{{"-h"}, Outcome::Help, false, false, ""},
        Case{{"--help"}, Outcome::Help, false, false, ""},
        Case{{"-d", "-help", "-bogus"}, Outcome::Help, false, false, ""},
        Case{{"-x"}, Outcome::Invalid, false, false, "flag provided but not defined: -x"},
        Case{{"--dev"}, Outcome::Invalid, false, false, "flag provided but not defined: -dev"},
        Case{{"-d=yes"},
             Outcome::Invalid,
             false,
             false,
             "invalid boolean value \"yes\" for -d: expected true or false"},
        Case{{"-debug="},
             Outcome::Invalid,
             false,
             false,
             "invalid boolean value \"\" for -debug: expected true or false"},
        Case{{"---d"}, Outcome::Invalid, false, false, "bad flag syntax: ---d"},
        Case{{"-=true"}, Outcome::Invalid, false, false, "bad flag syntax: -=true"},
        // The data file: every spelling, taken against the directory of the start, and
        // above the development option.
        Case{{"--data-file", "/sync//notes.json"},
             Outcome::Run,
             false,
             false,
             "",
             "/sync/notes.json"},
        Case{{"-data-file=notes.json", "-debug"},
             Outcome::Run,
             false,
             true,
             "",
             "/home/u/work/notes.json"},
        Case{{"-f", "../sync/./notes.json"},
             Outcome::Run,
             false,
             false,
             "",
             "/home/u/sync/notes.json"},
        Case{{"-d", "--f=~/Sync/notes"}, Outcome::Run, true, false, "", "~/Sync/notes"},
        Case{
            {"-f", "first", "-f", "second"}, Outcome::Run, false, false, "", "/home/u/work/second"},
        Case{{"-f", "-debug"}, Outcome::Run, false, false, "", "/home/u/work/-debug"},
        Case{{"-f", "notes", "rest", "-d"}, Outcome::Run, false, false, "", "/home/u/work/notes"},
        Case{{"--data-file"}, Outcome::Invalid, false, false, "flag needs an argument: -data-file"},
        Case{{"-d", "-f"}, Outcome::Invalid, false, false, "flag needs an argument: -f"},
        Case{{"-f="}, Outcome::Invalid, false, false, "invalid value \"\" for -f: an empty path"},
        Case{{"-data-file", ""},
             Outcome::Invalid,
             false,
             false,
             "invalid value \"\" for -data-file: an empty path"},
        // Actions: one at a time, switched off as booleans are.
        Case{{"--new-note"}, Outcome::Run, false, false, "", kDefault, Action::NewNote},
        Case{{"-toggle", "-d"}, Outcome::Run, true, false, "", "~/.quillora-debug", Action::Toggle},
        Case{{"--find"}, Outcome::Run, false, false, "", kDefault, Action::Find},
        Case{{"--show-all", "-show-all=true"},
             Outcome::Run,
             false,
             false,
             "",
             kDefault,
             Action::ShowAll},
        Case{{"--hide-all=false"}, Outcome::Run, false, false, ""},
        Case{{"--new-note", "--new-note=false", "--hide-all"},
             Outcome::Run,
             false,
             false,
             "",
             kDefault,
             Action::HideAll},
        Case{{"--new-note", "--hide-all"},
             Outcome::Invalid,
             false,
             false,
             "only one action at a time: -new-note and -hide-all"},
        Case{{"--toggle=maybe"},
             Outcome::Invalid,
             false,
             false,
             "invalid boolean value \"maybe\" for -toggle: expected true or false"}));

TEST(CommandLine, UsageNamesEveryOptionWithItsDescription) {
  const std::string usage = usageText();
  // The space after -d matters: without it, -debug or -data-file would satisfy the search even if
  // -d were gone from the text.
  EXPECT_NE(usage.find("-d "), std::string::npos);
  EXPECT_NE(usage.find("use the development data file"), std::string::npos);
  EXPECT_NE(usage.find("-debug"), std::string::npos);
  EXPECT_NE(usage.find("enable debug logging"), std::string::npos);
  EXPECT_NE(usage.find("-f, -data-file PATH"), std::string::npos);
  EXPECT_NE(usage.find("use PATH as the data file"), std::string::npos);
  // The usage text spells actions with two dashes, while the problem messages in the table above
  // name options with one. The streamed name tells which action is missing when the check fails.
  for (const char* action : {"--new-note", "--show-all", "--hide-all", "--toggle", "--find"}) {
    EXPECT_NE(usage.find(action), std::string::npos) << action;
  }
}

TEST(CommandLine, DataFileFollowsTheDevelopmentOption) {
  // Default arguments must give the same path as the table's kDefault; it is written out here, so
  // both change together.
  EXPECT_EQ(dataFileFor(Args{}), "~/.config/quillora");
  Args development;
  development.Dev = true;
  EXPECT_EQ(dataFileFor(development), "~/.quillora-debug");
}

}  // namespace
}  // namespace quillora::app
