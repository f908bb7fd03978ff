// The built-in files, their accessors and error texts, the note package's look-ups with their
// disk fallbacks, icon sets and the interface-file clean-up.
#include <gtest/gtest.h>

#include "quillora/backend/json_reader.h"
#include "quillora/backend/note_set.h"
#include "quillora/gui/builder_utils.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/settings/icon_sets.h"
#include "resources/embedded_resources.h"

namespace quillora {
namespace {

using nlohmann::json;

// Checks the built-in files at two levels and then the clean-up of interface text. The accessors
// are called directly by file name, for their contents and for the errors they return. The
// look-ups reach the same files through a getter that is shared by the whole process, so the
// fixture installs it before a test and removes it afterwards, and one test runs with no getter at
// all. The last tests pass interface XML through functions that strip image references, first on
// small hand-written strings and then on the real StickyNotes.ui.
TEST(EmbeddedAccessors, FindEveryBuiltInFile) {
  for (const char* name :
       {"StickyNotes.ui", "GlobalDialogs.ui", "SettingsCategory.ui", "FindNote.ui", "style.css"}) {
    auto ui = resources::GetEmbeddedUI(name);
    // An assertion rather than an expectation, since the next line reads the value and a failed
    // result has none.
    ASSERT_TRUE(ui.ok()) << name;
    EXPECT_FALSE(ui.value().empty());
  }
  EXPECT_TRUE(resources::GetEmbeddedCSS("style.css").ok());
  EXPECT_EQ(resources::GetEmbeddedVersion("VERSION.en.txt").value(), "v1.1.1. AD 2026");
  EXPECT_NE(resources::GetEmbeddedVersion("VERSION.ko.txt").value().find("4359"),
            std::string::npos);
  EXPECT_NE(resources::GetEmbeddedHelp().value().find("Ctrl+W"), std::string::npos);
  EXPECT_NE(resources::GetEmbeddedAbout().value().find("warranty"), std::string::npos);
  // Icons are asked for as set/icon.svg, so each of the three sets must answer for all six names,
  // eighteen look-ups in total.
  for (const char* set : {"default", "set-1", "set-2"}) {
    for (const char* icon : {"add", "close", "lock", "unlock", "menu", "resizer"}) {
      EXPECT_TRUE(resources::GetEmbeddedIcon(std::string(set) + "/" + icon + ".svg").ok())
          << set << "/" << icon;
    }
  }
  for (const char* picture : {"quillora-wayland.svg", "vornick-dad-small.webp",
                              "vornick-dad-small-surprised.webp", "vornickapp-thankyou.webp"}) {
    EXPECT_TRUE(resources::GetEmbeddedIcon(picture).ok()) << picture;
  }
}

TEST(EmbeddedAccessors, IconsAreFoundInSetsThenAmongThePictures) {
  auto appIcon = resources::GetEmbeddedIcon("quillora.svg");
  ASSERT_TRUE(appIcon.ok());
  // The default set's add icon and the application icon have the same contents. The last check of
  // this test relies on that to tell set-1's own add icon from the default one.
  EXPECT_EQ(resources::GetEmbeddedIcon("default/add.svg").value(), appIcon.value());
  const auto resizer = resources::GetEmbeddedIcon("default/resizer.svg").value();
  EXPECT_EQ(resources::GetEmbeddedIcon("set-1/resizer.svg").value(), resizer);
  EXPECT_EQ(resources::GetEmbeddedIcon("set-2/resizer.svg").value(), resizer);
  // The resizer is alike in all three sets, so the checks above would also pass if the set's name
  // were ignored. This one would not.
  EXPECT_NE(resources::GetEmbeddedIcon("set-1/add.svg").value(), appIcon.value());
}

TEST(EmbeddedAccessors, ErrorsNameTheFileAndKeepTheCause) {
  struct Case {
    Expected<std::string> result;
    std::string prefix;
  };
  // An icon belonging to a set is found only with its set in front: default/add.svg exists, while
  // add.svg alone is an error.
  const Case cases[] = {
      {resources::GetEmbeddedIcon("add.svg"), "failed to read embedded icon add.svg: "},
      {resources::GetEmbeddedIcon("HELP.txt"), "failed to read embedded icon HELP.txt: "},
      {resources::GetEmbeddedUI("missing.ui"), "failed to read embedded UI file missing.ui: "},
      {resources::GetEmbeddedUI("HELP.txt"), "failed to read embedded UI file HELP.txt: "},
      {resources::GetEmbeddedCSS("x.css"), "failed to read embedded CSS file x.css: "},
      {resources::GetEmbeddedVersion("VERSION.fr.txt"),
       "failed to read embedded version file VERSION.fr.txt: "},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.prefix;
    const Error& error = c.result.error();
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the prefix.
    EXPECT_EQ(error.message().rfind(c.prefix, 0), 0u) << error.message();
    // Stops here when there is no cause, because the next line dereferences it.
    ASSERT_NE(error.cause(), nullptr);
    EXPECT_EQ(error.message(), c.prefix + error.cause()->message());
    // The added prefix must not hide the kind: a caller can still ask the outer error whether the
    // file was not found.
    EXPECT_TRUE(error.is(Error::Kind::NotFound));
  }
}

TEST(EmbeddedAccessors, DefaultCategoriesAreTheFourDocumentedOnes) {
  auto text = resources::GetEmbeddedDefaultCategories();
  ASSERT_TRUE(text.ok());
  auto parsed = backend::parseJson(text.value());
  ASSERT_TRUE(parsed.ok());
  const json expected = json::parse(
      R"([{"name":"Work","bgcolor_hsv":[0.6,0.8,1.0],"textcolor":[0,0,0],"font":""},)"
      R"({"name":"Personal","bgcolor_hsv":[0.3,0.7,1.0],"textcolor":[0,0,0],"font":""},)"
      R"({"name":"Ideas","bgcolor_hsv":[0.15,0.8,1.0],"textcolor":[0,0,0],"font":""},)"
      R"({"name":"Tasks","bgcolor_hsv":[0.1,0.9,1.0],"textcolor":[0,0,0],"font":""}])");
  // The expected text goes through parseJson as well, so whatever that reader does to numbers or
  // key order affects both sides alike. Comparing dumps is also stricter than comparing json
  // values, where 1 equals 1.0.
  EXPECT_EQ(parsed.value().dump(), backend::parseJson(expected.dump()).value().dump());
}

class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override { gui::SetResourceGetter(resources::embeddedResourceGetter()); }
  // Runs even after a failed assertion, so the getter does not stay installed for the tests that
  // follow.
  void TearDown() override { gui::SetResourceGetter(nullptr); }
};

TEST_F(LookupTest, IconsComeFromTheSetInForce) {
  backend::NoteSet set("~/unused", nullptr);
  set.makeWindow = nullptr;
  // No icon_set property has been stored yet, so the look-up uses the default set.
  EXPECT_EQ(gui::getEmbeddedIcon("add.svg", &set).value(),
            resources::GetEmbeddedIcon("default/add.svg").value());
  set.Properties["icon_set"] = "set-2";
  EXPECT_EQ(settings::getIconSet(&set), "set-2");
  EXPECT_EQ(gui::getEmbeddedIcon("add.svg", &set).value(),
            resources::GetEmbeddedIcon("set-2/add.svg").value());
  // Names outside the sets come from the shared pictures.
  EXPECT_EQ(gui::getEmbeddedIcon("quillora.svg", &set).value(),
            resources::GetEmbeddedIcon("quillora.svg").value());
  // An unknown name, an empty one and a value that is not a string all end at "default", so a
  // damaged setting still leaves usable icons.
  for (const json& unknown : {json("aurora"), json(""), json(3)}) {
    set.Properties["icon_set"] = unknown;
    EXPECT_EQ(settings::getIconSet(&set), "default") << unknown.dump();
  }
  EXPECT_EQ(settings::getIconSet(nullptr), "default");
}

TEST_F(LookupTest, BuiltInSetsAreListedDefaultFirst) {
  EXPECT_EQ(settings::discoverIconSets(), (std::vector<std::string>{"default", "set-1", "set-2"}));
}

TEST_F(LookupTest, InterfaceFilesAndCategoriesComeFromTheGetterFirst) {
  EXPECT_EQ(gui::getEmbeddedUI("StickyNotes.ui").value(),
            resources::GetEmbeddedUI("StickyNotes.ui").value());
  EXPECT_EQ(gui::getEmbeddedDefaultCategories().value(),
            resources::GetEmbeddedDefaultCategories().value());
}

TEST(LookupWithoutGetter, FallsBackToDiskAndFailsWhenNothingIsThere) {
  // Cleared here too, so the result does not depend on which tests ran before.
  gui::SetResourceGetter(nullptr);
  // The base path of the test program holds none of these files.
  EXPECT_FALSE(gui::getEmbeddedDefaultCategories().ok());
  EXPECT_FALSE(gui::getEmbeddedUI("StickyNotes.ui").ok());
  EXPECT_FALSE(gui::getEmbeddedIcon("add.svg", nullptr).ok());
  // With no getter and no files even "default" is missing from the list, although getIconSet still
  // answers "default" for a null set.
  EXPECT_TRUE(settings::discoverIconSets().empty());
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct PixbufCase {
  const char* name;
  std::string input;
  std::string output;
};

class RemovePixbufProperties : public ::testing::TestWithParam<PixbufCase> {};

TEST_P(RemovePixbufProperties, DropsOnlyIconFileReferences) {
  EXPECT_EQ(gui::removePixbufProperties(GetParam().input), GetParam().output);
}

// A removed property takes its indentation and line break with it: "<a>\n  <property ...>\n</a>\n"
// becomes "<a>\n</a>\n", with no blank line left. One that spans two lines goes whole, while blank
// lines already in the text and a label that merely reads "Icons" stay.
INSTANTIATE_TEST_SUITE_P(
    Table, RemovePixbufProperties,
    ::testing::Values(
        PixbufCase{"one_line", "<a>\n  <property name=\"pixbuf\">Icons/add.png</property>\n</a>\n",
                   "<a>\n</a>\n"},
        PixbufCase{"value_on_next_line",
                   "<a>\n<property name=\"pixbuf\">\nIcons/add.png</property>\n<b/>", "<a>\n<b/>"},
        PixbufCase{"other_icon_property", "x\n<property name=\"file\">Icons/menu.png</property>\ny",
                   "x\ny"},
        PixbufCase{"untouched", "a\n\nb\n<property name=\"label\">Icons</property>",
                   "a\n\nb\n<property name=\"label\">Icons</property>"},
        PixbufCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemovePixbufPropertiesOnTheNoteWindow, LeavesNoIconFileReference) {
  const std::string cleaned =
      gui::removePixbufProperties(resources::GetEmbeddedUI("StickyNotes.ui").value());
  EXPECT_EQ(cleaned.find("Icons/"), std::string::npos);
  EXPECT_EQ(cleaned.find("pixbuf"), std::string::npos);
  // The image object itself must survive, as only its file reference is to go.
  EXPECT_NE(cleaned.find("id=\"imgResizeR\""), std::string::npos);
}

// Only a button's own image properties go, each remembered with its button.
TEST(TakeButtonImages, DropsAButtonsImagePropertiesAndNamesItsImage) {
  const std::string button = "<object class=\"GtkButton\" id=\"b1\">\n";
  // The menu item nested inside the button has an image property of its own, which must stay and
  // must not be recorded for b1.
  const std::string kept =
      "  <property name=\"relief\">none</property>\n"
      "  <child>\n"
      "    <object class=\"GtkMenuItem\" id=\"m\">\n"
      "      <property name=\"image\">img2</property>\n"
      "    </object>\n"
      "  </child>\n"
      "</object>";
  // Both image and image_position are dropped, but only the first names an image, hence one entry
  // in the list.
  const std::string text = button +
                           "  <property name=\"image\">img1</property>\n"
                           "  <property name=\"image_position\">top</property>\n" +
                           kept;
  std::vector<gui::ButtonImage> images;
  EXPECT_EQ(gui::takeButtonImages(text, images), button + kept);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].button, "b1");
  EXPECT_EQ(images[0].image, "img1");

  // Emptied so that b1 from the call above cannot be counted among the note window's buttons.
  images.clear();
  const std::string note =
      gui::takeButtonImages(resources::GetEmbeddedUI("StickyNotes.ui").value(), images);
  // The missing closing quote is deliberate: the search then covers image_position as well as
  // image.
  EXPECT_EQ(note.find("name=\"image"), std::string::npos);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& image : images) pairs.emplace_back(image.button, image.image);
  // The order is compared too. Image ids do not follow from button ids, as bMenu with imgDropdown
  // shows, so the recorded pairs are what links them.
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"bClose", "imgClose"},
                                                                     {"bAdd", "imgAdd"},
                                                                     {"bMenu", "imgDropdown"},
                                                                     {"bLock", "imgUnlock"}}));
}
}  // namespace
}  // namespace quillora
