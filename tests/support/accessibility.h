#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillora::testing {

// Another program's widgets as a screen reader sees them: objects on the accessibility bus,
// reached with plain method calls (AT-SPI), so that nothing but the answer is waited for.
class Accessible {
 public:
  Accessible() = default;

  explicit operator bool() const { return bus_ != nullptr; }
  std::string name() const;
  std::string roleName() const;
  // Whether it takes typing (a text that is not read-only).
  bool editable() const;
  // Whether it takes the user's clicks and keys now (a button that may be pressed).
  bool sensitive() const;

  // The application of process `pid` once it is on the bus; empty when it never came.
  static Accessible application(pid_t pid);

  // The first object below this one (depth first) with that name; empty when there is none.
  Accessible find(const std::string& name) const;
  // The object right below this one with that name (a window of an application); empty when
  // there is none. Quicker than a search through every window's widgets.
  Accessible child(const std::string& name) const;
  // The same, waiting for it to appear.
  Accessible waitForChild(const std::string& name) const;
  // The first object below this one that `wanted` picks; empty when there is none.
  Accessible find(const std::function<bool(const Accessible&)>& wanted) const;
  // The same, waiting for it to appear.
  Accessible waitFor(const std::string& name) const;
  // The first object below this one with that role ("text", "push button"), waiting for it.
  Accessible waitForRole(const std::string& role) const;
  // The first object below this one that `wanted` picks, waiting for it.
  Accessible waitFor(const std::function<bool(const Accessible&)>& wanted) const;
  // Every object below this one that `wanted` picks, depth first.
  std::vector<Accessible> findAll(const std::function<bool(const Accessible&)>& wanted) const;

  // The whole text of a text object; empty when it has none.
  std::string text() const;
  // Where it is shown on the screen; none when it is not shown.
  struct Extents {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Extents> extents() const;
  // Replaces the text of an editable text, as typing would.
  bool setText(const std::string& text) const;
  // Selects the child at `index` (a combo box's item, for example).
  bool select(int index) const;
  // Runs the named action ("click" for a button).
  bool act(const std::string& action) const;

 private:
  Accessible(std::shared_ptr<GDBusConnection> bus, std::string sender, std::string path);
  bool hasState(int state) const;
  // A method call on this object; empty on any failure.
  GVariant* call(const char* interface, const char* method, GVariant* parameters,
                 const char* replyType) const;
  Accessible findBelow(const std::function<bool(const Accessible&)>& wanted, int depth) const;

  std::shared_ptr<GDBusConnection> bus_;
  std::string sender_;
  std::string path_;
};

}  // namespace quillora::testing
