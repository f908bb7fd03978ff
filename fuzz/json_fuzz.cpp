// The JSON reader and the writing form: every value the reader accepts is encoded (its numbers
// are finite reals), reads back to an equal value, and encodes to the same bytes again; and
// where the strict parser reads the text too, both read the same value (long strings, read
// apart from the parser, come back in their places).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/json_writer.h"

using namespace quillora::backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parseJson(text);
  if (!parsed) return 0;
  nlohmann::json strict = nlohmann::json::parse(text, nullptr, false);
  if (!strict.is_discarded()) {
    std::vector<nlohmann::json*> pending{&strict};
    while (!pending.empty()) {
      nlohmann::json* value = pending.back();
      pending.pop_back();
      if (value->is_number()) *value = value->get<double>();
      if (value->is_structured()) {
        for (auto& child : *value) pending.push_back(&child);
      }
    }
    FUZZ_CHECK(strict == parsed.value());
  }
  const auto encoded = encodeJson(parsed.value());
  FUZZ_CHECK(encoded.ok());

  auto reread = parseJson(encoded.value());
  FUZZ_CHECK(reread.ok());
  FUZZ_CHECK(reread.value() == parsed.value());
  const auto again = encodeJson(reread.value());
  FUZZ_CHECK(again.ok() && again.value() == encoded.value());

  // parseJsonObject agrees with parseJson on what is an object.
  const auto object = parseJsonObject(text);
  FUZZ_CHECK(object.ok() == (parsed.value().is_object() || parsed.value().is_null()));
  return 0;
}
