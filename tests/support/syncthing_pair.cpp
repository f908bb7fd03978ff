#include "support/syncthing_pair.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "support/loopback_http.h"
#include "support/temp_dir.h"

namespace quillora::testing {
namespace {

constexpr char kFolderId[] = "notes";
// The shortest the watcher allows; the periodic rescan only backs it up.
constexpr int kWatcherDelayS = 1;
constexpr int kRescanIntervalS = 10;

// Each computer's own files beside a data file stay there: the temporary of an atomic save
// (renamed over the file a moment later), the lock that keeps one program per file, and the
// backups folder.
constexpr char kIgnorePatterns[] =
    ".*.tmp-*\n"
    ".*.lock\n"
    "*.backups\n";

std::string escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

std::string randomKey() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string key;
  for (int i = 0; i < 32; ++i) key += kChars[random() % (sizeof kChars - 1)];
  return key;
}

// The ID in "Device ID: XXXXXXX-..." of the key generation's output, or empty.
std::string deviceIdIn(const std::string& output) {
  static constexpr char kLabel[] = "Device ID: ";
  const auto start = output.find(kLabel);
  if (start == std::string::npos) return "";
  const auto from = start + sizeof kLabel - 1;
  return output.substr(from, output.find('\n', from) - from);
}

std::string syncthingBinary() {
  gchar* found = g_find_program_in_path("syncthing");
  if (found == nullptr) throw std::runtime_error("syncthing is not installed");
  std::string path = found;
  g_free(found);
  return path;
}

}  // namespace

class SyncthingPair::Instance {
 public:
  Instance(const std::string& directory, const std::string& name, bool dials)
      : name_(name),
        dials_(dials),
        home_(directory + "/syncthing-" + name),
        folder_(directory + "/folder-" + name),
        apiKey_(randomKey()),
        guiPort_(freeLoopbackPort()),
        listenPort_(freeLoopbackPort()) {
    std::filesystem::create_directories(home_);
    // The keys and the device ID; the configuration is replaced by ours before the start.
    ChildProcess generate({syncthingBinary(), "generate", "--home=" + home_, "--no-default-folder",
                           "--skip-port-probing"},
                          {}, home_);
    const bool generated = generate.waitForExit() == 0;
    deviceId_ = deviceIdIn(generate.standardOutput() + generate.standardError());
    if (!generated || deviceId_.empty() || guiPort_ == 0 || listenPort_ == 0) {
      throw std::runtime_error("cannot prepare syncthing " + name_);
    }
    prepareFolder();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  ~Instance() {
    if (!process_) return;
    process_->sendSignal(SIGTERM);
    // Killed by the process's own destructor should it not end.
    process_->waitForExit(20000ms);
  }

  const std::string& deviceId() const { return deviceId_; }
  const std::string& folder() const { return folder_; }

  void start(const Instance& peer) {
    writeFile(home_ + "/config.xml", configuration(peer));
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{syncthingBinary(), "serve", "--home=" + home_, "--no-browser",
                                 "--no-restart", "--no-upgrade", "--logflags=3"},
        std::map<std::string, std::string>{{"HOME", home_},
                                           {"STNODEFAULTFOLDER", "1"},
                                           {"STNOUPGRADE", "1"},
                                           {"STNORESTART", "1"}},
        home_);
  }

  bool waitUntilUp(std::chrono::milliseconds deadline) {
    return waitUntil(
               [&] {
                 if (process_->waitForExit(0ms)) return true;
                 const auto pong = rest("GET", "/rest/system/ping");
                 return pong && pong->value("ping", "") == "pong";
               },
               deadline) &&
           !process_->waitForExit(0ms);
  }

