// Starting and stopping the program as a user does: first start, the development file, saving
// on signals, the command line and the debug log.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "e2e/quillora_fixture.h"
#include "quillora/backend/json_reader.h"

namespace quillora::testing {
namespace {

using nlohmann::json;

using StartupTest = QuilloraRun;

// No data file is written beforehand, so the program starts on an empty home. The categories are
// read while it still runs, the note only after SIGTERM: the first must be on disk by the time
// `running` holds, the second once the final save is done.
TEST_F(StartupTest, FirstStartWritesDefaultCategoriesThenTheNoteOnTerminate) {
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  json first = readJson(dataPath());
  ASSERT_EQ(first["categories"].size(), 4u);
  // The default category's id is read from the file, not fixed in the test. It serves as key into
  // `categories` here and must turn up again as the `cat` of the saved note.
  const std::string defaultId = first["properties"]["default_cat"];
  EXPECT_EQ(first["categories"][defaultId]["name"], "Work");

  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  json saved = readJson(dataPath());
  ASSERT_EQ(saved["notes"].size(), 1u);
  EXPECT_EQ(saved["notes"][0]["cat"], defaultId);
  EXPECT_EQ(saved["notes"][0]["body"], "");
  // The whole object is compared, ids included: a final save that made the default categories anew
  // under other ids would fail here.
  EXPECT_EQ(saved["categories"], first["categories"]);
  struct stat info {};
  ASSERT_EQ(stat(home.file(".config").c_str(), &info), 0);
  // `st_mode` also carries the file type, so the mask keeps just the nine permission bits. 0700
  // leaves the folder to its owner.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Ends with SIGINT where most tests here send SIGTERM, so that signal too is seen to save and give
// status 0. The usual file must be missing, and its folder as well: creating `.config` on the way
// would already be a failure.
TEST_F(StartupTest, DevelopmentOptionUsesOnlyTheDebugDataFile) {
  auto quillora = start({"-d"});
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  quillora->sendSignal(SIGINT);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readJson(home.file(".quillora-debug"))["notes"].size(), 1u);
  EXPECT_FALSE(fileExists(dataPath()));
  EXPECT_FALSE(fileExists(home.file(".config")));
}

TEST_F(StartupTest, TerminateKeepsAnExistingFileAsItWasAndItsPermissions) {
  const std::string stored =
      R"({"categories":{"c":{"bgcolor_hsv":[0.6,0.8,1],"font":"","name":"Work","textcolor":[0,0,0]}},)"
      R"("notes":[{"body":"first \u003cnote\u003e\nline","cat":"c","last_modified":"2024-03-01T09:05:00",)"
      R"("properties":{"hidden":true,"position":[12.5,40],"size":[300,200]},"uuid":"abc"}],)"
      R"("properties":{"all_visible":false,"default_cat":"c"}})";
  ASSERT_EQ(mkdir(home.file(".config").c_str(), 0755), 0);
  writeFile(dataPath(), stored);
  // The mode a new file gets depends on the umask, so chmod sets it exactly. It has to happen
  // before the start, as the test is about a mode the program finds.
  chmod(dataPath().c_str(), 0600);
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readFile(dataPath()), stored);
  struct stat info {};
  stat(dataPath().c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StartupTest, NotesArePrivateOnDiskAndAnExistingModeIsKept) {
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits too, so a file that
  // gained one of them would not pass for 0600.
  const auto modeOf = [](const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  };
  EXPECT_EQ(modeOf(dataPath()), 0600u);
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(modeOf(dataPath()), 0600u);

  // The second run meets a file whose mode differs from the 0600 of a new one. A save that gave
  // each file it writes 0600 would pass the first half of this test and fail at the end.
  chmod(dataPath().c_str(), 0640);
  auto again = start();
  ASSERT_TRUE(waitUntil([&] { return running(*again); }));
  again->sendSignal(SIGTERM);
  ASSERT_EQ(again->waitForExit(), 0);
  EXPECT_EQ(modeOf(dataPath()), 0640u);
}

TEST_F(StartupTest, TemporaryFilesOfInterruptedSavesAreRemovedAtStart) {
  ASSERT_EQ(mkdir(home.file(".config").c_str(), 0700), 0);
  writeFile(dataPath(), R"({"notes":[{"uuid":"n1","body":"kept"}]})");
  // Near misses that must survive. `.quillora.tmp-notmine` has the prefix of a temporary file but
  // a suffix of 7 characters, where the leftover below has 10, so a cleanup that went by the
  // prefix alone would delete it and fail.
  const std::vector<std::string> others = {"quillora.unreadable-20240101-120000",
                                           ".quillora.tmp-notmine", "notes.txt"};
  for (const auto& name : others) writeFile(home.file(".config/" + name), "someone else's");
  // The text stops in the middle of the JSON, as a save cut short would leave it. The data file
  // beside it is whole, and its note must come through unchanged.
  writeFile(home.file(".config/.quillora.tmp-a1b2c3d4e5"), R"({"notes":[)");
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  // Checked while the program runs, so the removal has to be done at the start and not by the save
  // at exit.
  EXPECT_FALSE(fileExists(home.file(".config/.quillora.tmp-a1b2c3d4e5")));
  for (const auto& name : others) EXPECT_TRUE(fileExists(home.file(".config/" + name))) << name;
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readJson(dataPath())["notes"][0]["body"], "kept");
}

TEST_F(StartupTest, ASecondLaunchOnTheSameFileShowsTheNotesOfTheFirstAndLeaves) {
  ASSERT_EQ(mkdir(home.file(".config").c_str(), 0700), 0);
  writeFile(dataPath(), R"({"notes":[{"uuid":"shown000"},)"
                        R"({"uuid":"hidden00","properties":{"hidden":true}}]})");
  const auto visibleNotes = [](const ChildProcess& process) {
    return visibleNoteWindows(process).size();
  };
  auto first = start();
  // Waits for exactly one window, since one of the two notes is hidden. The count of 2 further
  // down can then only come from the second launch.
  ASSERT_TRUE(waitUntil([&] { return running(*first) && visibleNotes(*first) == 1; }));

  TempDir secondOutput;
  // Built by hand and not with `start()`, to have an output folder of its own. The same HOME leads
  // it to the same data file. `-debug` matters for the check of standard error below: saves are
  // logged only with it, so without it that check would pass whatever the launch did.
  ChildProcess second({QUILLORA_BINARY, "-debug"},
                      {{"HOME", home.path()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}},
                      secondOutput.path());
  ASSERT_EQ(second.waitForExit(), 0);
  EXPECT_NE(
      second.standardOutput().find("Quillora is already running with the data file " + dataPath()),
      std::string::npos)
      << second.standardOutput();
  // The launch that leaves must not save: the first program owns the file, and a write from here
  // could put older notes over its own.
  EXPECT_EQ(second.standardError().find("Save:"), std::string::npos) << second.standardError();
  // The first one showed all its notes, the hidden one too.
  EXPECT_TRUE(waitUntil([&] { return visibleNotes(*first) == 2; }));
  EXPECT_TRUE(running(*first));

  // The development file is another file: that launch runs beside it.
  auto development = start({"-d"});
  ASSERT_TRUE(waitUntil([&] { return running(*development); }));
  development->sendSignal(SIGTERM);
  EXPECT_EQ(development->waitForExit(), 0);

  // A crash leaves nothing behind that would keep the next start out.
  first->sendSignal(SIGKILL);
  // A death by signal is reported as 128 plus the signal number, here 128 + 9 = 137. SIGKILL
  // cannot be caught, so no cleanup of the program runs, just as in a crash.
  EXPECT_EQ(first->waitForExit(), 128 + SIGKILL);
  auto after = start();
  ASSERT_TRUE(waitUntil([&] { return running(*after); }));
  after->sendSignal(SIGTERM);
  EXPECT_EQ(after->waitForExit(), 0);
}

// A data file named on the command line (relative to where the program starts) holds everything:
// the notes, their daily copies and the lock sit beside it, and nothing goes to the usual place.
TEST_F(StartupTest, TheDataFileOptionKeepsEverythingInTheFolderItNames) {
  TempDir synced;
  // `notes.json` is resolved against the directory the program starts in, so this must be set
  // before `start()`.
  workingDirectory = synced.path();
  auto quillora = start({"--data-file", "notes.json"});
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); })) << quillora->standardError();
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readJson(synced.file("notes.json"))["notes"].size(), 1u);
  // The whole listing is compared, so a temporary file left behind would fail as well. The lock
  // file is expected to stay after a normal exit.
  EXPECT_EQ(entriesOf(synced.path()),
            (std::vector<std::string>{".notes.json.lock", "notes.json", "notes.json.backups"}));
  EXPECT_EQ(entriesOf(synced.file("notes.json.backups")).size(), 1u);
  EXPECT_FALSE(fileExists(home.file(".config")));
}

