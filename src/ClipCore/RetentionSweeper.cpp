#include "ClipCore/RetentionSweeper.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace morvelt::clip {
namespace {

// `a - b`, held at the 64-bit range.
std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return out;
}

}  // namespace

std::int64_t RetentionSweeper::onDiskBytes() {
  std::int64_t total = store_->fileByteSize();
  if (blobRoot_) total += folderByteSize(*blobRoot_);
  return total;
}

SweepReport RetentionSweeper::sweep(std::int64_t now) {
  const auto started = std::chrono::steady_clock::now();
  SweepReport report;
  const std::int64_t before = onDiskBytes();

  report.tombstoned = store_->applyCaps(policy, now);
  report.purged = store_->purgeExpiredTombstones(RetentionPolicy::cutoff(now, policy.tombstoneTTLDays));
  const auto unreferenced = store_->recomputeBlobRefcounts();
  report.blobsDeleted = static_cast<std::int64_t>(unreferenced.size());

  // With captures held back between their blob writes and their commits: a row goes only
  // while it still has no reference, and a file only with its row; then files that no row
  // names at all (left by captures that failed or turned out to be duplicates) go too.
  store_->withBlobsQuiesced([&] {
    const auto forgotten = store_->forgetBlobs(unreferenced);
    if (auto unlinked = blobs_->unlink(forgotten); !unlinked) throw BlobException(unlinked.error());
    blobs_->removeStaleTemporaries();
    auto stored = blobs_->storedHashes();
    if (!stored) throw BlobException(stored.error());
    const auto known = store_->blobHashes();
    std::vector<Bytes> strays;
    std::set_difference(stored->begin(), stored->end(), known.begin(), known.end(), std::back_inserter(strays));
    if (auto unlinked = blobs_->unlink(strays); !unlinked) throw BlobException(unlinked.error());
    report.strayFilesRemoved = static_cast<std::int64_t>(strays.size());
  });

  store_->compact();
  report.bytesReclaimed = saturatingSub(before, onDiskBytes());
  report.durationMS = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return report;
}

}  // namespace morvelt::clip
