#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "main/command_line.h"
#include "main/indicator_sticky_notes.h"
#include "main/signal_waiter.h"
#include "main/single_instance.h"
#include "quillora/backend/data_file.h"
#include "quillora/backend/path_rules.h"
#include "quillora/gui/resource_lookup.h"
#include "quillora/info/logger.h"
#include "quillora/info/translation.h"
#include "quillora/window_calls/window_calls.h"
#include "resources/embedded_resources.h"

namespace {

std::string workingDirectory() {
  const std::unique_ptr<gchar, decltype(&g_free)> directory(g_get_current_dir(), &g_free);
  return directory.get();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillora;
  info::setUpTranslations();
  const std::string startupId = app::launchStartupId();

  // Before GTK opens the display: the usage and a wrong option are answered in any terminal.
  const app::CommandLine commandLine = app::parseCommandLine(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), workingDirectory());
  switch (commandLine.outcome) {
    case app::CommandLine::Outcome::Help:
      std::fputs(app::usageText().c_str(), stdout);
      return 0;
    case app::CommandLine::Outcome::Invalid:
      std::fprintf(stderr, "%s\n%s", commandLine.problem.c_str(), app::usageText().c_str());
      return 2;
    case app::CommandLine::Outcome::Run:
      break;
  }

  // The note package's own start: the Window Calls probe decides by the environment alone.
  window_calls::initialise();

  // GTK does not see the command line: the program's options are its own.
  gtk_init(nullptr, nullptr);
  Gtk::Main::init_gtkmm_internals();

  gui::SetResourceGetter(resources::embeddedResourceGetter());

  if (commandLine.args.Debug) info::SetLogLevel(info::LogLevel::Debug);

  const std::string dataFile = app::dataFileFor(commandLine.args);
  const std::string dataPath =
      backend::expandDataFilePath(dataFile, backend::homeFromEnvironment());
  app::InstanceLock lock(dataPath);
  const app::Action action = commandLine.args.action;
  if (lock.outcome() == app::InstanceLock::Outcome::HeldElsewhere) {
    // The running process has the notes: it does what was asked (a plain launch shows them),
    // and this one leaves the file alone. One that could not be reached may have been ending,
    // and its lock with it.
    const app::Action asked = action == app::Action::None ? app::Action::ShowAll : action;
    const bool done = app::askRunningInstance(lock.busName(), asked, startupId);
    if (done || !lock.retry()) {
      if (action == app::Action::None) {
        std::puts(info::substitute(_("Quillora is already running with the data file %1"),
                                   {lock.dataFile()})
                      .c_str());
        return 0;
      }
      if (done) return 0;
      // A key bound to the action must not look as if it worked.
      std::fprintf(stderr, "quillora: %s\n",
                   info::substitute(_("the Quillora running with the data file %1 could not be "
                                      "reached: --%2 was not done"),
                                    {lock.dataFile(), app::actionName(action)})
                       .c_str());
      return 1;
    }
  }
  if (lock.outcome() == app::InstanceLock::Outcome::Unavailable) {
    std::fprintf(stderr, "quillora: %s\n",
                 info::substitute(_("cannot make sure that no other Quillora uses %1 (%2)"),
                                  {dataPath, lock.problem()})
                     .c_str());
  } else if (const int removed = backend::removeLeftoverTemporaryFiles(dataPath)) {
    // Only the holder of the lock writes the data file: what is left is from a crash.
    QLOG_DEBUG("main: removed temporary files of interrupted saves", {"count", removed});
  }

  auto application = app::IndicatorStickyNotes::create(commandLine.args, dataFile);
  application->perform(action);
  const app::InstanceService instanceService(
      lock.busName(), [&application](app::Action asked, const std::string& askedStartupId) {
        application->perform(asked, askedStartupId);
      });

  app::SignalWaiter signalWaiter([&application] { application->Quit(); });
  QLOG_DEBUG("main: running the main loop");
  gtk_main();

  application->Save();
  // Everything is saved. The application stays until the process ends rather than taking its
  // windows down one by one, which with hundreds of notes keeps GTK busy for seconds; only its
  // files outside the data file are cleaned up.
  application->removeIconFiles();
  // Volatile: the only pointer to it must stay for the leak checker, though nothing reads it.
  [[maybe_unused]] static app::IndicatorStickyNotes* volatile kept = nullptr;
  kept = application.release();
  return 0;
}