// The usual data file linked into a synced folder, and a launch through another link to the same
// file: one program runs for the one real file, and its daily copies sit beside that file.
TEST_F(StartupTest, LinksToOneDataFileShareItsProgramAndItsCopies) {
  TempDir synced;
  TempDir elsewhere;
  const std::string real = synced.file("notes.json");
  const std::string stored = R"({"notes":[{"uuid":"n1","body":"synced"}]})";
  writeFile(real, stored);
  ASSERT_EQ(mkdir(home.file(".config").c_str(), 0700), 0);
  // Neither launch names the real file: the first reaches it through the usual path, the second
  // through `link` in a third folder. Compared as given, the two paths would count as two data
  // files; they are one only after the links are resolved.
  ASSERT_EQ(symlink(real.c_str(), dataPath().c_str()), 0);
  ASSERT_EQ(symlink(real.c_str(), elsewhere.file("link").c_str()), 0);
  auto first = start();
  ASSERT_TRUE(waitUntil([&] { return running(*first); }));

  TempDir secondOutput;
  ChildProcess second({QUILLORA_BINARY, "-f", elsewhere.file("link")},
                      {{"HOME", home.path()}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}},
                      secondOutput.path());
  ASSERT_EQ(second.waitForExit(), 0) << second.standardError();
  EXPECT_NE(second.standardOutput().find("Quillora is already running with the data file " + real),
            std::string::npos)
      << second.standardOutput();

  first->sendSignal(SIGTERM);
  ASSERT_EQ(first->waitForExit(), 0);
  EXPECT_EQ(readJson(real)["notes"][0]["body"], "synced");
  const std::vector<std::string> copies = entriesOf(real + ".backups");
  ASSERT_EQ(copies.size(), 1u);
  // `rfind` from position 0 can match only at the very start, so this is a prefix test. The copy
  // takes its name from the real file `notes.json`, not from the link `quillora`.
  EXPECT_EQ(copies[0].rfind("notes.json-", 0), 0u) << copies[0];
  // The copy holds the short text written above, without the categories and properties a save
  // adds: it was taken from the file as the program found it.
  EXPECT_EQ(readFile(real + ".backups/" + copies[0]), stored);
  EXPECT_EQ(entriesOf(home.file(".config")), std::vector<std::string>{"quillora"});
  EXPECT_EQ(entriesOf(elsewhere.path()), std::vector<std::string>{"link"});
}

