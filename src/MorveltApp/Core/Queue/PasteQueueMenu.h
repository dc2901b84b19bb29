#pragma once
// The paste queue's section of the status menu, as values: the entries the section shows and
// the plain rows (title, enabled, action) the status menu turns into menu items.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/Queue/PasteQueue.h"
#include "MorveltApp/Core/Queue/PasteQueueItemState.h"

namespace morvelt::app {

class PasteQueueMenu final {
 public:
  PasteQueueMenu() = delete;

  struct Entry {
    enum class Case : std::uint8_t { start, header, item, skip, finish };
    Case kind = Case::start;
    std::string text;                                          // header text, or the item's one-line excerpt
    PasteQueueItemState state = PasteQueueItemState::waiting;  // items only

    static Entry start() { return {Case::start, {}, PasteQueueItemState::waiting}; }
    static Entry header(std::string text) { return {Case::header, std::move(text), PasteQueueItemState::waiting}; }
    static Entry item(std::string text, PasteQueueItemState state) { return {Case::item, std::move(text), state}; }
    static Entry skip() { return {Case::skip, {}, PasteQueueItemState::waiting}; }
    static Entry finish() { return {Case::finish, {}, PasteQueueItemState::waiting}; }

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // What a row runs when chosen; the application maps these to the queue controller.
  enum class Action : std::uint8_t { none, start, skip, finish };

  // One menu row.
  struct Row {
    std::string title;
    bool enabled = true;
    bool isHeader = false;  // a section header
    Action action = Action::none;
    friend bool operator==(const Row&, const Row&) = default;
  };

  // Without a queue, "start" alone; otherwise the header, one item per entry with its state,
  // "skip" while an entry is pending, and "finish". `excerpts` maps an item to its text (made
  // one line and cut to 40 characters here; an item without one shows "…").
  static std::vector<Entry> entries(const std::optional<PasteQueue>& queue,
                                    const std::map<std::string, std::string>& excerpts);

  // "Queue · recording" for a recording queue that has pasted nothing, else "Queue · N of M".
  static std::string header(const PasteQueue& queue);

  // The menu rows, one per entry, in order.
  static std::vector<Row> rows(const std::vector<Entry>& entries);

  // A one-line excerpt: every character that is a line break becomes " ⏎ "; a result longer
  // than `limit` characters keeps its first `limit` characters followed by "…".
  static std::string excerpt(std::string_view text, std::size_t limit);
};

std::ostream& operator<<(std::ostream& os, const PasteQueueMenu::Entry& entry);
std::ostream& operator<<(std::ostream& os, const PasteQueueMenu::Row& row);

}  // namespace morvelt::app
