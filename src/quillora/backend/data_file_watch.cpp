#include "quillora/backend/data_file_watch.h"

#include <glibmm/main.h>

#include "quillora/backend/conflict_copies.h"
#include "quillora/backend/path_rules.h"
#include "quillora/info/logger.h"

namespace quillora::backend {
namespace {

// Long enough for a writer to finish a burst of writes, short enough to merge well within the
// two seconds a user waits at most.
constexpr unsigned kSettleMs = 250;

}  // namespace

DataFileWatch::DataFileWatch(const std::string& dataPath, std::function<void()> changed)
    : dataName_(baseName(dataPath)), changed_(std::move(changed)) {
  try {
    monitor_ = Gio::File::create_for_path(dirName(dataPath))
                   ->monitor_directory(Gio::FILE_MONITOR_WATCH_MOVES);
    monitor_->signal_changed().connect(sigc::mem_fun(*this, &DataFileWatch::onEvent));
  } catch (const Glib::Error& error) {
    // Changes from outside are then still merged before every save.
    QLOG_DEBUG("DataFileWatch: cannot watch the data file's folder",
               {"error", std::string(error.what())});
  }
}

DataFileWatch::~DataFileWatch() {
  settle_.disconnect();
  if (monitor_) monitor_->cancel();
}

bool DataFileWatch::concerns(const Glib::RefPtr<Gio::File>& file) const {
  if (!file) return false;
  const std::string name = file->get_basename();
  return name == dataName_ || isConflictCopyName(name, dataName_);
}

void DataFileWatch::onEvent(const Glib::RefPtr<Gio::File>& file,
                            const Glib::RefPtr<Gio::File>& other, Gio::FileMonitorEvent) {
  if (!concerns(file) && !concerns(other)) return;
  settle_.disconnect();
  settle_ =
      Glib::signal_timeout().connect(sigc::mem_fun(*this, &DataFileWatch::onSettled), kSettleMs);
}

bool DataFileWatch::onSettled() {
  changed_();
  return false;
}

}  // namespace quillora::backend
