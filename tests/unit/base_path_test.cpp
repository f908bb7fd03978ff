// The base path search, against a file system described by a set of paths.
#include <gtest/gtest.h>

#include <set>

#include "quillora/gui/base_path.h"

namespace quillora::gui {
namespace {

// Runs basePathFor over a table of made-up file systems, and the search as the program uses it
// once through getBasePath. Each row gives an optional program path, an optional working directory
// and two sets of paths; the test body wraps the sets in a FileProbe whose callbacks look there
// and not on the disk. A path in neither set does not exist as far as the probe can tell. The last
// test has no such probe, so its result depends on where the test program was built.
struct Case {
  const char* name;
  std::optional<std::string> program;
  std::optional<std::string> cwd;
  std::set<std::string> directories;
  std::set<std::string> files;
  const char* expected;
};

class BasePathTable : public ::testing::TestWithParam<Case> {};

TEST_P(BasePathTable, Finds) {
  const Case& c = GetParam();
  // The first callback answers for directories and the second for files. Both have the same
  // signature, so swapping them would still compile; the row "ui name that is a directory" would
  // then give "/opt/q" instead of "/opt".
  const FileProbe probe{
      [&](const std::string& path) { return c.directories.count(path) != 0; },
      [&](const std::string& path) { return c.files.count(path) != 0; },
  };
  EXPECT_EQ(basePathFor(c.program, c.cwd, probe), c.expected);
}

// The rows pin the order of preference. /usr/bin/quillora gives /usr/share/quillora when that
// directory is in the set, and otherwise /usr, the parent of the program's folder. Under
// /usr/local the share folder of its own prefix wins, and /usr/share/quillora is taken only
// without it. The two AppDir rows expect a share path although both sets are empty, so that answer
// does not need the directory to be found. Without a program path the working directory decides,
// and "." is what remains.
INSTANTIATE_TEST_SUITE_P(
    Table, BasePathTable,
    ::testing::Values(Case{"files next to the program",
                           "/opt/q/quillora",
                           "/",
                           {},
                           {"/opt/q/StickyNotes.ui"},
                           "/opt/q"},
                      Case{"ui name that is a directory",
                           "/opt/q/quillora",
                           "/",
                           {"/opt/q/StickyNotes.ui"},
                           {},
                           "/opt"},
                      Case{"usr bin with share",
                           "/usr/bin/quillora",
                           "/",
                           {"/usr/share/quillora"},
                           {},
                           "/usr/share/quillora"},
                      Case{"usr bin without share", "/usr/bin/quillora", "/", {}, {}, "/usr"},
                      Case{"other prefix with its share",
                           "/usr/local/bin/quillora",
                           "/",
                           {"/usr/local/share/quillora", "/usr/share/quillora"},
                           {},
                           "/usr/local/share/quillora"},
                      Case{"other prefix without its share",
                           "/usr/local/bin/quillora",
                           "/",
                           {"/usr/share/quillora"},
                           {},
                           "/usr/share/quillora"},
                      Case{"staging prefix",
                           "/tmp/stage/bin/quillora",
                           "/",
                           {"/tmp/stage/share/quillora"},
                           {},
                           "/tmp/stage/share/quillora"},
                      Case{"appimage mount",
                           "/tmp/.mount_x/usr/bin/quillora",
                           "/",
                           {"/tmp/.mount_x/usr/share/quillora"},
                           {},
                           "/tmp/.mount_x/usr/share/quillora"},
                      Case{"appimage mount without share",
                           "/tmp/.mount_x/usr/bin/quillora",
                           "/",
                           {},
                           {},
                           "/tmp/.mount_x/usr"},
                      Case{"appdir usr bin",
                           "/home/u/build/AppDir/usr/bin/quillora",
                           "/",
                           {},
                           {},
                           "/home/u/build/AppDir/usr/share/quillora"},
                      Case{"appdir root",
                           "/home/u/build/AppDir/quillora",
                           "/",
                           {},
                           {},
                           "/home/u/build/AppDir/usr/share/quillora"},
                      Case{"development directory",
                           "/src/quillora-dev/quillora",
                           "/",
                           {},
                           {},
                           "/src/quillora-dev"},
                      Case{"build directory", "/src/q/build/quillora", "/", {}, {}, "/src/q"},
                      Case{"unknown program, cwd inside development dir",
                           std::nullopt,
                           "/src/quillora-dev/x",
                           {},
                           {},
                           "/src/quillora-dev/x"},
                      Case{"unknown program, development dir below cwd",
                           std::nullopt,
                           "/src",
                           {"/src/quillora-dev"},
                           {},
                           "/src/quillora-dev"},
                      Case{"unknown program, plain cwd", std::nullopt, "/src", {}, {}, "."},
                      Case{"nothing known", std::nullopt, std::nullopt, {}, {}, "."}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in a parameter name, so "usr bin
      // with share" becomes "usr_bin_with_share". Names must also be unique, so two rows may not
      // differ in punctuation alone.
      std::string name = info.param.name;
      for (char& c : name) {
        // std::isalnum is undefined for negative values, which a plain char can hold, hence the
        // cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The expected step is that of the table's "build directory" row: a program in build/tests that
// finds nothing beside it gives build. The second check looks for "/tests" anywhere in the result,
// so it also relies on a checkout path without that text.
TEST(BasePath, RealSearchGivesTheParentOfTheTestProgramsFolder) {
  // The test program lives in build/tests, which holds no interface file.
  const std::string base = getBasePath();
  EXPECT_FALSE(base.empty());
  EXPECT_EQ(base.find("/tests"), std::string::npos);
}

}  // namespace
}  // namespace quillora::gui
