#pragma once
// The clipboard history store: captures with content-hash de-duplication, redacted
// placeholders, pins, tombstones, icons, per-application capture rules, retention support and
// the queries of the panel and the status menu.
//
// Every database step is one turn of the shared `ClipDatabase`; failures are thrown as that
// layer throws them (`ClipDatabase::Failure`), and a failing blob operation as a
// `BlobException` carrying the blob store's error unchanged.

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipItem.h"
#include "ClipCore/ClipKindFilter.h"
#include "ClipCore/ClipListCursor.h"
#include "ClipCore/ClipListPage.h"
#include "ClipCore/ClipSearch.h"
#include "ClipCore/RetentionPolicy.h"
#include "ClipCore/SecretFilter.h"
#include "ClipCore/UUIDv7.h"

namespace morvelt::clip {

// A failed blob operation inside a store operation.
class BlobException : public std::exception {
 public:
  explicit BlobException(BlobError error) : error_(std::move(error)), text_(describe(error_)) {}
  [[nodiscard]] const BlobError& error() const noexcept { return error_; }
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

 private:
  BlobError error_;
  std::string text_;
};

// Whether a failure of the store came from a full disk (or a full quota): a database write or
// a blob file that found no room.
[[nodiscard]] bool isDiskFull(const std::exception& failure) noexcept;

// An application that supplied live items: bundle identifier, display name, hits.
struct KnownSource {
  std::string bundleID;
  std::string name;
  std::int64_t hits = 0;
  friend bool operator==(const KnownSource&, const KnownSource&) = default;
};

class ClipStore {
 public:
  // Representations longer than this go to the blob store; shorter ones stay inline.
  static constexpr std::int64_t inlineThresholdBytes = 32'768;
  // The search text is cut to this many bytes before folding.
  static constexpr std::int64_t searchTextCapBytes = 262'144;
  // The sync-state expression of a local change of a live item: synced becomes pending.
  static constexpr std::string_view dirty = "CASE WHEN sync_state = 2 THEN 1 ELSE sync_state END";

  // The store's own failure texts (no operation raises them: a missing item makes a write
  // change nothing and a read come back empty).
  struct Failure {
    enum class Case : std::uint8_t { noSuchItem, missingBlob };
    Case kind = Case::noSuchItem;
    std::string text;
    [[nodiscard]] std::string describe() const;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  // Writes this device's row (name and time) and makes the store. Throws the database's failure.
  ClipStore(std::shared_ptr<ClipDatabase> database, std::shared_ptr<BlobStoring> blobs, std::string deviceID,
            std::string_view deviceName, std::int64_t at);
  ClipStore(const ClipStore&) = delete;
  ClipStore& operator=(const ClipStore&) = delete;

  [[nodiscard]] const std::string& deviceID() const noexcept { return deviceID_; }
  [[nodiscard]] ClipDatabase& database() const noexcept { return *database_; }
  [[nodiscard]] BlobStoring& blobs() const noexcept { return *blobs_; }

  // --- Captures -------------------------------------------------------------------------
  // Stores a capture, or raises the live item that already holds the same content. When it
  // fails, the blob files it wrote that no row names are removed again.
  InsertOutcome insert(const CapturedContent& content, const SourceAttribution& source, std::int64_t at);
  // Stores the placeholder of a copy that held a secret; every call makes a new item.
  std::string insertRedacted(ClipKind kind, DetectorID reason, std::int64_t byteSize, const SourceAttribution& source,
                             std::int64_t at);
  // Raises the use of an item the program itself wrote back to the pasteboard.
  void touch(std::string_view id, std::int64_t at);
  // A new lower-case UUID version 7 text (wall-clock time); any thread.
  std::string nextID();

  // --- Item management ------------------------------------------------------------------
  void setPinned(std::string_view id, bool pinned, std::int64_t at);
  // Tombstones the items, then removes the blob files whose last reference went.
  void softDelete(const std::vector<std::string>& ids, std::int64_t at);
  // Tombstones every live item (but the pinned ones unless `includingPinned`); how many.
  std::int64_t clearAll(bool includingPinned, std::int64_t at);
  void storeIcon(const Bytes& png, std::string_view bundleID, std::int64_t at);
  std::optional<std::int64_t> iconUpdatedAt(std::string_view bundleID);
  void setAppRule(const AppRule& rule);
  void setCapture(bool capture, std::string_view bundleID, std::int64_t at);
  std::vector<AppRule> appRules();
  std::set<std::string> neverCaptured();

