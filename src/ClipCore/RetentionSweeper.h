#pragma once
// One retention pass over the clip store, the blob files and the database files.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/RetentionPolicy.h"

namespace morvelt::clip {

struct SweepReport {
  std::int64_t tombstoned = 0;      // items tombstoned by the caps
  std::int64_t purged = 0;          // tombstones deleted for good
  std::int64_t blobsDeleted = 0;    // blob names found unreferenced and released
  std::int64_t bytesReclaimed = 0;  // on-disk bytes before minus after (negative when grown)
  double durationMS = 0;
  // Blob files that no row named, removed by this pass.
  std::int64_t strayFilesRemoved = 0;

  friend bool operator==(const SweepReport&, const SweepReport&) = default;
};

class RetentionSweeper {
 public:
  RetentionSweeper(RetentionPolicy policy_, std::shared_ptr<ClipStore> store, std::shared_ptr<BlobStoring> blobs,
                   std::optional<std::filesystem::path> blobRoot)
      : policy(policy_), store_(std::move(store)), blobs_(std::move(blobs)), blobRoot_(std::move(blobRoot)) {}

  RetentionPolicy policy;

  // Caps, purge, blob recount and release, stray-file removal, compaction. Each store step is
  // a transaction of its own; a failing step ends the pass with its failure (thrown).
  SweepReport sweep(std::int64_t now);

 private:
  std::int64_t onDiskBytes();

  std::shared_ptr<ClipStore> store_;
  std::shared_ptr<BlobStoring> blobs_;
  std::optional<std::filesystem::path> blobRoot_;
};

}  // namespace morvelt::clip
