// The data file's reader and writer: whatever Loads accepts, Dumps writes; Loads reads that back
// and Dumps writes it again byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "quillora/backend/note_set.h"

using quillora::backend::NoteSet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NoteSet first("", nullptr);
  first.makeWindow = nullptr;  // the store alone, without a display
  if (first.Loads(text)) return 0;
  const std::string written = first.Dumps();
  FUZZ_CHECK(written != "{}");

  NoteSet second("", nullptr);
  second.makeWindow = nullptr;
  FUZZ_CHECK(!second.Loads(written));
  FUZZ_CHECK(second.Notes.size() == first.Notes.size());
  FUZZ_CHECK(second.Dumps() == written);
  return 0;
}