  // A REST call's JSON answer (null for an empty one), or none on any failure.
  std::optional<nlohmann::json> rest(const std::string& method, const std::string& target) const {
    const auto reply = loopbackRequest(guiPort_, method, target, "X-API-Key: " + apiKey_);
    if (!reply || reply->status != 200) return std::nullopt;
    if (reply->body.empty()) return nlohmann::json();
    auto parsed = nlohmann::json::parse(reply->body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  }

  bool connectedTo(const Instance& peer) const {
    const auto answer = rest("GET", "/rest/system/connections");
    if (!answer) return false;
    const auto& connection = (*answer)["connections"][peer.deviceId_];
    return connection.is_object() && connection.value("connected", false);
  }

  // Nothing to scan or pull here, and the peer holds all this side knows of.
  bool inSyncWith(const Instance& peer) const {
    const auto status = rest("GET", std::string("/rest/db/status?folder=") + kFolderId);
    const auto completion = rest("GET", std::string("/rest/db/completion?folder=") + kFolderId +
                                            "&device=" + peer.deviceId_);
    return status && completion && status->value("state", "") == "idle" &&
           status->value("needTotalItems", -1) == 0 && completion->value("needItems", -1) == 0 &&
           completion->value("completion", 0.0) == 100.0;
  }

  std::string log() const {
    if (!process_) return "";
    return "--- syncthing " + name_ + " ---\n" + process_->standardOutput() +
           process_->standardError();
  }

 private:
  void prepareFolder() const {
    // The marker tells Syncthing the folder is there (not an unmounted disk).
    std::filesystem::create_directories(folder_ + "/.stfolder");
    writeFile(folder_ + "/.stignore", kIgnorePatterns);
  }

  // Only one side dials: two that dial each other at once on loopback tear down each other's
  // fresh connection, and wait out a timeout before they try again.
  std::string device(const Instance& instance, bool dialled) const {
    const std::string address =
        dialled ? "tcp://127.0.0.1:" + std::to_string(instance.listenPort_) : "dynamic";
    return "<device id=\"" + instance.deviceId_ + "\" name=\"" + instance.name_ +
           "\" compression=\"metadata\"><address>" + address + "</address></device>\n";
  }

  std::string configuration(const Instance& peer) const {
    const std::string options[][2] = {
        {"listenAddress", "tcp://127.0.0.1:" + std::to_string(listenPort_)},
        {"globalAnnounceEnabled", "false"},
        {"localAnnounceEnabled", "false"},
        {"relaysEnabled", "false"},
        {"natEnabled", "false"},
        // STUN serves NAT traversal only.
        {"stunKeepaliveStartS", "0"},
        {"urAccepted", "-1"},
        {"autoUpgradeIntervalH", "0"},
        {"crashReportingEnabled", "false"},
        {"startBrowser", "false"},
        // The shortest it takes.
        {"reconnectionIntervalS", "5"},
        // A loaded test machine must not starve it.
        {"setLowPriority", "false"},
        {"minHomeDiskFree", "0"},
    };
    std::string xml = "<configuration version=\"36\">\n";
    xml += std::string("<folder id=\"") + kFolderId + "\" label=\"" + kFolderId + "\" path=\"" +
           escaped(folder_) + "\" type=\"sendreceive\" rescanIntervalS=\"" +
           std::to_string(kRescanIntervalS) + "\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"" +
           std::to_string(kWatcherDelayS) + "\" autoNormalize=\"true\">\n";
    xml += "<device id=\"" + deviceId_ + "\"></device><device id=\"" + peer.deviceId_ +
           "\"></device>\n<minDiskFree unit=\"%\">0</minDiskFree>\n"
           // Left out, this would be 0: the losing side of a conflict deleted, not kept.
           "<maxConflicts>10</maxConflicts>\n"
           // A pull that met a file changed since its scan (a program saving at that moment)
           // is tried again after this pause, a minute when left out.
           "<pullerPauseS>1</pullerPauseS>\n</folder>\n";
    xml += device(*this, false) + device(peer, dials_);
    xml += "<gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:" + std::to_string(guiPort_) +
           "</address><apikey>" + apiKey_ + "</apikey></gui>\n<options>\n";
    for (const auto& [key, value] : options) {
      xml += "<" + key + ">" + escaped(value) + "</" + key + ">\n";
    }
    return xml + "</options>\n</configuration>\n";
  }

  std::string name_;
  bool dials_;
  std::string home_;
  std::string folder_;
  std::string apiKey_;
  int guiPort_;
  int listenPort_;
  std::string deviceId_;
  std::unique_ptr<ChildProcess> process_;
};

SyncthingPair::SyncthingPair(const std::string& directory) {
  instances_[A] = std::make_unique<Instance>(directory, "a", true);
  instances_[B] = std::make_unique<Instance>(directory, "b", false);
  at(A).start(at(B));
  at(B).start(at(A));
  // A cold first start opens its database and hashes its folder.
  for (auto& instance : instances_) {
    if (!instance->waitUntilUp(60000ms)) {
      throw std::runtime_error("syncthing did not come up:\n" + logs());
    }
  }
}

SyncthingPair::~SyncthingPair() {
  if (::testing::Test::HasFailure()) std::cerr << logs();
}

SyncthingPair::Instance& SyncthingPair::at(Side side) const { return *instances_[side]; }
SyncthingPair::Instance& SyncthingPair::peer(Side side) const {
  return *instances_[side == A ? B : A];
}

const std::string& SyncthingPair::folder(Side side) const { return at(side).folder(); }

std::string SyncthingPair::file(Side side, const std::string& name) const {
  return folder(side) + "/" + name;
}

bool SyncthingPair::waitUntilConnected(std::chrono::milliseconds deadline) {
  return waitUntil([&] { return at(A).connectedTo(at(B)) && at(B).connectedTo(at(A)); }, deadline);
}

bool SyncthingPair::waitUntilInSync(std::chrono::milliseconds deadline) {
  return waitUntil([&] { return at(A).inSyncWith(at(B)) && at(B).inSyncWith(at(A)); }, deadline);
}

bool SyncthingPair::rescan(Side side) {
  return at(side).rest("POST", std::string("/rest/db/scan?folder=") + kFolderId).has_value();
}

bool SyncthingPair::pause(std::chrono::milliseconds deadline) {
  for (const Side side : {A, B}) {
    if (!at(side).rest("POST", "/rest/system/pause?device=" + peer(side).deviceId())) return false;
  }
  return waitUntil([&] { return !at(A).connectedTo(at(B)) && !at(B).connectedTo(at(A)); },
                   deadline);
}

bool SyncthingPair::resume(std::chrono::milliseconds deadline) {
  for (const Side side : {A, B}) {
    if (!at(side).rest("POST", "/rest/system/resume?device=" + peer(side).deviceId())) {
      return false;
    }
  }
  return waitUntilConnected(deadline);
}

bool SyncthingPair::waitForContent(Side side, const std::string& name, const std::string& content,
                                   std::chrono::milliseconds deadline) const {
  return waitUntil([&] { return readFile(file(side, name)) == content; }, deadline);
}

std::string SyncthingPair::logs() const {
  std::string text;
  for (const auto& instance : instances_) {
    if (instance) text += instance->log();
  }
  return text;
}

}  // namespace quillora::testing
