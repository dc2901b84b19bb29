// The clipboard service's answers to the history panel's long list: pages of rows (each row
// titled and timed off the main thread), the queue view's rows, thumbnails and icons.

#include <map>

#include "ClipCore/ClipKindFilter.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/ClipboardServiceMachinery.h"
#include "MorveltApp/Core/Clipboard/RowTimeFormatter.h"

namespace morvelt::app {

PanelRow ClipboardService::panelRowOf(const clip::ClipListRow& row, const RowTimeFormatter& times,
                                      std::shared_ptr<const PanelRow::Source> source) {
  clip::ClipItemRow titled;
  titled.kind = row.kind;
  titled.previewText = row.previewText;
  titled.byteSize = row.byteSize;
  titled.redaction = row.redaction;
  titled.redactionReason = row.redactionReason;
  PanelRow out;
  out.rowid = row.rowid;
  out.id = row.id;
  out.kind = row.kind;
  out.createdAt = row.createdAt;
  out.useCount = row.useCount;
  out.redaction = row.redaction;
  out.pinned = row.pinned;
  out.hasThumbnail = row.hasThumbnail;
  out.title = PanelRow::cutTitle(rowTitle(titled));
  out.time = times.format(row.createdAt);
  out.source = std::move(source);
  return out;
}

PanelRow ClipboardService::panelRowOf(const clip::ClipItemRow& row, const RowTimeFormatter& times) {
  PanelRow out;
  out.rowid = row.rowid;
  out.id = row.id;
  out.kind = row.kind;
  out.createdAt = row.createdAt;
  out.useCount = row.useCount;
  out.redaction = row.redaction;
  out.pinned = row.pinned;
  out.hasThumbnail = row.thumbBlob.has_value();
  out.title = PanelRow::cutTitle(rowTitle(row));
  out.time = times.format(row.createdAt);
  return out;
}

void ClipboardService::rowPage(const RowPageRequest& request, Reply<std::optional<PanelRowPage>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(PanelRowPage{});
    return;
  }
  const clip::ClipSearch search(expander ? expander : std::make_shared<clip::IdentityQueryExpander>(),
                                searchVariantLimit, searchTermLimit);
  onStore<std::optional<PanelRowPage>>(
      m,
      [request, plan = search.matchPlan(request.query), kept = clip::ClipKindFilter{kinds(request.filter)},
       locale = interfaceLocale()](Machinery& running) -> std::optional<PanelRowPage> {
        if (request.latest && request.latest->load() != request.generation) return std::nullopt;
        const auto listed = running.store->listPage(plan, request.limit, kept, request.source, request.after);
        const RowTimeFormatter times(locale, {}, request.nowMS);
        // The rows of a page share their sources.
        std::map<std::pair<std::string, std::optional<std::string>>, std::shared_ptr<const PanelRow::Source>> sources;
        PanelRowPage page;
        page.next = listed.next;
        page.rows.reserve(listed.rows.size());
        for (const auto& row : listed.rows) {
          std::shared_ptr<const PanelRow::Source> source;
          if (row.sourceBundleID) {
            auto& shared = sources[{*row.sourceBundleID, row.sourceAppName}];
            if (!shared) {
              shared =
                  std::make_shared<const PanelRow::Source>(PanelRow::Source{*row.sourceBundleID, row.sourceAppName});
            }
            source = shared;
          }
          page.rows.push_back(panelRowOf(row, times, std::move(source)));
        }
        return page;
      },
      [reply](Result<std::optional<PanelRowPage>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::optional(PanelRowPage{}));
      });
}

void ClipboardService::panelRow(const std::string& itemID, std::int64_t nowMS, Reply<std::optional<PanelRow>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(std::nullopt);
    return;
  }
  onStore<std::optional<PanelRow>>(
      m,
      [itemID, nowMS, locale = interfaceLocale()](Machinery& running) -> std::optional<PanelRow> {
        const auto item = running.store->item(itemID);
        if (!item || item->deleted) return std::nullopt;
        auto row = panelRowOf(*item, RowTimeFormatter(locale, {}, nowMS));
        if (const auto bundle = running.store->mostRecentSourceBundle(itemID)) {
          std::optional<std::string> name;
          for (const auto& source : running.store->sources(itemID)) {
            if (source.bundleID == *bundle) name = source.appName;
          }
          row.source = std::make_shared<const PanelRow::Source>(PanelRow::Source{*bundle, std::move(name)});
        }
        return row;
      },
      [reply](Result<std::optional<PanelRow>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::nullopt);
      });
}

void ClipboardService::thumbnail(const std::string& itemID, Reply<std::optional<clip::Bytes>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(std::nullopt);
    return;
  }
  onStore<std::optional<clip::Bytes>>(
      m, [itemID](Machinery& running) { return running.store->thumbnail(itemID); },
      [reply](Result<std::optional<clip::Bytes>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::nullopt);
      });
}

void ClipboardService::sourceIcon(const std::string& bundleID, Reply<std::optional<clip::Bytes>> reply) {
  auto m = machinery_;
  if (!m) {
    reply(std::nullopt);
    return;
  }
  onStore<std::optional<clip::Bytes>>(
      m, [bundleID](Machinery& running) { return running.store->icon(bundleID); },
      [reply](Result<std::optional<clip::Bytes>, ClipboardFailure> found) {
        reply(found ? std::move(found).value() : std::nullopt);
      });
}

}  // namespace morvelt::app
