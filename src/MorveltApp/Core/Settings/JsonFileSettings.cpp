#include "MorveltApp/Core/Settings/JsonFileSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"

namespace morvelt::app {

std::filesystem::path JsonFileSettings::standardPath() { return paths::xdgConfigHome() / "morvelt" / "settings.json"; }

JsonFileSettings::JsonFileSettings(std::filesystem::path file) : path_(std::move(file)) {}

std::filesystem::path JsonFileSettings::setAsidePath() const {
  std::filesystem::path aside = path_;
  aside += ".bak";
  return aside;
}

std::optional<JsonFileSettings::Failure> JsonFileSettings::lastFailure() const {
  std::lock_guard lock(mutex_);
  return lastFailure_;
}

std::optional<std::string> JsonFileSettings::data(std::string_view key) {
  std::lock_guard lock(mutex_);
  refresh();
  const auto found = object_.find(key);
  if (found == object_.end()) return std::nullopt;
  return found->dump();
}

void JsonFileSettings::set(std::optional<std::string> json, std::string_view key) {
  std::lock_guard lock(mutex_);
  refresh();
  const auto found = object_.find(key);
  if (json) {
    auto value = nlohmann::json::parse(*json, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
      lastFailure_ = Failure{Failure::Case::notJson, 0};
      return;
    }
    if (found != object_.end() && *found == value) return;
    object_[std::string(key)] = std::move(value);
  } else {
    if (found == object_.end()) return;
    object_.erase(found);
  }
  save();
}

std::optional<JsonFileSettings::Signature> JsonFileSettings::signature(int& errnoValue) const {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    errnoValue = errno;
    if (errnoValue == ENOENT || errnoValue == ENOTDIR) return Signature{};
    return std::nullopt;
  }
  Signature s;
  s.exists = true;
  s.device = static_cast<std::uint64_t>(info.st_dev);
  s.inode = static_cast<std::uint64_t>(info.st_ino);
  s.size = static_cast<std::int64_t>(info.st_size);
  s.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  s.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return s;
}

void JsonFileSettings::refresh() {
  int errnoValue = 0;
  const auto current = signature(errnoValue);
  if (!current) {
    // The file is there but cannot even be looked at: like an unreadable one.
    setAside(Signature{true, 0, 0, -1, 0, 0});
    return;
  }
  if (loaded_ && *loaded_ == *current) return;
  load(*current);
}

void JsonFileSettings::load(const Signature& signature) {
  keepFile_ = false;
  if (!signature.exists) {
    object_ = nlohmann::json::object();
    loaded_ = signature;
    return;
  }
  const auto text = files::readIfPresent(path_);
  if (!text.ok()) {
    setAside(signature);
    return;
  }
  if (!text.value()) {  // gone between the look and the read
    object_ = nlohmann::json::object();
    loaded_ = Signature{};
    return;
  }
  auto parsed = nlohmann::json::parse(*text.value(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    setAside(signature);
    return;
  }
  object_ = std::move(parsed);
  loaded_ = signature;
}

void JsonFileSettings::setAside(const Signature& signature) {
  object_ = nlohmann::json::object();
  const auto aside = setAsidePath();
  if (std::rename(path_.c_str(), aside.c_str()) == 0) {
    keepFile_ = false;
    loaded_ = Signature{};
    lastFailure_ = Failure{Failure::Case::setAside, 0};
    return;
  }
  // The bad file stays where it is, and nothing is written over it; it is looked at again
  // when it changes.
  keepFile_ = true;
  loaded_ = signature.size >= 0 ? std::optional<Signature>(signature) : std::nullopt;
  lastFailure_ = Failure{Failure::Case::cannotSetAside, errno};
}

void JsonFileSettings::save() {
  if (keepFile_) {
    lastFailure_ = Failure{Failure::Case::cannotSetAside, 0};
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) {
    lastFailure_ = Failure{Failure::Case::cannotWrite, ec.value()};
    return;
  }
  std::string text;
  try {
    text = object_.dump(2) + "\n";
  } catch (const nlohmann::json::exception&) {
    lastFailure_ = Failure{Failure::Case::cannotWrite, 0};
    return;
  }
  errno = 0;
  if (files::replace(path_, text)) {
    lastFailure_ = Failure{Failure::Case::cannotWrite, errno};
    return;
  }
  int errnoValue = 0;
  loaded_ = signature(errnoValue);
}

std::string_view caseName(JsonFileSettings::Failure::Case kind) noexcept {
  switch (kind) {
    case JsonFileSettings::Failure::Case::setAside: return "setAside";
    case JsonFileSettings::Failure::Case::cannotSetAside: return "cannotSetAside";
    case JsonFileSettings::Failure::Case::notJson: return "notJson";
    case JsonFileSettings::Failure::Case::cannotWrite: return "cannotWrite";
  }
  return "?";
}

}  // namespace morvelt::app
