// The indicator's fallback status icon only exists on X11: under Wayland GTK gives it no widget,
// and the indicator's use of it ends in GTK criticals.
#include "main/wayland_tray.h"

#include "quillora/gui/session.h"
#include "quillora/info/logger.h"
#include "quillora/window_calls/window_calls.h"

namespace quillora::app {
namespace {

struct QuilloraIndicator {
  AppIndicator parent;
};

struct QuilloraIndicatorClass {
  AppIndicatorClass parent;
};

GType quilloraIndicatorType();

AppIndicatorClass* parentClass() {
  return APP_INDICATOR_CLASS(g_type_class_peek_parent(g_type_class_peek(quilloraIndicatorType())));
}

GtkStatusIcon* fallback(AppIndicator* indicator) {
  const bool wayland = gui::IsWayland();
  QLOG_DEBUG("Tray: no tray host, falling back", {"status_icon", !wayland});
  if (wayland) return nullptr;
  return parentClass()->fallback(indicator);
}

void unfallback(AppIndicator* indicator, GtkStatusIcon* statusIcon) {
  if (statusIcon == nullptr) return;
  parentClass()->unfallback(indicator, statusIcon);
}

void classInit(gpointer klass, gpointer) {
  auto* indicatorClass = static_cast<AppIndicatorClass*>(klass);
  indicatorClass->fallback = fallback;
  indicatorClass->unfallback = unfallback;
}

GType quilloraIndicatorType() {
  static const GType type = [] {
    return g_type_register_static_simple(APP_INDICATOR_TYPE, "QuilloraIndicator",
                                         sizeof(QuilloraIndicatorClass), classInit,
                                         sizeof(QuilloraIndicator), nullptr, GTypeFlags(0));
  }();
  return type;
}

}  // namespace

AppIndicator* newTrayIndicator(const char* id, const char* iconName) {
  // The indicator asks for the session bus and watches for the tray host at once; should the
  // host be seen first, it talks to the host over a bus it does not have yet and never shows.
  // With the bus already made, its own request is answered well before the host's name can be
  // looked up (a round trip to the bus), so that order no longer comes about in practice.
  // Without a bus it still falls back.
  (void)window_calls::getDBusConnection();
  return APP_INDICATOR(g_object_new(quilloraIndicatorType(), "id", id, "category",
                                    "ApplicationStatus", "icon-name", iconName, nullptr));
}

}  // namespace quillora::app
