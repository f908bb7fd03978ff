// Writing the data file so that it is never half-written, and keeping an unreadable one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "quillora/backend/data_file.h"
#include "quillora/backend/link_resolution.h"
#include "quillora/backend/unreadable_file.h"
#include "support/temp_dir.h"

namespace quillora::backend {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Exercises the data file's path to disk and back: atomic writes, guarded writes that keep a
// foreign file aside, reading, link resolution and setting an unreadable file aside. Each test
// works in its own TempDir, and many end by listing the folder, which shows that no temporary file
// stayed behind. Failures partway through a write are produced in a forked child under a file size
// limit, so the test process is unaffected. A Status holds a value when something failed, so
// ASSERT_FALSE on one means success.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives names in no fixed order. Sorting lets a test compare the whole list, hidden
  // temporary files included.
  std::sort(names.begin(), names.end());
  return names;
}

// Follows links, so for a linked file this is the target's mode. The struct starts zeroed, so a
// path that cannot be read gives 0.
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

// A sync engine renaming the other computer's file in while the notes are written: the write
// still lands, and that file is kept aside instead of lost; the file the writer expected goes.
TEST(AtomicWrite, AFileThatLandsDuringAGuardedWriteIsKeptAside) {
  TempDir dir;
  const std::string path = dir.file("data");
  writeFile(path, "merged");
  GuardedWrite guard;
  // Taken before the write starts: this is the file the writer believes it is replacing, and
  // whatever else is found at the path counts as foreign.
  guard.expected = identityOf(path);
  const auto write = [&](const std::string& content, bool landing) {
    return writeFileAtomically(
        path,
        [&](int fd) -> Status {
          // The rename happens inside the content callback, so the other file arrives after the
          // expected identity was taken and before the new content replaces the path. A rename
          // brings in a different file rather than changing the old one.
          if (landing) {
            writeFile(dir.file("incoming"), "from the other computer");
            std::filesystem::rename(dir.file("incoming"), path);
          }
          // A short write counts as a failure too, not only a result of -1.
          return ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size())
                     ? std::nullopt
                     : Status(Error("write"));
        },
        &guard);
  };
  ASSERT_FALSE(write("ours", true));
  EXPECT_EQ(readFile(path), "ours");
  ASSERT_FALSE(guard.displaced.empty());
  EXPECT_EQ(readFile(guard.displaced), "from the other computer");
  ASSERT_TRUE(guard.written);
  // The guard reports the identity of our own new file, not of the one it moved aside.
  EXPECT_TRUE(sameWrite(*guard.written, *identityOf(path)));

  // Without anything landing, the file replaced is the one expected: nothing is kept.
  std::filesystem::remove(guard.displaced);
  // The first write put a new file at the path, so the old identity no longer describes what is
  // there.
  guard.expected = identityOf(path);
  ASSERT_FALSE(write("ours again", false));
  // The test never clears this field after the first write, so the second write must have reset
  // it.
  EXPECT_TRUE(guard.displaced.empty());
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"data"});
}

TEST(AtomicWrite, AGuardedWriteOverAFolderFailsAndMovesNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  GuardedWrite guard;
  // The callback succeeds without writing anything, so the error cannot come from the content. The
  // guard has no expected identity here, and the folder still must not be moved aside.
  EXPECT_TRUE(writeFileAtomically(
      dir.file("folder"), [](int) -> Status { return std::nullopt; }, &guard));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"folder"});
}

TEST(AtomicWrite, NewFileIsPrivateAndAnExistingOneKeepsItsBits) {
  TempDir dir;
  // With this mask an ordinary new file could be readable by everyone, so a mode of 0600 shows
  // that the writer chose it. The mask belongs to the whole process and is put back before any
  // check can end the test.
  const mode_t previous = umask(022);
  ASSERT_FALSE(writeFileAtomically(dir.file("new"), "x"));
  umask(previous);
  EXPECT_EQ(modeOf(dir.file("new")), 0600u);
  for (const mode_t mode : {0640u, 0644u, 0600u}) {
    writeFile(dir.file("existing"), "x");
    // chmod ignores the umask, so the file has exactly this mode before it is replaced.
    chmod(dir.file("existing").c_str(), mode);
    ASSERT_FALSE(writeFileAtomically(dir.file("existing"), "y"));
    EXPECT_EQ(modeOf(dir.file("existing")), mode);
  }
}

