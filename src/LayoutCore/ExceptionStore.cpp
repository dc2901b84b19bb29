#include "LayoutCore/ExceptionStore.h"

#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Paths.h"

namespace morvelt::layout {
namespace {

Failure<ExceptionStoreFailure> failure(ExceptionStoreFailure::Kind kind, std::string detail) {
  return fail(ExceptionStoreFailure{kind, std::move(detail)});
}

}  // namespace

Result<FileExceptionStore, ExceptionStoreFailure> FileExceptionStore::standard(std::string_view bundleID) {
  // The identifier names one folder: it must not reach outside the data folder.
  if (bundleID.empty() || bundleID == "." || bundleID == ".." || bundleID.find('/') != std::string_view::npos ||
      bundleID.find('\0') != std::string_view::npos) {
    return failure(ExceptionStoreFailure::Kind::fileSystem, "not a folder name: \"" + std::string(bundleID) + "\"");
  }
  const std::filesystem::path folder = paths::xdgDataHome() / std::string(bundleID);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    return failure(ExceptionStoreFailure::Kind::fileSystem,
                   folder.string() + ": " + (ec ? ec.message() : std::string("not a folder")));
  }
  return FileExceptionStore(folder / "exceptions.json");
}

Result<std::vector<ExceptionRow>, ExceptionStoreFailure> FileExceptionStore::load() {
  std::error_code ec;
  if (!std::filesystem::exists(url_, ec)) return std::vector<ExceptionRow>{};
  const auto size = std::filesystem::file_size(url_, ec);
  std::ifstream in(url_, std::ios::binary);
  std::string text(ec ? 0 : static_cast<std::size_t>(size), '\0');
  if (ec || !in.is_open() || !in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    return failure(ExceptionStoreFailure::Kind::fileSystem,
                   url_.string() + ": cannot read" + (ec ? " (" + ec.message() + ")" : std::string()));
  }
  if (text.empty()) return std::vector<ExceptionRow>{};
  try {
    return nlohmann::json::parse(text).get<std::vector<ExceptionRow>>();
  } catch (const nlohmann::json::exception& e) {
    return failure(ExceptionStoreFailure::Kind::invalidJSON, url_.string() + ": " + e.what());
  }
}

Result<Ok, ExceptionStoreFailure> FileExceptionStore::save(const std::vector<ExceptionRow>& rows) {
  std::string text;
  try {
    text = nlohmann::json(rows).dump(2);
  } catch (const nlohmann::json::exception& e) {
    return failure(ExceptionStoreFailure::Kind::invalidJSON, url_.string() + ": " + e.what());
  }
  std::filesystem::path temporary = url_;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return failure(ExceptionStoreFailure::Kind::fileSystem, temporary.string() + ": cannot write");
  }
  std::error_code ec;
  std::filesystem::rename(temporary, url_, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return failure(ExceptionStoreFailure::Kind::fileSystem, url_.string() + ": " + ec.message());
  }
  return Ok{};
}

}  // namespace morvelt::layout
