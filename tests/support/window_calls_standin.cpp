/*
 * Plays the window-list extension of GNOME Shell on the session bus, so that tests can decide
 * which windows exist and how each method answers or fails. A service thread with its own main
 * loop and bus connection handles the calls, while the test's thread sets windows and behaviours
 * and reads the recorded calls; one mutex guards what they share. Each call is recorded first,
 * then either misbehaves as told or is answered from the windows mapped so far. The constructor
 * returns after the thread has reported whether it can serve and the wait for the bus name, to be
 * owned or to be free, has ended.
 */
#include "support/window_calls_standin.h"

#include <giomm.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/process.h"

namespace quillora::testing {
namespace {

constexpr const char* kName = "org.gnome.Shell";
constexpr const char* kPath = "/org/gnome/Shell/Extensions/Windows";
constexpr const char* kInterface = "org.gnome.Shell.Extensions.Windows";
constexpr const char* kJSError = "org.gnome.gjs.JSError.Error";
constexpr int kBusTimeoutMs = 5000;

// GDBus checks incoming arguments against this signature before the handler runs, so a Move
// arrives there with its three integers.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.gnome.Shell.Extensions.Windows">
    <method name="List"><arg type="s" direction="out"/></method>
    <method name="Details">
      <arg type="u" direction="in"/><arg type="s" direction="out"/>
    </method>
    <method name="Move">
      <arg type="u" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
  </interface>
</node>)";

using Invocation = Glib::RefPtr<Gio::DBus::MethodInvocation>;

// The body of a D-Bus message is a tuple, so even a single string is wrapped.
Glib::VariantContainerBase stringReply(const std::string& text) {
  return Glib::VariantContainerBase::create_tuple(Glib::Variant<Glib::ustring>::create(text));
}

// List replies leave out the maximized and focus fields; a caller has to ask Details for them.
nlohmann::json describe(const StandInWindow& w, bool details) {
  nlohmann::json object = {
      {"id", w.id}, {"pid", w.pid}, {"title", w.title}, {"wm_class", w.wmClass},
      {"x", w.x},   {"y", w.y},     {"width", w.width}, {"height", w.height}};
  if (details) {
    object["maximized"] = w.maximized;
    object["focus"] = w.focus;
  }
  return object;
}

// Signed and unsigned arguments both fit a long long without loss. Arguments of other types are
// skipped, which would shift the positions after them.
std::vector<long long> integerArguments(const Glib::VariantContainerBase& parameters) {
  std::vector<long long> arguments;
  for (gsize i = 0; i < parameters.get_n_children(); ++i) {
    Glib::VariantBase child;
    parameters.get_child(child, i);
    if (child.is_of_type(Glib::VARIANT_TYPE_UINT32)) {
      arguments.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<guint32>>(child).get());
    } else if (child.is_of_type(Glib::VARIANT_TYPE_INT32)) {
      arguments.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(child).get());
    }
  }
  return arguments;
}

}  // namespace

std::string WindowCallsStandIn::notJsonReply() {
  std::string text = "Error: no window list here;";
  // Pads with counting numbers until the text is longer than 150 characters: the opening 27 grow
  // by 20 for 0 to 9 and by 3 for each number after that, so it stops after 44 with 152.
  for (int i = 0; text.size() <= 150; ++i) text += " " + std::to_string(i);
  return text;
}

// The serving side: a main loop on a thread of its own, and the state the test reads and sets.
class WindowCallsStandIn::Service {
 public:
  Service() : context_(Glib::MainContext::create()), loop_(Glib::MainLoop::create(context_)) {
    std::promise<bool> ready;
    auto started = ready.get_future();
    // Started in the body rather than the initialiser list: the mutex, maps and vectors are
    // declared after thread_ and must exist before the thread can use them.
    thread_ = std::thread([this, ready = std::move(ready)]() mutable { run(ready); });
    // Blocks until run() has reported, so the connection is set up, or known to have failed,
    // before another method can use it.
    started_ = started.get();
  }

  ~Service() {
    // Callers still waiting get an error now, while the connection is open to carry it.
    releaseHanging();
    // Quitting from inside the loop: a quit sent before the loop runs would be lost.
    g_main_context_invoke(
        context_->gobj(),
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_->gobj());
    // The thread uses the members until run() returns, so they may not be destroyed before this.
    thread_.join();
  }

  bool started() const { return started_; }
  bool owned() const { return owned_; }

