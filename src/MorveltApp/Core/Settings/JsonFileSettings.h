#pragma once
// The user's settings on Linux: one JSON object in $XDG_CONFIG_HOME/morvelt/settings.json whose
// members are the settings' keys and whose values are their JSON values:
//
//   {
//     "aggressiveness.v1": "balanced",
//     "modules.v1": 3
//   }
//
// Every change writes the whole file to a temporary file beside it, flushes it and renames it
// over the old one; a settings file that is a symbolic link keeps being one (its target is
// written). A member that was read from the file and not changed since is written back exactly
// as it was read, so a value the program does not know never grows. A change made by another
// process is seen at the next read: the file is read again whenever its identity, size or
// modification time moved.
//
// A file that cannot be read, is larger than `maximumBytes`, is no JSON object or nests deeper
// than `maximumDepth` is moved aside to the first free name of "settings.json.bak",
// "settings.json.bak.1", … (never over an earlier one) and reads as empty (every setting at its
// default); when it cannot be moved aside it is never written over. Each failure is written to
// the diagnostic log and handed to the failure handler as a status text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Settings/SettingsStore.h"

namespace morvelt::app {

class JsonFileSettings final : public SettingsStore {
 public:
  // Arrays and objects inside one another, the file's own object counted.
  static constexpr std::size_t maximumDepth = 64;
  static constexpr std::uintmax_t maximumBytes = 1024 * 1024;

  // What last went wrong with the file; the store itself goes on with what it holds.
  struct Failure {
    enum class Case : std::uint8_t {
      setAside,        // the file was bad (`flaw`); it is now `keptAs`
      cannotSetAside,  // such a file could not be moved aside: it is kept and not written over
      notJson,         // a value given to set() was not JSON text; the key kept its value
      cannotWrite,     // the file (or its folder) could not be written; the change lives in memory
    };
    // What was wrong with a file that was, or should have been, set aside.
    enum class Flaw : std::uint8_t { none, unreadable, tooLarge, notJson, tooDeep, notAnObject };

    Case kind = Case::setAside;
    int errnoValue = 0;  // the system's code, when one was reported
    Flaw flaw = Flaw::none;
    std::filesystem::path keptAs;  // setAside: where the bad file is now

    // The status line's text: "settings did not load: …", "settings were not saved: …";
    // localised. Empty for notJson, a fault of the program that only the log needs.
    [[nodiscard]] std::string describe() const;

    friend bool operator==(const Failure&, const Failure&) = default;
  };

  // $XDG_CONFIG_HOME/morvelt/settings.json
  [[nodiscard]] static std::filesystem::path standardPath();

  explicit JsonFileSettings(std::filesystem::path file = standardPath());

  [[nodiscard]] std::optional<std::string> data(std::string_view key) override;
  void set(std::optional<std::string> json, std::string_view key) override;
  // A failure met before the handler was set is handed to it at once.
  void setFailureHandler(FailureHandler handler) override;

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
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
  void setAside(const Signature& signature, Failure::Flaw flaw);
  void save();
  [[nodiscard]] std::optional<Signature> signature(int& errnoValue) const;
  [[nodiscard]] std::string text() const;
  // Records the failure and keeps it for the handler; reported once the lock is released.
  void failed(Failure failure);
  // Logs and hands over what failed since the last report; without the lock.
  void report();

  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  nlohmann::json object_ = nlohmann::json::object();
  // Members as the file held them (key to JSON text), while the program has not changed them.
  std::map<std::string, std::string, std::less<>> read_;
  std::optional<Signature> loaded_;
  bool keepFile_ = false;  // the file on disk is a bad one that could not be moved aside
  Failure keptFailure_;    // why it could not
  std::optional<Failure> lastFailure_;
  std::optional<Failure> unreported_;
  FailureHandler handler_;
};

[[nodiscard]] std::string_view caseName(JsonFileSettings::Failure::Case kind) noexcept;
[[nodiscard]] std::string_view caseName(JsonFileSettings::Failure::Flaw flaw) noexcept;

}  // namespace morvelt::app