TEST_F(StartupTest, ASecondSignalDuringShutdownDoesNotPreventTheFinalSave) {
  auto quillora = start({"-d"});
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  // Sent without waiting in between, so the later signals can arrive while the final save is under
  // way. Were one of them to kill the process, the status would be 128 plus its number and not 0.
  quillora->sendSignal(SIGTERM);
  quillora->sendSignal(SIGINT);
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  EXPECT_EQ(readJson(home.file(".quillora-debug"))["notes"].size(), 1u);
}

TEST_F(StartupTest, DebugOptionWritesRecordsToStandardError) {
  auto quillora = start({"-debug"});
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  const std::string log = quillora->standardError();
  EXPECT_NE(log.find("level=DEBUG msg=\"Save: called, dumping to JSON\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("msg=\"Save: file written successfully\" path=" + dataPath()),
            std::string::npos)
      << log;
  // The very first output is a record: anything printed ahead of it, even one line, would fail
  // this.
  EXPECT_EQ(log.rfind("time=", 0), 0u);
}

TEST_F(StartupTest, WithoutDebugOptionNoRecordIsWritten) {
  auto quillora = start();
  ASSERT_TRUE(waitUntil([&] { return running(*quillora); }));
  quillora->sendSignal(SIGTERM);
  ASSERT_EQ(quillora->waitForExit(), 0);
  // Looks for debug records alone, so a warning from a library on standard error does not fail the
  // test.
  EXPECT_EQ(quillora->standardError().find("level=DEBUG"), std::string::npos)
      << quillora->standardError();
}

