// The clipboard service's queries for the history panel, the status menu and the paste queue:
// rows, known sources, previews, texts, the accepted clipboard text, excerpts and existence.
// Every query answers a service that is not running, or a failing store, with its empty answer.

#include "ClipCore/ClipKindFilter.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/ClipboardServiceMachinery.h"

namespace morvelt::app {

void ClipboardService::rows(const std::string& query, PanelTypeFilter filter, const std::optional<std::string>& source,
                            Reply<std::vector<clip::ClipItemRow>> reply) {
  auto m = machinery_;
  if (!m) {
    reply({});
    return;
  }
  const clip::ClipSearch search(expander ? expander : std::make_shared<clip::IdentityQueryExpander>(),
                                searchVariantLimit, searchTermLimit);
  // The filter's kinds are part of the query, so the limit counts only rows of those kinds.
  const clip::ClipKindFilter kept{kinds(filter)};
  onStore<std::vector<clip::ClipItemRow>>(
      m,
      [plan = search.matchPlan(query), kept, source](Machinery& running) {
        return running.store->search(plan, rowLimit, kept, source);
      },
      [reply](Result<std::vector<clip::ClipItemRow>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::vector<clip::ClipItemRow>{});
      });
}

void ClipboardService::knownSources(std::int64_t limit, Reply<std::vector<clip::KnownSource>> reply) {
  if (!machinery_) {
    reply({});
    return;
  }
  // The list read since the last change of the history answers at once; otherwise the request
  // waits for a new read, which never holds up the rows, searches and pastes on the store queue.
  if (sources_ && sourcesRead_ == sourcesChanges_ && limit <= backfillBreadth) {
    auto found = *sources_;
    if (limit >= 0 && found.size() > static_cast<std::size_t>(limit)) found.resize(static_cast<std::size_t>(limit));
    reply(std::move(found));
    return;
  }
  sourcesWaiting_.emplace_back(limit, std::move(reply));
  readSources();
}

void ClipboardService::readSources() {
  auto m = machinery_;
  if (!m || readingSources_) return;
  readingSources_ = true;
  const std::uint64_t changes = sourcesChanges_;
  onUpkeep<std::vector<clip::KnownSource>>(
      m, [](Machinery& running) { return running.store->knownSources(backfillBreadth); },
      [this, changes](Result<std::vector<clip::KnownSource>, ClipboardFailure> found) {
        readingSources_ = false;
        if (found) {
          sources_ = std::move(found).value();
          sourcesRead_ = changes;
        }
        auto waiting = std::move(sourcesWaiting_);
        sourcesWaiting_.clear();
        for (auto& [limit, reply] : waiting) {
          auto answer = found && sources_ ? *sources_ : std::vector<clip::KnownSource>{};
          if (limit >= 0 && answer.size() > static_cast<std::size_t>(limit)) {
            answer.resize(static_cast<std::size_t>(limit));
          }
          reply(std::move(answer));
        }
        // The history changed during the read: those who asked since get a newer one.
        if (sourcesRead_ != sourcesChanges_ && !sourcesWaiting_.empty()) readSources();
      });
}

void ClipboardService::preview(const std::string& itemID, Reply<Preview> reply) {
  auto m = machinery_;
  if (!m) {
    reply(Preview::unavailable());
    return;
  }
  onStore<Preview>(
      m, [itemID](Machinery& running) { return previewOf(running.store->payload(itemID)); },
      [reply](Result<Preview, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : Preview::unavailable());
      });
}

void ClipboardService::text(const std::string& itemID, Reply<std::optional<std::string>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(std::nullopt);
    return;
  }
  onStore<std::optional<std::string>>(
      m, [itemID](Machinery& running) { return plainText(running.store->payload(itemID)); },
      [reply](Result<std::optional<std::string>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::nullopt);
      });
}

void ClipboardService::acceptedClipboardText(Reply<std::optional<std::string>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(std::nullopt);
    return;
  }
  onStore<std::optional<std::string>>(
      m,
      [](Machinery& running) -> std::optional<std::string> {
        const auto accepted = running.monitor->acceptedItemID();
        if (!accepted) return std::nullopt;
        const auto item = running.store->item(*accepted);
        if (!item || !isTextLike(item->kind)) return std::nullopt;
        auto found = plainText(running.store->payload(*accepted));
        if (!found) return std::nullopt;
        // Another copy accepted while the text was read makes it stale.
        if (running.monitor->acceptedItemID() != accepted) return std::nullopt;
        return found;
      },
      [reply](Result<std::optional<std::string>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::nullopt);
      });
}

void ClipboardService::excerpt(const std::string& itemID, Reply<std::optional<std::string>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(std::nullopt);
    return;
  }
  onStore<std::optional<std::string>>(
      m,
      [itemID](Machinery& running) -> std::optional<std::string> {
        const auto item = running.store->item(itemID);
        if (!item || item->deleted) return std::nullopt;
        return rowTitle(*item);
      },
      [reply](Result<std::optional<std::string>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::nullopt);
      });
}

void ClipboardService::exists(const std::string& itemID, Reply<std::optional<bool>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(std::nullopt);
    return;
  }
  onStore<bool>(
      m,
      [itemID](Machinery& running) {
        const auto item = running.store->item(itemID);
        return item && !item->deleted;
      },
      [reply](Result<bool, ClipboardFailure> found) {
        reply(found ? std::optional<bool>(found.value()) : std::nullopt);
      });
}

}  // namespace morvelt::app