  bool ownName() {
    if (!started_) return false;
    try {
      // The reply's code is not read, as being queued behind an older owner is fine too; what
      // counts is the owner the bus names afterwards.
      connection_->call_sync(
          "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          Glib::VariantContainerBase::create_tuple(
              {Glib::Variant<Glib::ustring>::create(kName), Glib::Variant<guint32>::create(0)}),
          "org.freedesktop.DBus", kBusTimeoutMs);
    } catch (const Glib::Error& error) {
      std::cerr << "stand-in: RequestName failed: " << error.what() << '\n';
      return false;
    }
    // A previous owner that just left may still hold the name until the bus notices; we queue.
    owned_ = waitUntil([this] { return nameOwner() == connection_->get_unique_name(); });
    return owned_;
  }

  // An earlier stand-in that just left may still own the name until the bus notices; the
  // extension counts as absent only once the bus says so.
  bool waitUntilNameIsFree() {
    if (started_) absent_ = waitUntil([this] { return nameOwner().empty(); });
    return absent_;
  }
  bool absent() const { return absent_; }

  void setWindows(std::vector<StandInWindow> windows) {
    std::lock_guard lock(mutex_);
    // firstAsked_ is kept, so a window whose id was already asked about does not start its
    // mapDelay again.
    windows_ = std::move(windows);
  }
  std::vector<StandInWindow> windows() const {
    std::lock_guard lock(mutex_);
    return windows_;
  }
  void setBehaviour(const std::string& method, StandInBehaviour behaviour) {
    std::lock_guard lock(mutex_);
    behaviours_[method] = behaviour;
  }
  // Windows and recorded calls stay. The behaviours go first, so that a call arriving in between
  // is not parked again, and the lock is released because releaseHanging() takes the same mutex.
  void reset() {
    {
      std::lock_guard lock(mutex_);
      behaviours_.clear();
    }
    releaseHanging();
  }
  std::vector<StandInCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t callCount(const std::string& method) const {
    std::lock_guard lock(mutex_);
    return countLocked(method);
  }
  bool waitForCall(const std::string& method, std::size_t count,
                   std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return called_.wait_for(lock, deadline, [&] { return countLocked(method) >= count; });
  }

 private:
  void run(std::promise<bool>& ready) {
    // The object registered below gets its calls on the context that is the thread's default at
    // that moment. Pushing it also makes this thread its owner, so the destructor's quit is queued
    // for the loop instead of running at once on the caller's thread.
    context_->push_thread_default();
    bool started = false;
    try {
      // A connection of our own: the process's shared one belongs to the code under test.
      connection_ = Gio::DBus::Connection::create_for_address_sync(
          Gio::DBus::Address::get_for_bus_sync(Gio::DBus::BUS_TYPE_SESSION),
          Gio::DBus::CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
              Gio::DBus::CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
      auto node = Gio::DBus::NodeInfo::create_for_xml(kIntrospection);
      registration_ =
          connection_->register_object(kPath, node->lookup_interface(kInterface), vtable_);
      started = true;
    } catch (const Glib::Error& error) {
      std::cerr << "stand-in: cannot serve: " << error.what() << '\n';
    }
    // Releases the constructor before the loop runs; a call that comes in between waits on the
    // context until it does.
    ready.set_value(started);
    if (started) loop_->run();
    if (registration_ != 0) connection_->unregister_object(registration_);
    if (connection_) {
      try {
        connection_->close_sync();
      } catch (const Glib::Error&) {
        // Already closed by the bus: nothing left to flush.
      }
    }
    connection_.reset();
    // Finishes, without blocking, the work still queued on the context while this object exists;
    // no loop will run it later.
    while (context_->iteration(false)) {
    }
    context_->pop_thread_default();
  }

  // The bus daemon's answer to `method` about one name: its single value.
  Glib::VariantBase askBus(const char* method, const Glib::ustring& name) const {
    auto reply = connection_->call_sync(
        "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        Glib::VariantContainerBase::create_tuple(Glib::Variant<Glib::ustring>::create(name)),
        "org.freedesktop.DBus", kBusTimeoutMs);
    Glib::VariantBase value;
    reply.get_child(value, 0);
    return value;
  }

  // The bus answers with a unique name such as ":1.42", which ownName() compares with that of its
  // own connection. A name without an owner comes back as an error, turned into empty text so that
  // both waits can poll it.
  std::string nameOwner() const {
    try {
      return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(
                 askBus("GetNameOwner", kName))
          .get();
    } catch (const Glib::Error&) {
      return "";  // no owner yet
    }
  }

  long long callerPid(const Glib::ustring& sender) const {
    try {
      return Glib::VariantBase::cast_dynamic<Glib::Variant<guint32>>(
                 askBus("GetConnectionUnixProcessID", sender))
          .get();
    } catch (const Glib::Error& error) {
      std::cerr << "stand-in: no process id for " << sender << ": " << error.what() << '\n';
      // A window marked ownedByCaller then shows 0 as its pid.
      return 0;
    }
  }

  // The caller must hold mutex_: it is not recursive, so locking it again here would deadlock.
  std::size_t countLocked(const std::string& method) const {
    std::size_t count = 0;
    for (const auto& call : calls_) count += call.method == method ? 1 : 0;
    return count;
  }

  void releaseHanging() {
    std::vector<Invocation> hanging;
    {
      std::lock_guard lock(mutex_);
      // Taking the list over under the lock means each parked call is answered once, and the
      // replies go out with the mutex free.
      hanging.swap(hanging_);
    }
    for (const auto& invocation : hanging) {
      invocation->return_dbus_error("org.freedesktop.DBus.Error.Failed", "stand-in reset");
    }
  }

  // GDBus refuses to return a value that differs from the declared signature, so this reply is
  // sent as a message of its own. The invocation is dropped without being answered.
  void replyOutsideSignature(const Invocation& invocation, const Glib::ustring& method) {
    auto reply = Gio::DBus::Message::create_method_reply(invocation->get_message());
    // Move declares no result and gets a string; the other methods declare a string and get a
    // number.
    reply->set_body(method == "Move" ? stringReply("moved")
                                     : Glib::VariantContainerBase::create_tuple(
                                           Glib::Variant<guint32>::create(7)));
    try {
      connection_->send_message(reply);
    } catch (const Glib::Error& error) {
      std::cerr << "stand-in: cannot send a reply: " << error.what() << '\n';
    }
  }

  // Runs on the service thread. The sender is the caller's unique bus name, which is enough to ask
  // the bus for its process id.
  void onMethodCall(const Glib::RefPtr<Gio::DBus::Connection>&, const Glib::ustring& sender,
                    const Glib::ustring&, const Glib::ustring&, const Glib::ustring& method,
                    const Glib::VariantContainerBase& parameters, const Invocation& invocation) {
    const std::vector<long long> arguments = integerArguments(parameters);
    bool needsCaller = false;
    {
      std::lock_guard lock(mutex_);
      for (const auto& w : windows_) needsCaller = needsCaller || w.ownedByCaller;
    }
    // Asked before taking the lock: it is a round trip to the bus.
    const long long caller = needsCaller ? callerPid(sender) : 0;

    std::unique_lock lock(mutex_);
    // Recorded before the behaviour is looked up, so hung and refused calls count as well. The
    // reply goes out later: waitForCall() can return before the caller has its answer.
    calls_.push_back({method.raw(), arguments});
    called_.notify_all();
    const auto found = behaviours_.find(method.raw());
    switch (found == behaviours_.end() ? StandInBehaviour::Answer : found->second) {
      case StandInBehaviour::Answer:
        break;
      case StandInBehaviour::Hang:
        // Holding the reference keeps the call open without a reply; releaseHanging() ends it with
        // an error.
        hanging_.push_back(invocation);
        return;
      case StandInBehaviour::UnknownMethod:
        // Here and in the branches below the lock is given up before replying, so sending does not
        // hold up a test thread that wants the state.
        lock.unlock();
        invocation->return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod",
                                      "No such method '" + method + "'");
        return;
      case StandInBehaviour::JSError:
        lock.unlock();
        invocation->return_dbus_error(kJSError, "Error: the stand-in refuses " + method);
        return;
      case StandInBehaviour::NotJson:
        lock.unlock();
        invocation->return_value(stringReply(notJsonReply()));
        return;
      case StandInBehaviour::EmptyString:
        lock.unlock();
        invocation->return_value(stringReply(""));
        return;
      case StandInBehaviour::NotAString:
        lock.unlock();
        replyOutsideSignature(invocation, method);
        return;
    }

    // The windows the shell has mapped by now.
    std::vector<StandInWindow> table;
    const auto now = std::chrono::steady_clock::now();
    // try_emplace leaves an older time in place, and a new id gets the same `now` that the check
    // below uses. With a mapDelay of 300 ms a window is hidden in the first call and in one 200 ms
    // later, and shown from 300 ms on; with no delay it is there at once.
    for (const auto& w : windows_) firstAsked_.try_emplace(w.id, now);
    // Works on a copy: the caller's pid goes into this answer, and windows_ keeps the value the
    // test set.
    for (auto w : windows_) {
      if (now < firstAsked_.at(w.id) + w.mapDelay) continue;
      if (w.ownedByCaller) w.pid = caller;
      table.push_back(w);
    }
    if (method == "List") {
      nlohmann::json list = nlohmann::json::array();
      for (const auto& w : table) list.push_back(describe(w, false));
      lock.unlock();
      invocation->return_value(stringReply(list.dump()));
      return;
    }
    const std::uint32_t id = arguments.empty() ? 0 : static_cast<std::uint32_t>(arguments[0]);
    std::size_t index = 0;
    while (index < table.size() && table[index].id != id) ++index;
    // A window still within its mapDelay is not in the table either, so Details and Move fail for
    // it as for an unknown id.
    if (index == table.size()) {
      lock.unlock();
      invocation->return_dbus_error(kJSError, "Error: no window with id " + std::to_string(id));
      return;
    }
    if (method == "Details") {
      const std::string text = describe(table[index], true).dump();
      lock.unlock();
      invocation->return_value(stringReply(text));
      return;
    }
    // Changes windows_, since the table holds copies that end with this call.
    for (auto& w : windows_) {
      if (w.id != id) continue;
      // Such a move is answered as a success but leaves the window where it was. With
      // overriddenMoves at 2, the first two moves have no effect and the third one lands.
      if (w.overriddenMoves > 0) {
        --w.overriddenMoves;
        continue;
      }
      w.x = static_cast<int>(arguments.at(1));
      w.y = static_cast<int>(arguments.at(2));
    }
    lock.unlock();
    // Move has no output arguments, so the reply carries no value.
    invocation->return_value(Glib::VariantContainerBase());
  }

  Glib::RefPtr<Glib::MainContext> context_;
  Glib::RefPtr<Glib::MainLoop> loop_;
  Glib::RefPtr<Gio::DBus::Connection> connection_;
  // Registered by address, so it lives as long as the registration.
  const Gio::DBus::InterfaceVTable vtable_{sigc::mem_fun(*this, &Service::onMethodCall)};
  // Zero means that nothing is registered, as GDBus hands out ids above it; run() relies on this
  // when it cleans up after a failed start.
  guint registration_ = 0;
  std::thread thread_;
  bool started_ = false;
  // This flag and the next are set and read without mutex_, hence atomic.
  std::atomic<bool> owned_ = false;
  std::atomic<bool> absent_ = false;

  // Guards the windows, first-asked times, behaviours, calls and parked invocations below. Mutable
  // so that the const readers can lock it.
  mutable std::mutex mutex_;
  mutable std::condition_variable called_;
  std::vector<StandInWindow> windows_;
  // When the stand-in was first asked anything while each window id was in the table.
  std::map<std::uint32_t, std::chrono::steady_clock::time_point> firstAsked_;
  std::map<std::string, StandInBehaviour> behaviours_;
  std::vector<StandInCall> calls_;
  std::vector<Invocation> hanging_;
};

