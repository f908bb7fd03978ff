#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

namespace quillora::testing {

// One entry of an exported menu, as com.canonical.dbusmenu describes it.
struct MenuEntry {
  int id = 0;
  std::string label;
  std::string type;  // "separator" or empty
  bool enabled = true;
  std::vector<MenuEntry> children;
};

// Reads and drives a tray item's menu through its real D-Bus interfaces.
class TrayClient {
 public:
  // `sender` is the item's bus name as the watcher saw it; `service` what it registered.
  TrayClient(const std::string& sender, const std::string& service);
  TrayClient(const TrayClient&) = delete;
  TrayClient& operator=(const TrayClient&) = delete;
  ~TrayClient();

  bool ok() const { return !menuPath_.empty(); }
  std::string itemProperty(const char* name) const;
  MenuEntry layout() const;
  bool click(int id) const;
  // A middle click on the tray icon.
  bool secondaryActivate() const;
  // The entry with that label at the top level or in a submenu, or null.
  static const MenuEntry* find(const MenuEntry& root, const std::string& label);

 private:
  GDBusConnection* bus_ = nullptr;
  std::string sender_;
  std::string itemPath_;
  std::string menuPath_;
};

}  // namespace quillora::testing
