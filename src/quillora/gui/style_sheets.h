#pragma once

#include <map>
#include <string>

#include <gtkmm/cssprovider.h>

namespace quillora::gui {

// The note windows' style sheets, one provider per distinct text, shared by every window of a
// set that looks the same: notes of one category share their colours, and GTK then parses and
// keeps each look once rather than once per window.
class StyleSheets {
 public:
  // The provider holding `css`; empty when GTK cannot read it.
  Glib::RefPtr<Gtk::CssProvider> providerFor(const std::string& css);

 private:
  // Beyond this many looks, those no window uses any more are let go.
  static constexpr std::size_t kMostKept = 32;
  void dropUnused();
  std::map<std::string, Glib::RefPtr<Gtk::CssProvider>> providers_;
};

}  // namespace quillora::gui
