// The texts the menu and the panel show for a history row (title, time, subtitle, relative
// time) and the plain text and preview of an item's representations. Times are phrased by ICU
// in the interface's language.

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/ImageTitle.h"
#include "MorveltApp/Core/Clipboard/RowTimeFormatter.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string ClipboardService::rowTitle(const clip::ClipItemRow& row) {
  if (row.redaction != 0) {
    const std::string reason = row.redactionReason ? *row.redactionReason : l10n::localized(textDomain, "a secret");
    return l10n::localizedFormat(textDomain, "blocked — looks like %@", {reason});
  }
  if (row.previewText && !row.previewText->empty()) return *row.previewText;
  switch (row.kind) {
    case clip::ClipKind::image: return ImageTitle::of(row.byteSize);
    case clip::ClipKind::fileURL: return l10n::localized(textDomain, "a file");
    case clip::ClipKind::color: return l10n::localized(textDomain, "a colour");
    case clip::ClipKind::filePromise: return l10n::localized(textDomain, "a promised file — no longer available");
    default:
      return l10n::localizedFormat(textDomain, "%@, %lld B",
                                   {std::string(clip::rawValue(row.kind)), static_cast<long long>(row.byteSize)});
  }
}

std::string ClipboardService::rowTime(const clip::ClipItemRow& row, std::int64_t nowMS) {
  return rowTime(row, nowMS, interfaceLocale(), {});
}

std::string ClipboardService::rowTime(const clip::ClipItemRow& row, std::int64_t nowMS, const std::string& locale,
                                      const std::string& timeZone) {
  return RowTimeFormatter(locale, timeZone, nowMS).format(row.createdAt);
}

std::string ClipboardService::relativeString(std::int64_t dateMS, std::int64_t nowMS, const std::string& locale) {
  // A moment in the future counts as now.
  const std::int64_t elapsed = nowMS - std::min(dateMS, nowMS);
  UErrorCode status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter format(icu::Locale(locale.c_str()), nullptr, UDAT_STYLE_SHORT,
                                        UDISPCTX_CAPITALIZATION_NONE, status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString out;
  if (elapsed < 1000) {
    format.format(0.0, UDAT_REL_UNIT_SECOND, out, status);
    return U_SUCCESS(status) ? utf8(out) : std::string();
  }
  // The largest unit of which at least one whole has passed.
  constexpr std::int64_t second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;
  struct Step {
    std::int64_t length;
    URelativeDateTimeUnit unit;
  };
  static constexpr Step steps[] = {{365 * day, UDAT_REL_UNIT_YEAR}, {30 * day, UDAT_REL_UNIT_MONTH},
                                   {7 * day, UDAT_REL_UNIT_WEEK},   {day, UDAT_REL_UNIT_DAY},
                                   {hour, UDAT_REL_UNIT_HOUR},      {minute, UDAT_REL_UNIT_MINUTE},
                                   {second, UDAT_REL_UNIT_SECOND}};
  for (const Step& step : steps) {
    if (elapsed >= step.length) {
      format.formatNumeric(-static_cast<double>(elapsed / step.length), step.unit, out, status);
      return U_SUCCESS(status) ? utf8(out) : std::string();
    }
  }
  return {};
}

std::string ClipboardService::rowSubtitle(const clip::ClipItemRow& row, std::int64_t nowMS, const std::string& locale) {
  std::string out = relativeString(row.createdAt, nowMS, locale);
  if (row.pinned) out += " · " + l10n::localized(textDomain, "pinned");
  if (row.useCount > 0) {
    out += " · " + l10n::localizedFormat(textDomain, "pasted %lld×", {static_cast<long long>(row.useCount)});
  }
  return out;
}

std::string ClipboardService::interfaceLocale() {
  // The language the message catalogs are looked up in, as gettext chooses it.
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view text(value);
    const std::string_view language = text.substr(0, text.find_first_of("_.@:"));
    return language == "uk" ? "uk" : "en";
  }
  return "en";
}

std::optional<std::string> ClipboardService::plainText(const std::vector<clip::CapturedRep>& reps) {
  const clip::CapturedRep* chosen = nullptr;
  for (const auto& rep : reps) {
    if (rep.uti == "public.utf8-plain-text") {
      chosen = &rep;
      break;
    }
  }
  if (chosen == nullptr) {
    for (const auto& rep : reps) {
      if (rep.uti.ends_with("plain-text")) {
        chosen = &rep;
        break;
      }
    }
  }
  if (chosen == nullptr) return std::nullopt;
  std::string text(chosen->data.begin(), chosen->data.end());
  if (!unicode::isValidUtf8(text)) return std::nullopt;
  return text;
}

ClipboardService::Preview ClipboardService::previewOf(const std::vector<clip::CapturedRep>& reps) {
  if (reps.empty()) return Preview::unavailable();
  if (auto text = plainText(reps)) return Preview::ofText(std::move(*text));
  for (const auto& rep : reps) {
    const bool image = rep.uti.find("png") != std::string::npos || rep.uti.find("jpeg") != std::string::npos ||
                       rep.uti.find("tiff") != std::string::npos;
    if (rep.uti.starts_with("public.") && image) return Preview::ofImage(rep.data);
  }
  return Preview::ofOther(reps.front().uti, static_cast<std::int64_t>(reps.front().data.size()));
}

}  // namespace morvelt::app
