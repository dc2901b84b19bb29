#include "KeyTapCore/ProfileTable.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Base/TextFile.h"
#include "Platform/Session/TerminalApplications.h"

namespace morvelt::keytap {
namespace {

constexpr AppPolicyBits known{0x00};
constexpr AppPolicyBits hints = AppPolicyBits::hintOnly;
constexpr AppPolicyBits excluded = AppPolicyBits::excluded;

// The merge rule: what a user override becomes beside the shipped bits.
AppPolicyBits locked(AppPolicyBits p, std::optional<AppPolicyBits> shipped) {
  if (!shipped) return p;
  const AppPolicyBits s = *shipped;
  AppPolicyBits r = p | (s & AppPolicyBits::verifiedSelection);
  if (p.contains(AppPolicyBits::unknownApp) && !s.contains(AppPolicyBits::unknownApp))
    r.remove(AppPolicyBits::unknownApp);
  if (s.contains(AppPolicyBits::hintOnly) && !p.contains(AppPolicyBits::excluded)) {
    r = (r - AppPolicyBits(0x73)) | AppPolicyBits::hintOnly;
  }
  return r;
}

// Every terminal is hint-only, by every name it goes by (macOS, desktop id, window class,
// executable): the keys it gets are input for the program running in it. After the rows above,
// in the list's order.
std::vector<AppProfile> withTerminals(std::vector<AppProfile> rows) {
  for (const std::string& name : TerminalApplications::names()) rows.push_back({name, hints});
  return rows;
}

}  // namespace

void to_json(nlohmann::json& j, const AppProfile& profile) {
  j = nlohmann::json{{"bundleID", profile.bundleID}, {"policy", profile.policy}};
}

void from_json(const nlohmann::json& j, AppProfile& profile) {
  profile.bundleID = j.at("bundleID").get<std::string>();
  profile.policy = j.at("policy").get<AppPolicyBits>();
}

const std::vector<AppProfile>& ProfileTable::shippedDefaults() {
  static const std::vector<AppProfile> profiles = withTerminals({
      {"com.apple.TextEdit", known},
      {"com.apple.Safari", known},
      {"com.google.Chrome", known},
      {"ru.keepcoder.Telegram", known},
      {"com.tdesktop.Telegram", known},
      {"com.microsoft.VSCode", hints | AppPolicyBits::unknownApp},
      {"com.anthropic.claudefordesktop", AppPolicyBits::verifiedSelection},
      {"com.1password.1password", excluded},
      {"org.keepassxc.keepassxc", excluded},
      {"com.agilebits.onepassword7", excluded},
      // The same applications on Linux, by desktop id and, where it differs, window class.
      {"google-chrome", known},
      {"Google-chrome", known},
      {"org.telegram.desktop", known},
      {"TelegramDesktop", known},
      {"code", hints | AppPolicyBits::unknownApp},
      {"Code", hints | AppPolicyBits::unknownApp},
      {"org.keepassxc.KeePassXC", excluded},
      {"KeePassXC", excluded},
      {"com.bitwarden.desktop", excluded},
      {"Bitwarden", excluded},
      {"1password", excluded},
      {"1Password", excluded},
      // The desktops' own browsers and editors, the counterparts of the system browser and
      // editor above: known, following the global level. Each by the ids the front application
      // goes by: the GTK application id or the desktop id, else the window's class (Firefox's
      // browser windows are of the class "firefox" or "firefox-esr", the instance "Navigator").
      {"firefox", known},
      {"firefox-esr", known},
      {"org.mozilla.firefox", known},
      {"Firefox", known},
      {"Firefox-esr", known},
      {"chromium", known},
      {"Chromium", known},
      {"chromium-browser", known},
      {"Chromium-browser", known},
      {"org.chromium.Chromium", known},
      {"org.gnome.gedit", known},
      {"gedit", known},
      {"Gedit", known},
      {"org.gnome.TextEditor", known},
      {"gnome-text-editor", known},
      {"org.xfce.mousepad", known},
      {"mousepad", known},
      {"Mousepad", known},
      {"org.kde.kate", known},
      {"kate", known},
      {"org.kde.kwrite", known},
      {"kwrite", known},
      {"featherpad", known},
      {"FeatherPad", known},
      {"pluma", known},
      {"Pluma", known},
      {"org.x.editor", known},
      {"xed", known},
      {"Xed", known},
      // LibreOffice, whose programs all go by one GTK application id ("org.libreoffice"; Writer's
      // window class "libreoffice-writer" where it has none): corrected by the hot keys only. Its
      // caret is not found in time, and a word typed over unchecked there, beside its
      // autocompletion, stayed with the replacement added after it and selected.
      {"org.libreoffice", AppPolicyBits::manualOnly | AppPolicyBits::unknownApp},
      {"libreoffice-writer", AppPolicyBits::manualOnly | AppPolicyBits::unknownApp},
  });
  return profiles;
}

ProfileTable::ProfileTable(const std::vector<AppProfile>& shipped, const std::vector<AppProfile>& user) {
  for (const AppProfile& p : shipped) shipped_[p.bundleID] = p.policy;
  for (const AppProfile& p : user) set(p.policy, p.bundleID);
}

std::optional<AppPolicyBits> ProfileTable::shippedPolicy(std::string_view bundleID) const {
  auto it = shipped_.find(bundleID);
  if (it == shipped_.end()) return std::nullopt;
  return it->second;
}

AppPolicyBits ProfileTable::policy(const std::optional<std::string>& bundleID) const {
  if (!bundleID || bundleID->empty()) return AppPolicyBits::unknownApp;
  if (auto it = user_.find(*bundleID); it != user_.end()) return it->second;
  if (auto s = shippedPolicy(*bundleID)) return *s;
  return AppPolicyBits::unknownApp;
}

bool ProfileTable::isLockedToHints(const std::optional<std::string>& bundleID) const {
  if (!bundleID) return false;
  auto s = shippedPolicy(*bundleID);
  return s && s->contains(AppPolicyBits::hintOnly);
}

bool ProfileTable::isOverridden(const std::optional<std::string>& bundleID) const {
  return bundleID && user_.contains(*bundleID);
}

std::vector<AppProfile> ProfileTable::overrides() const {
  std::vector<AppProfile> out;
  out.reserve(order_.size());
  for (const std::string& id : order_) {
    if (auto it = user_.find(id); it != user_.end()) out.push_back(AppProfile{id, it->second});
  }
  return out;
}

void ProfileTable::set(AppPolicyBits policy, const std::string& bundleID) {
  if (bundleID.empty()) return;
  // An id the user has already set in another case is the same application: its entry and its
  // place are kept.
  const auto [entry, added] = user_.try_emplace(bundleID);
  if (added) order_.push_back(bundleID);
  entry->second = locked(policy, shippedPolicy(bundleID));
}

void ProfileTable::clearOverride(const std::string& bundleID) {
  if (user_.erase(bundleID) == 0) return;
  std::erase_if(order_, [&](const std::string& id) { return ApplicationIDs::same(id, bundleID); });
}

Result<FileProfileStore, ProfileStoreFailure> FileProfileStore::standard(std::string_view bundleID) {
  auto folder = files::applicationFolder(bundleID);
  if (!folder) return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem, folder.error()});
  return FileProfileStore(*folder / "profiles.json");
}

Result<std::vector<AppProfile>, ProfileStoreFailure> FileProfileStore::load() {
  auto read = files::readIfPresent(url_);
  if (!read) return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem, read.error()});
  const std::string text = std::move(*read).value_or(std::string());
  if (text.empty()) return std::vector<AppProfile>{};
  try {
    return nlohmann::json::parse(text).get<std::vector<AppProfile>>();
  } catch (const nlohmann::json::exception& e) {
    return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::invalidJSON,
                                    fmt::format("{}: {}", url_.string(), e.what()), StorageFault::damaged, e.id});
  }
}

Result<Ok, ProfileStoreFailure> FileProfileStore::save(const std::vector<AppProfile>& profiles) {
  const std::string text = nlohmann::json(profiles).dump(2);
  if (auto failed = files::replace(url_, text)) {
    return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem, std::move(*failed)});
  }
  return Ok{};
}

}  // namespace morvelt::keytap
