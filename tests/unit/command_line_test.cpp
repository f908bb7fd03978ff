// The command line: option forms, help, errors and where parsing stops.
#include <gtest/gtest.h>

#include "main/command_line.h"

namespace quillora::app {
namespace {

using Outcome = CommandLine::Outcome;

struct Case {
  std::vector<std::string> arguments;
  Outcome outcome;
  bool dev;
  bool debug;
  const char* problem;
};

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, Parses) {
  const Case& c = GetParam();
  const CommandLine result = parseCommandLine(c.arguments);
  EXPECT_EQ(result.outcome, c.outcome);
  if (c.outcome == Outcome::Run) {
    EXPECT_EQ(result.args.Dev, c.dev);
    EXPECT_EQ(result.args.Debug, c.debug);
  }
  EXPECT_EQ(result.problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTable,
    ::testing::Values(
        Case{{}, Outcome::Run, false, false, ""}, Case{{"-d"}, Outcome::Run, true, false, ""},
        Case{{"--d", "--debug"}, Outcome::Run, true, true, ""},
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
        Case{{"-=true"}, Outcome::Invalid, false, false, "bad flag syntax: -=true"}));

TEST(CommandLine, UsageNamesEveryOptionWithItsDescription) {
  const std::string usage = usageText();
  EXPECT_NE(usage.find("-d "), std::string::npos);
  EXPECT_NE(usage.find("use the development data file"), std::string::npos);
  EXPECT_NE(usage.find("-debug"), std::string::npos);
  EXPECT_NE(usage.find("enable debug logging"), std::string::npos);
}

TEST(CommandLine, DataFileFollowsTheDevelopmentOption) {
  EXPECT_EQ(dataFileFor(Args{}), "~/.config/quillora");
  EXPECT_EQ(dataFileFor(Args{true, false}), "~/.quillora-debug");
}

}  // namespace
}  // namespace quillora::app
