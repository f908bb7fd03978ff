// Decoding of the window extension's List and Details replies.
#include "quillora/window_calls/window_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quillora::window_calls {
namespace {

// Writes the eight listed fields on one line, so that a single string comparison covers them and a
// mismatch shows both windows in full: window(5, 1, 0, 0, 0, 0) gives "id=5 pid=1 x=0 y=0 w=0 h=0
// class= title=". Maximized and Focus are left out, so a test that cares about them must compare
// them itself.
std::string describe(const WindowInfo& w) {
  std::ostringstream out;
  out << "id=" << w.ID << " pid=" << w.PID << " x=" << w.X << " y=" << w.Y << " w=" << w.Width
      << " h=" << w.Height << " class=" << w.WMClass << " title=" << w.Title;
  return out.str();
}

// Brackets keep neighbouring windows apart, and the text follows the vector's order, so comparing
// two of these also compares count and order. An empty vector gives an empty string.
std::string describe(const std::vector<WindowInfo>& windows) {
  std::string text;
  for (const auto& w : windows) text += "[" + describe(w) + "]";
  return text;
}

// The six numbers convert silently into one another, so swapped arguments still compile: the order
// is id, pid, place, size. Fields not set here keep WindowInfo's own defaults.
WindowInfo window(std::uint32_t id, long long pid, int x, int y, int width, int height,
                  std::string wmClass = "", std::string title = "") {
  WindowInfo w;
  w.ID = id;
  w.PID = pid;
  w.X = x;
  w.Y = y;
  w.Width = width;
  w.Height = height;
  w.WMClass = std::move(wmClass);
  w.Title = std::move(title);
  return w;
}

// `expected` empty means the decoding must fail; `isNull` a reply of JSON null.
struct ListCase {
  const char* what;
  std::string text;
  // An empty vector is not the same as no value: it asks for a successful decoding that yields no
  // windows.
  std::optional<std::vector<WindowInfo>> expected;
  // Compared only when the decoding succeeds, so rows that must fail leave it alone.
  bool isNull = false;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's label for the parameter;
// without it the struct would be printed as raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.what; }

class WindowListDecoding : public ::testing::TestWithParam<ListCase> {};

TEST_P(WindowListDecoding, DecodesOrFailsAsAWhole) {
  const ListCase& c = GetParam();
  // Starts out true so that the decoder has to write false for a real list; if it left the flag
  // untouched, each successful row except the null one would fail.
  bool isNull = true;
  const auto decoded = decodeWindowList(c.text, &isNull);
  if (!c.expected) {
    // The streamed text is evaluated only if the expectation fails, so value() is not called on a
    // result that holds an error.
    EXPECT_FALSE(decoded.ok()) << c.what << ": decoded " << describe(decoded.value());
    return;
  }
  // An assertion rather than an expectation, because the comparison below reads value().
  ASSERT_TRUE(decoded.ok()) << c.what << ": " << decoded.error().message();
  EXPECT_EQ(describe(decoded.value()), describe(*c.expected)) << c.what;
  EXPECT_EQ(isNull, c.isNull) << c.what;
}

// Named because a bare {} in a row would make the optional itself empty, and the row would then
// demand a failure.
const std::vector<WindowInfo> kNone;

// Rows come in pairs around each limit: id 4294967295 is the largest 32-bit unsigned value and
// passes, 4294967296 fails; y 2147483647 passes, x 2147483648 fails. Numbers are judged by value,
// not spelling: 1e2 is 100 and 300.0 is 300, but 0.25 fails, and takes the valid window before it
// down too. With no name generator given, tests are numbered by row, so a row inserted midway
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowListDecoding,
    ::testing::Values(
        ListCase{"every field",
                 R"([{"id":1,"pid":42,"x":10,"y":-20,"width":300,"height":200,)"
                 R"("wm_class":"quillora","title":"Note"}])",
                 std::vector{window(1, 42, 10, -20, 300, 200, "quillora", "Note")}},
        ListCase{"windows keep the extension's order",
                 R"([{"id":9,"pid":1},{"id":3,"pid":2},{"id":5,"pid":1}])",
                 std::vector{window(9, 1, 0, 0, 0, 0), window(3, 2, 0, 0, 0, 0),
                             window(5, 1, 0, 0, 0, 0)}},
        ListCase{
            "keys in any letter case",
            R"([{"ID":7,"Pid":8,"X":1,"Y":2,"WIDTH":3,"hEiGhT":4,"WM_CLASS":"c","Title":"t"}])",
            std::vector{window(7, 8, 1, 2, 3, 4, "c", "t")}},
        ListCase{"long s folds to s", R"([{"wm_claſſ":"c"}])",
                 std::vector{window(0, 0, 0, 0, 0, 0, "c")}},
        ListCase{"a key longer than a known one is unknown", R"([{"idx":4,"ids":5,"i":6}])",
                 std::vector{window(0, 0, 0, 0, 0, 0)}},
        ListCase{"unknown keys of any type are ignored",
                 R"([{"id":1,"frame":{"x":[1.5,"a"]},"workspace":-3,"on_top":true,"z":null}])",
                 std::vector{window(1, 0, 0, 0, 0, 0)}},
        ListCase{"absent keys stay zero and empty", R"([{"id":5}])",
                 std::vector{window(5, 0, 0, 0, 0, 0)}},
        ListCase{"null values stay zero and empty", R"([{"id":null,"title":null,"x":null}])",
                 std::vector{window(0, 0, 0, 0, 0, 0)}},
        ListCase{"a null entry is an empty window", R"([null])",
                 std::vector{window(0, 0, 0, 0, 0, 0)}},
        ListCase{"an empty list", "[]", kNone},
        ListCase{"a null list is no list at all", "null", kNone, true},
        ListCase{"the largest id", R"([{"id":4294967295}])",
                 std::vector{window(4294967295u, 0, 0, 0, 0, 0)}},
        ListCase{"the extremes of a position", R"([{"x":-2147483648,"y":2147483647}])",
                 std::vector{window(0, 0, -2147483648, 2147483647, 0, 0)}},
        ListCase{"a whole number in exponent form", R"([{"width":1e2,"height":300.0}])",
                 std::vector{window(0, 0, 0, 0, 100, 300)}},
        ListCase{"an id too large", R"([{"id":4294967296}])", std::nullopt},
        ListCase{"a negative id", R"([{"id":-1}])", std::nullopt},
        ListCase{"a fractional pid", R"([{"pid":1.5}])", std::nullopt},
        ListCase{"a fractional position", R"([{"id":1},{"id":2,"x":0.25}])", std::nullopt},
        ListCase{"a position too large", R"([{"x":2147483648}])", std::nullopt},
        ListCase{"a size far too large", R"([{"width":1e300}])", std::nullopt},
        ListCase{"an id as text", R"([{"id":"1"}])", std::nullopt},
        ListCase{"a title as a number", R"([{"title":5}])", std::nullopt},
        ListCase{"a class as a boolean", R"([{"wm_class":true}])", std::nullopt},
        ListCase{"an entry that is a number", "[1]", std::nullopt},
        ListCase{"an object instead of a list", R"({"id":1})", std::nullopt},
        ListCase{"text instead of a list", R"("[]")", std::nullopt},
        ListCase{"a trailing comma", R"([{"id":1},])", std::nullopt},
        ListCase{"an empty reply", "", std::nullopt},
        ListCase{"not JSON at all", "Error: no windows", std::nullopt}));

struct DetailsCase {
  const char* what;
  std::string text;
  // When false, the test stops after checking for the failure, and the fields below are not read.
  bool ok;
  WindowInfo info{};
  // This and focus stand beside info because describe() does not print them; a row that omits them
  // expects 0 and false.
  int maximized = 0;
  bool focus = false;
};

void PrintTo(const DetailsCase& c, std::ostream* os) { *os << c.what; }

class WindowDetailsDecoding : public ::testing::TestWithParam<DetailsCase> {};

// Needs three comparisons: describe() covers the fields shared with the list, and the other two
// are checked one by one.
TEST_P(WindowDetailsDecoding, DecodesOrFailsAsAWhole) {
  const DetailsCase& c = GetParam();
  const auto decoded = decodeWindowDetails(c.text);
  if (!c.ok) {
    EXPECT_FALSE(decoded.ok()) << c.what << ": decoded " << describe(decoded.value());
    return;
  }
  ASSERT_TRUE(decoded.ok()) << c.what << ": " << decoded.error().message();
  EXPECT_EQ(describe(decoded.value()), describe(c.info)) << c.what;
  EXPECT_EQ(decoded.value().Maximized, c.maximized) << c.what;
  EXPECT_EQ(decoded.value().Focus, c.focus) << c.what;
}

// Types are strict: focus given as 1 or "true" is an error, not true, and one bad field fails the
// reply even beside a valid one, as id -7 does next to focus true. Null is accepted both for a
// field and for the whole reply, leaving zeros, empty texts and false. The unknown key "monitor"
// in the first row is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowDetailsDecoding,
    ::testing::Values(
        DetailsCase{"every field",
                    R"({"id":3,"pid":4,"x":5,"y":6,"width":7,"height":8,"wm_class":"w",)"
                    R"("title":"T","maximized":3,"focus":true,"monitor":1})",
                    true, window(3, 4, 5, 6, 7, 8, "w", "T"), 3, true},
        DetailsCase{"keys in any letter case", R"({"Focus":true,"MAXIMIZED":2,"Title":"a"})", true,
                    window(0, 0, 0, 0, 0, 0, "", "a"), 2, true},
        DetailsCase{"long s in focus", R"({"focuſ":true})", true, window(0, 0, 0, 0, 0, 0), 0,
                    true},
        DetailsCase{"absent maximized and focus", R"({"x":1,"y":2})", true,
                    window(0, 0, 1, 2, 0, 0)},
        DetailsCase{"null focus", R"({"focus":null})", true, window(0, 0, 0, 0, 0, 0)},
        DetailsCase{"null details", "null", true, window(0, 0, 0, 0, 0, 0)},
        DetailsCase{"focus as a number", R"({"focus":1})", false},
        DetailsCase{"focus as text", R"({"focus":"true"})", false},
        DetailsCase{"maximized as a boolean", R"({"maximized":true})", false},
        DetailsCase{"a fractional maximized", R"({"maximized":0.5})", false},
        DetailsCase{"a negative id", R"({"id":-7,"focus":true})", false},
        DetailsCase{"a list instead of an object", R"([{"id":1}])", false},
        DetailsCase{"not JSON at all", "{id: 1}", false}));

}  // namespace
}  // namespace quillora::window_calls
