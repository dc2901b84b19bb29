/*
 * Turns stored rows and raw values into typed clipboard values, and gives the column lists that
 * queries must select for them. Each `fromRow` reads its cells by position, so it depends on the
 * order of the names in the matching `columns()`. Decoding reports trouble by returning nothing: a
 * wrong cell count, an unreadable required cell or an unknown enum value rejects the whole row,
 * while only the JSON reader throws. The functions share no state that changes; the column texts
 * are built once and handed out by reference.
 */
#include "ClipCore/ClipItem.h"

#include <nlohmann/json.hpp>

namespace morvelt::clip {
namespace {

// The position of a name is the numeric value of its `ClipKind`, so the order must follow the
// enum: "image" at index 3 is `ClipKind::image`. These names are also the ones the CHECK on
// `item.kind` accepts, so a new kind needs a schema change as well as an entry here.
constexpr std::array<std::string_view, 9> kKindNames{"text", "rtf",   "html",        "image",  "fileURL",
                                                     "url",  "color", "filePromise", "snippet"};

// The result is a view into the argument's characters, so it is valid only as long as they are.
std::string_view trimmed(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Cell readers: a cell of another kind (or a real without an integer value) reads as nothing.
std::optional<std::int64_t> integerCell(const SQLValue& v) { return v.intValue(); }
// Any non-zero integer counts as true, so 2 reads as true; a cell without an integer gives nothing
// rather than false, which lets `fromRow` reject the row.
std::optional<bool> flagCell(const SQLValue& v) {
  const auto i = v.intValue();
  if (!i) return std::nullopt;
  return *i != 0;
}
std::optional<std::string> textCell(const SQLValue& v) { return v.textValue(); }
std::optional<Bytes> bytesCell(const SQLValue& v) { return v.blobValue(); }

}  // namespace

// The enum value indexes the table without a range check, so `kind` must be one of the declared
// enumerators.
std::string_view rawValue(ClipKind kind) noexcept { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<ClipKind> clipKind(std::string_view raw) noexcept {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == raw) return static_cast<ClipKind>(i);
  }
  return std::nullopt;
}

void to_json(nlohmann::json& j, ClipKind kind) { j = std::string(rawValue(kind)); }

// A JSON value that is not a string already throws in `get`, and an unknown name throws here;
// `kind` is assigned last, so it keeps its old value in both cases.
void from_json(const nlohmann::json& j, ClipKind& kind) {
  const auto parsed = clipKind(j.get<std::string>());
  if (!parsed) throw nlohmann::json::other_error::create(501, "unknown clip kind " + j.get<std::string>(), &j);
  kind = *parsed;
}

// The range is tested before the cast, because casting alone would accept any integer: 3 gives
// `conflicted`, 4 gives nothing.
std::optional<ClipSyncState> clipSyncState(std::int64_t raw) noexcept {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<ClipSyncState>(raw);
}

std::optional<AppRuleMode> appRuleMode(std::int64_t raw) noexcept {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<AppRuleMode>(raw);
}

CapturedContent::CapturedContent(ClipKind kind_, std::vector<CapturedRep> reps_,
                                 std::optional<std::string> canonicalText_, std::optional<std::string> previewText_,
                                 std::optional<Bytes> thumbnail_, std::optional<std::int64_t> byteSize_,
                                 std::optional<std::string> originalImageUTI_, std::optional<std::string> sourceURL_)
    : kind(kind_),
      reps(std::move(reps_)),
      canonicalText(std::move(canonicalText_)),
      previewText(std::move(previewText_)),
      thumbnail(std::move(thumbnail_)),
      originalImageUTI(std::move(originalImageUTI_)),
      sourceURL(std::move(sourceURL_)) {
  // A given size is taken as it is, even 0 or one that differs from the data. Otherwise two
  // representations of 10 and 20 bytes give 30.
  if (byteSize_) {
    byteSize = *byteSize_;
  } else {
    std::int64_t total = 0;
    // The sum reads the member `reps`, since the parameter `reps_` has already been moved from.
    for (const auto& rep : reps) total += static_cast<std::int64_t>(rep.data.size());
    byteSize = total;
  }
}

// The list is never empty: without a primary application it starts with a blank reference. A
// secondary one is left out unless `ambiguous` is set.
std::vector<RunningAppRef> SourceAttribution::candidates() const {
  std::vector<RunningAppRef> out;
  out.push_back(primary.value_or(RunningAppRef{}));
  if (ambiguous && secondary) out.push_back(*secondary);
  return out;
}

const std::string& ClipItemRow::columns() {
  static const std::string text =
      "rowid_, id, kind, content_hash, preview_text, search_text, search_variants,\n"
      "source_url, byte_size, rep_count, thumb_blob, created_at, updated_at,\n"
      "last_used_at, use_count, pinned, pin_order, origin_device_id,\n"
      "deleted, deleted_at, sync_state, redaction, redaction_reason";
  return text;
}

// Cuts the unprefixed list at its commas, so no column entry may itself contain one. Trimming
// drops the line breaks of the four-line text: with prefix "i", the piece "\nsource_url" becomes
// "i.source_url".
std::string ClipItemRow::columns(std::string_view prefix) {
  std::string out;
  std::string_view rest = columns();
  bool first = true;
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view piece = trimmed(rest.substr(0, comma));
    if (!first) out += ", ";
    out += prefix;
    out += '.';
    out += piece;
    first = false;
    // The last name has no comma after it. The loop must end before the next step, because `npos +
    // 1` wraps to 0 and the same name would be appended forever.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

// Works in two passes, first reading and checking the required cells, then filling the row.
// `sourceIcon` is not part of the row and stays empty.
std::optional<ClipItemRow> ClipItemRow::fromRow(const SQLRow& row) {
  if (row.size() != 23 && row.size() != 24) return std::nullopt;
  ClipItemRow r;
  const auto rowid = integerCell(row[0]);
  auto id = textCell(row[1]);
  const auto kindText = textCell(row[2]);
  auto hash = bytesCell(row[3]);
  const auto byteSize = integerCell(row[8]);
  const auto repCount = integerCell(row[9]);
  const auto createdAt = integerCell(row[11]);
  const auto updatedAt = integerCell(row[12]);
  const auto useCount = integerCell(row[14]);
  const auto pinned = flagCell(row[15]);
  auto device = textCell(row[17]);
  const auto deleted = flagCell(row[18]);
  const auto sync = integerCell(row[20]);
  const auto redaction = integerCell(row[21]);
  // These are the columns declared NOT NULL, plus the row id. The nullable ones are read further
  // down, where an unreadable cell just leaves its field empty.
  if (!rowid || !id || !kindText || !hash || !byteSize || !repCount || !createdAt || !updatedAt || !useCount ||
      !pinned || !device || !deleted || !sync || !redaction) {
    return std::nullopt;
  }
  const auto kind = clipKind(*kindText);
  const auto syncState = clipSyncState(*sync);
  // A readable cell can still hold a value outside the enum, such as a sync state of 7; the row is
  // then refused instead of being given a default.
  if (!kind || !syncState) return std::nullopt;
  r.rowid = *rowid;
  r.id = std::move(*id);
  r.kind = *kind;
  r.contentHash = std::move(*hash);
  r.previewText = textCell(row[4]);
  r.searchText = textCell(row[5]);
  r.searchVariants = textCell(row[6]);
  r.sourceURL = textCell(row[7]);
  r.byteSize = *byteSize;
  r.repCount = *repCount;
  r.thumbBlob = bytesCell(row[10]);
  r.createdAt = *createdAt;
  r.updatedAt = *updatedAt;
  r.lastUsedAt = integerCell(row[13]);
  r.useCount = *useCount;
  r.pinned = *pinned;
  r.pinOrder = integerCell(row[16]);
  r.originDeviceID = std::move(*device);
  r.deleted = *deleted;
  r.deletedAt = integerCell(row[19]);
  r.syncState = *syncState;
  r.redaction = *redaction;
  r.redactionReason = textCell(row[22]);
  if (row.size() == 24) r.sourceAppName = textCell(row[23]);
  return r;
}

std::optional<ItemSourceRow> ItemSourceRow::fromRow(const SQLRow& row) {
  if (row.size() != 6) return std::nullopt;
  auto itemID = textCell(row[0]);
  auto bundleID = textCell(row[1]);
  const auto firstAt = integerCell(row[3]);
  const auto lastAt = integerCell(row[4]);
  const auto hitCount = integerCell(row[5]);
  // Only the application name, cell 2, may be missing.
  if (!itemID || !bundleID || !firstAt || !lastAt || !hitCount) return std::nullopt;
  return ItemSourceRow{std::move(*itemID), std::move(*bundleID), textCell(row[2]), *firstAt, *lastAt, *hitCount};
}

std::optional<AppRule> AppRule::fromRow(const SQLRow& row) {
  if (row.size() != 5) return std::nullopt;
  auto bundleID = textCell(row[0]);
  const auto modeValue = integerCell(row[1]);
  const auto updatedAt = integerCell(row[2]);
  auto device = textCell(row[3]);
  const auto deleted = flagCell(row[4]);
  if (!bundleID || !modeValue || !updatedAt || !device || !deleted) return std::nullopt;
  // A stored mode outside 0 to 2 rejects the rule, so it is not mistaken for `capture`.
  const auto mode = appRuleMode(*modeValue);
  if (!mode) return std::nullopt;
  return AppRule{std::move(*bundleID), *mode, *updatedAt, std::move(*device), *deleted};
}

const std::string& ItemSourceRow::columns() {
  static const std::string text = "item_id, bundle_id, app_name, first_at, last_at, hit_count";
  return text;
}

const std::string& AppRule::columns() {
  static const std::string text = "bundle_id, mode, updated_at, origin_device_id, deleted";
  return text;
}

}  // namespace morvelt::clip
