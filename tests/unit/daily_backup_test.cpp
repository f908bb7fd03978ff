// Daily copies of the data file: one per day before its first save, the newest seven kept,
// private, and a save that goes on when no copy can be made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "quillora/backend/daily_backup.h"
#include "quillora/backend/note_set.h"
#include "resources/embedded_resources.h"
#include "support/occurrences.h"
#include "support/temp_dir.h"

namespace quillora::backend {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

mode_t modeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

class DailyBackupTest : public ::testing::Test {
 protected:
  std::string copyOf(const std::string& date) const {
    return DailyBackup::folderFor(data_) + "/quillora-" + date;
  }
  TempDir dir_;
  std::string data_ = dir_.file("quillora");
  DailyBackup backup_;
};

TEST_F(DailyBackupTest, TheFirstSaveOfADayCopiesTheFileAsItStoodAndLaterOnesDoNot) {
  writeFile(data_, "{\"notes\":[\"monday\"]}\n");
  ASSERT_FALSE(backup_.beforeSave(data_, "2026-12-14"));
  EXPECT_EQ(readFile(copyOf("2026-12-14")), "{\"notes\":[\"monday\"]}\n");
  EXPECT_EQ(modeOf(DailyBackup::folderFor(data_)), 0700u);
  EXPECT_EQ(modeOf(copyOf("2026-12-14")), 0600u);

  writeFile(data_, "later that monday");
  ASSERT_FALSE(backup_.beforeSave(data_, "2026-12-14"));
  EXPECT_EQ(readFile(copyOf("2026-12-14")), "{\"notes\":[\"monday\"]}\n") << "one copy a day";

  ASSERT_FALSE(backup_.beforeSave(data_, "2026-12-15"));
  EXPECT_EQ(readFile(copyOf("2026-12-15")), "later that monday");
  EXPECT_EQ(DailyBackup::copyDates(data_), (std::vector<std::string>{"2026-12-14", "2026-12-15"}));
}

TEST_F(DailyBackupTest, TheNewestSevenCopiesAreKeptAndNothingElseIsTouched) {
  writeFile(data_, "today's notes");
  std::filesystem::create_directory(DailyBackup::folderFor(data_));
  for (int day = 1; day <= 8; ++day) {
    writeFile(copyOf("2026-12-0" + std::to_string(day)), "day " + std::to_string(day));
  }
  const std::string others[] = {"notes.txt", "quillora-2026-1-1", "other-2026-11-30",
                                ".quillora-2026-12-09.tmp-notrandom"};
  for (const auto& name : others) writeFile(DailyBackup::folderFor(data_) + "/" + name, name);
  const std::string folderNamedLikeACopy = copyOf("2026-11-01");
  std::filesystem::create_directory(folderNamedLikeACopy);

  ASSERT_FALSE(backup_.beforeSave(data_, "2026-12-15"));
  // Eight older copies and today's: the two oldest go.
  EXPECT_EQ(DailyBackup::copyDates(data_),
            (std::vector<std::string>{"2026-12-03", "2026-12-04", "2026-12-05", "2026-12-06",
                                      "2026-12-07", "2026-12-08", "2026-12-15"}));
  EXPECT_EQ(readFile(copyOf("2026-12-08")), "day 8");
  // What a crash in the middle of a copy left goes; nothing else does.
  const std::string interrupted =
      DailyBackup::folderFor(data_) + "/.quillora-2026-12-10.tmp-abcde12345";
  writeFile(interrupted, "half a copy");
  ASSERT_FALSE(backup_.beforeSave(data_, "2026-12-16"));
  EXPECT_FALSE(std::filesystem::exists(interrupted));
  for (const auto& name : others) {
    EXPECT_EQ(readFile(DailyBackup::folderFor(data_) + "/" + name), name);
  }
  EXPECT_TRUE(std::filesystem::is_directory(folderNamedLikeACopy));
}

// Copies dated later than today (a clock once set ahead) never push out today's.
TEST_F(DailyBackupTest, TodaysCopyStaysWhateverDatesAreThere) {
  writeFile(data_, "today's notes");
  std::filesystem::create_directory(DailyBackup::folderFor(data_));
  for (int day = 1; day <= 7; ++day) writeFile(copyOf("2030-01-0" + std::to_string(day)), "ahead");
  ASSERT_FALSE(backup_.beforeSave(data_, "2026-12-15"));
  EXPECT_EQ(readFile(copyOf("2026-12-15")), "today's notes");
  EXPECT_EQ(DailyBackup::copyDates(data_).size(), DailyBackup::kCopiesKept);
  // Something that is not a file under today's name is no copy, and is said.
  std::filesystem::create_directory(copyOf("2026-12-16"));
  EXPECT_TRUE(backup_.beforeSave(data_, "2026-12-16"));
}

// Copies dated after today count as the oldest, so a week of real copies outlives them; among
// themselves they go in date order, as the clock that was ahead made them.
TEST_F(DailyBackupTest, CopiesDatedAfterTodayGoFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> copies;
    std::vector<std::string> kept;  // after the save of 2026-12-15, in date order
  };
  const Case cases[] = {
      {"a full week and two from a clock years ahead",
       {"2026-12-08", "2026-12-09", "2026-12-10", "2026-12-11", "2026-12-12", "2026-12-13",
        "2026-12-14", "2027-03-01", "2030-01-01"},
       {"2026-12-09", "2026-12-10", "2026-12-11", "2026-12-12", "2026-12-13", "2026-12-14",
        "2026-12-15"}},
      {"mostly future copies: the earliest of them go",
       {"2026-12-13", "2026-12-14", "2030-01-01", "2030-01-02", "2030-01-03", "2030-01-04",
        "2030-01-05", "2030-01-06"},
       {"2026-12-13", "2026-12-14", "2026-12-15", "2030-01-03", "2030-01-04", "2030-01-05",
        "2030-01-06"}},
      {"tomorrow's copy is one from the future",
       {"2026-12-09", "2026-12-10", "2026-12-11", "2026-12-12", "2026-12-13", "2026-12-14",
        "2026-12-16"},
       {"2026-12-09", "2026-12-10", "2026-12-11", "2026-12-12", "2026-12-13", "2026-12-14",
        "2026-12-15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string data = dir.file("quillora");
    writeFile(data, "today's notes");
    std::filesystem::create_directory(DailyBackup::folderFor(data));
    for (const auto& date : c.copies) {
      writeFile(DailyBackup::folderFor(data) + "/quillora-" + date, date);
    }
    ASSERT_FALSE(DailyBackup().beforeSave(data, "2026-12-15"));
    EXPECT_EQ(DailyBackup::copyDates(data), c.kept);
  }
}

TEST_F(DailyBackupTest, NoDataFileYetIsNothingToCopy) {
  ASSERT_FALSE(backup_.beforeSave(data_, "2026-12-15"));
  EXPECT_FALSE(std::filesystem::exists(DailyBackup::folderFor(data_)));
}

TEST_F(DailyBackupTest, AFolderThatCannotBeMadeIsAFailureThatChangesNothing) {
  writeFile(data_, "notes");
  writeFile(DailyBackup::folderFor(data_), "a file where the folder should be");
  EXPECT_TRUE(backup_.beforeSave(data_, "2026-12-15"));
  EXPECT_EQ(readFile(data_), "notes");
}

// A data file kept in a synced folder through a link: the copies go beside the real file, under
// its name, and nothing is made beside the link.
TEST(LinkedDailyBackup, CopiesSitBesideTheRealFile) {
  struct Case {
    const char* what;
    const char* link;    // made in the home folder
    const char* target;  // in the synced folder
    const char* dataPath;
  };
  const Case cases[] = {
      {"a link to the file", "quillora", "notes.json", "quillora"},
      {"a linked folder on the way", "Sync", ".", "Sync/notes.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    TempDir synced;
    const std::string real = synced.file("notes.json");
    writeFile(real, "synced notes");
    ASSERT_EQ(::symlink(synced.file(c.target).c_str(), home.file(c.link).c_str()), 0);
    DailyBackup backup;
    ASSERT_FALSE(backup.beforeSave(home.file(c.dataPath), "2026-12-15"));
    EXPECT_EQ(readFile(DailyBackup::folderFor(real) + "/notes.json-2026-12-15"), "synced notes");
    EXPECT_EQ(DailyBackup::copyDates(home.file(c.dataPath)),
              std::vector<std::string>{"2026-12-15"});
    EXPECT_FALSE(std::filesystem::exists(home.file("quillora.backups")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 1)
        << "only the link";
  }
}

// Through the note set: the copy holds the file as it was before the save replaced it, and a
// copy that cannot be made never stops a save, and is said once.
TEST(NoteSetBackup, SavesCopyTheOldFileOnceAndGoOnWhenTheyCannot) {
  TempDir dir;
  const std::string data = dir.file("notes.json");
  NoteSet set(data, nullptr);
  set.makeWindow = nullptr;
  ASSERT_FALSE(set.Save());
  EXPECT_TRUE(DailyBackup::copyDates(data).empty()) << "there was nothing to copy";
  const std::string first = readFile(data);
  set.New().Body = "a note";
  ASSERT_FALSE(set.Save());
  const auto dates = DailyBackup::copyDates(data);
  ASSERT_EQ(dates.size(), 1u);
  EXPECT_EQ(readFile(DailyBackup::folderFor(data) + "/notes.json-" + dates[0]), first);

  TempDir blocked;
  const std::string other = blocked.file("notes.json");
  writeFile(other, R"({"notes":[]})");
  writeFile(DailyBackup::folderFor(other), "in the way");
  NoteSet unlucky(other, nullptr);
  unlucky.makeWindow = nullptr;
  unlucky.New().Body = "kept anyway";
  ::testing::internal::CaptureStderr();
  const Status saved = unlucky.Save();
  const Status again = unlucky.Save();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(saved);
  EXPECT_FALSE(again);
  EXPECT_NE(readFile(other).find("kept anyway"), std::string::npos);
  const std::string message = "quillora: could not back up the data file";
  EXPECT_EQ(testing::occurrences(said, message), 1) << said;
}

TEST(BackupHelp, TheHelpSaysWhereTheCopiesAreAndHowToBringThemBack) {
  const auto help = resources::GetEmbeddedHelp();
  ASSERT_TRUE(help.ok());
  EXPECT_NE(help.value().find(DailyBackup::folderFor("~/.config/quillora")), std::string::npos);
  EXPECT_NE(help.value().find("\"Import Data\" and pick the copy"), std::string::npos);
}

}  // namespace
}  // namespace quillora::backend
