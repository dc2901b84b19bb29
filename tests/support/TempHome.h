#pragma once
// A throw-away home for one test: HOME and the XDG folders point into a fresh temporary folder
// for the life of the object, and everything is put back (and removed) afterwards.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/TempFolder.h"

namespace morvelt::testing {

class TempHome {
 public:
  TempHome() {
    set("HOME", folder_.path());
    set("XDG_DATA_HOME", folder_.path() / ".local" / "share");
    set("XDG_CONFIG_HOME", folder_.path() / ".config");
    set("XDG_CACHE_HOME", folder_.path() / ".cache");
    set("XDG_STATE_HOME", folder_.path() / ".local" / "state");
    set("XDG_RUNTIME_DIR", folder_.path() / "run");
    std::filesystem::create_directories(folder_.path() / "run");
    std::filesystem::permissions(folder_.path() / "run", std::filesystem::perms::owner_all);
  }
  ~TempHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const noexcept { return folder_.path(); }
  [[nodiscard]] std::filesystem::path dataHome() const { return folder_.path() / ".local" / "share"; }

 private:
  void set(const std::string& name, const std::filesystem::path& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  TempFolder folder_{"morvelt-home-"};  // removed after the variables are put back
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace morvelt::testing