// A writer killed part-way through leaves its temporary file as it was at that moment.
std::string interruptedWrite(const std::string& path) {
  // The size limit and the signal setting apply to the child alone.
  const pid_t child = fork();
  if (child == 0) {
    // A write beyond the limit raises SIGXFSZ, whose default action kills the process. It is set
    // explicitly because an ignored signal would be inherited, and the write would then return an
    // error and clean up instead.
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit {
      4096, 4096
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    // 100000 bytes against a limit of 4096 means death partway through the content, before the
    // temporary file can replace the target.
    writeFileAtomically(path, std::string(100000, 'x'));
    // Reached only if the writer was not killed, which the check on the signal below then reports.
    // _exit keeps the child from running the test program's own exit handlers.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // An EXPECT, because ASSERT macros return without a value and cannot be used in a function that
  // returns a string.
  EXPECT_TRUE(WIFSIGNALED(status));
  const std::string directory = path.substr(0, path.rfind('/'));
  for (const auto& name : entries(directory)) {
    // This tests for a prefix. The name "data" is fixed here, so callers must pass a path that
    // ends in /data.
    if (name.rfind(".data.tmp-", 0) == 0) return directory + "/" + name;
  }
  return "";
}

TEST(AtomicWrite, TheTemporaryFileIsNeverMoreReadableThanTheResult) {
  TempDir dir;
  const std::string leftover = interruptedWrite(dir.file("data"));
  ASSERT_FALSE(leftover.empty()) << "the killed writer left no temporary file";
  EXPECT_EQ(modeOf(leftover), 0600u);
  EXPECT_GT(readFile(leftover).size(), 0u) << "the notes were being written into it";

  // An existing file's mode is the temporary file's before any note is in it.
  writeFile(dir.file("data"), "old");
  chmod(dir.file("data").c_str(), 0640);
  // interruptedWrite returns the first match it finds, so the earlier leftover must go or it could
  // be taken for the second one.
  std::filesystem::remove(leftover);
  const std::string second = interruptedWrite(dir.file("data"));
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(modeOf(second), 0640u);
  // The writer died before the replacement, so the old content is still whole.
  EXPECT_EQ(readFile(dir.file("data")), "old");
}

// A real leftover is made first, so the pattern is tested against a name the writer itself chose.
// The decoys each miss it in one way: a suffix that is too short, one in capitals, one of eleven
// characters, another file's name, and a letter before the dot.
TEST(LeftoverTemporaryFiles, OnlyTheirExactPatternIsRemoved) {
  TempDir dir;
  const std::string leftover = interruptedWrite(dir.file("data"));
  ASSERT_FALSE(leftover.empty());
  for (const char* name :
       {"data", "data.unreadable-20240101-101010", ".data.tmp-short", ".data.tmp-ABCDEFGHIJ",
        ".data.tmp-abcdefghij1", ".other.tmp-abcdefghij", "x.data.tmp-abcdefghij"}) {
    writeFile(dir.file(name), "keep");
  }
  // The name fits the pattern, but a folder is not a leftover file: it must stay and not be
  // counted.
  std::filesystem::create_directory(dir.file(".data.tmp-0123456789"));
  EXPECT_EQ(removeLeftoverTemporaryFiles(dir.file("data")), 1);
  EXPECT_FALSE(fileExists(leftover));
  EXPECT_EQ(entries(dir.path()),
            (std::vector<std::string>{".data.tmp-0123456789", ".data.tmp-ABCDEFGHIJ",
                                      ".data.tmp-abcdefghij1", ".data.tmp-short",
                                      ".other.tmp-abcdefghij", "data",
                                      "data.unreadable-20240101-101010", "x.data.tmp-abcdefghij"}));
}

TEST(AtomicWrite, ASymlinkedFileKeepsItsLink) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  writeFile(dir.file("real/data"), "old");
  std::filesystem::create_symlink("real/data", dir.file("link"));
  // A rename onto the link's own path would replace the link with a plain file, so the writer has
  // to find the target first and replace that.
  ASSERT_FALSE(writeFileAtomically(dir.file("link"), "through the link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
  EXPECT_EQ(readFile(dir.file("real/data")), "through the link");
}

// A home whose .config is a link to another disk, and a data file linked relatively from there:
// ".." in the file's link climbs from the real folder, as the kernel has it.
class LinkedDataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder may itself be reached through a link. Resolved paths are compared as
    // text, so the base must already be the real one.
    real_ = std::filesystem::canonical(dir_.path()).string();
    std::filesystem::create_directories(real_ + "/mnt/cfg");
    std::filesystem::create_directories(real_ + "/mnt/notes");
    // A decoy: cancelling ".." in the text home/.config/../notes/q gives home/notes/q, and because
    // this folder exists a wrong save there would succeed.
    std::filesystem::create_directories(real_ + "/home/notes");
    writeFile(real_ + "/mnt/notes/q", "the real notes");
    link("../mnt/cfg", "home/.config");
    // Created through the link made just before, so it really lies in mnt/cfg. The order of the
    // two calls matters.
    link("../notes/q", "home/.config/quillora");
    link(real_ + "/mnt/notes/q", "absolute");
    link("../notes/q", "mnt/cfg/relative");
    link("chain2", "chain1");
    link("mnt/cfg/relative", "chain2");
    // The target does not exist but its folder does, so the path can be resolved and a save could
    // create the file.
    link("mnt/notes/fresh", "dangling");
    link("loop2", "loop1");
    link("loop1", "loop2");
    // As text "missing/.." cancels out and leaves a good path, but the kernel must enter "missing"
    // before it can climb out of it.
    link("missing/../mnt/notes/q", "through-missing");
    // Here the component before ".." is a file, which cannot be entered either.
    link("mnt/notes/q/../q", "through-file");
  }
  // The target is stored as given and not checked, which is what allows dangling and looping
  // links. A relative one counts from the folder that holds the link.
  void link(const std::string& target, const std::string& at) {
    std::filesystem::create_symlink(target, real_ + "/" + at);
  }

  TempDir dir_;
  std::string real_;
};

TEST_F(LinkedDataFile, ReadingSavingAndKeepingAllReachTheFileTheKernelOpens) {
  const std::pair<const char*, const char*> cases[] = {
      {"home/.config/quillora", "mnt/notes/q"}, {"absolute", "mnt/notes/q"},
      {"mnt/cfg/relative", "mnt/notes/q"},      {"chain1", "mnt/notes/q"},
      {"dangling", "mnt/notes/fresh"},          {"mnt/notes/q", "mnt/notes/q"},
  };
  for (const auto& [link, expected] : cases) {
    const std::string path = real_ + "/" + link;
    auto resolved = resolveSymlinks(path);
    ASSERT_TRUE(resolved.ok()) << link;
    EXPECT_EQ(resolved.value(), real_ + "/" + expected) << link;
  }
  // What a save writes is what the next start reads.
  const std::string data = real_ + "/home/.config/quillora";
  ASSERT_FALSE(writeFileAtomically(data, "saved"));
  EXPECT_EQ(readWholeFile(data).value(), "saved");
  // This is where the save would have landed had ".." been worked out from the path's text.
  EXPECT_FALSE(fileExists(real_ + "/home/notes/q"));
  EXPECT_TRUE(std::filesystem::is_symlink(data));
  // The kept copy of an unreadable file is the file that was read.
  auto kept = keepUnreadableFile(data);
  ASSERT_TRUE(kept.ok()) << kept.error().message();
  // The kept copy sits beside the real file and takes its name, not the link's.
  EXPECT_EQ(kept.value().rfind(real_ + "/mnt/notes/q.unreadable-", 0), 0u) << kept.value();
  EXPECT_EQ(readFile(kept.value()), "saved");
}

// What the kernel refuses to open is not saved to either: the next start would not read it.
TEST_F(LinkedDataFile, PathsTheKernelRefusesAreErrorsAndNothingIsWritten) {
  // Three different reasons for refusal: a loop without end, a missing folder before "..", and a
  // file before "..". All four functions must agree, or a save could land where no read finds it.
  for (const char* link : {"loop1", "through-missing", "through-file"}) {
    const std::string path = real_ + "/" + link;
    EXPECT_FALSE(resolveSymlinks(path).ok()) << link;
    EXPECT_FALSE(readWholeFile(path).ok()) << link;
    EXPECT_TRUE(writeFileAtomically(path, "x")) << link;
    EXPECT_FALSE(keepUnreadableFile(path).ok()) << link;
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << link;
  }
  EXPECT_EQ(readFile(real_ + "/mnt/notes/q"), "the real notes");
  // A resolver that started from q's folder instead of q itself would climb to mnt and write here.
  EXPECT_FALSE(fileExists(real_ + "/mnt/q"));
}

TEST(AtomicWrite, CreatesMissingDirectories) {
  TempDir dir;
  ASSERT_FALSE(writeFileAtomically(dir.file("a/b/data"), "x"));
  EXPECT_EQ(readFile(dir.file("a/b/data")), "x");
  // Folders made on the way are private to the user, like a new data file.
  EXPECT_EQ(modeOf(dir.file("a")), 0700u);
}

TEST(AtomicWrite, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  writeFile(dir.file("data/inside"), "x");
  // A file cannot be renamed over a folder, so the write fails at its last step, when the
  // temporary file already holds the content.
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
    // With the signal ignored the write returns an error instead of killing the child, so the
    // writer's own clean-up runs. interruptedWrite sets the opposite.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      4096, 4096
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    const Status result = writeFileAtomically(path, std::string(100000, 'x'));
    // The exit code carries the result to the parent: 0 means that the write reported a failure,
    // as it should.
    _exit(result ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The exit status has a meaning only after a normal exit, so this has to hold first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  EXPECT_EQ(readFile(path), "old notes");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"data"});
}

