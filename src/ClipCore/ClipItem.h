#pragma once
// The values that carry clipboard content between capture, the store and the application.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ClipCore/SQLValue.h"

namespace morvelt::clip {

// What kind of content an item is; stored and compared as its raw text (its name).
enum class ClipKind : std::uint8_t { text, rtf, html, image, fileURL, url, color, filePromise, snippet };

inline constexpr std::array<ClipKind, 9> allClipKinds{ClipKind::text,  ClipKind::rtf,         ClipKind::html,
                                                      ClipKind::image, ClipKind::fileURL,     ClipKind::url,
                                                      ClipKind::color, ClipKind::filePromise, ClipKind::snippet};
std::string_view rawValue(ClipKind kind) noexcept;
// Exact, case-sensitive match of a raw text.
std::optional<ClipKind> clipKind(std::string_view raw) noexcept;
void to_json(nlohmann::json& j, ClipKind kind);
void from_json(const nlohmann::json& j, ClipKind& kind);
inline std::ostream& operator<<(std::ostream& os, ClipKind k) { return os << rawValue(k); }

// Synchronisation state of a stored record (`new_` is the state "new": never synchronised).
enum class ClipSyncState : std::int64_t { new_ = 0, pending = 1, synced = 2, conflicted = 3 };
std::optional<ClipSyncState> clipSyncState(std::int64_t raw) noexcept;

// What the user decided for copies made in one application.
enum class AppRuleMode : std::int64_t { capture = 0, never = 1, captureWithoutSync = 2 };
std::optional<AppRuleMode> appRuleMode(std::int64_t raw) noexcept;

// One pasteboard representation kept by a capture.
struct CapturedRep {
  std::string uti;
  std::int64_t itemIndex = 0;
  Bytes data;
  friend bool operator==(const CapturedRep&, const CapturedRep&) = default;
};

// One capture as the representation selector hands it to the store.
struct CapturedContent {
  ClipKind kind = ClipKind::text;
  std::vector<CapturedRep> reps;
  std::optional<std::string> canonicalText;
  std::optional<std::string> previewText;
  std::optional<Bytes> thumbnail;
  std::int64_t byteSize = 0;
  std::optional<std::string> originalImageUTI;
  std::optional<std::string> sourceURL;

  // Without a byte size the size is the sum of the representations' lengths.
  CapturedContent(ClipKind kind_, std::vector<CapturedRep> reps_, std::optional<std::string> canonicalText_,
                  std::optional<std::string> previewText_ = std::nullopt,
                  std::optional<Bytes> thumbnail_ = std::nullopt, std::optional<std::int64_t> byteSize_ = std::nullopt,
                  std::optional<std::string> originalImageUTI_ = std::nullopt,
                  std::optional<std::string> sourceURL_ = std::nullopt);
};

// An application as seen by source attribution and paste-back.
struct RunningAppRef {
  std::optional<std::string> bundleID;
  std::optional<std::string> name;
  std::int32_t pid = 0;
  friend bool operator==(const RunningAppRef&, const RunningAppRef&) = default;
};

// Who a capture is attributed to.
struct SourceAttribution {
  std::optional<RunningAppRef> primary;
  std::optional<RunningAppRef> secondary;
  bool ambiguous = false;
  std::optional<std::string> hintURL;

  static SourceAttribution unknown() { return {}; }
  // The applications to record as sources: the primary one (or an empty reference), then the
  // secondary one when the attribution is ambiguous.
  [[nodiscard]] std::vector<RunningAppRef> candidates() const;
  friend bool operator==(const SourceAttribution&, const SourceAttribution&) = default;
};

// The store's answer to an insert.
struct InsertOutcome {
  enum class Case : std::uint8_t { inserted, deduped };
  Case kind = Case::inserted;
  std::string itemID;

  static InsertOutcome inserted(std::string id) { return {Case::inserted, std::move(id)}; }
  static InsertOutcome deduped(std::string id) { return {Case::deduped, std::move(id)}; }
  [[nodiscard]] const std::string& id() const noexcept { return itemID; }
  [[nodiscard]] bool wasDeduped() const noexcept { return kind == Case::deduped; }
  friend bool operator==(const InsertOutcome&, const InsertOutcome&) = default;
  friend std::ostream& operator<<(std::ostream& os, const InsertOutcome& o) {
    return os << (o.wasDeduped() ? "deduped(" : "inserted(") << o.itemID << ")";
  }
};

// One history item as the store reads it back.
struct ClipItemRow {
  std::int64_t rowid = 0;
  std::string id;
  ClipKind kind = ClipKind::text;
  Bytes contentHash;
  std::optional<std::string> previewText;
  std::optional<std::string> searchText;
  std::optional<std::string> searchVariants;
  std::optional<std::string> sourceURL;
  std::int64_t byteSize = 0;
  std::int64_t repCount = 0;
  std::optional<Bytes> thumbBlob;
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
  std::optional<std::int64_t> lastUsedAt;
  std::int64_t useCount = 0;
  bool pinned = false;
  std::optional<std::int64_t> pinOrder;
  std::string originDeviceID;
  bool deleted = false;
  std::optional<std::int64_t> deletedAt;
  ClipSyncState syncState = ClipSyncState::new_;
  std::int64_t redaction = 0;
  std::optional<std::string> redactionReason;
  std::optional<std::string> sourceAppName;
  std::optional<Bytes> sourceIcon;

  // Decodes a row of the 23 item columns, or of 24 when the query appended the source
  // application's name; nothing for any other row or a required cell that does not read.
  static std::optional<ClipItemRow> fromRow(const SQLRow& row);

  // The 23 item columns, in the order the queries select them (four lines).
  static const std::string& columns();
  // The same names qualified by a table alias, on one line: "i.rowid_, i.id, ...".
  static std::string columns(std::string_view prefix);

  friend bool operator==(const ClipItemRow&, const ClipItemRow&) = default;
};

// One row of `item_source`: an application an item was copied from.
struct ItemSourceRow {
  std::string itemID;
  std::string bundleID;
  std::optional<std::string> appName;
  std::int64_t firstAt = 0;
  std::int64_t lastAt = 0;
  std::int64_t hitCount = 1;

  // Decodes exactly 6 cells, or nothing.
  static std::optional<ItemSourceRow> fromRow(const SQLRow& row);
  static const std::string& columns();
  friend bool operator==(const ItemSourceRow&, const ItemSourceRow&) = default;
};

// One row of `app_rule`: the capture rule for one application.
struct AppRule {
  std::string bundleID;
  AppRuleMode mode = AppRuleMode::capture;
  std::int64_t updatedAt = 0;
  std::string originDeviceID;
  bool deleted = false;

  // Decodes exactly 5 cells, or nothing.
  static std::optional<AppRule> fromRow(const SQLRow& row);
  static const std::string& columns();
  friend bool operator==(const AppRule&, const AppRule&) = default;
};

}  // namespace morvelt::clip
