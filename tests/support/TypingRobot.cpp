#include "support/TypingRobot.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/X11/BlankCursor.h"
#include "support/Process.h"

namespace morvelt::testing {
namespace {

int between(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

}  // namespace

Result<std::unique_ptr<TypingRobot>, std::string> TypingRobot::connect(const std::string& display) {
  std::unique_ptr<TypingRobot> robot(new TypingRobot());
  robot->connection_ = xcb_connect(display.c_str(), nullptr);
  xcb_connection_t* c = robot->connection_;
  if (xcb_connection_has_error(c) != 0) return fail(std::string("no display ") + display);
  const auto version =
      makeUniqueCPtr(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
  if (!version || version->major_version < 2) return fail(std::string("no XInput 2"));
  return robot;
}

bool TypingRobot::addMasterPair(xcb_connection_t* c, const std::string& name) {
  // XIAddMaster: type, length in 4-byte units, name length, send core events, enable; the name.
  std::vector<std::uint8_t> change(8 + ((name.size() + 3) / 4) * 4, 0);
  const std::uint16_t type = 1, length = static_cast<std::uint16_t>(change.size() / 4),
                      nameLength = static_cast<std::uint16_t>(name.size());
  std::memcpy(change.data(), &type, 2);
  std::memcpy(change.data() + 2, &length, 2);
  std::memcpy(change.data() + 4, &nameLength, 2);
  change[6] = 1;
  change[7] = 1;
  std::memcpy(change.data() + 8, name.data(), name.size());
  return !makeUniqueCPtr(
      xcb_request_check(c, xcb_input_xi_change_hierarchy_checked(
                               c, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(change.data()))));
}

// The master devices' names the server gives: "<name> pointer", "<name> keyboard" and their
// XTest slaves "<name> XTEST pointer", "<name> XTEST keyboard".
std::uint16_t TypingRobot::deviceNamed(xcb_connection_t* c, const std::string& name) {
  const auto reply =
      makeUniqueCPtr(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!reply) return 0;
  for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0;
       xcb_input_xi_device_info_next(&it)) {
    const std::string found(xcb_input_xi_device_info_name(it.data),
                            static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
    if (found == name) return it.data->deviceid;
  }
  return 0;
}

Result<std::unique_ptr<TypingRobot>, std::string> TypingRobot::start(const std::string& display,
                                                                     const std::string& layouts,
                                                                     const std::string& variants,
                                                                     const std::string& name) {
  auto connected = connect(display);
  if (!connected) return fail(connected.error());
  std::unique_ptr<TypingRobot> robot = std::move(connected.value());
  xcb_connection_t* c = robot->connection_;

  if (!addMasterPair(c, name)) return fail(std::string("the server refused a second master device"));
  robot->pointer_ = deviceNamed(c, name + " pointer");
  robot->keyboard_ = deviceNamed(c, name + " keyboard");
  robot->xtestKeyboard_ = deviceNamed(c, name + " XTEST keyboard");
  if (robot->pointer_ == 0 || robot->keyboard_ == 0 || robot->xtestKeyboard_ == 0) {
    return fail(std::string("the second master device has no XTest keyboard"));
  }
  for (const std::uint16_t device : {robot->keyboard_, robot->xtestKeyboard_}) {
    const auto set = runProgram("/usr/bin/setxkbmap", {"-display", display, "-device", std::to_string(device),
                                                       "-layout", layouts, "-variant", variants});
    if (set.exitStatus != 0) return fail("setxkbmap: " + set.errors);
  }
  // Its pointer rests in the screen's corner, where it hovers over no menu or field. It is
  // grabbed by the robot with a cursor of no pixels: nobody else hears of it or sees it. The
  // keyboard's focus stays PointerRoot: its keys go to the window under that pointer, which
  // `followFocus` moves over the window typed into. A window manager that follows every
  // keyboard's focus (metacity) would take a second keyboard's focus moving for the active
  // window gone.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_input_xi_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, 0, 0, robot->pointer_);
  const xcb_cursor_t cursor = x11::createBlankCursor(c, root);
  const std::uint32_t nothing = 0;
  (void)makeUniqueCPtr(xcb_input_xi_grab_device_reply(
      c,
      xcb_input_xi_grab_device(c, root, XCB_CURRENT_TIME, cursor, robot->pointer_, XCB_INPUT_GRAB_MODE_22_ASYNC,
                               XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &nothing),
      nullptr));
  // This connection's core input, XTest's among it, now goes through the robot's devices.
  xcb_input_xi_set_client_pointer(c, XCB_NONE, robot->pointer_);
  robot->setKeyRepeat(false);
  robot->sync();
  return robot;
}

Result<std::unique_ptr<TypingRobot>, std::string> TypingRobot::onCoreKeyboard(const std::string& display) {
  auto robot = onCoreXTestKeyboard(display);
  if (!robot) return robot;
  xcb_connection_t* c = robot.value()->connection_;
  // The core keyboard's own keyboard: attached to it (device 3), and not XTest's.
  constexpr std::uint16_t coreKeyboard = 3;
  const auto reply =
      makeUniqueCPtr(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
  if (!reply) return fail(std::string("the server lists no input devices"));
  for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem > 0;
       xcb_input_xi_device_info_next(&it)) {
    const std::string name(xcb_input_xi_device_info_name(it.data),
                           static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
    if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && it.data->attachment == coreKeyboard &&
        name.find("XTEST") == std::string::npos) {
      robot.value()->deviceKeyboard_ = it.data->deviceid;
      break;
    }
  }
  const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
  if (robot.value()->deviceKeyboard_ == 0 || xinput == nullptr || xinput->present == 0) {
    return fail(std::string("the core keyboard has no keyboard of its own but XTest's"));
  }
  robot.value()->deviceKeyPress_ = static_cast<std::uint8_t>(xinput->first_event + 1);
  robot.value()->root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  return robot;
}

Result<std::unique_ptr<TypingRobot>, std::string> TypingRobot::onCoreXTestKeyboard(const std::string& display) {
  auto connected = connect(display);
  if (!connected) return fail(connected.error());
  std::unique_ptr<TypingRobot> robot = std::move(connected.value());
  // The server's own pair ("Virtual core pointer" is always device 2), also when another exists.
  constexpr std::uint16_t corePointer = 2;
  xcb_input_xi_set_client_pointer(robot->connection_, XCB_NONE, corePointer);
  const auto control = makeUniqueCPtr(
      xcb_get_keyboard_control_reply(robot->connection_, xcb_get_keyboard_control(robot->connection_), nullptr));
  robot->restoreKeyRepeat_ = control && control->global_auto_repeat == XCB_AUTO_REPEAT_MODE_ON;
  robot->setKeyRepeat(false);
  robot->sync();
  return robot;
}

void TypingRobot::setKeyRepeat(bool on) {
  // The core request acts on the master keyboard paired with the client pointer and on every
  // slave attached to it (the XTest keyboard among them).
  const std::uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
  xcb_change_keyboard_control(connection_, XCB_KB_AUTO_REPEAT_MODE, &mode);
}

TypingRobot::~TypingRobot() {
  if (connection_ == nullptr) return;
  if (restoreKeyRepeat_) {
    setKeyRepeat(true);
    sync();
  }
  if (keyboard_ != 0) {
    // XIRemoveMaster: type 2, length 3, the keyboard, return mode floating.
    std::uint8_t change[12] = {};
    const std::uint16_t type = 2, length = 3;
    std::memcpy(change, &type, 2);
    std::memcpy(change + 2, &length, 2);
    std::memcpy(change + 4, &keyboard_, 2);
    change[6] = 2;
    xcb_input_xi_change_hierarchy(connection_, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(change));
    sync();
  }
  xcb_disconnect(connection_);
}

std::vector<TypingRobot::Event> TypingRobot::schedule(const std::vector<Press>& presses, const Timing& timing,
                                                      std::mt19937& random) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  std::vector<microseconds> downs(presses.size()), ups(presses.size());
  microseconds t = milliseconds(20);
  for (std::size_t i = 0; i < presses.size(); ++i) {
    if (i > 0) t += milliseconds(between(random, timing.gapMin, timing.gapMax));
    downs[i] = t;
    ups[i] = t + milliseconds(between(random, timing.holdMin, timing.holdMax));
  }
  // A key cannot go down again before it came up.
  for (std::size_t i = 0; i < presses.size(); ++i) {
    for (std::size_t j = i + 1; j < presses.size(); ++j) {
      if (presses[j].keycode == presses[i].keycode && downs[j] <= ups[i]) {
        ups[i] = std::max(downs[i] + milliseconds(5), downs[j] - milliseconds(3));
      }
    }
  }
  std::vector<Event> events;
  for (std::size_t i = 0; i < presses.size(); ++i) {
    events.push_back({downs[i], presses[i].keycode, true});
    events.push_back({ups[i], presses[i].keycode, false});
  }
  // Shift over each run of capitals: down a little before the run's first key, up a little after
  // its last key came up, but always before the next small letter goes down.
  for (std::size_t i = 0; i < presses.size();) {
    if (!presses[i].shift) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < presses.size() && presses[last + 1].shift) ++last;
    microseconds down = downs[i] - milliseconds(between(random, 10, 25));
    if (i > 0) down = std::max(down, downs[i - 1] + milliseconds(2));
    microseconds up = ups[last] + milliseconds(between(random, 5, 20));
    if (last + 1 < presses.size()) up = std::min(up, downs[last + 1] - milliseconds(3));
    up = std::max(up, downs[last] + milliseconds(2));
    events.push_back({down, shiftKeycode, true});
    events.push_back({up, shiftKeycode, false});
    i = last + 1;
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  return events;
}

namespace {

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
  const auto reply = makeUniqueCPtr(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_NONE);
}

bool hasProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  const auto reply =
      makeUniqueCPtr(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 0), nullptr));
  return reply && reply->type != XCB_NONE;
}