// Read into a string of the size the file has, or grown as it comes when the size says nothing.
TEST(ReadWholeFile, ReadsEveryByteWhateverTheSizeSays) {
  TempDir dir;
  std::string large;
  // Running numbers up to just over 300 KiB make the text differ along its length, so a block that
  // is lost, repeated or out of place changes the comparison.
  for (int i = 0; large.size() < 300 * 1024; ++i) large += std::to_string(i) + ' ';
  testing::writeFile(dir.file("large"), large);
  EXPECT_EQ(readWholeFile(dir.file("large")).value(), large);
  testing::writeFile(dir.file("empty"), "");
  EXPECT_EQ(readWholeFile(dir.file("empty")).value(), "");
  // A file whose size reads as 0 but that has content.
  const auto status = readWholeFile("/proc/self/status");
  ASSERT_TRUE(status.ok());
  // The leading newline keeps "PPid:" and "TracerPid:" from matching. With the final newline
  // checked below, this shows that the text was read to its end.
  EXPECT_NE(status.value().find("\nPid:"), std::string::npos);
  EXPECT_EQ(status.value().back(), '\n');
}

TEST(ReadWholeFile, MissingFileIsNotFound) {
  TempDir dir;
  auto missing = readWholeFile(dir.file("none"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is(Error::Kind::NotFound));
  // A folder exists but cannot be read as a file, so its error must be of another kind. Callers
  // can thus tell an absent file from an unreadable one.
  auto directory = readWholeFile(dir.path());
  ASSERT_FALSE(directory.ok());
  EXPECT_FALSE(directory.error().is(Error::Kind::NotFound));
}

TEST(KeepUnreadable, MovesTheExactBytesAsideUnderANewName) {
  TempDir dir;
  const std::string path = dir.file("quillora");
  // Broken JSON ending in a byte that is never valid UTF-8: an exact match shows the content was
  // neither parsed nor re-encoded on the way.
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

// Fails the way a system call does, with -1 and the reason in errno, so the functions below can
// stand in for a rename that refuses to overwrite.
int refuseWith(int error) {
  errno = error;
  return -1;
}
// ENOSYS says the system has no such call, and EPERM below that it is not permitted. Both must
// lead to a copy rather than to an error.
int renameUnsupported(const char*, const char*) { return refuseWith(ENOSYS); }
int renameForbidden(const char*, const char*) { return refuseWith(EPERM); }

TEST(KeepUnreadable, AFileThatCannotBeMovedIsCopiedAside) {
  for (const RenameNoReplace refusing : {&renameUnsupported, &renameForbidden}) {
    TempDir dir;
    const std::string path = dir.file("quillora");
    const std::string bytes = "not json \xff at all";
    writeFile(path, bytes);
    auto kept = keepUnreadableFile(path, refusing);
    ASSERT_TRUE(kept.ok()) << kept.error().message();
    EXPECT_EQ(kept.value().rfind(path + ".unreadable-", 0), 0u);
    EXPECT_EQ(readFile(kept.value()), bytes);
    // The copy holds the user's notes, so it is readable by its owner alone.
    EXPECT_EQ(modeOf(kept.value()), 0600u);
    EXPECT_EQ(readFile(path), bytes) << "the original stays until it is written over";
  }
}

TEST(KeepUnreadable, AFileThatCanBeNeitherMovedNorCopiedIsAnError) {
  TempDir dir;
  // A folder where the data file should be: unreadable as a file, and no bytes to copy.
  std::filesystem::create_directory(dir.file("quillora"));
  writeFile(dir.file("quillora/inside"), "x");
  // The refusing rename is needed because a real one can move a folder. With it only the copy is
  // left to try, and that finds no bytes to read.
  EXPECT_FALSE(keepUnreadableFile(dir.file("quillora"), &renameUnsupported).ok());
  // The failed attempt must not leave an empty or partial copy under the new name.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"quillora"});
}

TEST(KeepUnreadable, KeepsTheTargetOfALink) {
  TempDir dir;
  writeFile(dir.file("target"), "old");
  std::filesystem::create_symlink("target", dir.file("link"));
  auto kept = keepUnreadableFile(dir.file("link"));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(readFile(kept.value()), "old");
  // is_symlink looks at the link itself, so this holds even when the target has been moved away
  // and the link points at nothing.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
}

}  // namespace
}  // namespace quillora::backend
