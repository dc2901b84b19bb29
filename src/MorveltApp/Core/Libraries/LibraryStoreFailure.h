#pragma once
// Why a library store could not load or save: the rules database failed, or a snippet list
// breaks the snippet limits. Carries the cause unchanged and words it for the user.

#include <exception>
#include <iosfwd>
#include <string>
#include <variant>

#include "ClipCore/ClipDatabase.h"
#include "MorveltApp/Core/Libraries/SnippetStoreError.h"

namespace morvelt::app {

class LibraryStoreFailure {
 public:
  LibraryStoreFailure(clip::ClipDatabase::Failure failure)
      : cause_(std::move(failure)) {}                              // NOLINT: implicit by design
  LibraryStoreFailure(SnippetStoreError error) : cause_(error) {}  // NOLINT

  // Any other exception that escaped a database turn, as the database layer's `sql` failure.
  static LibraryStoreFailure unexpected(const std::exception& e);

  // The database failure, or nothing when the cause is a snippet limit.
  [[nodiscard]] const clip::ClipDatabase::Failure* database() const noexcept {
    return std::get_if<clip::ClipDatabase::Failure>(&cause_);
  }
  // The snippet limit, or nothing when the cause is the database.
  [[nodiscard]] const SnippetStoreError* limits() const noexcept { return std::get_if<SnippetStoreError>(&cause_); }

  // The user-visible text (localised): what went wrong and what to do, in words a user reads
  // on the status line, e.g. "the disk is full — free some space".
  [[nodiscard]] std::string describe() const;
  // What kept the database's file from being read or written, and its code, for the log
  // (`unknown` and 0 for a snippet limit).
  [[nodiscard]] StorageFault fault() const noexcept {
    const auto* failure = database();
    return failure != nullptr ? failure->fault() : StorageFault::unknown;
  }
  [[nodiscard]] int code() const noexcept {
    const auto* failure = database();
    return failure != nullptr ? failure->code() : 0;
  }

  friend bool operator==(const LibraryStoreFailure&, const LibraryStoreFailure&) = default;

 private:
  std::variant<clip::ClipDatabase::Failure, SnippetStoreError> cause_;
};

void PrintTo(const LibraryStoreFailure& failure, std::ostream* out);

}  // namespace morvelt::app