  // --- Retention support ----------------------------------------------------------------
  // Tombstones by age, image age, count and size (one transaction); the number tombstoned.
  std::int64_t applyCaps(const RetentionPolicy& policy, std::int64_t at);
  // Deletes tombstones older than the cut-off whose sync state allows it; the number deleted.
  std::int64_t purgeExpiredTombstones(std::int64_t before);
  // Recounts blob references over live items; the names whose count is 0.
  std::vector<Bytes> recomputeBlobRefcounts();
  // Deletes the blob rows of these names that still have count 0; the names it deleted.
  std::vector<Bytes> forgetBlobs(const std::vector<Bytes>& hashes);
  // Every blob name the database knows.
  std::set<Bytes> blobHashes();
  void compact();
  std::int64_t fileByteSize();

  // Runs `body` while no capture is between its blob writes and its commit and no other
  // blob clean-up runs, so files can be removed without racing a capture that is about to
  // reference them.
  template <class F>
  auto withBlobsQuiesced(F&& body) -> decltype(body()) {
    std::lock_guard lock(blobMutex_);
    return body();
  }

  // --- Queries --------------------------------------------------------------------------
  // Live items newest first; the kind filter and the source are applied before the limit.
  std::vector<ClipItemRow> recent(std::int64_t limit, std::int64_t offset = 0, const ClipKindFilter& kinds = {},
                                  const std::optional<std::string>& bundleID = std::nullopt);
  std::vector<ClipItemRow> search(const std::vector<MatchExpr>& plan, std::int64_t limit,
                                  const ClipKindFilter& kinds = {},
                                  const std::optional<std::string>& bundleID = std::nullopt);
  std::vector<ClipItemRow> search(std::string_view query, const ClipSearch& using_, std::int64_t limit,
                                  const ClipKindFilter& kinds = {},
                                  const std::optional<std::string>& bundleID = std::nullopt);
  // The number of live items (tombstones not counted).
  std::int64_t liveItemCount();
  // The number of live items that are not pinned: what clearing the history removes.
  std::int64_t unpinnedItemCount();
  std::optional<ClipItemRow> item(std::string_view id);
  std::vector<CapturedRep> payload(std::string_view id);
  std::vector<ItemSourceRow> sources(std::string_view id);
  std::vector<KnownSource> knownSources(std::int64_t limit);
  std::optional<std::string> mostRecentSourceBundle(std::string_view id);

  // --- Long lists (the history panel) -----------------------------------------------------
  // One page of the list a search plan makes (with an empty plan: every live item), optionally
  // of some kinds and one source application: at most `limit` rows after `after` (from the
  // start without it), ordered by tier, then newest first. The page's `next` is where the
  // following page starts, none when the list ended.
  ClipListPage listPage(const std::vector<MatchExpr>& plan, std::int64_t limit, const ClipKindFilter& kinds = {},
                        const std::optional<std::string>& bundleID = std::nullopt,
                        const std::optional<ClipListCursor>& after = std::nullopt);
  // An item's stored thumbnail (PNG), nothing without one.
  std::optional<Bytes> thumbnail(std::string_view id);
  // An application's stored icon (PNG), nothing without one.
  std::optional<Bytes> icon(std::string_view bundleID);

 private:
  void bump(std::string_view id, std::int64_t at, ClipDatabase::Session& session);
  void writeSources(std::string_view id, const SourceAttribution& source, std::int64_t at,
                    ClipDatabase::Session& session);
  std::vector<Bytes> erase(const std::vector<std::string>& ids, std::int64_t at, ClipDatabase::Session& session);
  // Removes the files of released names whose rows still have no reference.
  void unlinkReleased(const std::vector<Bytes>& released);
  std::vector<ClipItemRow> attachingSources(std::vector<ClipItemRow> rows, const std::optional<std::string>& filter,
                                            ClipDatabase::Session& session);
  std::vector<ClipItemRow> namingMostRecentSources(std::vector<ClipItemRow> rows, ClipDatabase::Session& session);
  struct ListTier;
  // Names each list row's most recent source application (the filter's, when one is given).
  static void nameListSources(std::vector<ClipListRow>& rows, const std::optional<std::string>& filter,
                              ClipDatabase::Session& session);
  InsertOutcome insertLocked(const CapturedContent& content, const SourceAttribution& source, std::int64_t at);
  // The database half of an insert: the item with its representations, blob rows and sources,
  // or the raise of the live item holding the same content.
  InsertOutcome recordInsert(const CapturedContent& content, const SourceAttribution& source, std::int64_t at,
                             const Bytes& hash, const std::vector<std::optional<Bytes>>& blobHashes);
  // Removes those of the files that no blob row names; under the blob lock, never fails.
  void removeUnnamedBlobs(const std::vector<Bytes>& hashes) noexcept;

  std::shared_ptr<ClipDatabase> database_;
  std::shared_ptr<BlobStoring> blobs_;
  std::string deviceID_;
  std::mutex idMutex_;
  UUIDv7::Generator ids_;
  std::mutex blobMutex_;
};

}  // namespace morvelt::clip
