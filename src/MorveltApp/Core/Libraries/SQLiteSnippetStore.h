#pragma once
// The user's snippets in the rules database's `snippet` table.
//
// A plain value: copies share the open database and may be used from any thread; every call
// is one turn of the database, so no other statement on its connection runs in between.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClipCore/ClipDatabase.h"
#include "MorveltApp/Core/Libraries/LibraryStoreFailure.h"
#include "Platform/Base/Result.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

class SQLiteSnippetStore {
 public:
  // `deviceID` is written as the origin of every row this device creates; `now` gives the
  // time in milliseconds since 1970.
  SQLiteSnippetStore(std::shared_ptr<clip::ClipDatabase> database, std::string deviceID,
                     std::function<std::int64_t()> now);

  // The live snippets in their stored order. A row that does not read as a snippet (an
  // identifier that is no UUID, a name or body that is not text) is left out and left alone.
  [[nodiscard]] Result<std::vector<transform::Snippet>, LibraryStoreFailure> load() const;

  // Makes the live snippets exactly `snippets`, in that order, in one transaction. A list that
  // breaks the limits (`SnippetStoreError::check`) fails before the clock is read or the table
  // touched; any database failure leaves the table as it was.
  [[nodiscard]] Result<Ok, LibraryStoreFailure> save(const std::vector<transform::Snippet>& snippets) const;

  [[nodiscard]] const std::shared_ptr<clip::ClipDatabase>& database() const noexcept { return database_; }
  [[nodiscard]] const std::string& deviceID() const noexcept { return deviceID_; }

 private:
  std::shared_ptr<clip::ClipDatabase> database_;
  std::string deviceID_;
  std::function<std::int64_t()> now_;
};

}  // namespace morvelt::app
