/*
 * Reads and drives another process's widgets over D-Bus with blocking calls, each bounded by a
 * timeout. An object is a shared bus connection, a sender name and a path; the search methods turn
 * GetChildren replies into further objects on the same connection. Nothing about a widget is
 * cached, so each answer describes it at the moment of the call. A failed call yields a null
 * reply, which the methods turn into an empty string, false, no extents or an empty object. The
 * waiting methods repeat a lookup through waitUntil and return what the last try found.
 */
#include "support/accessibility.h"

#include <vector>

#include "support/process.h"

namespace quillora::testing {
namespace {

constexpr int kCallTimeoutMs = 5000;
// Objects deeper than this are not searched: a dialog's controls lie far above it.
constexpr int kMaxDepth = 40;

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Returns a reference the caller must release, or null when the call fails, times out or answers
// with a type other than `replyType`. GDBus consumes a floating `parameters`, so callers do not
// free it.
GVariant* callOn(GDBusConnection* bus, const std::string& destination, const std::string& path,
                 const char* interface, const char* method, GVariant* parameters,
                 const char* replyType) {
  return g_dbus_connection_call_sync(bus, destination.c_str(), path.c_str(), interface, method,
                                     parameters,
                                     replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr,
                                     G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
}

// The accessibility bus, which the session bus names.
std::shared_ptr<GDBusConnection> accessibilityBus() {
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (session == nullptr) return nullptr;
  VariantPtr reply(callOn(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                          nullptr, "(s)"));
  g_object_unref(session);
  if (!reply) return nullptr;
  const gchar* address = nullptr;
  // `&s` borrows the string from the reply, so the reply must stay alive until the connection
  // below is made.
  g_variant_get(reply.get(), "(&s)", &address);
  // The message bus flag makes GDBus register with the bus daemon, without which calls to other
  // names on the bus would not be routed.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (bus == nullptr) return nullptr;
  return std::shared_ptr<GDBusConnection>(bus, [](GDBusConnection* c) { g_object_unref(c); });
}

// (bus name, object path) pairs of a GetChildren reply.
std::vector<std::pair<std::string, std::string>> references(GVariant* reply) {
  std::vector<std::pair<std::string, std::string>> found;
  GVariantIter* iter = nullptr;
  g_variant_get(reply, "(a(so))", &iter);
  // Both pointers borrow from `reply`; the pairs hold copies, so they stay valid after the caller
  // releases it.
  const gchar* sender = nullptr;
  const gchar* path = nullptr;
  while (g_variant_iter_next(iter, "(&s&o)", &sender, &path)) found.emplace_back(sender, path);
  g_variant_iter_free(iter);
  return found;
}

}  // namespace

Accessible::Accessible(std::shared_ptr<GDBusConnection> bus, std::string sender, std::string path)
    : bus_(std::move(bus)), sender_(std::move(sender)), path_(std::move(path)) {}

GVariant* Accessible::call(const char* interface, const char* method, GVariant* parameters,
                           const char* replyType) const {
  if (!bus_) {
    // The D-Bus call would have consumed the floating variant. With no call made, it is sunk and
    // released here, or it would leak.
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  return callOn(bus_.get(), sender_, path_, interface, method, parameters, replyType);
}

std::string Accessible::name() const {
  VariantPtr reply(call("org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"), "(v)"));
  if (!reply) return "";
  GVariant* value = nullptr;
  // The property comes wrapped in a variant, and unpacking `v` gives a new reference. `owned`
  // releases it only after the returned string has been copied out.
  g_variant_get(reply.get(), "(v)", &value);
  VariantPtr owned(value);
  return g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr)
                                                            : "";
}

std::string Accessible::roleName() const {
  VariantPtr reply(call("org.a11y.atspi.Accessible", "GetRoleName", nullptr, "(s)"));
  if (!reply) return "";
  const gchar* role = nullptr;
  g_variant_get(reply.get(), "(&s)", &role);
  return role;
}

// The states arrive as a bit set in 32-bit words: state 24 is bit 24 of word 0, and state 40 would
// be bit 8 of word 1. A word the reply lacks, as in an empty array, counts as not set.
bool Accessible::hasState(int state) const {
  VariantPtr reply(call("org.a11y.atspi.Accessible", "GetState", nullptr, "(au)"));
  if (!reply) return false;
  GVariant* words = g_variant_get_child_value(reply.get(), 0);
  gsize count = 0;
  const auto* bits =
      static_cast<const guint32*>(g_variant_get_fixed_array(words, &count, sizeof(guint32)));
  const auto word = static_cast<gsize>(state / 32);
  const bool set = count > word && (bits[word] & (1u << (state % 32))) != 0;
  // `bits` points into `words`, so this reference is dropped only after the test.
  g_variant_unref(words);
  return set;
}

// AT-SPI's states by their numbers.
bool Accessible::editable() const { return hasState(7); }
bool Accessible::sensitive() const { return hasState(24); }

// Takes the registry's list of applications and asks the bus daemon which process owns each
// sender, until one is `pid`. Each try fetches the list again, since the program may register
// late.
Accessible Accessible::application(pid_t pid) {
  const auto bus = accessibilityBus();
  if (!bus) return {};
  Accessible found;
  waitUntil([&] {
    const Accessible root(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root");
    VariantPtr children(root.call("org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))"));
    if (!children) return false;
    for (const auto& [sender, path] : references(children.get())) {
      VariantPtr owner(callOn(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                              g_variant_new("(s)", sender.c_str()), "(u)"));
      guint32 owned = 0;
      if (owner) g_variant_get(owner.get(), "(u)", &owned);
      // The owner query fails for a sender that has left the bus since the list was read; it is
      // skipped, so the zero in `owned` is never compared.
      if (owner && static_cast<pid_t>(owned) == pid) {
        found = Accessible(bus, sender, path);
        return true;
      }
    }
    return false;
  });
  return found;
}

// Tests a child before its descendants, and those before its next sibling, stopping at the first
// match. The starting object itself is not tested. Reading each object's children is a blocking
// round trip, on top of the calls `wanted` makes, so a wide search is slow.
Accessible Accessible::findBelow(const std::function<bool(const Accessible&)>& wanted,
                                 int depth) const {
  if (depth > kMaxDepth) return {};
  VariantPtr children(call("org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))"));
  if (!children) return {};
  for (const auto& [sender, path] : references(children.get())) {
    // The sender is taken from the reply, not from this object, because a child may be served by
    // another connection.
    const Accessible child(bus_, sender, path);
    if (wanted(child)) return child;
    if (Accessible below = child.findBelow(wanted, depth + 1)) return below;
  }
  return {};
}

Accessible Accessible::child(const std::string& name) const {
  VariantPtr children(call("org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))"));
  if (!children) return {};
  for (const auto& [sender, path] : references(children.get())) {
    const Accessible below(bus_, sender, path);
    if (below.name() == name) return below;
  }
  return {};
}

Accessible Accessible::waitForChild(const std::string& name) const {
  Accessible found;
  waitUntil([&] {
    // Each try overwrites `found`, so when the wait runs out it holds the empty result of the last
    // try.
    found = child(name);
    return static_cast<bool>(found);
  });
  return found;
}

Accessible Accessible::find(const std::string& name) const {
  return find([&](const Accessible& child) { return child.name() == name; });
}

Accessible Accessible::find(const std::function<bool(const Accessible&)>& wanted) const {
  return findBelow(wanted, 0);
}

Accessible Accessible::waitFor(const std::string& name) const {
  return waitFor([&](const Accessible& child) { return child.name() == name; });
}

Accessible Accessible::waitForRole(const std::string& role) const {
  return waitFor([&](const Accessible& child) { return child.roleName() == role; });
}

// Every try searches the whole subtree afresh from this object, so widgets created during the wait
// are seen.
Accessible Accessible::waitFor(const std::function<bool(const Accessible&)>& wanted) const {
  Accessible found;
  waitUntil([&] {
    found = findBelow(wanted, 0);
    return static_cast<bool>(found);
  });
  return found;
}

std::vector<Accessible> Accessible::findAll(
    const std::function<bool(const Accessible&)>& wanted) const {
  std::vector<Accessible> found;
  // Collected on the way: the search goes on as long as the answer is "not yet".
  findBelow(
      [&](const Accessible& child) {
        if (wanted(child)) found.push_back(child);
        return false;
      },
      0);
  return found;
}

std::string Accessible::text() const {
  // The end offset -1 stands for the end of the text.
  VariantPtr reply(call("org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)"));
  if (!reply) return "";
  const gchar* text = nullptr;
  g_variant_get(reply.get(), "(&s)", &text);
  return text != nullptr ? text : "";
}

std::optional<Accessible::Extents> Accessible::extents() const {
  // On the screen (coordinate type 0), as the pointer reaches it.
  VariantPtr reply(
      call("org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", 0u), "((iiii))"));
  if (!reply) return std::nullopt;
  Extents box;
  g_variant_get(reply.get(), "((iiii))", &box.x, &box.y, &box.width, &box.height);
  // A reply may still carry a box without area, which gives a pointer nothing to hit, so it counts
  // as not shown.
  if (box.width <= 0 || box.height <= 0) return std::nullopt;
  return box;
}

bool Accessible::setText(const std::string& text) const {
  VariantPtr reply(call("org.a11y.atspi.EditableText", "SetTextContents",
                        g_variant_new("(s)", text.c_str()), "(b)"));
  // Stays false when no reply comes, so the caller sees a failed call and a refused change alike.
  gboolean done = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &done);
  return done;
}

