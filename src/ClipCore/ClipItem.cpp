#include "ClipCore/ClipItem.h"

#include <nlohmann/json.hpp>

namespace morvelt::clip {
namespace {

constexpr std::array<std::string_view, 9> kKindNames{"text", "rtf",   "html",        "image",  "fileURL",
                                                    "url",  "color", "filePromise", "snippet"};

std::string_view trimmed(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string_view rawValue(ClipKind kind) noexcept { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<ClipKind> clipKind(std::string_view raw) noexcept {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == raw) return static_cast<ClipKind>(i);
  }
  return std::nullopt;
}

void to_json(nlohmann::json& j, ClipKind kind) { j = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& j, ClipKind& kind) {
  const auto parsed = clipKind(j.get<std::string>());
  if (!parsed) throw nlohmann::json::other_error::create(501, "unknown clip kind " + j.get<std::string>(), &j);
  kind = *parsed;
}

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
  if (byteSize_) {
    byteSize = *byteSize_;
  } else {
    std::int64_t total = 0;
    for (const auto& rep : reps) total += static_cast<std::int64_t>(rep.data.size());
    byteSize = total;
  }
}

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
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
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
