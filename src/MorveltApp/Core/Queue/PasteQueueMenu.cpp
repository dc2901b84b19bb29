/*
 * Turns a paste queue into menu data in two steps: entries() decides which entries exist and their
 * state, then rows() gives each one its final text, enabled flag and action. The text of an item
 * is cut by excerpt() in the first step, so rows() only puts a mark in front of it. The functions
 * keep no state, and the stream operators print both kinds of value in a compact form.
 */
#include "MorveltApp/Core/Queue/PasteQueueMenu.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

// The limit of a menu row's excerpt.
constexpr std::size_t menuExcerptLimit = 40;

// The range 0x0A to 0x0D takes in line feed, vertical tab, form feed and carriage return; the
// others are next line, line separator and paragraph separator.
bool isLineBreak(char32_t scalar) noexcept {
  return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

}  // namespace

std::string PasteQueueMenu::excerpt(std::string_view text, std::size_t limit) {
  std::string line;
  line.reserve(text.size());
  // Walking by grapheme makes a CR LF pair one character, so a Windows line end gives one " ⏎ "
  // and not two.
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    const auto first = unicode::firstScalar(character);
    if (first && isLineBreak(*first)) {
      line += " ⏎ ";
    } else {
      line.append(character);
    }
    return true;
  });
  // The limit counts the replaced text, where each break takes three characters: "a\nb" becomes "a
  // ⏎ b", five characters, and with limit 3 it ends as "a ⏎…". The ellipsis comes on top of the
  // limit.
  if (unicode::graphemeCount(line) <= limit) return line;
  line.resize(unicode::graphemePrefixBytes(line, limit));
  return line + "…";
}

std::string PasteQueueMenu::header(const PasteQueue& queue) {
  // The recording title gives way to the count as soon as the next position moves off 0, even
  // while recording goes on.
  if (queue.recording && queue.next == 0) return l10n::localized(textDomain, "Queue · recording");
  return l10n::localizedFormat(textDomain, "Queue · %lld of %lld",
                               {static_cast<long long>(queue.next), static_cast<long long>(queue.count())});
}

std::vector<PasteQueueMenu::Entry> PasteQueueMenu::entries(const std::optional<PasteQueue>& queue,
                                                           const std::map<std::string, std::string>& excerpts) {
  if (!queue) return {Entry::start()};
  std::vector<Entry> out;
  // Three more than the items: header, skip and finish.
  out.reserve(queue->items.size() + 3);
  out.push_back(Entry::header(header(*queue)));
  for (int position = 0; position < queue->count(); ++position) {
    // An item without an excerpt still gets its entry, so positions in the menu match those in the
    // queue.
    const auto found = excerpts.find(queue->items[static_cast<std::size_t>(position)]);
    std::string text = found == excerpts.end() ? std::string("…") : excerpt(found->second, menuExcerptLimit);
    out.push_back(Entry::item(std::move(text), pasteQueueItemState(position, queue->next)));
  }
  if (queue->hasPending()) out.push_back(Entry::skip());
  out.push_back(Entry::finish());
  return out;
}

std::vector<PasteQueueMenu::Row> PasteQueueMenu::rows(const std::vector<Entry>& entries) {
  std::vector<Row> out;
  out.reserve(entries.size());
  for (const Entry& entry : entries) {
    switch (entry.kind) {
      case Entry::Case::start:
        out.push_back({l10n::localized(textDomain, "Start the queue"), true, false, Action::start});
        break;
      case Entry::Case::header: out.push_back({entry.text, false, true, Action::none}); break;
      case Entry::Case::item:
        // No item row carries an action; the mark and the enabled flag alone tell the three states
        // apart.
        switch (entry.state) {
          case PasteQueueItemState::pasted: out.push_back({"✓ " + entry.text, false, false, Action::none}); break;
          case PasteQueueItemState::next: out.push_back({"▸ " + entry.text, true, false, Action::none}); break;
          case PasteQueueItemState::waiting: out.push_back({entry.text, true, false, Action::none}); break;
        }
        break;
      case Entry::Case::skip:
        out.push_back({l10n::localized(textDomain, "Skip the next"), true, false, Action::skip});
        break;
      case Entry::Case::finish:
        out.push_back({l10n::localized(textDomain, "Finish the queue"), true, false, Action::finish});
        break;
    }
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const PasteQueueMenu::Entry& entry) {
  using C = PasteQueueMenu::Entry::Case;
  switch (entry.kind) {
    case C::start: return os << "start";
    case C::header: return os << "header(" << entry.text << ')';
    case C::item: return os << "item(" << entry.text << ", " << entry.state << ')';
    case C::skip: return os << "skip";
    case C::finish: return os << "finish";
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const PasteQueueMenu::Row& row) {
  // Indexed by the numeric value of Action, so the names must stay in the order in which that enum
  // declares them.
  static constexpr const char* actions[] = {"none", "start", "skip", "finish"};
  return os << '"' << row.title << '"' << (row.enabled ? "" : " disabled") << (row.isHeader ? " header" : "")
            << " action " << actions[static_cast<int>(row.action)];
}

}  // namespace morvelt::app
