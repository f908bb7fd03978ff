// The data file's writing form: number layout, string escapes, key order, encoding failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quillora/backend/json_writer.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

struct NumberCase {
  double value;
  const char* text;
};

class RealLayout : public ::testing::TestWithParam<NumberCase> {};

// The same text is expected from formatReal alone and from encodeJson for a whole document, so the
// two cannot drift apart.
TEST_P(RealLayout, WritesShortestTextInEcmascriptLayout) {
  EXPECT_EQ(formatReal(GetParam().value), GetParam().text);
  auto encoded = encodeJson(json(GetParam().value));
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(encoded.value(), GetParam().text);
}

// Plain digits are used from 1e-6 up to, but not including, 1e21: 1e20 is written out in full and
// 1e21 gets an exponent, as 1e-7 does at the lower end. Past the digits needed to tell a real from
// its neighbours, zeros fill the places, as in 123456789012345680000. Minus zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, RealLayout,
    ::testing::Values(NumberCase{100.0, "100"}, NumberCase{0.1, "0.1"}, NumberCase{1e21, "1e+21"},
                      NumberCase{1e-7, "1e-7"}, NumberCase{1.5e-7, "1.5e-7"},
                      NumberCase{1e-6, "0.000001"}, NumberCase{123e-8, "0.00000123"},
                      NumberCase{1e20, "100000000000000000000"},
                      NumberCase{123456789012345680000.0, "123456789012345680000"},
                      NumberCase{-0.0, "0"}, NumberCase{-2.5, "-2.5"}, NumberCase{0.0, "0"},
                      NumberCase{0.13333333333333333, "0.13333333333333333"},
                      NumberCase{0.19999999999999996, "0.19999999999999996"},
                      NumberCase{1234.5678, "1234.5678"}, NumberCase{5e-324, "5e-324"},
                      NumberCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                      NumberCase{-1e-7, "-1e-7"}, NumberCase{2e22, "2e+22"}));

TEST(JsonWriter, IntegersAreWrittenInDecimal) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; by way of a real it would end in
  // 992. Integers must therefore be written from their own digits.
  EXPECT_EQ(encodeJson(json{12, -3, 0, 9007199254740993LL}).value(), "[12,-3,0,9007199254740993]");
  // This one does not fit a signed 64-bit integer either, so unsigned values need their own path.
  EXPECT_EQ(encodeJson(json(18446744073709551615ULL)).value(), "18446744073709551615");
}

// The input is a std::string because one case holds a zero byte, at which a plain C string would
// end.
struct StringCase {
  std::string input;
  std::string written;
};

class StringEscapes : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringEscapes, EscapesAsTheDataFileDoes) {
  EXPECT_EQ(encodeJson(json(GetParam().input)).value(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringEscapes,
    ::testing::Values(StringCase{"plain", R"("plain")"},
                      StringCase{"say \"hi\"", R"("say \"hi\"")"},
                      StringCase{"back\\slash", R"("back\\slash")"},
                      StringCase{"<b>&amp;</b>", R"("\u003cb\u003e\u0026amp;\u003c/b\u003e")"},
                      StringCase{"\b\f\n\r\t", R"("\b\f\n\r\t")"},
                      StringCase{std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
                      StringCase{"\x7f", "\"\x7f\""},
                      StringCase{"line\xE2\x80\xA8para\xE2\x80\xA9", R"("line\u2028para\u2029")"},
                      StringCase{"\xff", R"("\ufffd")"},
                      StringCase{"a\xE2\x82", R"("a\ufffd\ufffd")"},
                      StringCase{"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
                      StringCase{"\xC0\xAF", R"("\ufffd\ufffd")"},
                      StringCase{"한글 ✓ \xF0\x9F\x97\x92\xEF\xB8\x8F",
                                 "\"한글 ✓ \xF0\x9F\x97\x92\xEF\xB8\x8F\""}));

// Long plain runs are scanned eight bytes at a time: a byte that needs escaping is found at any
// place within such a run, however far from its start.
TEST(JsonWriter, EscapesAreFoundAnywhereInALongRun) {
  // The last three entries must come out unchanged. They lie next to the escaped ones: a valid
  // character made of bytes above 0x7f, 0x7f itself, and the space, the first byte after the
  // control characters.
  const std::pair<std::string, std::string> escapes[] = {{"\"", R"(\")"},
                                                         {"\\", R"(\\)"},
                                                         {"<", R"(\u003c)"},
                                                         {">", R"(\u003e)"},
                                                         {"&", R"(\u0026)"},
                                                         {"\x01", R"(\u0001)"},
                                                         {"\x1f", R"(\u001f)"},
                                                         {"\xff", R"(\ufffd)"},
                                                         {"\xC3\xA9", "\xC3\xA9"},
                                                         {"\x7f", "\x7f"},
                                                         {" ", " "}};
  for (const auto& [raw, written] : escapes) {
    // The padding before and after adds up to 25, so a one-byte entry makes a string of 26: three
    // groups of eight and two bytes over. Moving it from 0 to 25 puts it at each place of a group
    // and in the remainder.
    for (std::size_t at = 0; at < 26; ++at) {
      const std::string before(at, 'A');
      const std::string after(25 - at, 'z');
      EXPECT_EQ(encodeJson(json(before + raw + after)).value(),
                "\"" + before + written + after + "\"")
          << "at " << at << " of " << written;
    }
  }
}

// A document larger than the output's chunks comes out whole, picture-sized strings included.
TEST(JsonWriter, ADocumentOfManyChunksComesOutWhole) {
  std::string picture;
  // The letters repeat from A to Z, none of them needing an escape, so the picture must appear
  // unchanged in the output.
  for (int i = 0; picture.size() < 300 * 1024; ++i) picture += static_cast<char>('A' + i % 26);
  json value = {{"image", picture}, {"list", json::array()}};
  for (int i = 0; i < 5000; ++i) value["list"].push_back("item <" + std::to_string(i) + ">");
  std::string expected = R"({"image":")" + picture + R"(","list":[)";
  for (int i = 0; i < 5000; ++i) {
    expected +=
        (i == 0 ? "" : ",") + std::string(R"("item \u003c)") + std::to_string(i) + R"(\u003e")";
  }
  expected += "]}";
  EXPECT_EQ(encodeJson(value).value(), expected);
}

TEST(JsonWriter, ObjectsAreCompactWithKeysInByteOrder) {
  // Order goes by byte value, not by alphabet or insertion: B is 0x42, _ is 0x5F and a is 0x61, so
  // _ lands in the middle though it is added last. In the inner object é starts with 0xC3 and
  // follows z.
  json value = {
      {"b", 1}, {"a", json::array({true, nullptr})}, {"B", {{"z", "x"}, {"\xC3\xA9", 2}}}};
  value["_"] = json::object();
  EXPECT_EQ(encodeJson(value).value(), R"({"B":{"z":"x","é":2},"_":{},"a":[true,null],"b":1})");
}

TEST(JsonWriter, KeysAreEscapedLikeStrings) {
  EXPECT_EQ(encodeJson(json{{"<k>", 1}}).value(), R"({"\u003ck\u003e":1})");
}

// JSON has no form for infinity or NaN, so the writer returns an error instead of text, and one
// such number deep inside an object fails the whole document.
TEST(JsonWriter, NonFiniteRealsCannotBeEncoded) {
  EXPECT_FALSE(encodeJson(json(std::numeric_limits<double>::infinity())).ok());
  EXPECT_FALSE(encodeJson(json{{"x", json::array({std::nan("")})}}).ok());
}

}  // namespace
}  // namespace quillora::backend
