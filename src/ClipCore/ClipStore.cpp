/*
 * Records captures in the clipboard database and raises items whose content is seen again. An
 * insert hashes the content, writes large representations as blob files, then commits the rows
 * that name them in one transaction. Files come before rows, so a failed commit can leave stray
 * files but no row without its file; the strays are then unlinked unless a blob row names them.
 * The blob lock is taken before any database turn and held until the insert is over.
 */
#include "ClipCore/ClipStore.h"

#include <cerrno>
#include <system_error>
#include <variant>

#include "ClipCore/ClipSchema.h"
#include "ClipCore/ContentHash.h"
#include "ClipCore/TextDomain.h"
#include "ClipCore/TextNormalizer.h"
#include "Platform/Base/Localization.h"

namespace morvelt::clip {
namespace {

Bytes toBytes(const crypto::Digest& d) { return Bytes(d.begin(), d.end()); }

// The placeholders are bound by position in recordInsert, so columns and values must change
// together. A new item starts unredacted, with use_count 0 and no last_used_at.
const std::string& insertItemSQL() {
  static const std::string sql =
      "INSERT INTO item(id, kind, content_hash, preview_text, search_text,\n"
      "                 search_variants, source_url, byte_size, rep_count,\n"
      "                 thumb_blob, created_at, updated_at, last_used_at,\n"
      "                 use_count, origin_device_id, sync_state, redaction)\n"
      "VALUES(?,?,?,?,?,NULL,?,?,?,?,?,?,NULL,0,?,?,0);";
  return sql;
}

// created_at is overwritten too, so a raised item counts as new and its first capture time is not
// kept in this row. Tombstones are left untouched.
const std::string& bumpSQL() {
  static const std::string sql =
      "UPDATE item SET use_count = use_count + 1, last_used_at = ?, updated_at = ?,\n"
      "    created_at = ?, sync_state = " +
      std::string(ClipStore::dirty) + "\nWHERE id = ? AND deleted = 0;";
  return sql;
}

}  // namespace

// Other exception types give false. The quota error is compared by its raw number because
// std::errc has no name for it.
bool isDiskFull(const std::exception& failure) noexcept {
  if (const auto* database = dynamic_cast<const ClipDatabase::Failure*>(&failure)) return database->isDiskFull();
  if (const auto* blob = dynamic_cast<const BlobException*>(&failure)) {
    if (const auto* files = std::get_if<FileSystemFailure>(&blob->error())) {
      return files->code == std::errc::no_space_on_device || files->code.value() == EDQUOT;
    }
  }
  return false;
}

std::string ClipStore::Failure::describe() const {
  switch (kind) {
    case Case::noSuchItem: return l10n::localizedFormat(textDomain, "no item %@", {text});
    case Case::missingBlob:
      return l10n::localizedFormat(textDomain, "a representation points at a missing blob %@", {text});
  }
  return {};
}

ClipStore::ClipStore(std::shared_ptr<ClipDatabase> database, std::shared_ptr<BlobStoring> blobs, std::string deviceID,
                     std::string_view deviceName, std::int64_t at)
    : database_(std::move(database)), blobs_(std::move(blobs)), deviceID_(std::move(deviceID)) {
  // The statement binds the member deviceID_, since the parameter has already been moved from. On
  // a later start only the name and the time change.
  database_->withConnection([&](ClipDatabase::Session& s) {
    s.execute(
        "INSERT INTO device(id, name, platform, last_seen_at) VALUES(?,?,'macOS',?)\n"
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name,\n"
        "                              last_seen_at = excluded.last_seen_at;",
        {deviceID_, std::string(deviceName), at});
  });
}

// The generator is shared between threads, so each draw happens under its own lock.
std::string ClipStore::nextID() {
  std::lock_guard lock(idMutex_);
  return UUIDv7::text(ids_.next());
}

// The three times are last_used_at, updated_at and created_at, in that order. An unknown or
// deleted id changes no row and raises no error.
void ClipStore::bump(std::string_view id, std::int64_t at, ClipDatabase::Session& session) {
  session.execute(bumpSQL(), {at, at, at, std::string(id)});
}

// Keeps one row per item and application. A source first seen at 100 and again at 200 has first_at
// 100, last_at 200 and hit_count 2. A repeat without a name keeps the stored one. Callers run this
// inside their transaction, so an item and its sources are recorded together.
void ClipStore::writeSources(std::string_view id, const SourceAttribution& source, std::int64_t at,
                             ClipDatabase::Session& session) {
  for (const auto& app : source.candidates()) {
    session.execute(
        "INSERT INTO item_source(item_id, bundle_id, app_name, first_at, last_at, hit_count)\n"
        "VALUES(?,?,?,?,?,1)\n"
        "ON CONFLICT(item_id, bundle_id) DO UPDATE SET last_at = excluded.last_at,\n"
        "    hit_count = hit_count + 1,\n"
        "    app_name = coalesce(excluded.app_name, app_name);",
        {std::string(id), app.bundleID.value_or(std::string(ClipSchema::unknownBundleID)), app.name, at, at});
  }
}

InsertOutcome ClipStore::insert(const CapturedContent& content, const SourceAttribution& source, std::int64_t at) {
  // This test must stay the same as the one in insertLocked; otherwise files could be written
  // without the lock. A representation of 32768 bytes stays inline, one of 32769 goes to a file.
  bool needsBlobs = false;
  for (const auto& rep : content.reps) {
    if (static_cast<std::int64_t>(rep.data.size()) > inlineThresholdBytes) needsBlobs = true;
  }
  if (!needsBlobs) return insertLocked(content, source, at);
  // From the first blob write to the commit that records its reference, no clean-up may
  // judge the file unreferenced.
  std::lock_guard lock(blobMutex_);
  return insertLocked(content, source, at);
}

InsertOutcome ClipStore::insertLocked(const CapturedContent& content, const SourceAttribution& source,
                                      std::int64_t at) {
  // Hashing comes before the first file is written, so a failure here leaves nothing to remove.
  const Bytes hash = toBytes(ContentHash::canonical(content));

  // Has one entry per representation, in the same order, because recordInsert pairs the two by
  // index; an empty entry means the data stays inline.
  std::vector<std::optional<Bytes>> blobHashes;
  std::vector<Bytes> written;
  blobHashes.reserve(content.reps.size());
  for (const auto& rep : content.reps) {
    if (static_cast<std::int64_t>(rep.data.size()) > inlineThresholdBytes) {
      auto put = blobs_->put(rep.data, rep.uti);
      if (!put) {
        // If the third file fails, the two already written are removed before the error is passed
        // on.
        removeUnnamedBlobs(written);
        throw BlobException(put.error());
      }
      // The name is copied here before the next line moves it out of the result.
      written.push_back(put.value());
      blobHashes.emplace_back(std::move(put).value());
    } else {
      blobHashes.emplace_back(std::nullopt);
    }
  }

  try {
    return recordInsert(content, source, at, hash, blobHashes);
  } catch (const std::exception&) {
    // Nothing was recorded (a full disk, say): no row names the files written for it.
    removeUnnamedBlobs(written);
    throw;
  }
}

void ClipStore::removeUnnamedBlobs(const std::vector<Bytes>& hashes) noexcept {
  if (hashes.empty()) return;
  try {
    const auto unnamed = database_->withConnection([&](ClipDatabase::Session& s) {
      std::vector<Bytes> out;
      for (const auto& hash : hashes) {
        // Any blob row keeps its file, even one with refcount 0. A name in the list may also
        // belong to an older item with the same bytes, and that file must survive.
        if (!s.scalar("SELECT 1 FROM blob WHERE hash = ?;", {hash})) out.push_back(hash);
      }
      return out;
    });
    (void)blobs_->unlink(unnamed);
  } catch (const std::exception&) {
    // The database cannot tell which files are named: all of them stay.
  }
}

InsertOutcome ClipStore::recordInsert(const CapturedContent& content, const SourceAttribution& source, std::int64_t at,
                                      const Bytes& hash, const std::vector<std::optional<Bytes>>& blobHashes) {
  // IDs are drawn and the text is folded before the database turn, which keeps that turn short. If
  // the content turns out to be a duplicate, they are simply not used.
  const std::string itemID = nextID();
  std::vector<std::string> repIDs;
  repIDs.reserve(content.reps.size());
  for (std::size_t i = 0; i < content.reps.size(); ++i) repIDs.push_back(nextID());

  std::optional<std::string> searchText;
  if (content.canonicalText) {
    searchText = TextNormalizer::folded(TextNormalizer::cap(*content.canonicalText, searchTextCapBytes));
  }

  return database_->withConnection([&](ClipDatabase::Session& s) {
    return s.transaction([&]() -> InsertOutcome {
      // The look-up and the insert share one transaction, so no other turn can add the same
      // content between them. Tombstones do not match: content that was deleted and is copied
      // again becomes a new item.
      const auto existing = s.scalar("SELECT id FROM item WHERE content_hash = ? AND deleted = 0 LIMIT 1;", {hash});
      if (existing && existing->textIf() != nullptr) {
        const std::string id = *existing->textIf();
        bump(id, at, s);
        writeSources(id, source, at, s);
        return InsertOutcome::deduped(id);
      }
      // A URL found in the content wins over the hint from the source.
      std::optional<std::string> sourceURL = content.sourceURL ? content.sourceURL : source.hintURL;
      s.execute(insertItemSQL(),
                {itemID, std::string(rawValue(content.kind)), hash, content.previewText, searchText, sourceURL,
                 content.byteSize, static_cast<std::int64_t>(content.reps.size()), content.thumbnail, at, at, deviceID_,
                 static_cast<std::int64_t>(ClipSyncState::new_)});
      for (std::size_t i = 0; i < content.reps.size(); ++i) {
        const auto& rep = content.reps[i];
        const auto size = static_cast<std::int64_t>(rep.data.size());
        // The count goes up once per representation, not per item: two representations with the
        // same blob name leave a new row at refcount 2.
        if (blobHashes[i]) {
          s.execute(
              "INSERT INTO blob(hash, byte_size, uti, refcount, created_at) VALUES(?,?,?,1,?)\n"
              "ON CONFLICT(hash) DO UPDATE SET refcount = refcount + 1;",
              {*blobHashes[i], size, rep.uti, at});
        }
        // Exactly one of inline_data and blob_hash is set, the other is NULL.
        s.execute(
            "INSERT INTO representation(id, item_id, uti, item_index, byte_size,\n"
            "                           inline_data, blob_hash)\n"
            "VALUES(?,?,?,?,?,?,?);",
            {repIDs[i], itemID, rep.uti, rep.itemIndex, size, blobHashes[i] ? SQLValue() : SQLValue(rep.data),
             blobHashes[i] ? SQLValue(*blobHashes[i]) : SQLValue()});
      }
      writeSources(itemID, source, at, s);
      return InsertOutcome::inserted(itemID);
    });
  });
}

std::string ClipStore::insertRedacted(ClipKind kind, DetectorID reason, std::int64_t byteSize,
                                      const SourceAttribution& source, std::int64_t at) {
  const std::string id = nextID();
  // A nonce stands in the hash column instead of a hash of the content, so the row holds no
  // fingerprint of the secret. The preview, search text, URL and thumbnail stay NULL and rep_count
  // is 0; only kind, size, reason and sources are kept.
  const Bytes nonce = toBytes(ContentHash::redactionNonce());
  database_->withConnection([&](ClipDatabase::Session& s) {
    s.transaction([&] {
      s.execute(
          "INSERT INTO item(id, kind, content_hash, preview_text, search_text,\n"
          "                 search_variants, source_url, byte_size, rep_count,\n"
          "                 thumb_blob, created_at, updated_at, last_used_at,\n"
          "                 use_count, origin_device_id, sync_state,\n"
          "                 redaction, redaction_reason)\n"
          "VALUES(?,?,?,NULL,NULL,NULL,NULL,?,0,NULL,?,?,NULL,0,?,?,1,?);",
          {id, std::string(rawValue(kind)), nonce, byteSize, at, at, deviceID_,
           static_cast<std::int64_t>(ClipSyncState::new_), std::string(rawValue(reason))});
      writeSources(id, source, at, s);
    });
  });
  return id;
}

// The source rows are left alone, so the program's own write does not add to an application's
// hit_count.
void ClipStore::touch(std::string_view id, std::int64_t at) {
  database_->withConnection([&](ClipDatabase::Session& s) { s.transaction([&] { bump(id, at, s); }); });
}

}  // namespace morvelt::clip
