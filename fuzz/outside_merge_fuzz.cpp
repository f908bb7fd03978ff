// Merging a data file changed outside into a set that changed too: no fault, nothing edited here
// is removed or replaced, and every note the merge adds has a uuid of its own.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check.h"
#include "quillora/backend/json_reader.h"
#include "quillora/backend/three_way_merge.h"

using namespace quillora::backend;

namespace {

constexpr std::string_view kBase =
    R"({"categories":{"c1":{"name":"Work"},"c2":{"name":"Home"}},"properties":{"default_cat":"c1"},)"
    R"("notes":[{"uuid":"n1","body":"one","cat":"c1","last_modified":"2024-01-01T10:00:00",)"
    R"("properties":{"position":[10,20]}},{"uuid":"n2","body":"two","cat":"c2"},)"
    R"({"uuid":"n3","body":"three","cat":"c2"}]})";

// n1 edited here (its window still holds the edit), n3 deleted here, n4 added here.
constexpr std::string_view kHere =
    R"({"categories":{"c1":{"name":"Work, here"}},"properties":{"default_cat":"c2"},)"
    R"("notes":[{"uuid":"n1","body":"one, edited","cat":"c1","last_modified":"2024-01-02T10:00:00",)"
    R"("properties":{"position":[10,20]}},{"uuid":"n2","body":"two","cat":"c2"},)"
    R"({"uuid":"n4","body":"four","cat":"c1"}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto outside = parseJsonObject(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!outside) return 0;
  MergeBase base;
  base.remember(documentVersion(parseJsonObject(kBase).value()), MergeBase::Origin::Read);
  HereDocument here;
  here.document = documentVersion(parseJsonObject(kHere).value());
  here.unsavedEdits.insert("n1");

  for (const OutsideKind kind : {OutsideKind::DataFile, OutsideKind::ConflictCopy}) {
    const MergePlan plan = mergeThreeWays(base, outside.value(), here, kind);
    for (const auto& uuid : plan.removes) FUZZ_CHECK(uuid != "n1" && uuid != "n4");
    // A note written here may lose its uuid to a later version, but its text goes on as a note.
    for (const auto& take : plan.takes) FUZZ_CHECK(take.uuid != "n1");
    FUZZ_CHECK(plan.keepHereAs.empty() || plan.keepHereAs[0].uuid != "n1");
    if (kind == OutsideKind::ConflictCopy) FUZZ_CHECK(plan.removes.empty());
    std::set<std::string> uuids = {"n1", "n2", "n4"};
    for (const auto& keep : plan.keepHereAs) FUZZ_CHECK(uuids.insert(keep.newUuid).second);
    for (const auto& add : plan.adds) {
      const auto uuid = add.note.find("uuid");
      if (uuid != add.note.end() && uuid->is_string() && !uuid->get<std::string>().empty()) {
        FUZZ_CHECK(uuids.insert(uuid->get<std::string>()).second);
      }
    }
  }
  return 0;
}
