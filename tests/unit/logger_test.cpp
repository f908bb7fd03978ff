// The debug log's record layout and its cost when switched off.
#include <gtest/gtest.h>

#include "quillora/info/logger.h"

namespace quillora::info {
namespace {

TEST(Logger, RecordIsOneLineOfKeyValuePairs) {
  const std::string line = formatRecord("2026-12-15T06:36:07.123+00:00", LogLevel::Debug,
                                        "Save: file written successfully",
                                        {{"path", "/home/u/.config/quillora"},
                                         {"note", "abc"},
                                         {"x", 10},
                                         {"ok", true},
                                         {"ratio", 0.5},
                                         {"empty", ""},
                                         {"spaced", "a b"},
                                         {"quote", "say \"hi\""},
                                         {"pos", nlohmann::json::array({12, 40})}});
  // A value is wrapped in quotes when it is empty or holds a space or a quote, and inner quotes
  // are escaped. The array is first rendered as [12 40], whose space then makes it quoted too. The
  // path, numbers and booleans stay bare.
  EXPECT_EQ(line,
            "time=2026-12-15T06:36:07.123+00:00 level=DEBUG msg=\"Save: file written "
            "successfully\" path=/home/u/.config/quillora note=abc x=10 ok=true ratio=0.5 "
            "empty=\"\" spaced=\"a b\" quote=\"say \\\"hi\\\"\" pos=\"[12 40]\"");
}

TEST(Logger, OneWordMessagesAreNotQuoted) {
  EXPECT_EQ(formatRecord("t", LogLevel::Info, "started", {}), "time=t level=INFO msg=started");
}

TEST(Logger, DebugRecordsAreBuiltOnlyWhenDebugIsOn) {
  int built = 0;
  const auto value = [&built] {
    ++built;
    return std::string("v");
  };
  SetLogLevel(LogLevel::Info);
  // The macro must not evaluate its arguments while the level is off: a plain function call would
  // run value() first and raise the counter to 1.
  QLOG_DEBUG("silent", {"k", value()});
  EXPECT_EQ(built, 0);
  EXPECT_FALSE(logEnabled(LogLevel::Debug));
  SetLogLevel(LogLevel::Debug);
  ::testing::internal::CaptureStderr();
  QLOG_DEBUG("heard", {"k", value()});
  const std::string output = ::testing::internal::GetCapturedStderr();
  // The level is not tied to this test, so it goes back to Info for the tests that run after it.
  SetLogLevel(LogLevel::Info);
  EXPECT_EQ(built, 1);
  EXPECT_NE(output.find("level=DEBUG msg=heard k=v\n"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(output.rfind("time=", 0), 0u);
}

}  // namespace
}  // namespace quillora::info
