/*
 * Wraps GLib's UUID generator, copying its allocated string out before g_free releases it.
 */
#include "quillora/backend/uuid.h"

#include <glib.h>

#include <memory>

namespace quillora::backend {

std::string randomUuid() {
  std::unique_ptr<gchar, decltype(&g_free)> text(g_uuid_string_random(), g_free);
  return text.get();
}

}  // namespace quillora::backend
