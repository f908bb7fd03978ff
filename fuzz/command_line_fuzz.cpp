// The command line, arguments separated by NUL bytes: parsing never faults, an invalid line names
// its problem and only an invalid one does, and an argument after a complete line changes nothing
// unless it is read as an option.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "main/command_line.h"

using namespace quillora::app;

namespace {

bool same(const CommandLine& a, const CommandLine& b) {
  return a.outcome == b.outcome && a.args.Dev == b.args.Dev && a.args.Debug == b.args.Debug &&
         a.args.DataFile == b.args.DataFile && a.problem == b.problem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) arguments.clear();

  const std::string workingDirectory = "/work";
  const CommandLine result = parseCommandLine(arguments, workingDirectory);
  FUZZ_CHECK((result.outcome == CommandLine::Outcome::Invalid) == !result.problem.empty());
  FUZZ_CHECK(same(result, parseCommandLine(arguments, workingDirectory)));

  // A plain word ends the options: what follows it is never read.
  auto withWord = arguments;
  withWord.push_back("word");
  withWord.push_back("-bogus");
  if (result.outcome == CommandLine::Outcome::Run)
    FUZZ_CHECK(same(result, parseCommandLine(withWord, workingDirectory)));

  // Only "~" is left for later: every other data file is absolute from the start.
  const std::string file = dataFileFor(result.args);
  FUZZ_CHECK(!file.empty() && (file[0] == '~' || file[0] == '/'));
  return 0;
}
