#pragma once

#include <cstdlib>
#include <string>

#include "e2e/tray_fixture.h"

namespace quillora::testing {

// The program's environment on the test's Wayland compositor; empty outside one.
inline std::map<std::string, std::string> waylandEnvironment() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || *display == '\0') return {};
  return {{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", display}, {"DISPLAY", ""}};
}

// The built program on the test's Wayland compositor, with a stand-in tray host.
class WaylandProgramTest : public TrayTest {
 protected:
  void SetUp() override {
    extraEnvironment = waylandEnvironment();
    ASSERT_FALSE(extraEnvironment.empty()) << "run these through with-wayland.sh";
    TrayTest::SetUp();
  }

  // Two notes stored at places of their own, the way the data file has them after a load.
  void writeTwoPlacedNotes() {
    writeData(R"({"notes":[)"
              R"({"uuid":"one00000","body":"first","properties":{"position":[400,300],)"
              R"("size":[320,210]}},)"
              R"({"uuid":"two00000","body":"second","properties":{"position":[700,120],)"
              R"("size":[300,200]}}]})");
  }

  // The stored place of the note with that uuid, or null.
  nlohmann::json storedPosition(const std::string& uuid) const {
    nlohmann::json data = readData();
    for (auto& note : data["notes"]) {
      if (note["uuid"] == uuid) return note["properties"]["position"];
    }
    return nullptr;
  }

  static bool printed(const ChildProcess& process, const std::string& line) {
    return process.standardOutput().find(line + "\n") != std::string::npos;
  }

  // SIGTERM, as a log-out sends it: the program must save and end with status 0.
  static void terminate(ChildProcess& process) {
    process.sendSignal(SIGTERM);
    EXPECT_EQ(process.waitForExit(), 0) << process.standardError();
  }
};

}  // namespace quillora::testing