std::uint32_t cardinalProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  const auto reply = makeUniqueCPtr(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// The application window (the one the window manager marked with WM_STATE) that holds `window`:
// the window itself or an ancestor, or, for a window manager's frame, the client inside it;
// XCB_NONE for a window of no application (the window manager's own, the root).
xcb_window_t clientHolding(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  for (xcb_window_t w = window; w != XCB_NONE && w != root;) {
    if (hasProperty(c, w, wmState)) return w;
    const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return XCB_NONE;
    w = tree->parent;
  }
  // A frame: the client is a child of it (or of a child of it).
  std::vector<xcb_window_t> queue{window};
  for (std::size_t i = 0; i < queue.size() && i < 64; ++i) {
    if (queue[i] == root) break;
    const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, queue[i]), nullptr));
    if (!tree) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k) {
      if (hasProperty(c, children[k], wmState)) return children[k];
      queue.push_back(children[k]);
    }
  }
  return XCB_NONE;
}

}  // namespace

bool TypingRobot::followFocus(pid_t owner, std::chrono::milliseconds timeout) {
  if (keyboard_ == 0) return true;
  xcb_connection_t* c = connection_;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t wmState = atomNamed(c, "WM_STATE");
  const xcb_atom_t wmPid = atomNamed(c, "_NET_WM_PID");
  const xcb_atom_t activeAtom = atomNamed(c, "_NET_ACTIVE_WINDOW");
  const xcb_atom_t checkAtom = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
  const bool managed = hasProperty(c, root, checkAtom);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The core keyboard's focus ("Virtual core keyboard" is always device 3): this connection's
    // core request would answer with the robot's own keyboard's, which is still the window typed
    // into before, though it may be closing (and a new window then has a new id).
    constexpr std::uint16_t coreKeyboard = 3;
    const auto focus =
        makeUniqueCPtr(xcb_input_xi_get_focus_reply(c, xcb_input_xi_get_focus(c, coreKeyboard), nullptr));
    if (!focus) return false;
    xcb_window_t target = focus->focus;
    if (target == XCB_NONE || target == XCB_INPUT_FOCUS_POINTER_ROOT) {
      // Focus follows the pointer: the window the window manager made active.
      const auto active = makeUniqueCPtr(
          xcb_get_property_reply(c, xcb_get_property(c, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
      if (active && xcb_get_property_value_length(active.get()) == 4) {
        target = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
      }
    }
    bool settled = !managed || owner == 0;
    if (managed && target != XCB_NONE && target != XCB_INPUT_FOCUS_POINTER_ROOT) {
      const xcb_window_t client = clientHolding(c, target, wmState);
      if (owner != 0) {
        settled = client != XCB_NONE && cardinalProperty(c, client, wmPid) == static_cast<std::uint32_t>(owner);
      }
      // The keys go to the window the window manager manages, which passes them on: a toolkit's
      // own focus window inside it (GTK's) is one a window manager that follows every keyboard's
      // focus (metacity) takes for no window of its, and then names none active.
      if (client != XCB_NONE) target = client;
    }
    if (settled && target != XCB_NONE && target != XCB_INPUT_FOCUS_POINTER_ROOT) {
      // Over the middle of the window.
      const auto geometry = makeUniqueCPtr(xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr));
      const auto origin =
          makeUniqueCPtr(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, target, root, 0, 0), nullptr));
      if (geometry && origin) {
        const std::int32_t x = origin->dst_x + geometry->width / 2;
        const std::int32_t y = origin->dst_y + geometry->height / 2;
        const bool set = !makeUniqueCPtr(xcb_request_check(
            c, xcb_input_xi_warp_pointer_checked(c, XCB_NONE, root, 0, 0, 0, 0, x * 65536, y * 65536, pointer_)));
        if (set || owner == 0) return set;
      }
    }
    if (settled && target == XCB_INPUT_FOCUS_POINTER_ROOT) {
      // Where the core pointer is ("Virtual core pointer" is always device 2).
      constexpr std::uint16_t corePointer = 2;
      const auto at = makeUniqueCPtr(
          xcb_input_xi_query_pointer_reply(c, xcb_input_xi_query_pointer(c, root, corePointer), nullptr));
      if (at) {
        return !makeUniqueCPtr(xcb_request_check(
            c, xcb_input_xi_warp_pointer_checked(c, XCB_NONE, root, 0, 0, 0, 0, at->root_x, at->root_y, pointer_)));
      }
    }
    if (settled && owner == 0) return false;
    if (owner == 0 || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::chrono::steady_clock::time_point> TypingRobot::play(const std::vector<Event>& events) {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
  }
  std::vector<std::chrono::steady_clock::time_point> sent;
  sent.reserve(events.size());
  const auto start = std::chrono::steady_clock::now();
  for (const Event& e : events) {
    std::this_thread::sleep_until(start + e.at);
    send(e.keycode, e.down);
    sent.push_back(std::chrono::steady_clock::now());
    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(sent.back() - (start + e.at));
    mostLate_ = std::max(mostLate_, late);
    if (late > std::chrono::milliseconds(100)) ++lateEvents_;
  }
  sync();
  return sent;
}

void TypingRobot::fake(std::uint8_t keycode, bool down) {
  if (deviceKeyboard_ != 0) {
    xcb_test_fake_input(connection_, static_cast<std::uint8_t>(deviceKeyPress_ + (down ? 0 : 1)), keycode,
                        XCB_CURRENT_TIME, root_, 0, 0, static_cast<std::uint8_t>(deviceKeyboard_));
  } else {
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
  }
}

void TypingRobot::send(std::uint8_t keycode, bool down) {
  fake(keycode, down);
  xcb_flush(connection_);
}

void TypingRobot::burst(const std::vector<std::pair<std::uint8_t, bool>>& events) {
  for (const auto& [keycode, down] : events) fake(keycode, down);
  xcb_flush(connection_);
}

void TypingRobot::sync() {
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace morvelt::testing