// The options are read before GTK opens the display, so they are answered in any terminal.
const std::vector<std::pair<const char*, std::map<std::string, std::string>>> kTerminals = {
    {"on the display", {}},
    {"without a display", {{"DISPLAY", ""}}},
};

TEST_F(StartupTest, HelpPrintsTheUsageAndEndsWithStatusZero) {
  for (const auto& [terminal, environment] : kTerminals) {
    // Assigned, not merged, so nothing from the previous turn stays: the first turn adds no
    // variable, the second empties DISPLAY.
    extraEnvironment = environment;
    for (const char* option : {"-h", "--help"}) {
      SCOPED_TRACE(std::string(option) + " " + terminal);
      auto quillora = start({option});
      ASSERT_EQ(quillora->waitForExit(), 0) << quillora->standardError();
      EXPECT_NE(quillora->standardOutput().find("use the development data file"),
                std::string::npos);
      // The usage goes to standard output, where it can be piped; standard error must stay empty,
      // also without a display, where opening one would have left a complaint.
      EXPECT_EQ(quillora->standardError(), "");
    }
  }
  EXPECT_FALSE(fileExists(dataPath()));
}

TEST_F(StartupTest, BadOptionsNameTheProblemAndEndWithStatusTwo) {
  struct Case {
    const char* option;
    const char* problem;
  };
  for (const auto& [terminal, environment] : kTerminals) {
    extraEnvironment = environment;
    // The expected texts name an option with a single dash even when it was given with two:
    // `--data-file` is reported as `-data-file`. With two terminals this makes six launches.
    for (const Case& c : {Case{"-bogus", "flag provided but not defined: -bogus"},
                          Case{"-d=maybe", "invalid boolean value \"maybe\" for -d"},
                          Case{"--data-file", "flag needs an argument: -data-file"}}) {
      SCOPED_TRACE(std::string(c.option) + " " + terminal);
      auto quillora = start({c.option});
      ASSERT_EQ(quillora->waitForExit(), 2) << quillora->standardError();
      const std::string error = quillora->standardError();
      // The problem has to open the message, so it is not lost below the longer text; the next
      // check finds an option's description after it.
      EXPECT_EQ(error.rfind(c.problem, 0), 0u) << error;
      EXPECT_NE(error.find("enable debug logging"), std::string::npos) << error;
    }
  }
  EXPECT_FALSE(fileExists(dataPath()));
  // `-d=maybe` names the development option with a bad value, so that file is looked for too: a
  // refused command line must leave neither file behind.
  EXPECT_FALSE(fileExists(home.file(".quillora-debug")));
}

}  // namespace
}  // namespace quillora::testing
