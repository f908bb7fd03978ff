// The window extension's List and Details replies: decoding never faults, a null reply is an
// empty list, and a decoded list has one window per element of the reply's array.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "quillora/backend/json_reader.h"
#include "quillora/window_calls/window_list.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool isNull = false;
  const auto windows = window_calls::decodeWindowList(text, &isNull);
  if (windows.ok()) {
    const auto parsed = backend::parseJson(text);
    FUZZ_CHECK(parsed.ok());
    if (isNull) {
      FUZZ_CHECK(windows.value().empty() && parsed.value().is_null());
    } else {
      FUZZ_CHECK(parsed.value().is_array() && parsed.value().size() == windows.value().size());
    }
  }
  const auto details = window_calls::decodeWindowDetails(text);
  if (details.ok()) FUZZ_CHECK(backend::parseJson(text).ok());
  return 0;
}
