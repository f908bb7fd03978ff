// Reading JSON as a careful reader does: repaired text, reals only, shape of the top level.
#include <gtest/gtest.h>

#include <limits>

#include "quillora/backend/json_reader.h"
#include "quillora/backend/json_writer.h"

namespace quillora::backend {
namespace {

using nlohmann::json;

TEST(JsonReader, InvalidUtf8InsideStringsReadsAsReplacementPerByte) {
  // The literal is split after \xfe because a hex escape takes in every hex digit that follows,
  // and the letter b is one.
  auto parsed = parseJson(
      "{\"body\":\"a\xff\xfe"
      "b\xE2\x82\"}");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  // Four bytes are broken, so four replacements come out. E2 82 is the start of a three-byte
  // character cut short, and it gives one for each byte, not one for the pair.
  EXPECT_EQ(parsed.value()["body"],
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(JsonReader, UnpairedSurrogateEscapesReadAsReplacement) {
  // In a raw string the escapes reach the parser undecoded. The third is a proper pair and becomes
  // one four-byte character; the last is an escaped backslash followed by plain letters, so it
  // must not be taken for a surrogate.
  auto parsed = parseJson(R"(["\ud800x", "\udc00", "\ud83d\ude00", "\\ud800"])");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  EXPECT_EQ(parsed.value()[0], "\xEF\xBF\xBDx");
  EXPECT_EQ(parsed.value()[1], "\xEF\xBF\xBD");
  EXPECT_EQ(parsed.value()[2], "\xF0\x9F\x98\x80");
  EXPECT_EQ(parsed.value()[3], "\\ud800");
}

TEST(JsonReader, EveryNumberBecomesAReal) {
  // 18446744073709551615 is the largest unsigned 64-bit integer, which the JSON library would
  // otherwise keep as an integer, as it would 1 and -2.
  auto parsed = parseJson(R"({"a":[1,-2,3.5,{"b":18446744073709551615}]})");
  ASSERT_TRUE(parsed.ok());
  const json& a = parsed.value()["a"];
  EXPECT_TRUE(a[0].is_number_float());
  EXPECT_TRUE(a[1].is_number_float());
  EXPECT_EQ(a[1].get<double>(), -2.0);
  EXPECT_TRUE(a[3]["b"].is_number_float());
}

TEST(JsonReader, RejectsWhatIsNotJson) {
  // The entries with e400 combine a number too large for a real with broken syntax: reading such
  // numbers as the largest real must not let a leading zero, a bare point, a doubled sign or a
  // trailing comma through.
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{'a':1}", "nul", "\"x\ty\"", "{} x",
                           "1e400x", "01e400", "[-1e400,]", "1.e400", "--1e400", "1e+"}) {
    EXPECT_FALSE(parseJson(text).ok()) << text;
  }
}

// One number beyond a real's range must not make the whole file unreadable: it reads as the
// largest real of its sign, which the writer writes as valid JSON again.
TEST(JsonReader, NumbersTooLargeForARealReadAsTheLargestOfTheirSign) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const std::string zeros(400, '0');
  struct Case {
    std::string text;
    double value;
  };
  // Size depends on digits and exponent together, so neither decides alone: 0.001e312 is 1e309 and
  // too large, while a 1 with 400 zeros and e-300 is only 1e100. Likewise 400 zeros after the
  // point, then 1e800, come to 1e399.
  const std::vector<Case> cases = {
      {"1e400", kMax},
      {"-1e400", -kMax},
      {"1E+309", kMax},
      {"-2.5e99999999999999999999", -kMax},
      {"1.7976931348623159e308", kMax},
      {"1" + zeros, kMax},
      {"-1" + zeros + ".25", -kMax},
      {"0.001e312", kMax},
      {"0." + zeros + "1e800", kMax},
      // Within range, or only too small, they read as before.
      {"1.7976931348623157e308", kMax},
      {"1" + zeros + "e-300", 1e100},
      {"0." + zeros + "1e300", 1e-101},
      {"1e-400", 0.0},
      {"-1" + zeros + "e-800", -0.0},
  };
  for (const Case& c : cases) {
    // The string after the number shows that the rest of the document is still read in its place.
    const auto read = parseJson(R"({"n":[)" + c.text + R"(,"after"]})");
    ASSERT_TRUE(read.ok()) << c.text.substr(0, 40) << ": " << read.error().message();
    EXPECT_EQ(read.value()["n"][0].get<double>(), c.value) << c.text.substr(0, 40);
    EXPECT_EQ(read.value()["n"][1], "after");
    const auto written = encodeJson(read.value());
    ASSERT_TRUE(written.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(parseJson(written.value()).value(), read.value());
  }
  const auto written = encodeJson(parseJson(R"([1e400,-1e400])").value());
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value(), "[1.7976931348623157e+308,-1.7976931348623157e+308]");
}

TEST(JsonReader, DataObjectMustBeAnObjectOrNull) {
  EXPECT_TRUE(parseJsonObject("{}").ok());
  // A top-level null is accepted and comes out as an empty object, so callers get an object
  // whenever reading succeeds.
  auto null = parseJsonObject("null");
  ASSERT_TRUE(null.ok());
  EXPECT_EQ(null.value(), json::object());
  EXPECT_FALSE(parseJsonObject("[]").ok());
  EXPECT_FALSE(parseJsonObject("\"text\"").ok());
  EXPECT_FALSE(parseJsonObject("3").ok());
}

TEST(JsonReader, WrittenFormReadsBackToTheSameText) {
  // The text comes back unchanged only because it is already in the writer's form: keys in byte
  // order, no spaces, exponents as 1e+21 and 1e-7, and 100 without a fraction although it is read
  // as a real.
  const std::string written =
      R"({"a":[0.1,1e+21,1e-7,100,-0.5],"b":"\u003cb\u003e ï¿½ \u2028 \"q\" \\ \n","c":{"d":null,"e":false}})";
  auto parsed = parseJson(written);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(encodeJson(parsed.value()).value(), written);
}

