#pragma once

#include <cstdlib>
#include <memory>

#include "main/indicator_sticky_notes.h"
#include "quillora/gui/resource_lookup.h"
#include "resources/embedded_resources.h"
#include "support/temp_dir.h"

namespace quillora::testing {

// One application object for the whole test program, as in the real one: its tray indicator
// keeps main-loop sources of its own, so it is made once and goes only when the program ends.
inline app::IndicatorStickyNotes& sharedApplication() {
  struct Shared {
    TempDir home;
    std::unique_ptr<app::IndicatorStickyNotes> application;
    Shared() {
      setenv("HOME", home.path().c_str(), 1);
      writeFile(home.file(".quillora-debug"), R"({"notes":[]})");
      gui::SetResourceGetter(resources::embeddedResourceGetter());
      app::Args args;
      args.Dev = true;
      application = app::IndicatorStickyNotes::create(args, "~/.quillora-debug");
    }
  };
  static Shared shared;
  gui::SetResourceGetter(resources::embeddedResourceGetter());
  return *shared.application;
}

}  // namespace quillora::testing
