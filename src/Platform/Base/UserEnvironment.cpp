/*
 * Sets variables in the running process while remembering what the user had, and builds an
 * environment list with the user's values back in place. Both functions share one map under one
 * lock.
 */
#include "Platform/Base/UserEnvironment.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

extern char** environ;

namespace morvelt::UserEnvironment {
namespace {

struct Kept {
  std::mutex mutex;
  std::map<std::string, std::optional<std::string>, std::less<>> users;  // by name: the user's value
};

Kept& kept() {
  static Kept state;
  return state;
}

}  // namespace

void setForThisProcess(const std::string& name, const std::string& value) {
  auto& state = kept();
  std::lock_guard lock(state.mutex);
  // Just the first call for a name sees the user's value; a later one would record the program's
  // own.
  if (!state.users.contains(name)) {
    const char* users = std::getenv(name.c_str());
    state.users.emplace(name, users != nullptr ? std::optional<std::string>(users) : std::nullopt);
  }
  ::setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::string> entries() {
  auto& state = kept();
  std::lock_guard lock(state.mutex);
  std::vector<std::string> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos && state.users.contains(text.substr(0, equals))) continue;
    out.emplace_back(text);
  }
  for (const auto& [name, users] : state.users) {
    // A variable the user lacked holds nothing here and gets no entry.
    if (users) out.push_back(name + "=" + *users);
  }
  return out;
}

}  // namespace morvelt::UserEnvironment
