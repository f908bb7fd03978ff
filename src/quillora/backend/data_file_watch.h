#pragma once

#include <functional>
#include <string>

#include <giomm/file.h>
#include <giomm/filemonitor.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

namespace quillora::backend {

// Watches the folder of the data file, since sync engines replace a file by renaming another
// over it, and calls `changed` on the main loop once the data file or a conflict copy of it has
// been still for a moment: a burst of writes makes one call.
class DataFileWatch : public sigc::trackable {
 public:
  DataFileWatch(const std::string& dataPath, std::function<void()> changed);
  ~DataFileWatch();
  DataFileWatch(const DataFileWatch&) = delete;
  DataFileWatch& operator=(const DataFileWatch&) = delete;

 private:
  void onEvent(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
               Gio::FileMonitorEvent event);
  bool concerns(const Glib::RefPtr<Gio::File>& file) const;
  bool onSettled();

  std::string dataName_;
  std::function<void()> changed_;
  Glib::RefPtr<Gio::FileMonitor> monitor_;
  sigc::connection settle_;
};

}  // namespace quillora::backend
