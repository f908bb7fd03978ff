#pragma once

#include <filesystem>

#include "e2e/quillora_fixture.h"
#include "main/tray_labels.h"
#include "quillora/backend/json_reader.h"
#include "support/tray_host.h"

namespace quillora::testing {

using nlohmann::json;
namespace labels = app::labels;

// The built program with a stand-in tray host: its menu is read and clicked through D-Bus.
class TrayTest : public QuilloraRun {
 protected:
  void SetUp() override { ASSERT_TRUE(host_.ok()); }

  void writeData(const std::string& text) {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), text);
  }

  // Starts the program and connects to its tray item once it has registered.
  std::unique_ptr<ChildProcess> startWithTray() {
    const std::size_t before = host_.registrations();
    auto quillora = start();
    tray_ = host_.itemAfter(before);
    EXPECT_TRUE(tray_ != nullptr) << "the tray never registered; the program printed:\n"
                                  << quillora->standardOutput() << quillora->standardError();
    if (!tray_) tray_ = std::make_unique<TrayClient>("", "");
    return quillora;
  }

  // The menu entry with that label, once the menu shows one.
  MenuEntry entry(const std::string& label) { return waitForEntry(*tray_, label); }

  void click(const std::string& label) {
    const MenuEntry item = entry(label);
    ASSERT_EQ(item.label, label);
    ASSERT_TRUE(tray_->click(item.id)) << label;
  }

  static std::size_t visibleNotes(const ChildProcess& process) {
    return visibleNoteWindows(process).size();
  }

  TrayHost host_{SNI_WATCHER_BINARY};
  std::unique_ptr<TrayClient> tray_;
};

}  // namespace quillora::testing
