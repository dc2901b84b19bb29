#include "LayoutXkb/LinuxLayoutSource.h"

#include <libintl.h>

#include <mutex>

#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutXkb/KeymapGroups.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "Platform/Base/TextFile.h"
#include "Platform/Linux/X11/XcbKeyboard.h"

namespace morvelt::xkb {
namespace {

// The gettext domain of the XKB layout descriptions (xkeyboard-config, package xkb-data).
constexpr const char* kXkbCatalog = "xkeyboard-config";

// The desktop's own name of a layout ("Ukrainian (Windows)", the keymap's group name) in the
// language of the interface, as the desktop's keyboard settings show it: xkeyboard-config's
// catalog translates it. Without a group name, the layout as the configuration names it
// ("ua(winkeys)"); the engine's identifiers stay inside.
std::string displayName(const XkbKeymap& keymap, std::uint32_t group, const XkbLayoutName& configured) {
  const std::string name = keymap.groupName(group);
  if (name.empty()) return configured.text();
  static std::once_flag bound;
  std::call_once(bound, [] { bind_textdomain_codeset(kXkbCatalog, "UTF-8"); });
  return dgettext(kXkbCatalog, name.c_str());
}

bool typesAllLatinLetters(const layout::LayoutTable& table) {
  for (char c = 'a'; c <= 'z'; ++c) {
    if (!table.stroke(std::string_view(&c, 1))) return false;
  }
  return true;
}

}  // namespace

std::vector<layout::InstalledLayout> installedLayouts(const XkbKeymap& keymap,
                                                      const KeyboardConfiguration& configuration) {
  const std::vector<XkbLayoutName> names = keymapGroupLayouts(keymap, configuration);
  const std::vector<std::string> ids = groupInputSourceIDs(names);
  const std::uint32_t keyboardType = keyboard::keyboardTypeForModel(configuration.model);

  std::vector<layout::InstalledLayout> layouts;
  layouts.reserve(names.size());
  for (std::uint32_t g = 0; g < names.size(); ++g) {
    const layout::LayoutTable table = decodeGroup(keymap, g, ids[g], keyboardType);
    layout::InstalledLayout l;
    l.sourceID = ids[g];
    l.localizedName = displayName(keymap, g, names[g]);
    l.keyLayoutData = layout::KeyLayoutDecoder::encode(table);
    l.isASCIICapable = typesAllLatinLetters(table);
    l.isEnabled = true;  // every configured group can be switched to
    layouts.push_back(std::move(l));
  }
  return layouts;
}

LinuxLayoutSource::LinuxLayoutSource() : LinuxLayoutSource(Options{}) {}

LinuxLayoutSource::LinuxLayoutSource(Options options) : options_(std::move(options)) {
  options_.display = x11::displayName(options_.display);
}

LinuxLayoutSource::~LinuxLayoutSource() = default;

x11::XcbKeyboard* LinuxLayoutSource::keyboard() {
  if (keyboard_ && keyboard_->broken()) keyboard_.reset();  // the server went away: try again
  if (!keyboard_) {
    keyboard_ = x11::XcbKeyboard::connect(*options_.display);
    groups_.reset();  // perhaps another server
  }
  return keyboard_.get();
}

KeyboardConfiguration LinuxLayoutSource::fileConfiguration() const {
  // A missing or unreadable file means the XKB default.
  const auto text = files::readIfPresent(options_.keyboardConfiguration);
  return KeyboardConfiguration::fromDefaultKeyboard(text && *text ? std::string_view(**text) : std::string_view());
}

KeyboardConfiguration LinuxLayoutSource::configurationLocked() {
  if (x11::XcbKeyboard* kb = keyboard()) {
    if (auto names = kb->rulesNames()) return KeyboardConfiguration::fromRulesNames(*names);
    return KeyboardConfiguration{};
  }
  return fileConfiguration();
}

KeyboardConfiguration LinuxLayoutSource::configuration() {
  std::lock_guard lock(mutex_);
  return configurationLocked();
}

bool LinuxLayoutSource::readsDisplay() {
  std::lock_guard lock(mutex_);
  return keyboard() != nullptr;
}

std::vector<layout::InstalledLayout> LinuxLayoutSource::installedKeyboardLayouts() {
  std::lock_guard lock(mutex_);
  const KeyboardConfiguration configuration = configurationLocked();
  if (x11::XcbKeyboard* kb = keyboard()) {
    // The server's own keymap: what the keys really type, even for a keymap loaded by hand.
    if (auto keymap = kb->keymap()) {
      const XkbKeymap adopted = XkbKeymap::adopt(std::move(keymap));
      auto layouts = installedLayouts(adopted, configuration);
      groups_ = Groups{configuration, {}};
      for (const auto& l : layouts) groups_->ids.push_back(l.sourceID);
      return layouts;
    }
  }
  auto keymap = XkbKeymap::compile(configuration.layouts, configuration.model, configuration.options);
  if (!keymap) keymap = XkbKeymap::compile(configuration.layouts, configuration.model);  // unknown options
  if (!keymap) return {};
  return installedLayouts(*keymap, configuration);
}

std::vector<std::string> LinuxLayoutSource::groupIDsLocked(const KeyboardConfiguration& configuration) {
  x11::XcbKeyboard* kb = keyboard();
  if (kb == nullptr) return groupInputSourceIDs(configuration.layouts);
  if (groups_ && groups_->hint == configuration) return groups_->ids;
  // Read again: the rules names changed since the keymap was last read (or it never was).
  auto keymap = kb->keymap();
  if (!keymap) return groupInputSourceIDs(configuration.layouts);
  groups_ = Groups{configuration,
                   groupInputSourceIDs(keymapGroupLayouts(XkbKeymap::adopt(std::move(keymap)), configuration))};
  return groups_->ids;
}

std::optional<std::string> LinuxLayoutSource::currentKeyboardLayoutSourceID() {
  std::lock_guard lock(mutex_);
  const KeyboardConfiguration configuration = configurationLocked();
  std::uint32_t group = 0;
  if (x11::XcbKeyboard* kb = keyboard()) {
    const auto current = kb->currentGroup();
    if (!current) return std::nullopt;
    group = *current;
  }
  const std::vector<std::string> ids = groupIDsLocked(configuration);
  if (ids.empty()) return "xkb:group" + std::to_string(group + 1);
  // A group past the last wraps into range, as XKB wraps it for the keys (a keymap with fewer
  // groups can leave a higher group locked).
  return ids[group % ids.size()];
}

std::uint32_t LinuxLayoutSource::currentKeyboardType() {
  std::lock_guard lock(mutex_);
  return keyboard::keyboardTypeForModel(configurationLocked().model);
}

}  // namespace morvelt::xkb
