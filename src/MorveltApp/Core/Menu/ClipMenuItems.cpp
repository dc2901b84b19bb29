#include "MorveltApp/Core/Menu/ClipMenuItems.h"

#include <algorithm>

#include "MorveltApp/Core/History/PanelModel.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

constexpr std::string_view ellipsis = "…";

bool isBlank(std::string_view character) {
  const auto first = unicode::firstScalar(character);
  return first && unicode::isWhitespace(*first);
}

// The text without its trailing blank characters.
std::string_view trimmedEnd(std::string_view text, const std::vector<std::size_t>& ends, std::size_t count) {
  while (count > 0) {
    const std::size_t start = count > 1 ? ends[count - 2] : 0;
    if (!isBlank(text.substr(start, ends[count - 1] - start))) break;
    --count;
  }
  return text.substr(0, count == 0 ? 0 : ends[count - 1]);
}

// The most whole characters of `text` whose width is within `width`: the break the menu's
// typesetter would suggest. `ends[i]` is the byte offset after character i.
std::size_t fittingCount(std::string_view text, const std::vector<std::size_t>& ends, double width,
                         const TextWidth& measure) {
  std::size_t low = 0;
  std::size_t high = ends.size();
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (measure(text.substr(0, ends[mid - 1])) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

}  // namespace

ClipMenuItems::Fitted ClipMenuItems::fitted(std::string_view text, double width, const TextWidth& measure) {
  std::vector<std::size_t> ends;
  std::size_t offset = 0;
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    offset += character.size();
    ends.push_back(offset);
    return true;
  });
  if (measure(text) <= width) return {std::string(text), false};
  std::size_t count = fittingCount(text, ends, std::max(width - measure(ellipsis), 0.0), measure);
  std::string candidate;
  for (;;) {
    candidate = std::string(trimmedEnd(text, ends, count));
    candidate += ellipsis;
    if (count == 0 || measure(candidate) <= width) break;
    --count;
  }
  return {std::move(candidate), true};
}

std::string ClipMenuItems::title(const clip::ClipItemRow& item) {
  if (item.redaction != 0) {
    const std::string reason = item.redactionReason ? *item.redactionReason : l10n::localized(textDomain, "a secret");
    return l10n::localizedFormat(textDomain, "blocked — looks like %@", {reason});
  }
  if (item.previewText && !item.previewText->empty()) return *item.previewText;
  switch (item.kind) {
    case clip::ClipKind::image:
      return l10n::localizedFormat(textDomain, "image %lld KB", {static_cast<long long>(item.byteSize / 1024)});
    case clip::ClipKind::fileURL: return l10n::localized(textDomain, "a file");
    case clip::ClipKind::color: return l10n::localized(textDomain, "a colour");
    case clip::ClipKind::filePromise: return l10n::localized(textDomain, "a promised file");
    case clip::ClipKind::text:
    case clip::ClipKind::rtf:
    case clip::ClipKind::html:
    case clip::ClipKind::url:
    case clip::ClipKind::snippet: break;
  }
  return l10n::localizedFormat(textDomain, "%@, %lld B",
                               {std::string(clip::rawValue(item.kind)), static_cast<long long>(item.byteSize)});
}

ClipMenuItems::Fitted ClipMenuItems::line(std::string_view title, std::string_view age, const TextWidth& measure) {
  return fitted(title, titleWidth - measure(age), measure);
}

std::optional<std::string> ClipMenuItems::toolTip(const clip::ClipItemRow& item, bool titleWasCut) {
  if (item.redaction != 0 || !item.previewText || item.previewText->empty()) return std::nullopt;
  const std::string& preview = *item.previewText;
  const bool goesOn = item.searchText ? continues(preview, *item.searchText)
                                      : unicode::graphemeCount(preview) > previewLimit - 1;
  if (goesOn) return preview + std::string(ellipsis);
  if (titleWasCut) return preview;
  return std::nullopt;
}

bool ClipMenuItems::continues(std::string_view preview, std::string_view full) {
  const std::size_t shown = unicode::graphemeCount(preview);
  if (shown < previewLimit) return false;
  std::size_t count = 0;
  bool blankRun = false;
  bool goesOn = false;
  unicode::forEachGrapheme(full, [&](std::string_view character) {
    if (isBlank(character)) {
      blankRun = count > 0;
      return true;
    }
    count += blankRun ? 2 : 1;
    blankRun = false;
    goesOn = count > shown;
    return !goesOn;
  });
  return goesOn;
}

std::vector<MenuRow> ClipMenuItems::rows(const std::vector<clip::ClipItemRow>& items,
                                         const std::function<std::string(const clip::ClipItemRow&)>& age,
                                         const TextWidth& measure, const Actions& actions) {
  const auto run = [](const std::function<void(const std::string&)>& action, const std::string& id) {
    return std::function<void()>([action, id] {
      if (action) action(id);
    });
  };
  std::vector<MenuRow> out;
  out.reserve(items.size());
  for (const auto& item : items) {
    const std::string title = ClipMenuItems::title(item);
    std::string time = age ? age(item) : std::string();
    auto cut = line(title, time, measure);
    auto row = MenuRow::item(std::move(cut.text), run(actions.paste, item.id));
    row.trailing = std::move(time);
    row.symbol = std::string(glyphSymbol);
    if (auto tip = toolTip(item, cut.cut)) row.toolTip = std::move(*tip);

    row.submenu.reserve(4);
    row.submenu.push_back(MenuRow::item(l10n::localized(textDomain, "Paste"), run(actions.paste, item.id)));
    row.submenu.push_back(
        MenuRow::item(l10n::localized(textDomain, "View in Full…"), run(actions.viewInFull, item.id)));
    if (PanelModel::isSearchable(item)) {
      row.submenu.push_back(
          MenuRow::item(fitted(l10n::localizedFormat(textDomain, "Search: %@", {title}), layoutWidth, measure).text,
                        run(actions.search, item.id)));
    }
    row.submenu.push_back(
        MenuRow::item(fitted(l10n::localizedFormat(textDomain, "Delete: %@", {title}), layoutWidth, measure).text,
                      run(actions.remove, item.id)));
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace morvelt::app
