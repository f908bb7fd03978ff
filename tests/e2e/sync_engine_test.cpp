// Two computers that keep their data files in step through a real sync engine: two Syncthing
// instances over 127.0.0.1, and the built program running on each side with its data file in
// that side's copy of the shared folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "support/process.h"
#include "support/syncthing_pair.h"
#include "support/temp_dir.h"

namespace quillora::testing {
namespace {

constexpr SyncthingPair::Side A = SyncthingPair::A;
constexpr SyncthingPair::Side B = SyncthingPair::B;

// What crosses between the computers takes a watcher's delay, a scan and a pull on each hop,
// and a loaded machine may stretch each of them.
constexpr auto kCrossing = 60000ms;

// The names in a folder that Syncthing gave the conflict copies of `stem`.`extension`.
std::vector<std::string> conflictCopies(const std::string& folder, const std::string& stem,
                                        const std::string& extension) {
  const std::regex copy("^" + stem + R"(\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}\.)" +
                        extension + "$");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, copy)) names.push_back(name);
  }
  return names;
}

TEST(SyncthingPairTest, FilesCrossAndChangesOnBothSidesWhileApartLeaveAConflictCopy) {
  TempDir root;
  SyncthingPair pair(root.path());
  ASSERT_TRUE(pair.waitUntilConnected());

  // The program's temporary, lock and backups stay on their computer.
  const std::vector<std::string> ownFiles = {".notes.json.tmp-abcdefghij", ".notes.json.lock",
                                             "notes.json.backups/notes.json-2024-01-02"};
  std::filesystem::create_directories(pair.file(A, "notes.json.backups"));
  for (const auto& name : ownFiles) writeFile(pair.file(A, name), "own");
  writeFile(pair.file(A, "shared.txt"), "from a");
  ASSERT_TRUE(pair.waitForContent(B, "shared.txt", "from a"));
  ASSERT_TRUE(pair.rescan(A));
  ASSERT_TRUE(pair.waitUntilInSync());
  for (const auto& name : ownFiles) EXPECT_FALSE(fileExists(pair.file(B, name))) << name;

  ASSERT_TRUE(pair.pause());
  // Of different sizes: Syncthing takes files of equal size and time as equal, and the two
  // writes may get the same time on a file system with a coarse clock.
  writeFile(pair.file(A, "shared.txt"), "changed on a");
  writeFile(pair.file(B, "shared.txt"), "changed on side b");
  ASSERT_TRUE(pair.rescan(A));
  ASSERT_TRUE(pair.rescan(B));
  EXPECT_EQ(readFile(pair.file(B, "shared.txt")), "changed on side b")
      << "the pause let a change by";
  ASSERT_TRUE(pair.resume());

  // Each side ends with both versions: one in the file, the other in a conflict copy.
  for (const auto side : {A, B}) {
    SCOPED_TRACE(side == A ? "side a" : "side b");
    std::multiset<std::string> versions;
    EXPECT_TRUE(waitUntil(
        [&] {
          versions = {readFile(pair.file(side, "shared.txt"))};
          for (const auto& copy : conflictCopies(pair.folder(side), "shared", "txt")) {
            versions.insert(readFile(pair.file(side, copy)));
          }
          return versions == std::multiset<std::string>{"changed on a", "changed on side b"};
        },
        kCrossing))
        << versions.size() << " versions";
  }
}

}  // namespace
}  // namespace quillora::testing
