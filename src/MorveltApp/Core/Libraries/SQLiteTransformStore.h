#pragma once
// The user's transform chains in the rules database's `transform_chain` table, each chain's
// steps kept as their JSON text.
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
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class SQLiteTransformStore {
 public:
  // `deviceID` is written as the origin of every row this device creates; `now` gives the
  // time in milliseconds since 1970.
  SQLiteTransformStore(std::shared_ptr<clip::ClipDatabase> database, std::string deviceID,
                       std::function<std::int64_t()> now);

  // The live chains in their stored order. A row that does not read as a chain (an identifier
  // that is no UUID, a name that is not text, steps this build cannot decode) is left out and
  // left alone.
  [[nodiscard]] Result<std::vector<transform::TransformChain>, LibraryStoreFailure> load() const;

  // Makes the live chains exactly `chains`, in that order, in one transaction; any database
  // failure leaves the table as it was.
  [[nodiscard]] Result<Ok, LibraryStoreFailure> save(const std::vector<transform::TransformChain>& chains) const;

  [[nodiscard]] const std::shared_ptr<clip::ClipDatabase>& database() const noexcept { return database_; }
  [[nodiscard]] const std::string& deviceID() const noexcept { return deviceID_; }

 private:
  std::shared_ptr<clip::ClipDatabase> database_;
  std::string deviceID_;
  std::function<std::int64_t()> now_;
};

}  // namespace morvelt::app
