/*
 * Builds the menu rows of clipboard items, with titles cut to the width the menu allows. rows()
 * measures each title once and cuts that one measurement for the row itself and for its "Search"
 * and "Delete" alternates. At first only the beginning of a title is measured; when that fits but
 * more text follows, the cut gives nothing and the whole text is measured instead. Characters are
 * grapheme clusters throughout, while positions in strings are bytes, and the two lists of
 * Measured, indexed alike, link them.
 */
#include "MorveltApp/Core/Menu/ClipMenuItems.h"

#include <algorithm>
#include <limits>

#include "MorveltApp/Core/Clipboard/ImageTitle.h"
#include "MorveltApp/Core/History/PanelModel.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

constexpr std::string_view ellipsis = "…";

// Only the first scalar of the character decides; an empty character is not blank.
bool isBlank(std::string_view character) {
  const auto first = unicode::firstScalar(character);
  return first && unicode::isWhitespace(*first);
}

// The number of characters, among the first `count`, left when trailing blanks go.
std::size_t withoutTrailingBlanks(std::string_view text, const std::vector<std::size_t>& ends, std::size_t count) {
  while (count > 0) {
    // A character starts where the one before it ends. For "a b " the ends are 1, 2, 3, 4: with
    // count 4 the bytes from 3 to 4 are a blank, so count drops to 3, where "b" stops the loop.
    const std::size_t start = count > 1 ? ends[count - 2] : 0;
    if (!isBlank(text.substr(start, ends[count - 1] - start))) break;
    --count;
  }
  return count;
}

// The byte offset after each character.
std::vector<std::size_t> characterEnds(std::string_view text) {
  std::vector<std::size_t> ends;
  for (const auto character : unicode::graphemes(text)) {
    // The pointer difference is an offset only because the characters are views into `text`
    // itself.
    ends.push_back(static_cast<std::size_t>(character.data() - text.data()) + character.size());
  }
  return ends;
}

// A text's beginning with the width after each of its characters, measured once and cut to
// several widths.
struct Measured {
  // A view into the caller's string, which must stay alive and unchanged as long as this object is
  // used.
  std::string_view text;  // the beginning measured (the whole text when `whole`)
  bool whole = true;
  std::vector<std::size_t> ends;
  std::vector<double> advances;

  Measured(std::string_view full, const TextMetrics& metrics, std::size_t limit) : text(full) {
    const std::size_t beginning = unicode::graphemePrefixBytes(full, limit);
    if (beginning < full.size()) {
      text = full.substr(0, beginning);
      whole = false;
    }
    ends = characterEnds(text);
    if (metrics.advances) advances = metrics.advances(text);
    // cut() uses one index for both lists, so they must be equally long. If the view gave no
    // advances, or a different number of them, they are summed from single widths.
    if (advances.size() != ends.size()) advances = TextMetrics::summing(metrics.width).advances(text);
  }

  [[nodiscard]] double width() const { return advances.empty() ? 0 : advances.back(); }

  // Cut to `width`, `offset` being the width of what stands before the text; nothing when the
  // measured beginning fits (and so the cut cannot be told from it unless it is the whole text).
  [[nodiscard]] std::optional<ClipMenuItems::Fitted> cut(double room, double ellipsisWidth, double offset = 0) const {
    if (offset + width() <= room) {
      if (!whole) return std::nullopt;
      return ClipMenuItems::Fitted{std::string(text), false};
    }
    // Clamped at zero, so a room narrower than the ellipsis does not turn into a negative space.
    const double space = std::max(room - ellipsisWidth - offset, 0.0);
    // Counts the characters whose advance is at most `space`, which needs advances that never
    // decrease. With advances 10, 20, 30, 40, a room of 35 and an ellipsis of 8, the space is 27
    // and the count 2; the result is 28 wide.
    std::size_t count =
        static_cast<std::size_t>(std::upper_bound(advances.begin(), advances.end(), space) - advances.begin());
    for (;;) {
      const std::size_t kept = withoutTrailingBlanks(text, ends, count);
      const double candidate = offset + (kept == 0 ? 0 : advances[kept - 1]) + ellipsisWidth;
      // The sum is checked again because rounding can push it just past the room; then one more
      // character goes. A count of 0 ends the loop in any case, so "…" comes out even where it is
      // wider than the room.
      if (count == 0 || candidate <= room) {
        std::string out(text.substr(0, kept == 0 ? 0 : ends[kept - 1]));
        out += ellipsis;
        return ClipMenuItems::Fitted{std::move(out), true};
      }
      --count;
    }
  }
};

}  // namespace

