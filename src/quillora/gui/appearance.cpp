// A note's look: its category's colours as a style sheet of its own, and its category's font.
#include <gtkmm/textbuffer.h>
#include <gtkmm/texttag.h>

#include "quillora/backend/data_file.h"
#include "quillora/backend/note.h"
#include "quillora/backend/note_set.h"
#include "quillora/backend/path_rules.h"
#include "quillora/gui/category_colours.h"
#include "quillora/gui/colours.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/gui/session.h"
#include "quillora/gui/sticky_note.h"
#include "quillora/gui/style_sheets.h"

namespace quillora::gui {
namespace {

constexpr const char* kDefaultFont = "Sans 12";

// The search goes on behind the inserted value, so a value that contains the placeholder is not
// expanded again and the loop ends.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// These rules are appended after the filled-in template, so at equal specificity they win over it.
// The title labels are made transparent rather than removed and keep their place in the bar.
std::string waylandHeaderBarRules(const std::string& background, const std::string& text) {
  return "\n"
         "window, .background, decoration { border-radius: 0; }\n"
         "headerbar { background-image: none; background-color: " +
         background + "; border: none; box-shadow: none; color: " + text +
         "; border-radius: 0; min-height: 38px; }\n"
         "headerbar label.title, headerbar label.subtitle { opacity: 0; }\n"
         "headerbar button { background-color: transparent; border: none; border-radius: 0; "
         "padding: 4px; }\n"
         "headerbar button:hover { background-color: rgba(255, 255, 255, 0.15); }\n"
         "headerbar button:active, headerbar button:checked { background-color: rgba(0, 0, 0, "
         "0.2); box-shadow: inset 0 2px 4px rgba(0, 0, 0, 0.3); border: 1px solid rgba(0, 0, 0, "
         "0.2); }\n";
}

}  // namespace

// Fills the style sheet template with the category's colours and swaps the resulting provider onto
// the note's widgets. When no template can be read or no provider comes back, it returns early and
// the note keeps the look it had.
void StickyNote::LoadCSS() {
  std::string css;
  if (const ResourceGetter* getter = resourceGetter()) {
    auto embedded = getter->GetEmbeddedCSS("style.css");
    if (embedded) css = embedded.value();
  }
  // A missing getter, a failed lookup and an empty embedded sheet all lead here, to the file under
  // Path.
  if (css.empty()) {
    auto onDisk = backend::readWholeFile(backend::joinPath(Path, "style.css"));
    if (!onDisk) return;
    css = onDisk.value();
  }
  const auto [background, text] = categoryColours(*NoteSet, Note->Category);
  const std::string backgroundHex = hexColour(background);
  const std::string textHex = hexColour(text);
  const std::string selection =
      calculateSelectionBg(text, background[0], background[1], background[2]);
  replaceAll(css, "$bgcolor_hex", backgroundHex);
  replaceAll(css, "$text_color", textHex);
  replaceAll(css, "$selection_bg_color", selection);
  // Selected text takes the note's background colour, while the selection behind it has the
  // computed one.
  replaceAll(css, "$selection_fg_color", backgroundHex);
  if (IsWayland()) css += waylandHeaderBarRules(backgroundHex, textHex);

  // The StyleSheets object belongs to the note set and is made by the first note that needs it.
  // Providers are asked for by the complete sheet text, so all substitutions must be done by now.
  if (!NoteSet->styleSheets) NoteSet->styleSheets = std::make_shared<StyleSheets>();
  auto provider = NoteSet->styleSheets->providerFor(css);
  if (!provider) return;
  // The look the window had goes first, so that a window never holds two.
  for (Gtk::Widget* widget : styledWidgets()) {
    auto style = widget->get_style_context();
    if (CSSProvider) style->remove_provider(CSSProvider);
    style->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_USER);
    widget->queue_draw();
  }
  // Replaced only after the loop, because each widget still needs the old provider to have it
  // removed.
  CSSProvider = std::move(provider);
}

// Applies the category's font to the note's whole text through one named tag. It reads
// Note->Category, so a change of category must be stored before the call.
void StickyNote::UpdateFont() {
  const auto stored = NoteSet->GetCategoryProperty(Note->Category, "font");
  // A missing or non-text font reads as empty, and empty becomes the default font.
  std::string font = stored && stored->is_string() ? stored->get<std::string>() : "";
  if (font.empty()) font = kDefaultFont;
  if (!BBody || TxtNote == nullptr) return;
  // Tag names are unique within a table, so later calls change the font of the existing tag
  // instead of creating a second one.
  Glib::RefPtr<Gtk::TextTag> tag = BBody->get_tag_table()->lookup("default-font");
  if (tag) {
    tag->property_font() = font;
  } else {
    tag = BBody->create_tag("default-font");
    tag->property_font() = font;
  }
  // A tag covers just the ranges it was applied to, so all the text present now is covered again.
  BBody->apply_tag(tag, BBody->begin(), BBody->end());
  TxtNote->queue_draw();
}

}  // namespace quillora::gui
