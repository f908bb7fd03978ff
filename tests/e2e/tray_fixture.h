#pragma once

#include <filesystem>
#include <sstream>

#include "e2e/quillora_fixture.h"
#include "main/tray_labels.h"
#include "quillora/backend/json_reader.h"
#include "support/tray_client.h"

namespace quillora::testing {

using nlohmann::json;
namespace labels = app::labels;

// The built program with a stand-in tray host: its menu is read and clicked through D-Bus.
class TrayTest : public QuilloraRun {
 protected:
  void SetUp() override {
    watcher_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{SNI_WATCHER_BINARY},
                                       std::map<std::string, std::string>{}, watcherOutput_.path());
    ASSERT_TRUE(
        waitUntil([&] { return watcher_->standardOutput().find("ready") != std::string::npos; }));
  }

  void writeData(const std::string& text) {
    std::filesystem::create_directories(home.file(".config"));
    writeFile(dataPath(), text);
  }

  // Starts the program and connects to its tray item once it has registered.
  std::unique_ptr<ChildProcess> startWithTray() {
    // Each registration is one line; this run's is the first after those already there.
    const auto registrations = [&] {
      std::vector<std::string> lines;
      std::string text = watcher_->standardOutput();
      // A line still being written is not a registration yet.
      text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
      std::istringstream complete(text);
      for (std::string line; std::getline(complete, line);) {
        if (line != "ready") lines.push_back(line);
      }
      return lines;
    };
    const std::size_t before = registrations().size();
    auto quillora = start();
    std::string sender;
    std::string service;
    EXPECT_TRUE(waitUntil([&] {
      const auto lines = registrations();
      if (lines.size() <= before) return false;
      std::istringstream words(lines[before]);
      words >> sender >> service;
      return true;
    })) << "the tray never registered; the program printed:\n"
        << quillora->standardOutput() << quillora->standardError();
    tray_ = std::make_unique<TrayClient>(sender, service);
    return quillora;
  }

  // The menu entry with that label, once the menu shows one.
  MenuEntry entry(const std::string& label) {
    MenuEntry found;
    waitUntil([&] {
      const MenuEntry root = tray_->layout();
      const MenuEntry* entry = TrayClient::find(root, label);
      if (entry != nullptr) found = *entry;
      return entry != nullptr;
    });
    return found;
  }

  void click(const std::string& label) {
    const MenuEntry item = entry(label);
    ASSERT_EQ(item.label, label);
    ASSERT_TRUE(tray_->click(item.id)) << label;
  }

  static std::size_t visibleNotes(const ChildProcess& process) {
    return visibleNoteWindows(process).size();
  }

  TempDir watcherOutput_;
  std::unique_ptr<ChildProcess> watcher_;
  std::unique_ptr<TrayClient> tray_;
};

}  // namespace quillora::testing