std::string nested(std::size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Long plain strings (pictures) skip the parser's byte-by-byte reading and are put back in
// place: whatever the document, it reads exactly as the parser alone reads it.
TEST(JsonReader, LongStringsReadBackInTheirPlaces) {
  const std::string a(256, 'a');
  const std::string b(5000, 'b');
  const std::string shorter(255, 's');
  const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
  // Among the shapes covered are a long key, whitespace around long strings, strings with an
  // escape or a non-ASCII character beside the long run, and the key "d" given twice, where the
  // later value has to win.
  const std::vector<std::string> documents = {
      quoted(a),
      "[" + quoted(a) + "," + quoted(b) + ",\"\"," + quoted(shorter) + "]",
      R"({"notes":[{"body":"x","properties":{"image":)" + quoted(a) + R"(,"z":)" + quoted(b) +
          R"(}}],"after":"y"})",
      "{" + quoted(b) + " :\"a long key stays a key\",\"v\":" + quoted(a) + "}",
      R"({"d":)" + quoted(a) + R"(,"d":)" + quoted(b) + R"(,"e":[[[)" + quoted(a) + "]]]}",
      R"({"k":"\u0041)" + b + R"(","m":")" + a + "\xC3\xA9" + R"(","n":)" + quoted(a) + "}",
      "[\"" + b + "\" \n\t, 1.5, true, null, {\"k\"\r\n:" + quoted(a) + "}]",
  };
  for (const auto& document : documents) {
    const auto read = parseJson(document);
    ASSERT_TRUE(read.ok()) << document.substr(0, 80);
    // The library's own parse of the same text is the reference, so no expected values are kept by
    // hand.
    EXPECT_EQ(read.value(), nlohmann::json::parse(document)) << document.substr(0, 80);
  }
}

TEST(JsonReader, AnErrorAfterALongStringIsToldAtItsTruePlace) {
  const std::string bad = R"({"image":")" + std::string(6000, 'A') + R"(","x":tru})";
  // Stays empty if the library accepts the text, and the comparisons below then fail.
  std::string expected;
  try {
    const auto unused = nlohmann::json::parse(bad);
  } catch (const nlohmann::json::exception& e) {
    expected = e.what();
  }
  const auto read = parseJson(bad);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message(), expected);
  // The opening {"image":" takes 10 columns and the letters 6000; the closing brace, met where the
  // last letter of true is due, is column 6020.
  EXPECT_NE(expected.find("column 6020"), std::string::npos) << expected;
}

// Every walk after reading (writing, logging, copying) recurses, so depth is bounded at reading.
TEST(JsonReader, NestingIsBoundedFarAboveWhatTheProgramWrites) {
  // The innermost value is a string holding [ and {. Brackets inside a string must not count
  // towards the depth, or this document, exactly at the limit, would be refused.
  auto deepest = parseJson(nested(kMaxNestingDepth, "\"[{\""));
  ASSERT_TRUE(deepest.ok()) << deepest.error().message();
  auto written = encodeJson(deepest.value());
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value(), nested(kMaxNestingDepth, "\"[{\""));
  // One level too many is refused, and so is far deeper nesting, whether the outermost value is an
  // array or an object.
  for (const std::string& text :
       {nested(kMaxNestingDepth + 1), nested(50000), "{\"a\":" + nested(50000) + "}"}) {
    auto refused = parseJson(text);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message().find("nested deeper than"), std::string::npos);
  }
}

}  // namespace
}  // namespace quillora::backend