bool Accessible::select(int index) const {
  VariantPtr reply(
      call("org.a11y.atspi.Selection", "SelectChild", g_variant_new("(i)", index), "(b)"));
  gboolean done = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &done);
  return done;
}

// DoAction takes a position, not a name, so the name is first looked up in the object's list: with
// "Click" and "Press" listed, "press" runs action 1. False when the name is not listed, a call
// fails or the widget declines.
bool Accessible::act(const std::string& action) const {
  VariantPtr actions(call("org.a11y.atspi.Action", "GetActions", nullptr, "(a(sss))"));
  if (!actions) return false;
  GVariantIter* iter = nullptr;
  g_variant_get(actions.get(), "(a(sss))", &iter);
  const gchar* actionName = nullptr;
  int index = 0;
  int chosen = -1;
  while (g_variant_iter_next(iter, "(&s&s&s)", &actionName, nullptr, nullptr)) {
    // Actions come by their shown name ("Click"); the match ignores case.
    if (chosen < 0 && g_ascii_strcasecmp(action.c_str(), actionName) == 0) chosen = index;
    // Counts the entries that do not match too, so that `index` is the position in the full list.
    ++index;
  }
  g_variant_iter_free(iter);
  if (chosen < 0) return false;
  VariantPtr reply(call("org.a11y.atspi.Action", "DoAction", g_variant_new("(i)", chosen), "(b)"));
  gboolean done = FALSE;
  if (reply) g_variant_get(reply.get(), "(b)", &done);
  return done;
}

}  // namespace quillora::testing
