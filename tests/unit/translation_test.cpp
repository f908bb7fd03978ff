// Texts in the user's language: long texts block by block against a real compiled catalogue,
// and the placeholders a translation moves about.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "quillora/info/translation.h"
#include "support/temp_dir.h"

namespace quillora::info {
namespace {

using testing::TempDir;
using testing::writeFile;

// The program's domain bound to a catalogue made for the test (from `po`, the text of a
// translation), in a session whose language it is; the process goes back to the untranslated
// "C" locale afterwards.
class TestCatalogue {
 public:
  explicit TestCatalogue(const std::string& po) : TestCatalogue() {
    writeFile(directory_.file("xx.po"), po);
    compile();
  }
  // The template the build makes of a text file holding `text`, each message translated as
  // itself with "T:" before each of its lines.
  static std::unique_ptr<TestCatalogue> ofTextFile(const std::string& text) {
    std::unique_ptr<TestCatalogue> catalogue(new TestCatalogue());
    const TempDir sources;
    writeFile(sources.file("TEXT.txt"), text);
    const std::string pot = sources.file("text.pot");
    const std::string english = sources.file("en.po");
    const std::string command = "bash " QUILLORA_SOURCE_DIR "/scripts/text-blocks-pot.sh " + pot +
                                " " + sources.path() + " " + sources.file("TEXT.txt") +
                                " && msgen -o " + english + " " + pot + " && msgfilter -i " +
                                english + " -o " + catalogue->directory_.file("xx.po") +
                                " sed -e 's/^/T:/'";
    if (std::system(command.c_str()) == 0) catalogue->compile();
    return catalogue;
  }
  ~TestCatalogue() {
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
  }
  bool compiled() const { return compiled_; }

 private:
  TestCatalogue() = default;
  void compile() {
    const std::string folder = directory_.file("xx/LC_MESSAGES");
    std::filesystem::create_directories(folder);
    const std::string command =
        "msgfmt -o " + folder + "/" GETTEXT_PACKAGE ".mo " + directory_.file("xx.po");
    compiled_ = std::system(command.c_str()) == 0;
    bindtextdomain(GETTEXT_PACKAGE, directory_.path().c_str());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    setenv("LANGUAGE", "xx", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
  }

  TempDir directory_;
  bool compiled_ = false;
};

TEST(TranslateBlocks, EachBlockIsTranslatedAndTheBlankLinesStay) {
  const TestCatalogue catalogue(R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Heading\n- first item\n- second item"
msgstr "Titel\n- erster Punkt\n- zweiter Punkt"

msgid "Last words."
msgstr "Letzte Worte."
)");
  ASSERT_TRUE(catalogue.compiled());
  struct Case {
    const char* text;
    const char* expected;
  };
  // A block the catalogue lacks stays in English; a block is only ever translated whole.
  const Case cases[] = {
      {"Heading\n- first item\n- second item\n\nLast words.\n",
       "Titel\n- erster Punkt\n- zweiter Punkt\n\nLetzte Worte.\n"},
      {"\n\nLast words.\n\n\n\nNot in the catalogue\n\nLast words.",
       "\n\nLetzte Worte.\n\n\n\nNot in the catalogue\n\nLetzte Worte."},
      {"Heading\n- first item", "Heading\n- first item"},
      {"Heading\n- first item\n- second item\nand more",
       "Heading\n- first item\n- second item\nand more"},
      {"", ""},
      {"\n", "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(translateBlocks(c.text), c.expected) << c.text;
}

// Whatever a text file holds, the template the build makes of it has every block the program
// looks up at run time, so that a catalogue translates each of them.
TEST(TranslateBlocks, EveryBlockOfTheBuildTemplateIsFoundAtRunTime) {
  struct Shape {
    const char* name;
    const char* text;
  };
  const Shape shapes[] = {
      {"plain", "Heading\n- one\n- two\n\nLast.\n"},
      {"trailing spaces", "Heading  \n- one \n\nLast. \n"},
      {"a line of only spaces", "Heading\n   \n- one\n"},
      {"tabs", "Keys\n-\tCtrl+N\tnew note\n"},
      {"no trailing newline", "Heading\n\nLast."},
      {"several blank lines", "Heading\n\n\n\nLast.\n\n"},
      {"quotes", "Use \"Export Data\" now and then.\n"},
      {"backslashes", "Paths look like C:\\Users\\me or a\\nb.\n"},
  };
  for (const Shape& shape : shapes) {
    const auto catalogue = TestCatalogue::ofTextFile(shape.text);
    ASSERT_TRUE(catalogue->compiled()) << shape.name;
    std::istringstream lines(translateBlocks(shape.text));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      EXPECT_EQ(line.rfind("T:", 0), 0u) << shape.name << ": " << line;
    }
  }
}

TEST(Substitute, PutsEachValueWhereThePatternSays) {
  struct Case {
    const char* pattern;
    std::initializer_list<std::string_view> values;
    const char* expected;
  };
  const Case cases[] = {
      {"only one action at a time: -%1 and -%2",
       {"toggle", "new-note"},
       "only one action at a time: -toggle and -new-note"},
      // A translation may turn the order round.
      {"-%2 und -%1", {"a", "b"}, "-b und -a"},
      // Values are copied as they are: a value holding a placeholder is not filled in again.
      {"%1 (%2)", {"%2", "x"}, "%2 (x)"},
      // Other percent signs, a placeholder without a value and one at the end stay.
      {"100% %3 %", {"a"}, "100% %3 %"},
      {"%1%1", {"\xFF"}, "\xFF\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(substitute(c.pattern, c.values), c.expected) << c.pattern;
}

}  // namespace
}  // namespace quillora::info
