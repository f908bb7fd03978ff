// The session-bus names of the single-instance guard: derived from the application id, valid
// for the bus, and one per data file (links followed).
#include <gtest/gtest.h>

#include <gio/gio.h>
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

}  // namespace
}  // namespace quillora::app
