// Writing the data file so that it is never half-written, and keeping an unreadable one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "quillora/backend/data_file.h"
#include "support/temp_dir.h"

namespace quillora::backend {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNothingElse) {
  TempDir dir;
  const std::string path = dir.file("data");
  writeFile(path, "old");
  ASSERT_FALSE(writeFileAtomically(path, "new content"));
  EXPECT_EQ(readFile(path), "new content");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"data"});
}

TEST(AtomicWrite, NewFileIs0644AndAnExistingOneKeepsItsBits) {
  TempDir dir;
  const mode_t previous = umask(022);
  ASSERT_FALSE(writeFileAtomically(dir.file("new"), "x"));
  umask(previous);
  EXPECT_EQ(modeOf(dir.file("new")), 0644u);
  writeFile(dir.file("private"), "x");
  chmod(dir.file("private").c_str(), 0600);
  ASSERT_FALSE(writeFileAtomically(dir.file("private"), "y"));
  EXPECT_EQ(modeOf(dir.file("private")), 0600u);
}

TEST(AtomicWrite, ASymlinkedFileKeepsItsLink) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  writeFile(dir.file("real/data"), "old");
  std::filesystem::create_symlink("real/data", dir.file("link"));
  ASSERT_FALSE(writeFileAtomically(dir.file("link"), "through the link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
  EXPECT_EQ(readFile(dir.file("real/data")), "through the link");
}

TEST(AtomicWrite, CreatesMissingDirectories) {
  TempDir dir;
  ASSERT_FALSE(writeFileAtomically(dir.file("a/b/data"), "x"));
  EXPECT_EQ(readFile(dir.file("a/b/data")), "x");
  EXPECT_EQ(modeOf(dir.file("a")), 0700u);
}

TEST(AtomicWrite, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  writeFile(dir.file("data/inside"), "x");
  EXPECT_TRUE(writeFileAtomically(dir.file("data"), "content"));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"data"});
  EXPECT_EQ(readFile(dir.file("data/inside")), "x");
}

TEST(AtomicWrite, AWriteThatRunsOutOfSpaceLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("data");
  writeFile(path, "old notes");
  // The file size limit makes the write fail part-way, as a full disk would.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      4096, 4096
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    const Status result = writeFileAtomically(path, std::string(100000, 'x'));
    _exit(result ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  EXPECT_EQ(readFile(path), "old notes");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"data"});
}

TEST(ReadWholeFile, MissingFileIsNotFound) {
  TempDir dir;
  auto missing = readWholeFile(dir.file("none"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is(Error::Kind::NotFound));
  auto directory = readWholeFile(dir.path());
  ASSERT_FALSE(directory.ok());
  EXPECT_FALSE(directory.error().is(Error::Kind::NotFound));
}

TEST(KeepUnreadable, MovesTheExactBytesAsideUnderANewName) {
  TempDir dir;
  const std::string path = dir.file("quillora");
  const std::string bytes = "{\"notes\":[broken \xff";
  writeFile(path, bytes);
  auto first = keepUnreadableFile(path);
  ASSERT_TRUE(first.ok()) << first.error().message();
  EXPECT_FALSE(fileExists(path));
  EXPECT_EQ(first.value().rfind(path + ".unreadable-", 0), 0u);
  EXPECT_EQ(readFile(first.value()), bytes);

  // A second one in the same second does not replace the first.
  writeFile(path, "second");
  auto second = keepUnreadableFile(path);
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second.value(), first.value());
  EXPECT_EQ(readFile(first.value()), bytes);
  EXPECT_EQ(readFile(second.value()), "second");
}

TEST(KeepUnreadable, KeepsTheTargetOfALink) {
  TempDir dir;
  writeFile(dir.file("target"), "old");
  std::filesystem::create_symlink("target", dir.file("link"));
  auto kept = keepUnreadableFile(dir.file("link"));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(readFile(kept.value()), "old");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
}

}  // namespace
}  // namespace quillora::backend
