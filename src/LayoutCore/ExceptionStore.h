#pragma once
// Where the exception index's rows are kept: the interface the application loads and saves
// them through, and the legacy JSON file "exceptions.json" (read once by the migration into
// the rules database, which is where the running application keeps them).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/ExceptionRow.h"
#include "Platform/Base/Result.h"
#include "Platform/Base/StorageFault.h"

namespace morvelt::layout {

// Why rows could not be loaded or saved; `detail` is the store's own description (the
// library's words, which may quote a path or a statement); `fault` and `code` say what kept the
// file from being read or written, for the user's sentence and the log.
struct ExceptionStoreFailure {
  enum class Kind : std::uint8_t {
    fileSystem,   // a file or folder could not be read, written or made
    invalidJSON,  // the file is not a JSON array of valid rows
    database,     // the rules database failed
    notLoaded,    // a whole-set save refused because the stored rows did not load
  };
  Kind kind = Kind::fileSystem;
  std::string detail;
  StorageFault fault = StorageFault::unknown;
  int code = 0;  // the database's result code, the JSON parser's error id, or an errno; 0: none
  [[nodiscard]] std::string describe() const { return detail; }
  friend bool operator==(const ExceptionStoreFailure&, const ExceptionStoreFailure&) = default;
};

// The application runs these off the main thread, one after another, on its write chain.
class ExceptionStore {
 public:
  virtual ~ExceptionStore() = default;
  // The stored rows.
  virtual Result<std::vector<ExceptionRow>, ExceptionStoreFailure> load() = 0;
  // Makes `rows` the stored set.
  virtual Result<Ok, ExceptionStoreFailure> save(const std::vector<ExceptionRow>& rows) = 0;
};

// The legacy "exceptions.json": a JSON array of rows in their stored form, written
// pretty-printed with sorted keys and atomically (a temporary file moved into place).
class FileExceptionStore final : public ExceptionStore {
 public:
  explicit FileExceptionStore(std::filesystem::path url) : url_(std::move(url)) {}
  // "exceptions.json" in a folder named after the bundle identifier inside the user's data
  // folder, the folders created when missing (the file is not).
  static Result<FileExceptionStore, ExceptionStoreFailure> standard(std::string_view bundleID);

  [[nodiscard]] const std::filesystem::path& url() const noexcept { return url_; }
  // A missing or empty file is an empty list; one bad row fails the whole load.
  Result<std::vector<ExceptionRow>, ExceptionStoreFailure> load() override;
  Result<Ok, ExceptionStoreFailure> save(const std::vector<ExceptionRow>& rows) override;

 private:
  std::filesystem::path url_;
};

}  // namespace morvelt::layout
