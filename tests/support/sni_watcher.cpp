// A minimal StatusNotifierWatcher for tests: owns the watcher's name on the session bus, accepts
// item registrations and prints each one as "<sender> <service>" on standard output.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// GDBus checks incoming calls against this description and rejects unknown methods or wrong
// argument types itself, so the handlers below can unpack without checks.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Filled by onMethodCall and read by onGetProperty. Both run on the main loop's thread, so there
// is no lock.
std::vector<std::string> gItems;

void onMethodCall(GDBusConnection* connection, const gchar* sender, const gchar* path, const gchar*,
                  const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                  gpointer) {
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    std::printf("%s %s\n", sender, service);
    // Output to a pipe or file is buffered in blocks; without the flush a waiting test would not
    // see the line while the watcher runs.
    std::fflush(stdout);
    // Sender and service are joined without a separator: ":1.42" and "/StatusNotifierItem" become
    // ":1.42/StatusNotifierItem".
    gItems.push_back(std::string(sender) + service);
    g_dbus_connection_emit_signal(connection, nullptr, path, "org.kde.StatusNotifierWatcher",
                                  "StatusNotifierItemRegistered", g_variant_new("(s)", service),
                                  nullptr);
  }
  // Both methods return nothing, so one empty reply serves them. A host registration gets just
  // this reply and is not recorded. The call also gives up the invocation, which must not be used
  // afterwards.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* property, GError**, gpointer) {
  // True from the start, without any host having registered.
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0)
    return g_variant_new_boolean(TRUE);
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // Just the item list is left here, since the description declares three properties. With no
  // items the builder still gives a valid empty array, because its type is set up front.
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  for (const auto& item : gItems) g_variant_builder_add(&builder, "s", item.c_str());
  return g_variant_builder_end(&builder);
}

// The empty third slot is the property setter; the properties are all read-only.
const GDBusInterfaceVTable kVTable = {onMethodCall, onGetProperty, nullptr, {nullptr}};

}  // namespace

int main() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "sni_watcher: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The object is registered before the name is requested, so whoever sees the name or the "ready"
  // line can already call it.
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &kVTable,
                                    nullptr, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Both callbacks run from the main loop, so "ready" appears only after g_main_loop_run has
  // started and the name is owned.
  g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer loop) {
        // Reached when the name is taken by another owner or is lost later; the program then ends
        // with status 0.
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
      },
      loop, nullptr);
  g_main_loop_run(loop);
  return 0;
}
