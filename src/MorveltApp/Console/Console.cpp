#include "MorveltApp/Console/Console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::console {

namespace {

constexpr const char* lockedKeyring =
    "сховище ключів заблоковано — розблокуйте його (вхід у сеанс, «Паролі та ключі» або secret-tool) і запустіть знову";

}  // namespace

std::string described(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const clip::DatabaseKey::Failure& e) {
    if (e.kind() == clip::DatabaseKey::Failure::Kind::keyringIsLocked) return lockedKeyring;
    return e.what();
  } catch (const clip::KeychainFailure& e) {
    // Said as it is: a keyring that does not run or does not answer cannot be unlocked.
    switch (keystatus::keyringOf(e.status())) {
      case keystatus::Keyring::absent:
        return "сховища ключів немає — жодна служба Secret Service не відповідає на шині сеансу; запустіть сховище "
               "ключів робочого столу (gnome-keyring, KWallet, KeePassXC) і запустіть знову";
      case keystatus::Keyring::notAnswering:
        return "сховище ключів не відповідає — служба Secret Service на шині сеансу мовчить; перезапустіть її і "
               "запустіть знову";
      case keystatus::Keyring::locked: return lockedKeyring;
      case keystatus::Keyring::answered: break;
    }
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "?";
  }
}

void StandardOutput::line(std::string_view text) {
  std::string buffer;
  buffer.reserve(text.size() + 1);
  buffer.append(text);
  buffer.push_back('\n');
  const char* data = buffer.data();
  std::size_t left = buffer.size();
  // One write normally carries the whole line; a pipe may take it in parts.
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to report it: standard error stays silent
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string CapturedOutput::text() const {
  std::string out;
  for (const auto& l : lines_) {
    out += l;
    out += '\n';
  }
  return out;
}

std::optional<std::size_t> ConsoleArguments::firstIndex(std::string_view option) const {
  const auto it = std::find(arguments_.begin(), arguments_.end(), option);
  if (it == arguments_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - arguments_.begin());
}

bool ConsoleArguments::has(std::string_view option) const { return firstIndex(option).has_value(); }

std::optional<std::string> ConsoleArguments::value(std::string_view option) const {
  const auto index = firstIndex(option);
  if (!index || *index + 1 >= arguments_.size()) return std::nullopt;
  return arguments_[*index + 1];
}

std::optional<std::string> ConsoleArguments::take(std::string_view option) {
  const auto index = firstIndex(option);
  if (!index || *index + 1 >= arguments_.size()) return std::nullopt;
  std::string value = arguments_[*index + 1];
  const auto at = arguments_.begin() + static_cast<std::ptrdiff_t>(*index);
  arguments_.erase(at, at + 2);
  return value;
}

std::vector<std::string> ConsoleArguments::without(std::initializer_list<std::string_view> words) const {
  std::vector<std::string> out;
  for (const auto& a : arguments_) {
    if (std::find(words.begin(), words.end(), std::string_view(a)) == words.end()) out.push_back(a);
  }
  return out;
}

}  // namespace morvelt::console
