#pragma once
// The policy of every application the system knows: the profiles that ship with it and the
// user's overrides, merged so that a shipped hint-only application stays hint-only unless
// the user switches it off, and a shipped verifiedSelection bit is never lost. Application ids
// compare without case, as the clipboard's deny list compares them (`ApplicationIDs`): a window of
// the class "Keepassxc" is KeePassXC, excluded as the deny list refuses its copies.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "KeyTapCore/AppPolicyBits.h"
#include "Platform/Base/Result.h"
#include "Platform/Base/StorageFault.h"
#include "Platform/Session/ApplicationIDs.h"

namespace morvelt::keytap {

// One application's policy. JSON: {"bundleID": text, "policy": 0..255}.
struct AppProfile {
  std::string bundleID;
  AppPolicyBits policy;
  friend bool operator==(const AppProfile&, const AppProfile&) = default;
};

void to_json(nlohmann::json& j, const AppProfile& profile);
void from_json(const nlohmann::json& j, AppProfile& profile);

class ProfileTable {
 public:
  // The shipped profiles: the macOS bundle identifiers first, then the Linux application
  // ids (desktop ids and window classes) of the same applications.
  static const std::vector<AppProfile>& shippedDefaults();

  ProfileTable() : ProfileTable(shippedDefaults(), {}) {}
  ProfileTable(const std::vector<AppProfile>& shipped, const std::vector<AppProfile>& user);

  // The user's entry, else the shipped one, else unknownApp; unknownApp for no or an empty id.
  [[nodiscard]] AppPolicyBits policy(const std::optional<std::string>& bundleID) const;
  [[nodiscard]] bool isLockedToHints(const std::optional<std::string>& bundleID) const;
  [[nodiscard]] bool isOverridden(const std::optional<std::string>& bundleID) const;
  // The user's overrides in the order they were first added.
  [[nodiscard]] std::vector<AppProfile> overrides() const;
  // The shipped bits of an application, when it has a shipped profile.
  [[nodiscard]] std::optional<AppPolicyBits> shippedPolicy(std::string_view bundleID) const;

  void set(AppPolicyBits policy, const std::string& bundleID);
  void clearOverride(const std::string& bundleID);

  friend bool operator==(const ProfileTable&, const ProfileTable&) = default;

 private:
  std::map<std::string, AppPolicyBits, ApplicationIDs::Less> shipped_;
  std::map<std::string, AppPolicyBits, ApplicationIDs::Less> user_;
  std::vector<std::string> order_;  // the user's ids, as first written
};

// Why the user's overrides could not be loaded or saved: `detail` is the store's own words (the
// library's, which may quote a path or a statement); `fault` and `code` say what kept the file
// from being read or written, for the user's sentence and the log.
struct ProfileStoreFailure {
  enum class Kind : std::uint8_t { fileSystem, invalidJSON, database };
  Kind kind = Kind::fileSystem;
  std::string detail;
  StorageFault fault = StorageFault::unknown;
  int code = 0;  // the database's result code, the JSON parser's error id, or an errno; 0: none
  [[nodiscard]] std::string describe() const { return detail; }
};

// Where the user's overrides are kept. The application runs these off the main thread, one
// after another, on its write chain.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  virtual Result<std::vector<AppProfile>, ProfileStoreFailure> load() = 0;
  virtual Result<Ok, ProfileStoreFailure> save(const std::vector<AppProfile>& profiles) = 0;
};

// The legacy "profiles.json": a JSON array of {"bundleID", "policy"} objects.
class FileProfileStore final : public ProfileStore {
 public:
  explicit FileProfileStore(std::filesystem::path url) : url_(std::move(url)) {}
  // "profiles.json" in a folder named after the bundle identifier inside the user's data
  // folder, the folders created when missing.
  static Result<FileProfileStore, ProfileStoreFailure> standard(std::string_view bundleID);

  [[nodiscard]] const std::filesystem::path& url() const noexcept { return url_; }
  Result<std::vector<AppProfile>, ProfileStoreFailure> load() override;
  Result<Ok, ProfileStoreFailure> save(const std::vector<AppProfile>& profiles) override;

 private:
  std::filesystem::path url_;
};

}  // namespace morvelt::keytap
