#include "KeyTapCore/ProfileTable.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Paths.h"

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
  if (p.contains(AppPolicyBits::unknownApp) && !s.contains(AppPolicyBits::unknownApp)) r.remove(AppPolicyBits::unknownApp);
  if (s.contains(AppPolicyBits::hintOnly) && !p.contains(AppPolicyBits::excluded)) {
    r = (r - AppPolicyBits(0x73)) | AppPolicyBits::hintOnly;
  }
  return r;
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
  static const std::vector<AppProfile> profiles = {
      {"com.apple.TextEdit", known},
      {"com.apple.Safari", known},
      {"com.google.Chrome", known},
      {"ru.keepcoder.Telegram", known},
      {"com.tdesktop.Telegram", known},
      {"com.microsoft.VSCode", hints | AppPolicyBits::unknownApp},
      {"com.apple.Terminal", hints},
      {"com.googlecode.iterm2", hints},
      {"dev.warp.Warp-Stable", hints},
      {"io.alacritty", hints},
      {"net.kovidgoyal.kitty", hints},
      {"com.mitchellh.ghostty", hints},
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
      {"org.gnome.Terminal", hints},
      {"Gnome-terminal", hints},
      {"org.kde.konsole", hints},
      {"konsole", hints},
      {"xterm", hints},
      {"XTerm", hints},
      {"dev.warp.Warp", hints},
      {"Alacritty", hints},
      {"kitty", hints},
      {"org.keepassxc.KeePassXC", excluded},
      {"KeePassXC", excluded},
      {"com.bitwarden.desktop", excluded},
      {"Bitwarden", excluded},
      {"1password", excluded},
      {"1Password", excluded},
  };
  return profiles;
}

ProfileTable::ProfileTable(const std::vector<AppProfile>& shipped, const std::vector<AppProfile>& user) {
  for (const AppProfile& p : shipped) shipped_[p.bundleID] = p.policy;
  for (const AppProfile& p : user) {
    user_[p.bundleID] = locked(p.policy, shippedPolicy(p.bundleID));
    if (std::find(order_.begin(), order_.end(), p.bundleID) == order_.end()) order_.push_back(p.bundleID);
  }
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
  if (!user_.contains(bundleID)) order_.push_back(bundleID);
  user_[bundleID] = locked(policy, shippedPolicy(bundleID));
}

void ProfileTable::clearOverride(const std::string& bundleID) {
  if (user_.erase(bundleID) == 0) return;
  std::erase(order_, bundleID);
}

Result<FileProfileStore, ProfileStoreFailure> FileProfileStore::standard(std::string_view bundleID) {
  // The identifier names one folder: it must not reach outside the data folder.
  if (bundleID.empty() || bundleID == "." || bundleID == ".." || bundleID.find('/') != std::string_view::npos ||
      bundleID.find('\0') != std::string_view::npos) {
    return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem,
                                    fmt::format("not a folder name: \"{}\"", bundleID)});
  }
  const std::filesystem::path folder = paths::xdgDataHome() / std::string(bundleID);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem,
                                    fmt::format("{}: {}", folder.string(), ec ? ec.message() : "not a folder")});
  }
  return FileProfileStore(folder / "profiles.json");
}

Result<std::vector<AppProfile>, ProfileStoreFailure> FileProfileStore::load() {
  std::error_code ec;
  if (!std::filesystem::exists(url_, ec)) return std::vector<AppProfile>{};
  std::ifstream in(url_, std::ios::binary);
  if (!in) {
    return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem, fmt::format("{}: cannot read", url_.string())});
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  if (text.empty()) return std::vector<AppProfile>{};
  try {
    return nlohmann::json::parse(text).get<std::vector<AppProfile>>();
  } catch (const nlohmann::json::exception& e) {
    return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::invalidJSON, fmt::format("{}: {}", url_.string(), e.what())});
  }
}

Result<Ok, ProfileStoreFailure> FileProfileStore::save(const std::vector<AppProfile>& profiles) {
  const std::string text = nlohmann::json(profiles).dump(2);
  std::filesystem::path temporary = url_;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem,
                                      fmt::format("{}: cannot write", temporary.string())});
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, url_, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return fail(ProfileStoreFailure{ProfileStoreFailure::Kind::fileSystem,
                                    fmt::format("{}: {}", url_.string(), ec.message())});
  }
  return Ok{};
}

}  // namespace morvelt::keytap
