/*
 * Caches one provider per exact style text, so two texts that differ only in spacing get separate
 * entries.
 */
#include "quillora/gui/style_sheets.h"

namespace quillora::gui {

Glib::RefPtr<Gtk::CssProvider> StyleSheets::providerFor(const std::string& css) {
  if (auto found = providers_.find(css); found != providers_.end()) return found->second;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(css);
  } catch (const Glib::Error&) {
    // A text that fails to parse isn't kept, so each later request for it is parsed again.
    return {};
  }
  if (providers_.size() >= kMostKept) dropUnused();
  providers_.emplace(css, provider);
  return provider;
}

void StyleSheets::dropUnused() {
  for (auto it = providers_.begin(); it != providers_.end();) {
    // Held by this cache alone: no style context has it any more.
    const bool unused = G_OBJECT(it->second->gobj())->ref_count == 1;
    // Erasing returns the following iterator, which keeps the loop valid.
    it = unused ? providers_.erase(it) : std::next(it);
  }
}

}  // namespace quillora::gui
