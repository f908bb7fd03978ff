#include "support/data_file_writes.h"

#include <sys/inotify.h>
#include <unistd.h>

#include "support/process.h"

namespace quillora::testing {

DataFileWrites::DataFileWrites(const std::string& folder, std::string name)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
  // The temporary file's own event sits between two replacements: identical events in a row
  // are merged into one by the kernel, which would hide writes that come in a burst.
  inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
}

DataFileWrites::~DataFileWrites() { close(fd_); }

int DataFileWrites::count() {
  int writes = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && std::string(event->name) == name_) {
        ++writes;
      }
      p += sizeof(inotify_event) + event->len;
    }
  }
  return writes;
}

bool DataFileWrites::waitForQuiet() {
  return waitUntil([&] { return !waitUntil([&] { return count() > 0; }, 1000ms); }, 10000ms);
}

}  // namespace quillora::testing
