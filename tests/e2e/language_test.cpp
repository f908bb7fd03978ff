// The built program in the user's language: the tray menu as a tray host reads it over D-Bus, a
// note's menu and the About text as a screen reader reads them; the user's own words are never
// translated, and a session whose language has no catalogue sees the English texts.
#include <signal.h>

#include "e2e/tray_fixture.h"
#include "e2e/window_geometry.h"
#include "quillora/gui/context_menu_labels.h"
#include "support/accessibility.h"

namespace quillora::testing {
namespace {

// The tray menu's top level, separators as empty labels.
struct Labels {
  std::vector<std::string> tray;
  // Always on top, Hide, Settings, the heading, then the categories by name.
  std::vector<std::string> noteMenu;
  std::string aboutTitle;
  // The first words of the About notice.
  std::string aboutStart;
  std::string findTitle;
};

Labels englishLabels() {
  namespace note = gui::labels;
  return {{labels::kNewNote, labels::kFindNote, labels::kNoteList, labels::kRecentlyDeleted, "",
           labels::kShowAll, labels::kHideAll, "", labels::kLockAll, labels::kUnlockAll, "",
           labels::kExportData, labels::kImportData, "", labels::kAbout, labels::kHelp,
           labels::kSettings, "", labels::kQuit},
          {note::kAlwaysOnTop, note::kHide, note::kSettings, note::kCategories, "Delete",
           note::kNewCategory},
          "About Quillora",
          "Quillora is a small sticky-notes program",
          "Find Note"};
}

Labels germanLabels() {
  const char* recentlyDeleted = "\xF0\x9F\x97\x91\xEF\xB8\x8F Zuletzt gel\xC3\xB6scht";
  return {{"\xE2\x9E\x95 Neue Notiz", "\xF0\x9F\x94\x8D Notiz suchen\xE2\x80\xA6",
           "\xF0\x9F\x93\x9D Notizliste", recentlyDeleted, "", "\xF0\x9F\x91\x80 Alle anzeigen",
           "\xF0\x9F\x95\xB6\xEF\xB8\x8F Alle verbergen", "", "\xF0\x9F\x94\x92 Alle sperren",
           "\xF0\x9F\x94\x93 Alle entsperren", "", "\xF0\x9F\x93\xA4 Daten exportieren",
           "\xF0\x9F\x93\xA5 Daten importieren", "", "\xF0\x9F\x92\xAC Info", "\xE2\x9D\x93 Hilfe",
           "\xE2\x9A\x99\xEF\xB8\x8F Einstellungen", "", "Beenden"},
          // A category named like a text of the program keeps the user's name.
          {"Immer im Vordergrund", "\xF0\x9F\x98\x8E Verbergen",
           "\xE2\x9A\x99\xEF\xB8\x8F Einstellungen", "\xF0\x9F\x93\x91 Kategorien:", "Delete",
           "Neue Kategorie"},
          "Info zu Quillora",
          "Quillora ist ein kleines Programm f\xC3\xBCr Haftnotizen",
          "Notiz suchen"};
}

class LanguageTest : public TrayTest {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    extraEnvironment["NO_AT_BRIDGE"] = "";
    // LANGUAGE is heeded in any locale but "C"; this one every machine has.
    extraEnvironment["LC_ALL"] = "C.UTF-8";
    // One category named by the user "Delete", one without a name.
    writeData(R"({"categories":{"a":{"name":"Delete"},"b":{}},"properties":{"default_cat":"a"},)"
              R"("notes":[{"uuid":"note0000","cat":"a","body":"Einkaufen",)"
              R"("properties":{"position":[100,100],"size":[350,250]}}]})");
  }

  std::vector<std::string> trayLabels() {
    MenuEntry root;
    waitUntil([&] {
      root = tray_->layout();
      return root.children.size() == englishLabels().tray.size();
    });
    std::vector<std::string> seen;
    for (const auto& child : root.children) {
      seen.push_back(child.type == "separator" ? "" : child.label);
    }
    return seen;
  }

  // The items of the note's open context menu, as the accessibility bus names them.
  static std::vector<std::string> noteMenuItems(const ChildProcess& process) {
    const auto isItem = [](const Accessible& object) {
      const std::string role = object.roleName();
      return role.size() >= 9 && role.compare(role.size() - 9, 9, "menu item") == 0;
    };
    std::vector<std::string> names;
    waitUntil([&] {
      names.clear();
      const Accessible program = Accessible::application(process.pid());
      // The note's menu is the one with a check item (Always on top); the tray's has none.
      for (const Accessible& menu :
           program.findAll([](const Accessible& object) { return object.roleName() == "menu"; })) {
        const auto items = menu.findAll(isItem);
        bool noteMenu = false;
        for (const auto& item : items) noteMenu |= item.roleName() == "check menu item";
        if (!noteMenu) continue;
        for (const auto& item : items) names.push_back(item.name());
      }
      return names.size() >= 6;
    });
    return names;
  }

  // Everything a session in `language` must show.
  void expectLabels(const std::string& language, const Labels& expected) {
    extraEnvironment["LANGUAGE"] = language;
    auto quillora = startWithTray();
    ASSERT_TRUE(tray_->ok()) << "the tray item did not register";
    EXPECT_EQ(trayLabels(), expected.tray) << language;
    // The notes' own text is shown as written.
    const MenuEntry list = entry(expected.tray[2]);
    ASSERT_EQ(list.children.size(), 1u);
    EXPECT_EQ(list.children[0].label, "\xF0\x9F\x97\x92\xEF\xB8\x8F Einkaufen");

    std::string note;
    ASSERT_TRUE(waitUntil([&] {
      note = findWindow(quillora->pid(), "Dirira Divad - note0000");
      return !note.empty() && geometryOf(note).x == 100;
    }));
    openContextMenu(note);
    EXPECT_EQ(noteMenuItems(*quillora), expected.noteMenu) << language;
    xdotool({"key", "Escape"});

    click(expected.tray[14]);
    const Accessible about = Accessible::application(quillora->pid()).waitFor(expected.aboutTitle);
    ASSERT_TRUE(about) << "no About dialog titled " << expected.aboutTitle;
    const std::string text = about.waitForRole("text").text();
    // The program's name and version lines are the same in every language.
    EXPECT_NE(text.find("Quillora - \xED\x80\xBC\xEB\xA1\x9C\xEB\x9D\xBC\nv1.1.1. AD 2026\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(expected.aboutStart), std::string::npos) << text;
    click(expected.tray[1]);
    EXPECT_TRUE(waitUntil([&] { return !findWindow(quillora->pid(), expected.findTitle).empty(); }))
        << "no Find window titled " << expected.findTitle;
    quillora->sendSignal(SIGTERM);
    EXPECT_EQ(quillora->waitForExit(), 0);
    // The data file is never translated.
    const json data = readData();
    EXPECT_EQ(data["categories"]["a"]["name"], "Delete");
    EXPECT_FALSE(data["categories"]["b"].contains("name"));
  }
};

TEST_F(LanguageTest, AGermanSessionSeesGerman) { expectLabels("de", germanLabels()); }

// English is the source language, and a language without a catalogue falls back to it.
TEST_F(LanguageTest, EnglishAndUncataloguedLanguagesSeeTheEnglishTexts) {
  for (const char* language : {"en", "it"}) {
    expectLabels(language, englishLabels());
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace quillora::testing