TextMetrics TextMetrics::summing(std::function<double(std::string_view text)> width) {
  TextMetrics metrics;
  metrics.width = width;
  // The lambda keeps its own copy of `width`, so the metrics may outlive the argument.
  metrics.advances = [width](std::string_view text) {
    // The characters first: measuring one may walk characters too.
    const auto characters = unicode::graphemes(text);
    std::vector<double> advances;
    advances.reserve(characters.size());
    double sum = 0;
    for (const auto character : characters) {
      sum += width(character);
      advances.push_back(sum);
    }
    return advances;
  };
  return metrics;
}

ClipMenuItems::Fitted ClipMenuItems::fitted(std::string_view text, double width, const TextMetrics& metrics) {
  // The cut depends only on the characters before it: a beginning that does not fit is cut
  // exactly as the whole text, and measuring it is cheaper.
  const double ellipsisWidth = metrics.width(ellipsis);
  if (auto cut = Measured(text, metrics, measuredCharacters).cut(width, ellipsisWidth)) return std::move(*cut);
  // Without a limit the whole text is measured, so cut() has a value and can be dereferenced.
  return *Measured(text, metrics, std::numeric_limits<std::size_t>::max()).cut(width, ellipsisWidth);
}

std::string ClipMenuItems::title(const clip::ClipItemRow& item) {
  // Tested before the preview, so that a blocked item shows the reason and not its content.
  if (item.redaction != 0) {
    const std::string reason = item.redactionReason ? *item.redactionReason : l10n::localized(textDomain, "a secret");
    return l10n::localizedFormat(textDomain, "blocked — looks like %@", {reason});
  }
  if (item.previewText && !item.previewText->empty()) return *item.previewText;
  switch (item.kind) {
    case clip::ClipKind::image: return ImageTitle::of(item.byteSize);
    case clip::ClipKind::fileURL: return l10n::localized(textDomain, "a file");
    case clip::ClipKind::color: return l10n::localized(textDomain, "a colour");
    case clip::ClipKind::filePromise: return l10n::localized(textDomain, "a promised file");
    case clip::ClipKind::text:
    case clip::ClipKind::rtf:
    case clip::ClipKind::html:
    case clip::ClipKind::url:
    case clip::ClipKind::snippet: break;
  }
  // Kinds without wording of their own end here: at 12 bytes, the kind's raw name followed by ",
  // 12 B".
  return l10n::localizedFormat(textDomain, "%@, %lld B",
                               {std::string(clip::rawValue(item.kind)), static_cast<long long>(item.byteSize)});
}

ClipMenuItems::Fitted ClipMenuItems::line(std::string_view title, std::string_view age, const TextMetrics& metrics) {
  // An age wider than titleWidth makes the room negative, which leaves "…" alone.
  return fitted(title, titleWidth - metrics.width(age), metrics);
}

std::optional<std::string> ClipMenuItems::toolTip(const clip::ClipItemRow& item, bool titleWasCut) {
  if (item.redaction != 0 || !item.previewText || item.previewText->empty()) return std::nullopt;
  const std::string& preview = *item.previewText;
  // Without the full text the preview's length decides: from 511 characters on, it is taken to
  // have been cut.
  const bool goesOn = item.searchText ? continues(preview, *item.searchText)
                                      : unicode::graphemeCount(preview) > previewLimit - 1;
  if (goesOn) return preview + std::string(ellipsis);
  if (titleWasCut) return preview;
  return std::nullopt;
}

