// Merging an imported data file into a loaded set: no fault, the notes keep distinct uuids, none
// is lost, and the merged set survives its own round trip through the data file form.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check.h"
#include "quillora/backend/note_set.h"

using quillora::backend::NoteSet;

namespace {

constexpr std::string_view kBase =
    R"({"categories":{"c1":{"name":"Work"},"c2":{"name":"Home"}},"properties":{"default_cat":"c1"},)"
    R"("notes":[{"uuid":"n1","body":"one","cat":"c1","last_modified":"2024-01-01T10:00:00",)"
    R"("properties":{"position":[10,20]}},{"uuid":"n2","body":"two","cat":"c2"}]})";

bool distinctUuids(const NoteSet& set) {
  std::set<std::string> seen;
  for (const auto& note : set.Notes) {
    if (!seen.insert(note->UUID).second) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NoteSet set("", nullptr);
  set.makeWindow = nullptr;  // the store alone, without a display
  FUZZ_CHECK(!set.Loads(kBase));
  const std::size_t before = set.Notes.size();
  if (set.Merge(text)) {
    FUZZ_CHECK(set.Notes.size() == before);
    return 0;
  }
  FUZZ_CHECK(set.Notes.size() >= before);
  FUZZ_CHECK(distinctUuids(set));

  const std::string written = set.Dumps();
  FUZZ_CHECK(written != "{}");
  NoteSet reread("", nullptr);
  reread.makeWindow = nullptr;
  FUZZ_CHECK(!reread.Loads(written));
  FUZZ_CHECK(reread.Dumps() == written);
  return 0;
}
