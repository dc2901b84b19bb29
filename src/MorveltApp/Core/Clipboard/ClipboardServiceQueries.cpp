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
  auto m = machinery_;
  if (!m) {
    reply({});
    return;
  }
  onStore<std::vector<clip::KnownSource>>(
      m, [limit](Machinery& running) { return running.store->knownSources(limit); },
      [reply](Result<std::vector<clip::KnownSource>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::vector<clip::KnownSource>{});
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
