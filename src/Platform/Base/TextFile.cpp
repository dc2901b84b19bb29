#include "Platform/Base/TextFile.h"

#include <fstream>
#include <system_error>

#include "Platform/Base/Paths.h"

namespace morvelt::files {

Result<std::filesystem::path, std::string> applicationFolder(std::string_view bundleID) {
  // The identifier names one folder: it must not reach outside the data folder.
  if (bundleID.empty() || bundleID == "." || bundleID == ".." || bundleID.find('/') != std::string_view::npos ||
      bundleID.find('\0') != std::string_view::npos) {
    return fail("not a folder name: \"" + std::string(bundleID) + "\"");
  }
  const std::filesystem::path folder = paths::xdgDataHome() / std::string(bundleID);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    return fail(folder.string() + ": " + (ec ? ec.message() : std::string("not a folder")));
  }
  return folder;
}

Result<std::optional<std::string>, std::string> readIfPresent(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::optional<std::string>();
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  std::string text(ec ? 0 : static_cast<std::size_t>(size), '\0');
  if (ec || !in.is_open() || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    return fail(path.string() + ": cannot read" + (ec ? " (" + ec.message() + ")" : std::string()));
  }
  return std::optional<std::string>(std::move(text));
}

std::optional<std::string> replace(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return temporary.string() + ": cannot write";
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    const std::string cause = ec.message();  // before the clean-up reuses the code
    std::filesystem::remove(temporary, ec);
    return path.string() + ": " + cause;
  }
  return std::nullopt;
}

}  // namespace morvelt::files
