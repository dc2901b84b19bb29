#include "Platform/Linux/Desktop/OwnKeyboard.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/Desktop/XInput.h"
#include "Platform/Linux/X11/BlankCursor.h"
#include "Platform/Linux/X11/XcbKeyboard.h"
#include "Platform/Linux/X11/XcbXkb.h"

namespace morvelt::linux_desktop {
namespace {

// Whether `device` is the keyboard of a pair named `name` or `name` and a number.
bool isPairOf(const std::string& device, const std::string& name) {
  const std::string suffix = " keyboard";
  if (device.size() < name.size() + suffix.size() || device.compare(0, name.size(), name) != 0 ||
      device.compare(device.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string middle = device.substr(name.size(), device.size() - name.size() - suffix.size());
  if (middle.empty()) return true;
  return middle.size() > 1 && middle[0] == ' ' &&
         std::all_of(middle.begin() + 1, middle.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string claimName(std::uint16_t keyboard) { return "_MORVELT_KEYBOARD_" + std::to_string(keyboard); }

// A whole XKB key map (types, symbols, actions, behaviours, modifier maps) of one keyboard sent
// to another. The answer to GetMap has the layout SetMap takes, from the symbols on; only the
// key types are told differently (each map entry carries its active flag and a pad, each
// preserve entry its mask), so they are rewritten and the rest goes as it came. The request is
// put together here: xcb's own writer of SetMap miscounts its padding. Nothing is sent when the
// map is the one sent last (`last`, which keeps what went): every keyboard's new map is told to
// every client, and some (window managers) answer each by reading theirs again and grabbing all
// their key bindings anew.
bool copyKeyMap(xcb_connection_t* c, xcb_xkb_device_spec_t from, const std::vector<xcb_xkb_device_spec_t>& to,
                std::vector<std::uint8_t>& last) {
  constexpr std::uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_KEY_BEHAVIORS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  const auto map = makeUniqueCPtr(xcb_xkb_get_map_reply(
      c, xcb_xkb_get_map(c, from, parts, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr));
  if (!map) return false;
  const xcb_xkb_get_map_reply_t& r = *map;
  const void* body = xcb_xkb_get_map_map(map.get());
  xcb_xkb_get_map_map_t parsed{};
  xcb_xkb_get_map_map_unpack(body, r.nTypes, r.nKeySyms, r.nKeyActions, r.totalActions, r.totalKeyBehaviors,
                             r.virtualMods, r.totalKeyExplicit, r.totalModMapKeys, r.totalVModMapKeys, r.present,
                             &parsed);
  const auto bodySize = static_cast<std::size_t>(
      xcb_xkb_get_map_map_sizeof(body, r.nTypes, r.nKeySyms, r.nKeyActions, r.totalActions, r.totalKeyBehaviors,
                                 r.virtualMods, r.totalKeyExplicit, r.totalModMapKeys, r.totalVModMapKeys, r.present));
  const auto* start = static_cast<const std::uint8_t*>(body);
  const auto* symbols = reinterpret_cast<const std::uint8_t*>(parsed.syms_rtrn);
  if (symbols < start || symbols > start + bodySize) return false;

  std::vector<std::uint8_t> values;
  const auto append = [&values](const auto& part) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&part);
    values.insert(values.end(), bytes, bytes + sizeof(part));
  };
  const std::uint8_t* at = start;
  for (unsigned t = 0; t < r.nTypes; ++t) {
    xcb_xkb_key_type_t type{};
    std::memcpy(&type, at, sizeof(type));
    at += sizeof(type);
    append(xcb_xkb_set_key_type_t{type.mods_mask, type.mods_mods, type.mods_vmods, type.numLevels, type.nMapEntries,
                                  type.hasPreserve, 0});
    for (unsigned e = 0; e < type.nMapEntries; ++e) {
      xcb_xkb_kt_map_entry_t entry{};
      std::memcpy(&entry, at, sizeof(entry));
      at += sizeof(entry);
      append(xcb_xkb_kt_set_map_entry_t{entry.level, entry.mods_mods, entry.mods_vmods});
    }
    if (type.hasPreserve == 0) continue;
    for (unsigned e = 0; e < type.nMapEntries; ++e) {
      xcb_xkb_mod_def_t preserve{};
      std::memcpy(&preserve, at, sizeof(preserve));
      at += sizeof(preserve);
      append(xcb_xkb_kt_set_map_entry_t{0, preserve.realMods, preserve.vmods});
    }
  }
  if (at != symbols) return false;
  values.insert(values.end(), symbols, start + bodySize);
  if (values.size() % 4 != 0) return false;
  // The map as it goes, with the counts that frame it.
  std::vector<std::uint8_t> sent(reinterpret_cast<const std::uint8_t*>(&r),
                                 reinterpret_cast<const std::uint8_t*>(&r) + sizeof(r));
  std::fill(sent.begin(), sent.begin() + 8, 0);  // the reply's sequence number and length
  sent.insert(sent.end(), values.begin(), values.end());
  if (sent == last) return true;

  bool all = true;
  for (const xcb_xkb_device_spec_t device : to) {
    xcb_xkb_set_map_request_t request{};
    request.deviceSpec = device;
    request.present = r.present;
    request.flags = XCB_XKB_SET_MAP_FLAGS_RESIZE_TYPES;
    request.minKeyCode = r.minKeyCode;
    request.maxKeyCode = r.maxKeyCode;
    request.firstType = r.firstType;
    request.nTypes = r.nTypes;
    request.firstKeySym = r.firstKeySym;
    request.nKeySyms = r.nKeySyms;
    request.totalSyms = r.totalSyms;
    request.firstKeyAction = r.firstKeyAction;
    request.nKeyActions = r.nKeyActions;
    request.totalActions = r.totalActions;
    request.firstKeyBehavior = r.firstKeyBehavior;
    request.nKeyBehaviors = r.nKeyBehaviors;
    request.totalKeyBehaviors = r.totalKeyBehaviors;
    request.firstKeyExplicit = r.firstKeyExplicit;
    request.nKeyExplicit = r.nKeyExplicit;
    request.totalKeyExplicit = r.totalKeyExplicit;
    request.firstModMapKey = r.firstModMapKey;
    request.nModMapKeys = r.nModMapKeys;
    request.totalModMapKeys = r.totalModMapKeys;
    request.firstVModMapKey = r.firstVModMapKey;
    request.nVModMapKeys = r.nVModMapKeys;
    request.totalVModMapKeys = r.totalVModMapKeys;
    request.virtualMods = r.virtualMods;
    // xcb fills in the first two parts (the length and the opcodes go in the header it writes).
    iovec pieces[4]{};
    pieces[2].iov_base = &request;
    pieces[2].iov_len = sizeof(request);
    pieces[3].iov_base = values.data();
    pieces[3].iov_len = values.size();
    xcb_protocol_request_t kind{2, &xcb_xkb_id, XCB_XKB_SET_MAP, 1};
    const xcb_void_cookie_t cookie{xcb_send_request(c, XCB_REQUEST_CHECKED, pieces + 2, &kind)};
    if (makeUniqueCPtr(xcb_request_check(c, cookie))) all = false;
  }
  if (all) last = std::move(sent);
  return all;
}

}  // namespace

std::unique_ptr<OwnKeyboard> OwnKeyboard::add(const std::optional<std::string>& display, const std::string& name) {
  auto connection = x11::X11Connection::open(x11::displayName(display));
  if (!connection) return nullptr;
  if (!connection->extensionOpcode("XInputExtension") || !hasXInput22(*connection)) return nullptr;
  if (!connection->extensionOpcode("XTEST")) return nullptr;
  if (!x11::setUpXkb(connection->get())) return nullptr;
  // Its requests for "the core keyboard" mean the user's.
  pinClientPointer(*connection);
  std::unique_ptr<OwnKeyboard> own(new OwnKeyboard(std::move(connection)));
  xcb_connection_t* c = own->connection_->get();
  // No other copy chooses or claims a pair in between.
  xcb_grab_server(c);
  const bool made = own->makePair(name);
  xcb_ungrab_server(c);
  xcb_flush(c);
  if (!made) return nullptr;
  own->hidePointer();
  own->stopRepeat();
  own->copyKeymap();
  return own;
}

OwnKeyboard::~OwnKeyboard() {
  if (devices_.keyboard == 0 || connection_->broken()) return;
  removeMaster(*connection_, devices_.keyboard);
  xcb_connection_t* c = connection_->get();
  (void)makeUniqueCPtr(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool OwnKeyboard::claimed(std::uint16_t keyboard) {
  xcb_connection_t* c = connection_->get();
  const xcb_atom_t claim = connection_->atom(claimName(keyboard));
  if (claim == XCB_ATOM_NONE) return true;
  const auto owner = makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, claim), nullptr));
  return !owner || owner->owner != XCB_WINDOW_NONE;
}

bool OwnKeyboard::makePair(const std::string& name) {
  xcb_connection_t* c = connection_->get();
  auto devices = inputDevices(*connection_);
  const auto core = clientKeyboard(*connection_, devices);
  if (!core) return false;
  // A pair nobody claims was left by a copy that ended; a running copy's is never taken.
  std::set<std::string> taken;
  for (const InputDevice& d : devices) {
    if (d.use != InputDevice::Use::masterKeyboard || !isPairOf(d.name, name)) continue;
    if (claimed(d.id)) {
      taken.insert(d.name.substr(0, d.name.size() - std::string(" keyboard").size()));
    } else {
      removeMaster(*connection_, d.id);
    }
  }
  std::string chosen = name;
  for (int n = 2; taken.count(chosen) != 0; ++n) chosen = name + " " + std::to_string(n);
  // The server writes its default layout into the root's rules names when a keyboard is added,
  // though the core keyboard keeps its keymap: the desktop's own value goes back at once, before
  // any other client reads it (the server is grabbed).
  const xcb_atom_t rulesNames = connection_->atom("_XKB_RULES_NAMES");
  const auto rules = connection_->propertyReply(connection_->root(), rulesNames, 4096);
  const bool added = addMaster(*connection_, chosen);
  if (rules && rules->type != XCB_ATOM_NONE) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, connection_->root(), rulesNames, rules->type, rules->format,
                        static_cast<std::uint32_t>(xcb_get_property_value_length(rules.get())) * 8 / rules->format,
                        xcb_get_property_value(rules.get()));
  }
  if (!added) return false;

