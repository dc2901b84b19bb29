#include "LayoutCore/ExceptionStore.h"

#include <nlohmann/json.hpp>

#include "Platform/Base/TextFile.h"

namespace morvelt::layout {
namespace {

Failure<ExceptionStoreFailure> failure(ExceptionStoreFailure::Kind kind, std::string detail) {
  return fail(ExceptionStoreFailure{kind, std::move(detail)});
}

}  // namespace

Result<FileExceptionStore, ExceptionStoreFailure> FileExceptionStore::standard(std::string_view bundleID) {
  auto folder = files::applicationFolder(bundleID);
  if (!folder) return failure(ExceptionStoreFailure::Kind::fileSystem, folder.error());
  return FileExceptionStore(*folder / "exceptions.json");
}

Result<std::vector<ExceptionRow>, ExceptionStoreFailure> FileExceptionStore::load() {
  auto read = files::readIfPresent(url_);
  if (!read) return failure(ExceptionStoreFailure::Kind::fileSystem, read.error());
  const std::string text = std::move(*read).value_or(std::string());
  if (text.empty()) return std::vector<ExceptionRow>{};
  try {
    return nlohmann::json::parse(text).get<std::vector<ExceptionRow>>();
  } catch (const nlohmann::json::exception& e) {
    return fail(ExceptionStoreFailure{ExceptionStoreFailure::Kind::invalidJSON, url_.string() + ": " + e.what(),
                                      StorageFault::damaged, e.id});
  }
}

Result<Ok, ExceptionStoreFailure> FileExceptionStore::save(const std::vector<ExceptionRow>& rows) {
  std::string text;
  try {
    text = nlohmann::json(rows).dump(2);
  } catch (const nlohmann::json::exception& e) {
    return failure(ExceptionStoreFailure::Kind::invalidJSON, url_.string() + ": " + e.what());
  }
  if (auto failed = files::replace(url_, text)) {
    return failure(ExceptionStoreFailure::Kind::fileSystem, std::move(*failed));
  }
  return Ok{};
}

}  // namespace morvelt::layout
