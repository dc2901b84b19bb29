// The clipboard service's upkeep: retention sweeps, per-application capture rules, the icons of
// source applications, and how much room the history takes.

#include <system_error>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/ClipboardServiceMachinery.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"

namespace morvelt::app {
namespace {

void call(const std::function<void()>& done) {
  if (done) done();
}

}  // namespace

// ---- Retention ------------------------------------------------------------------------------

void ClipboardService::sweep(Done done) { sweepPass(true, std::move(done)); }

void ClipboardService::sweepPass(bool announce, Done done) {
  auto m = machinery_;
  if (!m) {
    call(done);
    return;
  }
  onUpkeep<clip::SweepReport>(
      m, [at = now()](Machinery& running) { return running.sweeper->sweep(at); },
      [this, m, announce, done](Result<clip::SweepReport, ClipboardFailure> swept) {
        clip::SweepReport report;
        if (swept) {
          report = swept.value();
          DiagnosticLog::write(LogLine("clipboard.swept", {LogField("tombstoned", report.tombstoned),
                                                           LogField("blobsDeleted", report.blobsDeleted),
                                                           LogField("bytesReclaimed", report.bytesReclaimed)}),
                               DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::info);
        } else {
          DiagnosticLog::write(LogLine("clipboard.sweepFailed", {LogField::failure("error", swept.error().kind)}),
                               DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::error);
        }
        // The pass may have removed rows the menu shows, a failed one too (its caps commit before
        // the steps after them): the event reloads them in turn.
        if (announce && machinery_ == m) m->monitor->events().push(clip::ClipCoreEvent::swept(report));
        call(done);
      });
}

void ClipboardService::applyRetention(const clip::RetentionPolicy& policy, Done done) {
  auto m = machinery_;
  if (!m) {
    call(done);
    return;
  }
  // The sweeper lives on the upkeep queue: its policy changes there, between passes.
  onUpkeep<bool>(
      m,
      [policy](Machinery& running) {
        running.sweeper->policy = policy;
        return true;
      },
      [this, done](Result<bool, ClipboardFailure>) { sweep(done); });
}

// ---- Capture rules ---------------------------------------------------------------------------

void ClipboardService::setCapture(bool capture, const std::string& bundleID, Done done) {
  auto m = machinery_;
  if (!m) {
    call(done);
    return;
  }
  onStore<std::set<std::string>>(
      m,
      [capture, bundleID, at = now()](Machinery& running) {
        running.store->setCapture(capture, bundleID, at);
        std::set<std::string> never = running.store->neverCaptured();
        running.monitor->setDeniedApplications(never);
        return never;
      },
      [this, done](Result<std::set<std::string>, ClipboardFailure> never) {
        if (never) {
          neverCapture_ = std::move(never).value();
          if (onChange_) onChange_();
        } else {
          DiagnosticLog::write(LogLine("clipboard.appRuleFailed", {LogField::failure("error", never.error().kind)}),
                               DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::error);
        }
        call(done);
      });
}

// ---- Icons -------------------------------------------------------------------------------------

void ClipboardService::sourceIcon(const std::string& itemID, Done done) {
  auto m = machinery_;
  if (!m) {
    call(done);
    return;
  }
  onStore<std::optional<std::string>>(
      m, [itemID](Machinery& running) { return running.store->mostRecentSourceBundle(itemID); },
      [this, done](Result<std::optional<std::string>, ClipboardFailure> bundle) {
        if (bundle && bundle.value()) {
          keepIcon(*bundle.value(), done);
        } else {
          call(done);
        }
      });
}

void ClipboardService::keepIcon(const std::string& bundleID, Done done) {
  auto m = machinery_;
  if (!m || !iconsChecked_.insert(bundleID).second) {
    call(done);
    return;
  }
  onStore<std::optional<std::int64_t>>(
      m, [bundleID](Machinery& running) { return running.store->iconUpdatedAt(bundleID); },
      [this, bundleID, done](Result<std::optional<std::int64_t>, ClipboardFailure> updated) {
        const std::int64_t at = now();
        // A failed look-up counts as no stored icon.
        if (updated && updated.value() && at - *updated.value() < iconAgeLimitMS) {
          call(done);
          return;
        }
        auto png = environment_.icons.png(bundleID);
        // An icon not drawn in time (a busy desktop) is asked for again with the next copy
        // from the application, not left out for the service's life.
        if (!png && environment_.icons.stillComing(bundleID)) iconsChecked_.erase(bundleID);
        auto running = machinery_;
        if (!png || !running) {
          call(done);
          return;
        }
        onStore<bool>(
            running,
            [png = std::move(*png), bundleID, at](Machinery& store) {
              store.store->storeIcon(png, bundleID, at);
              return true;
            },
            [done](Result<bool, ClipboardFailure>) { call(done); });
      });
}

void ClipboardService::backfillIcons() {
  auto m = machinery_;
  if (!m) return;
  const std::uint64_t changes = sourcesChanges_;
  onUpkeep<std::vector<clip::KnownSource>>(
      m, [](Machinery& running) { return running.store->knownSources(backfillBreadth); },
      [this, changes](Result<std::vector<clip::KnownSource>, ClipboardFailure> sources) {
        if (!sources) return;
        // The panel's pills read the same list.
        if (!readingSources_) {
          sources_ = sources.value();
          sourcesRead_ = changes;
        }
        backfillNext(std::make_shared<std::vector<clip::KnownSource>>(std::move(sources).value()), 0);
      });
}

void ClipboardService::backfillNext(std::shared_ptr<std::vector<clip::KnownSource>> sources, std::size_t index) {
  // A stopped service passes over the sources that are left.
  if (index >= sources->size() || !machinery_) return;
  keepIcon((*sources)[index].bundleID, [this, sources, index] {
    // Other main-thread work runs before the next source.
    toMain([this, sources, index] { backfillNext(sources, index + 1); });
  });
}

// ---- Usage -------------------------------------------------------------------------------------

std::int64_t ClipboardService::databaseByteSize(const std::filesystem::path& folder) {
  std::int64_t total = 0;
  for (const char* name : {"clip.db", "clip.db-wal", "clip.db-shm"}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(folder / name, error);
    if (!error) total += static_cast<std::int64_t>(size);
  }
  return total;
}

void ClipboardService::usage(Reply<std::optional<Usage>> reply) {
  auto m = machinery_;
  if (!m || !state_.isRunning()) {
    reply(std::nullopt);
    return;
  }
  onStore<Usage>(
      m,
      [folder = supportDirectory_](Machinery& running) {
        return Usage{running.store->liveItemCount(), databaseByteSize(folder)};
      },
      [reply](Result<Usage, ClipboardFailure> counted) {
        reply(counted ? std::optional(counted.value()) : std::nullopt);
      });
}

}  // namespace morvelt::app