  Devices found;
  found.coreKeyboard = *core;
  devices = inputDevices(*connection_);
  for (const InputDevice& d : devices) {
    if (d.use == InputDevice::Use::masterPointer && d.name == chosen + " pointer") found.pointer = d.id;
    if (d.use == InputDevice::Use::masterKeyboard && d.name == chosen + " keyboard") found.keyboard = d.id;
  }
  for (const InputDevice& d : devices) {
    if (d.use == InputDevice::Use::slaveKeyboard && d.isXTest() && d.attachment == found.keyboard &&
        found.keyboard != 0) {
      found.xtestKeyboard = d.id;
    }
  }
  if (found.keyboard == 0) return false;
  devices_ = found;
  name_ = chosen;
  if (found.pointer == 0 || found.xtestKeyboard == 0) return false;
  // The claim: a selection owned by this connection, gone with it.
  const xcb_window_t holder = connection_->createInputWindow(0);
  const xcb_atom_t claim = connection_->atom(claimName(found.keyboard));
  xcb_set_selection_owner(c, holder, claim, XCB_CURRENT_TIME);
  const auto owner = makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, claim), nullptr));
  return owner && owner->owner == holder;
}

void OwnKeyboard::hidePointer() {
  xcb_connection_t* c = connection_->get();
  const xcb_window_t root = connection_->root();
  const xcb_cursor_t cursor = x11::createBlankCursor(c, root);
  // Where no grab takes, the cursor is at least blank over the root.
  xcb_input_xi_change_cursor(c, root, cursor, devices_.pointer);

  // The rest: a pixel inside the screen, off its edges and corners (where the core pointer
  // ends up when thrown there), covered by a window of this connection that no window
  // manager manages and that takes no part in anything but being under the pointer.
  const auto geometry = makeUniqueCPtr(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
  const std::int32_t width = geometry ? geometry->width : 2;
  const std::int32_t height = geometry ? geometry->height : 2;
  rest_.x = std::max(0, width - 2);
  rest_.y = height / 2;
  rest_.window = xcb_generate_id(c);
  const std::uint32_t values[] = {1};
  xcb_create_window(c, 0, rest_.window, root, static_cast<std::int16_t>(rest_.x), static_cast<std::int16_t>(rest_.y), 1,
                    1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, rest_.window);
  xcb_input_xi_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, rest_.x * 65536, rest_.y * 65536, devices_.pointer);
  // Grabbed for good: what the pointer crosses, and where, is told to this connection alone,
  // and the grab's blank cursor is the one it shows wherever it is.
  const std::uint32_t nothing = 0;
  const auto grab = makeUniqueCPtr(xcb_input_xi_grab_device_reply(
      c,
      xcb_input_xi_grab_device(c, rest_.window, XCB_CURRENT_TIME, cursor, devices_.pointer,
                               XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &nothing),
      nullptr));
  pointerHidden_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
  // A keyboard of a pair that another copy left behind and this one took is given the focus
  // every new master starts with; nothing else ever sets it.
  if (focusOf(*connection_, devices_.keyboard).value_or(XCB_NONE) != XCB_INPUT_FOCUS_POINTER_ROOT) {
    xcb_input_xi_set_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME, devices_.keyboard);
  }
  xcb_flush(c);
}

void OwnKeyboard::stopRepeat() {
  // A key the program pressed and has not let go of yet (its process held up on a busy machine
  // between the two) must never repeat: a repeated arrow moves the caret under the selection, a
  // repeated letter doubles it.
  xcb_connection_t* c = connection_->get();
  const std::uint8_t noKeys[32] = {};
  for (const std::uint16_t device : {devices_.keyboard, devices_.xtestKeyboard}) {
    xcb_xkb_set_controls(c, device, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, XCB_XKB_BOOL_CTRL_REPEAT_KEYS, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, noKeys);
  }
  xcb_flush(c);
}

bool OwnKeyboard::copyKeymap() {
  std::lock_guard lock(mutex_);
  if (connection_->broken()) return false;
  return copyKeyMap(connection_->get(), devices_.coreKeyboard, {devices_.keyboard, devices_.xtestKeyboard}, copied_);
}

}  // namespace morvelt::linux_desktop
