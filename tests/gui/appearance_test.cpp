// A note's look: its category's colours through the style provider of its look, and its font.
#include <gtkmm/box.h>
#include <gtkmm/texttag.h>

#include "quillora/gui/builder_utils.h"
#include "support/device_pixels.h"
#include "tests/gui/gui_fixture.h"

namespace quillora::testing {
namespace {

std::string fontOf(const gui::StickyNote& window) {
  auto tag = window.BBody->get_tag_table()->lookup("default-font");
  return tag ? tag->property_font().get_value().raw() : "";
}

constexpr const char* kCategories =
    R"("categories":{"work":{"name":"Work","bgcolor_hsv":[0.6,0.8,1.0],"textcolor":[0,0,0],)"
    R"("font":""},"serif":{"name":"Serif","bgcolor_hsv":[0.1,0.9,1.0],"textcolor":[1,1,1],)"
    R"("font":"Serif Bold 20"}},"properties":{"default_cat":"work"})";

TEST_F(NoteWindowTest, TakesTheCategoryLookAndFollowsItsChanges) {
  // The first note's text is too long for its window: it scrolls.
  std::string lines;
  for (int i = 0; i < 80; ++i) lines += "line\\n";
  load(std::string("{") + kCategories + R"(,"notes":[{"uuid":"n1","body":")" + lines +
       R"("},{"uuid":"n2","cat":"gone"}]})");
  gui::StickyNote& work = *set.Notes[0]->GUI;
  gui::StickyNote& orphan = *set.Notes[1]->GUI;
  EXPECT_EQ(backgroundOf(*work.WinMain), "#3284ff");
  EXPECT_EQ(backgroundOf(*orphan.WinMain), "#ffcc00");
  // The scrolled window around the text wears it too, not the theme's colours.
  ASSERT_NE(work.SwNote, nullptr);
  EXPECT_EQ(backgroundOf(*work.SwNote), "#3284ff");
  EXPECT_EQ(fontOf(work), "Sans 12");
  EXPECT_EQ(fontOf(orphan), "Sans 12");

  set.Notes[0]->Category = "serif";
  work.LoadCSS();
  work.UpdateFont();
  EXPECT_TRUE(pumpUntil([&] { return backgroundOf(*work.WinMain) == "#ffa319"; }));
  EXPECT_EQ(backgroundOf(*work.SwNote), "#ffa319");
  EXPECT_EQ(fontOf(work), "Serif Bold 20");
  // The tag covers the whole text that was there.
  auto tag = work.BBody->get_tag_table()->lookup("default-font");
  EXPECT_TRUE(work.BBody->begin().has_tag(tag));
  // So does text typed afterwards.
  work.BBody->insert(work.BBody->end(), " typed later");
  auto typed = work.BBody->end();
  typed.backward_char();
  EXPECT_TRUE(typed.has_tag(tag));
}

// Notes that look alike share one style sheet; each style context wears one, however often it
// is loaded, and a note that changes category leaves the old one.
TEST_F(NoteWindowTest, NotesOfOneLookShareOneProviderWornOncePerContext) {
  load(std::string("{") + kCategories +
       R"(,"notes":[{"uuid":"n1"},{"uuid":"n2"},{"uuid":"n3","cat":"serif"}]})");
  gui::StickyNote& first = *set.Notes[0]->GUI;
  gui::StickyNote& second = *set.Notes[1]->GUI;
  gui::StickyNote& serif = *set.Notes[2]->GUI;
  for (int i = 0; i < 5; ++i) first.LoadCSS();
  EXPECT_EQ(first.CSSProvider, second.CSSProvider);
  EXPECT_NE(first.CSSProvider, serif.CSSProvider);
  const auto references = [](const gui::StickyNote& window) {
    return G_OBJECT(window.CSSProvider->gobj())->ref_count;
  };
  // Two style contexts per window of short text (window, text), each window's own reference,
  // and the set's.
  EXPECT_EQ(references(first), 2 * 2 + 2 + 1u);

  second.setCategory("serif");
  EXPECT_EQ(second.CSSProvider, serif.CSSProvider);
  EXPECT_EQ(references(first), 2 + 1 + 1u);
  EXPECT_TRUE(pumpUntil([&] { return backgroundOf(*second.WinMain) == "#ffa319"; }));
  EXPECT_EQ(backgroundOf(*first.WinMain), "#3284ff");
}

// A note's buttons hold their pictures as their only child: sized and styled as GTK's own image
// button with the same picture, which would wrap it in a box and an alignment.
TEST_F(NoteWindowTest, ButtonsHoldTheirPicturesAsImageButtonsDo) {
  load(R"({"notes":[{"uuid":"n1","body":"text"}]})");
  gui::StickyNote& window = *set.Notes[0]->GUI;
  for (Gtk::Button* button : {window.BClose, window.BAdd, window.BMenu, window.BLock}) {
    auto* image = dynamic_cast<Gtk::Image*>(button->get_child());
    ASSERT_NE(image, nullptr) << button->get_tooltip_text();
    EXPECT_TRUE(button->get_style_context()->has_class("image-button"));

    Gtk::Window place;
    Gtk::Box row;
    Gtk::Button ours;
    Gtk::Button gtks;
    Gtk::Image ourImage;
    Gtk::Image gtkImage;
    for (Gtk::Image* copy : {&ourImage, &gtkImage}) copy->set(shownSurface(*image));
    for (Gtk::Button* made : {&ours, &gtks}) {
      made->set_relief(Gtk::RELIEF_NONE);
      row.pack_start(*made, false, false);
    }
    gui::setButtonChildImage(ours, ourImage);
    gtks.set_image(gtkImage);
    place.add(row);
    place.show_all();
    Gtk::Requisition ourMinimum, ourNatural, gtkMinimum, gtkNatural;
    ours.get_preferred_size(ourMinimum, ourNatural);
    gtks.get_preferred_size(gtkMinimum, gtkNatural);
    EXPECT_EQ(ourNatural.width, gtkNatural.width);
    EXPECT_EQ(ourNatural.height, gtkNatural.height);
    EXPECT_EQ(ourMinimum.width, gtkMinimum.width);
    EXPECT_EQ(ourMinimum.height, gtkMinimum.height);
  }
}
}  // namespace
}  // namespace quillora::testing
