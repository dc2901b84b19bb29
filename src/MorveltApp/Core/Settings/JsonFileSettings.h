#pragma once
// The user's settings on Linux: one JSON object in $XDG_CONFIG_HOME/morvelt/settings.json whose
// members are the settings' keys and whose values are their JSON values:
//
//   {
//     "aggressiveness.v1": "balanced",
//     "modules.v1": 3
//   }
//
// Every change writes the whole file to a temporary file and renames it over the old one.
// A change made by another process is seen at the next read: the file is read again whenever
// its identity, size or modification time moved. A file that cannot be read or is not a JSON
// object is moved aside to "settings.json.bak" and reads as empty (every setting at its
// default); when it cannot be moved aside it is never written over.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Settings/SettingsStore.h"

namespace morvelt::app {

class JsonFileSettings final : public SettingsStore {
 public:
  // What last went wrong with the file; the store itself goes on with what it holds.
  struct Failure {
    enum class Case : std::uint8_t {
      setAside,        // the file was unreadable or no JSON object; it is now "settings.json.bak"
      cannotSetAside,  // such a file could not be moved aside: it is kept and not written over
      notJson,         // a value given to set() was not JSON text; the key kept its value
      cannotWrite,     // the file (or its folder) could not be written; the change lives in memory
    };
    Case kind = Case::setAside;
    int errnoValue = 0;  // the system's code, when one was reported

    friend bool operator==(const Failure&, const Failure&) = default;
  };

  // $XDG_CONFIG_HOME/morvelt/settings.json
  [[nodiscard]] static std::filesystem::path standardPath();

  explicit JsonFileSettings(std::filesystem::path file = standardPath());

  [[nodiscard]] std::optional<std::string> data(std::string_view key) override;
  void set(std::optional<std::string> json, std::string_view key) override;

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  // The file a bad settings file is moved to.
  [[nodiscard]] std::filesystem::path setAsidePath() const;
  [[nodiscard]] std::optional<Failure> lastFailure() const;

 private:
  // What identifies one version of the file on disk.
  struct Signature {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const Signature&, const Signature&) = default;
  };

  void refresh();
  void load(const Signature& signature);
  void setAside(const Signature& signature);
  void save();
  [[nodiscard]] std::optional<Signature> signature(int& errnoValue) const;

  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  nlohmann::json object_ = nlohmann::json::object();
  std::optional<Signature> loaded_;
  bool keepFile_ = false;  // the file on disk is a bad one that could not be moved aside
  std::optional<Failure> lastFailure_;
};

[[nodiscard]] std::string_view caseName(JsonFileSettings::Failure::Case kind) noexcept;

}  // namespace morvelt::app
