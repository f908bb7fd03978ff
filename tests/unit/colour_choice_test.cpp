// What the Settings dialog accepts as a stored colour and stores for a picked one.
#include <gtest/gtest.h>

#include "quillora/backend/category_order.h"
#include "quillora/settings/colour_choice.h"

namespace quillora::settings {
namespace {

using nlohmann::json;

// Checks which JSON values validStoredColour accepts, what numbers a picked colour becomes, and
// the order and names in which categories are listed. The tests share no state: each passes
// literal values to free functions and compares the results. A stored colour needs an array whose
// first three entries are numbers from 0 to 1, both ends included; integers count and further
// entries are ignored.
TEST(StoredColour, OnlyThreeNumbersWithinZeroAndOneCanBeShown) {
  struct Case {
    json stored;
    bool valid;
  };
  // Braces build a JSON array and parentheses a single string, so "#ff0000" is tested as text, not
  // as a list of one. json() is a stored null, which is a different input from the absent value
  // tested after the loop.
  for (const Case& c :
       {Case{json{0.5, 1.0, 0.0}, true}, Case{json{0.5, 1.0, 0.0, "extra"}, true},
        Case{json{0, 1, 1}, true}, Case{json{0.5, 1.2, 1.0}, false},
        Case{json{-0.1, 0.5, 0.5}, false}, Case{json{0.5, 0.5}, false},
        Case{json{0.5, "0.5", 0.5}, false}, Case{json("#ff0000"), false}, Case{json(), false}}) {
    EXPECT_EQ(validStoredColour(c.stored).has_value(), c.valid) << c.stored.dump();
  }
  EXPECT_FALSE(validStoredColour(std::nullopt));
  EXPECT_EQ(*validStoredColour(json{0.25, 0.5, 0.75}), (gui::Triple{0.25, 0.5, 0.75}));
}

TEST(PickedColour, BackgroundsBecomeHueSaturationValueWithinRange) {
  struct Case {
    gui::Triple rgb;
    gui::Triple hsv;
  };
  // The row {2, -1, 0} gives the same result as pure red, so channels are clamped to 0 and 1
  // before the conversion. For {1, 0, 0.5} red is the largest channel, and the hue (0 - 0.5) / 6 =
  // -1/12 wraps to 11/12.
  for (const Case& c : {Case{{1, 0, 0}, {0, 1, 1}}, Case{{1, 1, 1}, {0, 0, 1}},
                        Case{{0, 0, 0}, {0, 0, 0}}, Case{{0, 0, 1}, {2.0 / 3.0, 1, 1}},
                        Case{{2, -1, 0}, {0, 1, 1}}, Case{{1, 0, 0.5}, {11.0 / 12.0, 1, 1}}}) {
    const gui::Triple hsv = backgroundFromPicked(c.rgb[0], c.rgb[1], c.rgb[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hsv[i], c.hsv[i], 1e-12) << i;
    EXPECT_GE(hsv[0], 0.0);
    // One full turn is the same hue as 0, so 1.0 itself must not come out.
    EXPECT_LT(hsv[0], 1.0);
  }
  // Text colours are clamped in the same way but stay red, green and blue.
  EXPECT_EQ(textColourFromPicked(1.5, -0.5, 0.25), (gui::Triple{1, 0, 0.25}));
  EXPECT_EQ(colourJson({0, 1, 0.5}), (json{0.0, 1.0, 0.5}));
}

// Names compare by character code, so "notes" in lower case follows "Work". The empty and the
// absent name both sort as "New Category", between "Ideas" and "Same", and equal names fall back
// to the id: e1 before e2, d1 before d2.
TEST(CategoryOrder, ByDisplayNameThenIdWithNewCategoryForTheUnnamed) {
  const json categories = {{"w", {{"name", "Work"}}},  {"i", {{"name", "Ideas"}}},
                           {"n", {{"name", "notes"}}}, {"e2", {{"name", ""}}},
                           {"e1", json::object()},     {"d2", {{"name", "Same"}}},
                           {"d1", {{"name", "Same"}}}};
  EXPECT_EQ(backend::sortedCategoryIds(categories),
            (std::vector<std::string>{"i", "e1", "e2", "d1", "d2", "w", "n"}));
  EXPECT_EQ(backend::categoryDisplayName(categories, "e2"), "New Category");
  EXPECT_EQ(backend::categoryDisplayName(categories, "missing"), "New Category");
  EXPECT_EQ(backend::categoryDisplayName(categories, "n"), "notes");
}

}  // namespace
}  // namespace quillora::settings
