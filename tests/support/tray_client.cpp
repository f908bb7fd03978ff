/*
 * Talks to one tray item over the session bus with blocking calls. The constructor settles the
 * item's object path and asks it for its Menu property; the path it gets back is where the menu
 * calls go. layout() turns the exported menu into a tree of entries, find() picks one by label,
 * and its id is what click() sends back. Failures show as empty text, a default entry or false,
 * not as exceptions.
 */
#include "support/tray_client.h"

namespace quillora::testing {
namespace {

constexpr int kTimeoutMs = 5000;

// Recurses through the submenus. A property the item leaves out keeps the default of MenuEntry, so
// an entry without "enabled" counts as enabled.
MenuEntry parseEntry(GVariant* node) {
  MenuEntry entry;
  GVariant* properties = nullptr;
  GVariant* children = nullptr;
  g_variant_get(node, "(i@a{sv}@av)", &entry.id, &properties, &children);
  const gchar* text = nullptr;
  // "&s" lends a pointer into `properties`, so the text is copied before that is released.
  if (g_variant_lookup(properties, "label", "&s", &text)) entry.label = text;
  if (g_variant_lookup(properties, "type", "&s", &text)) entry.type = text;
  // GLib writes a gboolean, which is an int, so it needs this local and cannot write straight into
  // the bool.
  gboolean enabled = TRUE;
  if (g_variant_lookup(properties, "enabled", "b", &enabled)) entry.enabled = enabled;
  const gsize count = g_variant_n_children(children);
  for (gsize i = 0; i < count; ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    entry.children.push_back(parseEntry(child));
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(properties);
  g_variant_unref(children);
  return entry;
}

}  // namespace

TrayClient::TrayClient(const std::string& sender, const std::string& service) : sender_(sender) {
  // No registration seen: a client that reaches nothing, so the test fails on what it expects.
  if (!g_dbus_is_name(sender.c_str())) return;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // The service is either an object path on the sender or a bus name.
  itemPath_ = !service.empty() && service[0] == '/' ? service : "/StatusNotifierItem";
  // Needs itemPath_ set first. An empty answer leaves ok() false, and with it the menu calls do
  // nothing.
  const std::string menu = itemProperty("Menu");
  menuPath_ = menu;
}

TrayClient::~TrayClient() {
  if (bus_ != nullptr) g_object_unref(bus_);
}

std::string TrayClient::itemProperty(const char* name) const {
  if (bus_ == nullptr) return "";
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, sender_.c_str(), itemPath_.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return "";
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  std::string text;
  // The menu arrives as an object path, other properties as plain strings; a value of another type
  // gives empty text.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
      g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    text = g_variant_get_string(value, nullptr);
  }
  g_variant_unref(value);
  g_variant_unref(reply);
  return text;
}

MenuEntry TrayClient::layout() const {
  MenuEntry root;
  if (!ok()) return root;
  // Asks from the root entry (0) down through all levels (-1); the empty list of names asks for
  // all properties.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, sender_.c_str(), menuPath_.c_str(), "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return root;
  guint revision = 0;
  GVariant* tree = nullptr;
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &tree);
  root = parseEntry(tree);
  g_variant_unref(tree);
  g_variant_unref(reply);
  return root;
}

bool TrayClient::click(int id) const {
  if (!ok()) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, sender_.c_str(), menuPath_.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  // True means that the item answered the event, not that the action behind the entry has
  // finished.
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

bool TrayClient::secondaryActivate() const {
  // Checks the connection instead of ok(), as this call goes to the item itself and needs no menu.
  if (bus_ == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, sender_.c_str(), itemPath_.c_str(), "org.kde.StatusNotifierItem", "SecondaryActivate",
      g_variant_new("(ii)", 0, 0), nullptr, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// Searches depth first and does not compare `root` itself: a match inside the first submenu wins
// over a later one at the top level. The result points into `root`, so the tree must outlive it.
const MenuEntry* TrayClient::find(const MenuEntry& root, const std::string& label) {
  for (const auto& child : root.children) {
    if (child.label == label) return &child;
    if (const MenuEntry* inner = find(child, label)) return inner;
  }
  return nullptr;
}

}  // namespace quillora::testing
