#include <gtest/gtest.h>

#include <string>

#include "quillora/gui/long_run_wrapping.h"

namespace quillora::gui {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(LongUnbrokenRun, CountsCharactersBetweenSpacesTabsAndLineBreaks) {
  struct Case {
    std::string text;
    bool longRun;
  };
  const Case cases[] = {
      {repeat("x", 10), false},
      {repeat("x", 11), true},
      {repeat("x", 6) + " " + repeat("x", 6), false},
      {repeat("x", 6) + "\t" + repeat("x", 6) + "\n" + repeat("x", 6), false},
      {repeat("x", 6) + "\r\n" + repeat("x", 11), true},
      // Characters, not bytes: ten of two bytes each are still ten.
      {repeat("\xC3\xA9", 10), false},
      {repeat("\xC3\xA9", 11), true},
      // Lines break between ideographs, and after a slash or a hyphen, without any space.
      {repeat("\xE4\xB8\xAD", 30), false},
      {repeat("abcdef/", 5), false},
      {repeat("abcdef-", 5), false},
      // Bytes that are not UTF-8 count as characters.
      {repeat("\xFF", 11), true},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holdsLongUnbrokenRun(c.text, 10), c.longRun) << c.text;
  }
}

}  // namespace
}  // namespace quillora::gui