bool ClipMenuItems::continues(std::string_view preview, std::string_view full) {
  const std::size_t shown = unicode::graphemeCount(preview);
  // A shorter preview was not cut at the limit, which spares walking the full text.
  if (shown < previewLimit) return false;
  std::size_t count = 0;
  bool blankRun = false;
  bool goesOn = false;
  unicode::forEachGrapheme(full, [&](std::string_view character) {
    if (isBlank(character)) {
      // Blanks before the first counted character are ignored.
      blankRun = count > 0;
      return true;
    }
    // A blank run counts only once a character follows it, as one space plus that character, so
    // blanks at the end add nothing. "  a  b  " counts 1 for "a" and 2 for "b", 3 in all.
    count += blankRun ? 2 : 1;
    blankRun = false;
    goesOn = count > shown;
    // Ends the walk at the first character past the preview, however long the text is.
    return !goesOn;
  });
  return goesOn;
}

std::vector<MenuRow> ClipMenuItems::rows(const std::vector<clip::ClipItemRow>& items,
                                         const std::function<std::string(const clip::ClipItemRow&)>& age,
                                         const TextMetrics& metrics, const Actions& actions) {
  const auto run = [](const std::function<void(const std::string&)>& action, const std::string& id) {
    // Action and identifier are captured by copy, since the row outlives this call. An unset
    // action still gives a row that can be clicked, but does nothing.
    return std::function<void()>([action, id] {
      if (action) action(id);
    });
  };
  const double ellipsisWidth = metrics.width(ellipsis);
  // The alternates' titles: a text before the item's title, nothing after it.
  const auto split = [](const std::string& localized) {
    // "Search: %@" splits into "Search: " and an empty rest. A translation without the placeholder
    // gets the title appended at its end.
    const auto at = localized.find("%@");
    return at == std::string::npos ? std::pair<std::string, std::string>{localized, {}}
                                   : std::pair{localized.substr(0, at), localized.substr(at + 2)};
  };
  const auto search = split(l10n::localized(textDomain, "Search: %@"));
  const auto remove = split(l10n::localized(textDomain, "Delete: %@"));
  const double searchWidth = metrics.width(search.first);
  const double removeWidth = metrics.width(remove.first);
  const auto alternate = [&](const std::pair<std::string, std::string>& parts, double partWidth,
                             const std::string& title, const Measured& measured) {
    // The shared measurement serves only when nothing follows the title; the text before it then
    // enters as an offset. Otherwise, or when the measured beginning fits but is not the whole
    // title, the composed text is measured anew.
    if (parts.second.empty()) {
      if (auto cut = measured.cut(layoutWidth, ellipsisWidth, partWidth)) return parts.first + cut->text;
    }
    return fitted(parts.first + title + parts.second, layoutWidth, metrics).text;
  };

  std::vector<MenuRow> out;
  out.reserve(items.size());
  for (const auto& item : items) {
    // `measured` below views this string, so it must not be moved or changed before both
    // alternates are built.
    const std::string title = ClipMenuItems::title(item);
    std::string time = age ? age(item) : std::string();
    // The title is measured once for its row and both alternates.
    const Measured measured(title, metrics, measuredCharacters);
    auto cut = measured.cut(titleWidth - metrics.width(time), ellipsisWidth);
    // Nothing came back because the measured beginning fits and more follows, so the whole title
    // is measured.
    if (!cut) cut = line(title, time, metrics);
    auto row = MenuRow::item(std::move(cut->text), run(actions.paste, item.id));
    // Moved only now, because measuring the room and line() above still needed it.
    row.trailing = std::move(time);
    row.symbol = std::string(glyphSymbol);
    // Only the text was moved out of `cut`; its flag is still valid here.
    if (auto tip = toolTip(item, cut->cut)) row.toolTip = std::move(*tip);

    row.submenu.reserve(4);
    row.submenu.push_back(MenuRow::item(l10n::localized(textDomain, "Paste"), run(actions.paste, item.id)));
    row.submenu.push_back(
        MenuRow::item(l10n::localized(textDomain, "View in Full…"), run(actions.viewInFull, item.id)));
    if (PanelModel::isSearchable(item)) {
      row.submenu.push_back(
          MenuRow::item(alternate(search, searchWidth, title, measured), run(actions.search, item.id)));
    }
    row.submenu.push_back(MenuRow::item(alternate(remove, removeWidth, title, measured), run(actions.remove, item.id)));
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace morvelt::app
