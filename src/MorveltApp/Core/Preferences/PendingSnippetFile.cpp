#include "MorveltApp/Core/Preferences/PendingSnippetFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"

namespace morvelt::app {

std::filesystem::path PendingSnippetFile::standardPath() {
  return paths::applicationSupport() / "pending-snippets.json";
}

std::optional<std::vector<transform::Snippet>> PendingSnippetFile::load() {
  const auto text = files::readIfPresent(path_);
  if (!text.ok() || !text.value()) return std::nullopt;
  const auto json = nlohmann::json::parse(*text.value(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_array()) return std::nullopt;
  try {
    return json.get<std::vector<transform::Snippet>>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

void PendingSnippetFile::save(const std::vector<transform::Snippet>& snippets) {
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  const auto text = nlohmann::json(snippets).dump();
  auto temporary = path_;
  temporary += ".tmp";
  // Made readable by the user alone before anything is written into it.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::size_t written = 0;
  bool ok = true;
  while (written < text.size()) {
    const auto n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) ::unlink(temporary.c_str());
}

void PendingSnippetFile::clear() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace morvelt::app
