// The single-instance guard: its session-bus names, derived from the application id, valid for
// the bus, and one per data file (links followed); and a lock file every account can open.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "main/single_instance.h"
#include "support/temp_dir.h"

namespace quillora::app {
namespace {

using testing::TempDir;

TEST(SingleInstance, InterfaceAndObjectPathComeFromTheApplicationId) {
  EXPECT_EQ(instanceInterface(), std::string(QUILLORA_APP_ID) + ".Instance");
  EXPECT_TRUE(g_dbus_is_interface_name(instanceInterface().c_str())) << instanceInterface();
  EXPECT_TRUE(g_variant_is_object_path(instanceObjectPath().c_str())) << instanceObjectPath();
  EXPECT_EQ(instanceObjectPath().find('.'), std::string::npos) << instanceObjectPath();
}

TEST(SingleInstance, EachDataFileHasABusNameOfItsOwn) {
  TempDir folder;
  ASSERT_EQ(::symlink(folder.file("notes").c_str(), folder.file("link").c_str()), 0);
  const InstanceLock notes(folder.file("notes"));
  const InstanceLock other(folder.file("other"));
  const InstanceLock link(folder.file("link"));
  const std::string prefix = instanceInterface() + ".h";
  for (const InstanceLock* lock : {&notes, &other}) {
    EXPECT_EQ(lock->busName().rfind(prefix, 0), 0u) << lock->busName();
    EXPECT_TRUE(g_dbus_is_name(lock->busName().c_str()) &&
                !g_dbus_is_unique_name(lock->busName().c_str()))
        << lock->busName();
  }
  EXPECT_NE(notes.busName(), other.busName());
  EXPECT_EQ(link.busName(), notes.busName());
}

// Another account sharing the data file (or a run under sudo that kept HOME) opens the lock
// file for reading to take the lock, so it must be readable to all whatever the umask.
TEST(SingleInstance, TheLockFileIsReadableToEveryAccount) {
  struct Case {
    const char* what;
    mode_t umask;
    mode_t before;  // the mode of a lock file already there, or 0 for none
  };
  const Case cases[] = {
      {"a new file, usual umask", 022, 0},
      {"a new file, private umask", 077, 0},
      {"a new file, no umask", 0, 0},
      {"a private file left by an earlier run", 022, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const std::string lockFile = folder.file(".notes.lock");
    if (c.before != 0) {
      testing::writeFile(lockFile, "");
      ASSERT_EQ(::chmod(lockFile.c_str(), c.before), 0);
    }
    const mode_t saved = ::umask(c.umask);
    const InstanceLock lock(folder.file("notes"));
    ::umask(saved);
    EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::Acquired) << lock.problem();
    struct stat info {};
    ASSERT_EQ(::stat(lockFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
  }
}

}  // namespace
}  // namespace quillora::app