WindowCallsStandIn::WindowCallsStandIn(bool ownName) : ownNameAtStart_(ownName) {
  // giomm must be initialised before the service creates its first objects.
  Gio::init();
  service_ = std::make_unique<Service>();
  if (ownName) {
    this->ownName();
  } else {
    service_->waitUntilNameIsFree();
  }
}

// Defined here because deleting the service needs its complete type, which this file alone has.
WindowCallsStandIn::~WindowCallsStandIn() = default;

bool WindowCallsStandIn::ok() const {
  return service_->started() && (ownNameAtStart_ ? service_->owned() : service_->absent());
}
bool WindowCallsStandIn::ownName() { return service_->ownName(); }
void WindowCallsStandIn::setWindows(std::vector<StandInWindow> windows) {
  service_->setWindows(std::move(windows));
}
std::vector<StandInWindow> WindowCallsStandIn::windows() const { return service_->windows(); }
void WindowCallsStandIn::setBehaviour(const std::string& method, StandInBehaviour behaviour) {
  service_->setBehaviour(method, behaviour);
}
void WindowCallsStandIn::reset() { service_->reset(); }
std::vector<StandInCall> WindowCallsStandIn::calls() const { return service_->calls(); }
std::size_t WindowCallsStandIn::callCount(const std::string& method) const {
  return service_->callCount(method);
}
std::size_t WindowCallsStandIn::totalCalls() const { return service_->calls().size(); }
bool WindowCallsStandIn::waitForCall(const std::string& method, std::size_t count,
                                     std::chrono::milliseconds deadline) const {
  return service_->waitForCall(method, count, deadline);
}

}  // namespace quillora::testing
