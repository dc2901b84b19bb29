// The clipboard service's life cycle, its handling of the monitor's events, pasting and
// editing. Its queries are in ClipboardServiceQueries.cpp, its upkeep (retention, capture rules,
// icons, usage) in ClipboardServiceUpkeep.cpp, the texts of rows in ClipboardServiceRows.cpp.

#include "MorveltApp/Core/Clipboard/ClipboardService.h"

#include "MorveltApp/Core/Clipboard/ClipboardServiceMachinery.h"
#include "MorveltApp/Core/Failures/FailureText.h"

#include <unistd.h>

#include <charconv>
#include <mutex>

#include "ClipCore/CaptureGate.h"
#include "ClipCore/RepresentationSelector.h"
#include "ClipCore/SecretFilter.h"
#include "KeyTapCore/EventTag.h"
#include "MorveltApp/Core/Clipboard/PasteChord.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"

namespace morvelt::app {

using clip::ClipCoreEvent;

// The handling of the monitor's events: one at a time, in the stream's order.
struct ClipboardService::EventPump {
  // Touched on the main thread alone. It is set when an event is taken and cleared by that event's
  // completion, so it stays set across the queued look-ups and listings in between, not just for
  // the length of one call.
  bool handling = false;
};

// The layout in use, as the main thread last saw it, for the paste-key look-up on the paste
// queue.
struct ClipboardService::LayoutSlot {
  // The main thread writes the slot just before it queues a paste, and the paste queue reads it,
  // so both sides take this lock.
  std::mutex mutex;
  std::optional<layout::LayoutTable> table;

  // An absent value clears the slot, so a layout that has become unknown is not looked up in an
  // old table.
  void set(std::optional<layout::LayoutTable> value) {
    std::lock_guard lock(mutex);
    table = std::move(value);
  }
  // Returns a copy holding no table or one, so the caller can search it after the lock is released
  // while the main thread sets the next.
  std::vector<layout::LayoutTable> tables() {
    std::lock_guard lock(mutex);
    if (!table) return {};
    return {*table};
  }
};

// What a start opens off the main thread.
struct ClipboardService::Opened {
  std::shared_ptr<clip::ClipDatabase> database;
  std::shared_ptr<clip::BlobStore> blobs;
  std::shared_ptr<clip::ClipStore> store;
  // Read along with the opening, so the main thread can hand the monitor its block list before the
  // first poll without another trip to the store.
  std::set<std::string> neverCapture;
};

namespace {

// What kind of thing a copy was, as the status line names it.
std::string kindWord(clip::ClipKind kind) {
  // There is no default label, so the compiler can warn when a new kind has no word. The return
  // after the switch is for a value outside the enumerators and shows the raw name untranslated.
  switch (kind) {
    case clip::ClipKind::text: return l10n::localized(textDomain, "text");
    case clip::ClipKind::rtf: return l10n::localized(textDomain, "formatted text");
    case clip::ClipKind::html: return l10n::localized(textDomain, "web text");
    case clip::ClipKind::image: return l10n::localized(textDomain, "image");
    case clip::ClipKind::fileURL:
    case clip::ClipKind::filePromise: return l10n::localized(textDomain, "file");
    case clip::ClipKind::url: return l10n::localized(textDomain, "link");
    case clip::ClipKind::color: return l10n::localized(textDomain, "colour");
    case clip::ClipKind::snippet: return l10n::localized(textDomain, "snippet");
  }
  return std::string(clip::rawValue(kind));
}

// Completions are optional across the service. Calling an empty std::function throws
// std::bad_function_call, so they are called through here.
void call(const std::function<void()>& done) {
  if (done) done();
}

// The buffer starts zeroed and gethostname is told it is one byte shorter, because a truncated
// name need not come back terminated. A failed call or an empty name gives "Linux".
std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
  return "Linux";
}

// One field of a monitor's record in the log's vocabulary: a word of the monitor's own (an
// operation, a kind, a failure, a rule, a detector), a count, or a process the log names by its
// application id. A field the monitor never writes is left out.
std::optional<LogField> monitorField(std::string_view key, const std::string& value) {
  // Accepts a value only when all of it is a number: "250" gives 250, while "250ms" stops at the
  // "m" and, like an empty value, gives nothing, so the field is left out.
  const auto number = [&]() -> std::optional<std::int64_t> {
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return n;
  };
  if (key == "operation") {
    // The record's text is compared with the known names and the log gets the matching constant,
    // never the text itself. A value that matches none falls through to the end and is dropped,
    // and the kind, reason and detector fields work the same way.
    for (auto operation :
         {clip::StoreOperation::insert, clip::StoreOperation::insertRedacted, clip::StoreOperation::touch}) {
      if (value == clip::rawValue(operation)) return LogField::caseName("operation", operation);
    }
  } else if (key == "kind") {
    if (auto kind = clip::clipKind(value)) return LogField::caseName("kind", *kind);
  } else if (key == "error") {
    // Unlike the other fields, an unknown error is not dropped but logged as `other`.
    auto failure = ClipboardFailure::Case::other;
    // The loop walks the enumerators by number, which needs them to run from 0 without gaps and
    // `other` to stay the last: a case added after it would never be found here.
    for (int c = 0; c <= static_cast<int>(ClipboardFailure::Case::other); ++c) {
      if (value == caseName(static_cast<ClipboardFailure::Case>(c))) failure = static_cast<ClipboardFailure::Case>(c);
    }
    return LogField::failure("error", failure);
  } else if (key == "reason") {
    if (value == "nothingWorthStoring") return LogField::word("reason", "nothingWorthStoring");
    if (value == "nothingOffered") return LogField::word("reason", "nothingOffered");
    if (value == "nothingRead") return LogField::word("reason", "nothingRead");
    if (value == "tooLarge") return LogField::word("reason", "tooLarge");
    if (value == "stopped") return LogField::word("reason", "stopped");
    // The verdicts listed are the ones logged as a reason. A record that names another one, such
    // as `abortSelfWrite`, is still written, but without this field.
    for (auto verdict : {clip::GateVerdict::Case::abortMarker, clip::GateVerdict::Case::abortDeniedApp,
                         clip::GateVerdict::Case::abortNoPermission, clip::GateVerdict::Case::abortRemoteClipboard}) {
      if (value == clip::caseName(verdict)) return LogField::caseName("reason", verdict);
    }
  } else if (key == "detector") {
    for (auto detector : clip::allDetectorIDSet()) {
      if (value == clip::rawValue(detector)) return LogField::caseName("detector", detector);
    }
  } else if (key == "stored") {
    // Any value but "true" is logged as false, so this field is never dropped for being malformed.
    return LogField("stored", value == "true");
  } else if (key == "pid") {
    if (auto pid = number()) return LogField::app("app", static_cast<std::int32_t>(*pid));
  } else if (key == "missed") {
    if (auto n = number()) return LogField("missed", *n);
  } else if (key == "heldMs") {
    if (auto n = number()) return LogField("heldMs", *n);
  } else if (key == "pattern") {
    if (auto n = number()) return LogField("pattern", *n);
  }
  return std::nullopt;
}

// The monitor's own records (a copy gone before it was read, refused or blocked, a store that
// failed, a user pattern out of time, a copy whose reading a stop cut short), each under its own
// name with its own fields.
void logMonitorRecord(const clip::ClipLogRecord& record) {
  // This list decides what reaches the log: a record whose event is not in it is discarded without
  // a trace, so a new monitor event needs an entry here as well as its fields in `monitorField`.
  static constexpr LogLiteral events[] = {
      "clipboard.ownerGone",   "clipboard.refused",         "clipboard.blocked", "clipboard.captureFailed",
      "clipboard.touchFailed", "clipboard.patternTimedOut", "clipboard.dropped"};
  std::vector<LogField> fields;
  for (const auto& [key, value] : record.fields) {
    if (auto field = monitorField(key, value)) fields.push_back(std::move(*field));
  }
  const auto level = record.level == clip::ClipLogRecord::Level::error ? DiagnosticLog::Level::error
                                                                       : DiagnosticLog::Level::info;
  // The fields are moved into the line at the first match, so the loop has to return there and not
  // go on with an emptied vector.
  for (const LogLiteral event : events) {
    if (record.event == event.view()) {
      DiagnosticLog::write(LogLine(event, std::move(fields)), DiagnosticLog::Channel::clipboard, level);
      return;
    }
  }
}

std::string verdictText(const clip::GateVerdict& verdict) {
  using C = clip::GateVerdict::Case;
  // A verdict without a payload gives an empty text here, so the format calls below have their
  // argument in either case.
  const std::string payload = verdict.payload.value_or("");
  switch (verdict.kind) {
    case C::abortMarker: return l10n::localizedFormat(textDomain, "the source marked it private (%@)", {payload});
    case C::abortDeniedApp:
      return l10n::localizedFormat(textDomain, "the application is on the block list (%@)", {payload});
    case C::abortSelfWrite: return l10n::localized(textDomain, "our own paste");
    case C::abortNoPermission: return l10n::localized(textDomain, "no permission to read the clipboard");
    case C::abortRemoteClipboard:
      return l10n::localized(textDomain, "the clipboard came from another computer — not stored");
    case C::proceed: return "—";
  }
  return "—";
}

}  // namespace

// ---- Creation --------------------------------------------------------------------------------

ClipboardService::ClipboardService(ClipboardEnvironment environment, std::string selfBundleID,
                                   std::function<void()> onChange)
    : expander(std::make_shared<clip::IdentityQueryExpander>()),
      activeLayout([] { return std::optional<layout::LayoutTable>(); }),
      onCopied([](const std::string&) {}),
      onDeleted([](const std::string&) {}),
      retention([] { return defaultRetention(); }),
      environment_(std::move(environment)),
      selfBundleID_(std::move(selfBundleID)),
      onChange_(std::move(onChange)),
      supportDirectory_(environment_.supportDirectory.empty() ? paths::applicationSupport()
                                                              : environment_.supportDirectory),
      attributor_(
          selfBundleID_, [&clock = environment_.clock] { return clock.uptimeSeconds(); }, environment_.front),
      layout_(std::make_shared<LayoutSlot>()) {}

ClipboardService::~ClipboardService() {
  // Closed first, as the keyring queue posts its answer through a copy of this hop and may still
  // be waiting for the keyring while the service goes away.
  hop_.close();
  // Expires the weak tokens carried by tasks already posted to the main loop, so they return
  // before they touch the destroyed object. The check is made without taking a lock on the token,
  // so it holds only when this reset and those tasks run on the same thread.
  alive_.reset();
  // The observer goes before the monitor stops: an event sent during the stop would otherwise
  // still call into this object.
  if (machinery_) machinery_->monitor->events().setObserver({});
  if (machinery_) machinery_->monitor->stop();
  attributor_.stop();
  // The queues finish their work while the machinery still exists; the machinery goes after.
}

std::int64_t ClipboardService::now() const { return environment_.clock.wallMilliseconds(); }

void ClipboardService::toMain(std::function<void()> task) {
  // A task that comes up after the service is gone is dropped silently, so a reply it carries is
  // then never called. Callers must not wait for one across the service's destruction.
  environment_.mainLoop.post([alive = std::weak_ptr<int>(alive_), task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

Result<clip::StorageCredentials, ClipboardFailure> ClipboardService::secrets(clip::KeychainStore& keychain,
                                                                             const clip::KeyedFiles& files,
                                                                             const std::filesystem::path& lockFile) {
  // Both calls may throw, and an exception must not leave the queue's task, so it becomes a result
  // here. The key comes first: when it cannot be had, the device identity is neither read nor
  // created.
  try {
    clip::StorageCredentials credentials;
    credentials.hexKey = clip::DatabaseKey::loadOrCreate(keychain, clip::SystemKeychain::service, files, lockFile);
    credentials.deviceID = clip::DeviceIdentity::current(keychain, clip::SystemKeychain::service, lockFile);
    return credentials;
  } catch (const std::exception& failure) {
    return fail(ClipboardFailure::of(failure));
  }
}

// ---- Start and stop --------------------------------------------------------------------------

void ClipboardService::start(Done done) {
  // A call in any state but off, or while an opening is under way, completes at once: `done` then
  // does not mean that the store is open. After a failure this does nothing, and `retry` is the
  // way on.
  if (state_.kind != State::Case::off || starting_) {
    call(done);
    return;
  }
  open(std::move(done));
}

void ClipboardService::retry(Done done) {
  // The counterpart of `start` for the failed state. The state stays failed until the new attempt
  // ends, so `starting_` is what keeps a second call from opening twice.
  if (state_.kind != State::Case::failed || starting_) {
    call(done);
    return;
  }
  open(std::move(done));
}

void ClipboardService::open(Done done) {
  starting_ = true;
  // Carried through both queues and compared in `opened`. When 3 is captured here and a stop
  // raises the counter to 4 meanwhile, the late result is recognised as stale and its files are
  // closed again.
  const std::uint64_t generation = generation_;
  // The settings for the opening are gathered on the calling thread, with their fallbacks, so the
  // queues work on their own copy of them. The time is that of the request, not of the moment the
  // keyring answers.
  OpenRequest request{
      environment_.keychain,
      environment_.keyLockFile.empty() ? clip::DatabaseKey::defaultLockFile() : environment_.keyLockFile,
      supportDirectory_,
      environment_.appBuild.empty() ? std::string("0") : environment_.appBuild,
      environment_.deviceName.empty() ? hostName() : environment_.deviceName,
      now()};
  // The keyring is read on a queue of its own, which nobody waits for long: a keyring that does
  // not answer holds up neither the store's queue nor the end of the service.
  keyringQueue_.async(
      [this, hop = hop_, alive = std::weak_ptr<int>(alive_), request = std::move(request), generation, done]() mutable {
        // Made on this queue rather than by the caller, so that even the first contact with the
        // keyring cannot block the main thread.
        std::unique_ptr<clip::KeychainStore> keychain = request.keychain ? request.keychain()
                                                                         : std::make_unique<clip::SystemKeychain>();
        auto credentials = secrets(*keychain, clip::KeyedFiles(request.folder), request.lockFile);
        // Let go here, on the queue that used it, instead of being kept until the answer has been
        // handled.
        keychain.reset();
        hop.post([this, alive, request = std::move(request), credentials = std::move(credentials), generation,
                  done]() mutable {
          // Comes before the first use of `this`: the keyring may answer after the service is
          // gone.
          if (alive.expired()) return;
          // A failure also goes through `opened`, not straight to `failStart`, so a stop made in
          // the meantime wins over it and no failed state appears after the stop.
          if (!credentials) {
            opened(fail(credentials.error()), generation, done);
            return;
          }
          openStore(std::move(request), std::move(credentials).value(), generation, std::move(done));
        });
      });
}

void ClipboardService::openStore(OpenRequest request, clip::StorageCredentials credentials, std::uint64_t generation,
                                 Done done) {
  // The files are opened on the queue that later runs the queries, so work queued behind this task
  // finds the opening finished.
  storeQueue_.async([this, alive = std::weak_ptr<int>(alive_), request = std::move(request),
                     credentials = std::move(credentials), generation, done] {
    // A local function, so each early return and each exception ends in the one result that is
    // posted below.
    auto open = [&]() -> Result<std::shared_ptr<Opened>, ClipboardFailure> {
      // Checked before anything is opened: a stored key that is not valid hexadecimal is reported
      // as malformed, and no database file is opened or created with it.
      const auto key = crypto::SymmetricKey::fromHex(credentials.hexKey);
      if (!key) return fail(ClipboardFailure::of(clip::DatabaseKey::Failure::storedKeyIsMalformed()));
      auto opened = std::make_shared<Opened>();
      try {
        opened->database = std::make_shared<clip::ClipDatabase>(request.folder / "clip.db", credentials.hexKey,
                                                                request.appBuild, clip::ClipDatabase::Schema::clip());
        auto blobs = clip::BlobStore::open(request.folder / "Blobs", *key);
        if (!blobs) {
          // The database is open by now, so a blob folder that fails must close it before the
          // error is returned.
          opened->database->close();
          return fail(ClipboardFailure::blobFolder(blobs.error()));
        }
        opened->blobs = blobs.value();
        opened->store = std::make_shared<clip::ClipStore>(opened->database, opened->blobs, credentials.deviceID,
                                                          request.deviceName, request.at);
        opened->neverCapture = opened->store->neverCaptured();
        return opened;
      } catch (const std::exception& failure) {
        // The pointer is still null when the database's own constructor threw. It is set when a
        // later step failed, and then the file has to be closed.
        if (opened->database) opened->database->close();
        return fail(ClipboardFailure::of(failure));
      }
    };
    auto result = open();
    environment_.mainLoop.post([this, alive, result = std::move(result), generation, done]() mutable {
      // Nobody else owns the opened files once the service is gone, so they are closed right here.
      if (alive.expired()) {
        if (result) result.value()->database->close();
        return;
      }
      opened(std::move(result), generation, done);
    });
  });
}

void ClipboardService::failStart(const ClipboardFailure& failure, Done done) {
  // The state keeps the localised sentence for the user and `failure_` the bare case. Both are set
  // before `onChange_` runs, so a listener that reads them sees the failed state.
  state_ = State::failed(failure.describe());
  failure_ = failure.kind;
  std::vector<LogField> fields{LogField::failure("error", failure.kind)};
  // The log gets the case, the fault and its code, but not the sentence.
  for (auto& field : FailureText::logFields(failure.fault, failure.code)) fields.push_back(std::move(field));
  DiagnosticLog::write(
      LogLine("clipboard.failedToStart", std::move(fields)), DiagnosticLog::Channel::clipboard,
      environment_.keyringNotes ? environment_.keyringNotes->levelFor(failure.keyring()) : DiagnosticLog::Level::error);
  if (onChange_) onChange_();
  call(done);
}

void ClipboardService::opened(Result<std::shared_ptr<Opened>, ClipboardFailure> result, std::uint64_t generation,
                              Done done) {
  // `starting_` is left alone on this path: `stop` has cleared it already, and it may have been
  // set again by a newer start whose own result is still to come.
  if (generation != generation_) {
    // Stopped while opening: the files close again, after any work queued meanwhile.
    if (result) {
      storeQueue_.async([opened = result.value()] { opened->database->close(); });
    }
    call(done);
    return;
  }
  starting_ = false;
  if (!result) {
    failStart(result.error(), done);
    return;
  }
  const Opened& o = *result.value();
  neverCapture_ = o.neverCapture;
  // Read before the monitor runs, so the first change notice already carries the current access.
  accessBehavior_ = environment_.pasteboard.accessBehavior();
  // Runs before the monitor's first poll, so there is something to attribute the first copy with.
  // `stop` and the destructor end it.
  attributor_.start();

  // Shared, because each queued task keeps its own pointer: a stop can take the machinery away
  // from the service while a paste or a query is still using it.
  auto m = std::make_shared<Machinery>();
  m->database = o.database;
  m->blobs = o.blobs;
  m->store = o.store;
  m->decoder = std::make_unique<clip::RichTextExtractor>();
  // Copies are attributed from the poll's thread: the attributor is safe there. The names of
  // applications come from their desktop entries, looked up once a copy is read (a lookup may
  // wait for the icon worker, and the next copy must not).
  auto attribution = [&attributor = attributor_](double start, double end) {
    return attributor.attribution(start, end);
  };
  // The lambdas below refer to the environment's clock object and not to this local name, so they
  // stay valid after this method returns. The monitor must measure on the same uptime clock as the
  // attributor, since its start and end times are what the attributor is asked about.
  const Clock& clock = environment_.clock;
  m->monitor = std::make_unique<clip::ClipboardMonitor>(
      environment_.pasteboard, *m->store, clip::RepresentationSelector(*m->decoder), clip::CaptureGate(),
      clip::SecretFilter(clip::DetectorSet::bundled(), clip::allDetectorIDSet()), clip::CapturePolicy(), attribution,
      [&clock] { return clock.wallMilliseconds(); }, [&clock] { return clock.uptimeSeconds(); });
  // Set before the monitor starts, so not even the first copy is read without the block list.
  m->monitor->setDeniedApplications(neverCapture_);
  m->monitor->setLog(logMonitorRecord);
  m->monitor->setSourceNames([&icons = environment_.icons](clip::SourceAttribution& found) {
    // An application without an id is skipped, and one whose look-up finds nothing keeps the name
    // it came with.
    for (auto* app : {&found.primary, &found.secondary}) {
      if (*app && (*app)->bundleID) {
        if (auto name = icons.name(*(*app)->bundleID)) (*app)->name = std::move(*name);
      }
    }
  });
  // An application never captured from refuses a copy while it stands behind the clipboard:
  // its process owns it, or it is in front now (a password manager closed since is neither).
  m->monitor->setSourcePresence(
      [owner = environment_.clipboardOwner, &front = environment_.front](const clip::RunningAppRef& app) {
        // A pid of 0 stands for an unknown process, so the owner test is skipped for it. When the
        // owner is known but is another process, the front application is still tried below.
        if (owner != nullptr && app.pid > 0) {
          if (const auto pid = owner->ownerPID(); pid && *pid == app.pid) return true;
        }
        const auto now = front.frontmost();
        if (!now) return false;
        if (app.pid > 0 && now->pid == app.pid) return true;
        // Catches a second process of the same application, whose pid differs. The id has to be
        // present: two absent ids would compare equal and make any application without one count
        // as the refused one.
        return app.bundleID && now->bundleID == app.bundleID;
      });

  // The look-up captures the slot's shared pointer and not `this`: it runs on the paste queue and
  // needs nothing else of the service.
  m->resolver = std::make_shared<clip::PasteKeyResolver>(
      environment_.hostMenu ? environment_.hostMenu : std::make_shared<clip::ApplicationPasteTable>(),
      clip::PasteKeyResolver::keyCodeIn([slot = layout_] { return slot->tables(); }), environment_.layoutName);
  m->poster = std::make_unique<clip::EventSourceKeyPoster>(
      environment_.keyboard, keytap::InjectionTag{keytap::InjectionSubsystem::clipboardPaste, 0}.raw());
  m->activator = std::make_unique<clip::WorkspaceActivator>(environment_.front, environment_.windows);
  // Built after the store, monitor, poster, activator and resolver because it is handed all of
  // them. They belong to the same machinery and have to stay in place as long as this object is
  // used.
  m->pasteBack = std::make_unique<clip::PasteBackService>(
      *m->store, *m->monitor, environment_.pasteboard, *m->poster, *m->activator, &attributor_, m->resolver,
      selfBundleID_,
      clip::PasteBackService::Facilities::system(environment_.permissions, environment_.secureInput,
                                                 environment_.keyboard));
  m->pasteBack->setPrimarySelection(environment_.primarySelection);
  m->pasteBack->modifiersHeldAtLimit = [](const clip::ModifierWait::Result& wait) {
    DiagnosticLog::write(
        LogLine("clipboard.modifiersHeld",
                {LogField("waitedMs", static_cast<std::int64_t>(wait.waited.count())), LogField("held", wait.held)}),
        DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::info);
  };
  // An empty `retention` gives the default rules, as calling an empty function would throw.
  m->sweeper = std::make_unique<clip::RetentionSweeper>(retention ? retention() : defaultRetention(), m->store,
                                                        m->blobs, m->blobs->root());

  // The event handling is in place before the first poll, so no event is missed.
  auto pump = std::make_shared<EventPump>();
  // The service holds the pump and the observer only a weak pointer to it, so once `stop` lets go
  // of it a notice already posted finds no pump and does nothing.
  events_ = pump;
  m->monitor->events().setObserver(
      [this, alive = std::weak_ptr<int>(alive_), weakPump = std::weak_ptr<EventPump>(pump)](const ClipCoreEvent&) {
        // The observer does not pass the event on: it only wakes `pump`, which takes the next one
        // from the stream itself. The order of handling is therefore the stream's, and extra
        // wake-ups do no harm.
        environment_.mainLoop.post([this, alive, weakPump] {
          if (alive.expired() || weakPump.expired()) return;
          this->pump();
        });
      });
  // Set before the first `refresh`, which returns at once when there is no machinery.
  machinery_ = m;
  state_ = State::running();

  // The history is listed and swept before the first poll: a copy then reaches the rows only
  // through its own event, which tells `onCopied` in the same step, never through a listing of
  // the start that ran while the copy was being stored.
  refresh([this, m, done] {
    sweepPass(false, [this, m, done] {
      // Listed a second time because the sweep may have removed rows that the first listing
      // showed.
      refresh([this, m, done] {
        if (machinery_ == m) {  // not stopped meanwhile
          m->monitor->start();
          backfillIcons();
        }
        // Called after a stop in the meantime too, so the caller of `start` is not left waiting.
        call(done);
      });
    });
  });
}

void ClipboardService::stop(Done done) {
  // Makes the result of an opening still under way stale, so `opened` closes its files instead of
  // starting the service.
  ++generation_;
  starting_ = false;
  events_.reset();
  // Taken out of the service at once, so new pastes, queries and edits are turned away while the
  // work queued before still runs on this local pointer.
  std::shared_ptr<Machinery> m = std::move(machinery_);
  sources_.reset();
  ++sourcesChanges_;
  machinery_.reset();
  if (m) m->monitor->events().setObserver({});
  attributor_.stop();
  // The state turns to off only at the end. Until the database is closed, a `start` still finds
  // the state running and does nothing, so the same files are not opened twice.
  auto finish = [this, done] {
    state_ = State::off();
    recent_.clear();
    neverCapture_.clear();
    if (onChange_) onChange_();
    call(done);
  };
  // Nothing runs yet, or the last start failed. The state can change right away, and an opening
  // under way is left to its stale generation.
  if (!m) {
    finish();
    return;
  }
  // Pastes queued before the stop finish first, then the upkeep and the store's queued work;
  // only then does the monitor stop and the database close. Meanwhile no copy is read: a slow
  // sender holds nothing up.
  auto reading = std::make_shared<Registration>(m->monitor->interruptReading());
  // Each queue is entered from the one before it, so a task reaches the store's queue only after
  // the pastes and the upkeep queued earlier are done. Three separate posts would let the database
  // close under a paste still running.
  pasteQueue_.async([this, alive = std::weak_ptr<int>(alive_), m, finish, reading] {
    upkeepQueue_.async([this, alive, m, finish, reading] {
      storeQueue_.async([this, alive, m, finish, reading] {
        // The monitor stops before the database closes, since a copy it is still storing needs the
        // open file. The interruption of reading is lifted only after the stop, so no new read
        // begins in between.
        m->monitor->stop();
        reading->reset();
        m->database->close();
        environment_.mainLoop.post([alive, finish] {
          if (!alive.expired()) finish();
        });
      });
    });
  });
}

// ---- Events ------------------------------------------------------------------------------------

void ClipboardService::pump() {
  // Takes one event and handles it to its end before the next. With A and B waiting and two
  // wake-ups posted, the first takes A, the second finds `handling` set and returns, and A's
  // completion pumps again and takes B.
  auto pumping = events_;
  auto m = machinery_;
  if (!pumping || !m || pumping->handling) return;
  // An empty stream is normal here: the event of this wake-up may already have been taken by the
  // completion of the one before.
  auto event = m->monitor->events().tryNext();
  if (!event) return;
  pumping->handling = true;
  handle(*event, [this, pumping] {
    pumping->handling = false;
    // After a stop and a new start `events_` is another pump with a flag of its own, and the old
    // completion must not take events on its behalf.
    if (events_ == pumping) pump();
  });
}

std::optional<std::string> ClipboardService::statusText(const ClipCoreEvent& event) {
  using C = ClipCoreEvent::Case;
  // No text means that the status line keeps what it shows. That is so for the touch of our own
  // paste and for a sweep, neither of which should replace the last message.
  switch (event.kind) {
    case C::captured:
      return l10n::localizedFormat(textDomain, "saved %@, %lld B",
                                   {kindWord(event.clipKind), static_cast<long long>(event.byteSize)});
    case C::deduped: return l10n::localized(textDomain, "already there — moved to the top");
    case C::touchedOwnWrite: return std::nullopt;
    case C::blocked:
      // `stored` tells whether an entry was kept for the blocked copy, and the sentence has to say
      // which. Both name the detector by its raw value, never the copied text.
      return event.stored ? l10n::localizedFormat(textDomain, "blocked: looks like %@",
                                                  {std::string(clip::rawValue(event.detector))})
                          : l10n::localizedFormat(textDomain, "blocked and not stored: %@",
                                                  {std::string(clip::rawValue(event.detector))});
    // A rejected event without a verdict is treated as `proceed`, which shows as a dash.
    case C::rejected: return verdictText(event.verdict.value_or(clip::GateVerdict::proceed()));
    case C::pausedByAccessBehavior:
      return l10n::localized(textDomain, "the system will not allow reading the clipboard in the background");
    case C::missedWhileSuspended:
      return l10n::localizedFormat(textDomain, "%lld missed while asleep", {static_cast<long long>(event.count)});
    case C::swept: return std::nullopt;
    case C::storeFailed:
      if (event.diskFull) {
        return l10n::localizedFormat(textDomain, "the copy could not be saved in the history: %@",
                                     {ClipboardFailure::diskFullSentence()});
      }
      return l10n::localized(textDomain, "the copy could not be saved in the history");
    case C::notRead:
      return event.tooLarge
                 ? l10n::localized(textDomain, "a copy too large to read was not stored")
                 : l10n::localized(textDomain, "a copy did not come from its application in time — not stored");
  }
  return std::nullopt;
}

void ClipboardService::handle(const ClipCoreEvent& event, Done done) {
  using C = ClipCoreEvent::Case;
  if (auto text = statusText(event)) lastEvent_ = std::move(*text);
  switch (event.kind) {
    case C::captured:
    case C::deduped: {
      // Copied because the event lives in `pump`, which has returned by the time the look-up and
      // the listing call back.
      const std::string id = event.itemID;
      // The item is stored: the sources counted before it are out of date now, not only once
      // its icon has been looked up (a panel opened meanwhile would show the old pills).
      ++sourcesChanges_;
      // The order matters: the icon is looked up first, then the rows are listed, and `onCopied`
      // comes last, so its listener already finds the new rows in `recent_`.
      sourceIcon(id, [this, id, done] {
        refresh([this, id, done] {
          if (onCopied) onCopied(id);
          call(done);
        });
      });
      return;
    }
    // Our own paste goes through the same steps, but is not reported to `onCopied` as a new copy.
    case C::touchedOwnWrite: sourceIcon(event.itemID, [this, done] { refresh(done); }); return;
    case C::blocked:
    case C::swept: refresh(done); return;
    // The new access comes with the event, so no listing is needed to learn it.
    case C::pausedByAccessBehavior: accessBehavior_ = event.access; break;
    case C::rejected:
    case C::missedWhileSuspended:
    case C::storeFailed:
    case C::notRead: break;
  }
  // Reached by the events that changed no row. The others have returned and leave the change
  // notice and the completion to `refresh`.
  if (onChange_) onChange_();
  call(done);
}

void ClipboardService::refresh(Done done) {
  auto m = machinery_;
  if (!m) {
    // Completes without a change notice when the service is not running, so chains that end in a
    // refresh still reach their end.
    call(done);
    return;
  }
  onStore<std::vector<clip::ClipItemRow>>(
      m, [](Machinery& running) { return running.store->recent(recentLimit); },
      [this, done](Result<std::vector<clip::ClipItemRow>, ClipboardFailure> rows) {
        // Whatever changed the rows may have changed the sources' counts.
        ++sourcesChanges_;
        // A listing that failed empties the rows instead of keeping the old ones, and the failure
        // itself is neither shown nor logged here.
        recent_ = rows ? std::move(rows).value() : std::vector<clip::ClipItemRow>{};
        accessBehavior_ = environment_.pasteboard.accessBehavior();
        if (onChange_) onChange_();
        call(done);
      });
}

// ---- Paste and copy -----------------------------------------------------------------------------

namespace {

std::string chordFor(clip::PasteKeyResolver& resolver, const std::optional<clip::RunningAppRef>& target) {
  // Without a target the resolver is asked with no id and a pid of 0.
  return PasteChord::display(resolver.resolve(target ? target->bundleID : std::nullopt, target ? target->pid : 0));
}

// The chord the message of a paste that did not go through names: the key the paste resolved,
// not asked of the target again (the role of its focused element among it).
std::string chordAfter(const clip::PasteOutcome& outcome, clip::PasteKeyResolver& resolver,
                       const std::optional<clip::RunningAppRef>& target) {
  // A paste that went through clears the status line, so no chord is worked out for it.
  if (outcome.isPasted()) return {};
  return outcome.key ? PasteChord::display(*outcome.key) : chordFor(resolver, target);
}

}  // namespace

std::string ClipboardService::degradedText(clip::PasteDegradeReason reason, const std::string& chord) {
  return clip::message(reason, chord);
}

void ClipboardService::finishPaste(const clip::PasteOutcome& outcome, const std::string& chord) {
  // Success removes the earlier message. An outcome that is neither pasted nor has a reason leaves
  // it standing, but the change notice is sent in each case.
  if (outcome.isPasted()) {
    lastEvent_.reset();
  } else if (outcome.reason) {
    lastEvent_ = degradedText(*outcome.reason, chord);
    DiagnosticLog::write(LogLine("clipboard.pasteDegraded", {LogField::caseName("reason", *outcome.reason)}),
                         DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::info);
  }
  if (onChange_) onChange_();
}

void ClipboardService::paste(const std::string& itemID, bool plainText,
                             Reply<std::optional<clip::PasteOutcome>> reply) {
  auto m = machinery_;
  if (!m) {
    if (reply) reply(std::nullopt);
    return;
  }
  // The layout is read here and put into the slot before the task is queued, because the paste
  // queue must not call `activeLayout` itself.
  layout_->set(activeLayout ? activeLayout() : std::nullopt);
  // Captured before queueing: another window may be in front by the time the paste queue gets to
  // this task, and the paste belongs to the application the user was in.
  const auto target = m->pasteBack->captureTarget();
  pasteQueue_.async([this, m, itemID, plainText, target, reply] {
    const clip::PasteOutcome outcome = m->pasteBack->paste(itemID, target, plainText);
    // Worked out on the paste queue, since resolving a key may have to ask the target application
    // and would hold up the main thread.
    const std::string chord = chordAfter(outcome, *m->resolver, target);
    toMain([this, outcome, chord, reply] {
      finishPaste(outcome, chord);
      // The reply waits for the new listing, so a caller that reads the rows in it sees them as
      // they are after the paste.
      refresh([reply, outcome] {
        if (reply) reply(outcome);
      });
    });
  });
}

void ClipboardService::pasteReportingTarget(const std::string& text, Reply<std::optional<PasteReport>> reply) {
  auto m = machinery_;
  if (!m) {
    if (reply) reply(std::nullopt);
    return;
  }
  layout_->set(activeLayout ? activeLayout() : std::nullopt);
  const auto target = m->pasteBack->captureTarget();
  pasteQueue_.async([this, m, text, target, reply] {
    // The string_view picks the overload that pastes the text itself, whereas `paste` above passes
    // an item's id. No listing follows, so the reply comes straight after the status line.
    const clip::PasteOutcome outcome = m->pasteBack->paste(std::string_view(text), target);
    const std::string chord = chordAfter(outcome, *m->resolver, target);
    toMain([this, outcome, chord, target, reply] {
      finishPaste(outcome, chord);
      if (reply) reply(PasteReport{outcome, target});
    });
  });
}

void ClipboardService::pasteText(const std::string& text, Reply<std::optional<clip::PasteOutcome>> reply) {
  // The same paste with the target dropped from the report. A service that is not running answers
  // with nothing in both forms.
  pasteReportingTarget(text, [reply](std::optional<PasteReport> report) {
    if (!reply) return;
    reply(report ? std::optional(report->outcome) : std::nullopt);
  });
}

void ClipboardService::copyOnly(const std::string& itemID, bool plainText, Reply<bool> reply) {
  auto m = machinery_;
  if (!m) {
    if (reply) reply(false);
    return;
  }
  layout_->set(activeLayout ? activeLayout() : std::nullopt);
  // Nothing is pasted here, but the target still decides which chord the "press" message names.
  const auto target = m->pasteBack->captureTarget();
  pasteQueue_.async([this, m, itemID, plainText, target, reply] {
    // The item reached the clipboard only when the write succeeded and the clipboard changed.
    const std::int64_t before = environment_.pasteboard.changeCount();
    const auto placed = m->pasteBack->copyOnly(itemID, plainText, target);
    // A write that reports success is not enough. With a count of 41 before, 41 after means that
    // nothing arrived and the copy failed, while 42 means that the item is there.
    const bool reached = placed.ok() && environment_.pasteboard.changeCount() != before;
    const std::string chord = reached ? chordFor(*m->resolver, target) : std::string();
    toMain([this, reached, chord, reply] {
      lastEvent_ = reached ? l10n::localizedFormat(textDomain, "copied — press %@", {chord})
                           : clip::message(clip::PasteDegradeReason::pasteboardWriteNotObserved, chord);
      if (!reached) {
        DiagnosticLog::write(
            LogLine("clipboard.copyFailed",
                    {LogField::caseName("reason", clip::PasteDegradeReason::pasteboardWriteNotObserved)}),
            DiagnosticLog::Channel::clipboard, DiagnosticLog::Level::info);
      }
      if (onChange_) onChange_();
      if (reply) reply(reached);
    });
  });
}

// ---- Editing ------------------------------------------------------------------------------------

void ClipboardService::editFailed(std::string_view operation, const ClipboardFailure& failure,
                                  const std::string& sentence) {
  // Sends no change notice of its own: the callers refresh right after it, and that notice brings
  // the sentence to the screen.
  lastEvent_ = sentence;
  // The log takes fixed words and not the caller's string. Anything but "pin" or "delete" is
  // logged as "clear", so a new operation needs its own branch.
  const LogField field = operation == "pin"      ? LogField::word("operation", "pin")
                         : operation == "delete" ? LogField::word("operation", "delete")
                                                 : LogField::word("operation", "clear");
  std::vector<LogField> fields{field, LogField::failure("error", failure.kind)};
  for (auto& detail : FailureText::logFields(failure.fault, failure.code)) fields.push_back(std::move(detail));
  DiagnosticLog::write(LogLine("clipboard.editFailed", std::move(fields)), DiagnosticLog::Channel::clipboard,
                       DiagnosticLog::Level::error);
}

void ClipboardService::togglePin(const std::string& itemID, Reply<bool> reply) {
  auto m = machinery_;
  if (!m) {
    if (reply) reply(false);
    return;
  }
  onStore<bool>(
      m,
      [itemID, at = now()](Machinery& running) {
        // The state is read and written in the same store task, not taken from the rows on the
        // screen, which may be out of date when the user toggles twice in a row.
        std::optional<clip::ClipItemRow> item;
        try {
          item = running.store->item(itemID);
        } catch (const std::exception&) {
          item.reset();  // an unreadable item is pinned, as a missing one is
        }
        // A pinned item becomes unpinned and an unpinned one pinned. One that is missing or
        // unreadable is sent as a pin, and if that write fails the error handling below reports
        // it.
        const bool pin = item ? !item->pinned : true;
        running.store->setPinned(itemID, pin, at);
        return pin;
      },
      [this, reply](Result<bool, ClipboardFailure> done) {
        if (!done) {
          editFailed("pin", done.error(),
                     l10n::localizedFormat(textDomain, "could not pin the item: %@", {done.error().describe()}));
        }
        // The reply says whether the change was stored, not whether the item is now pinned: a
        // successful unpin also replies true.
        refresh([reply, ok = done.ok()] {
          if (reply) reply(ok);
        });
      });
}

void ClipboardService::deleteItem(const std::string& itemID, Reply<bool> reply) {
  auto m = machinery_;
  if (!m) {
    if (reply) reply(false);
    return;
  }
  onStore<bool>(
      m,
      [itemID, at = now()](Machinery& running) {
        running.store->softDelete({itemID}, at);
        return true;
      },
      [this, itemID, reply](Result<bool, ClipboardFailure> done) {
        if (done) {
          // Told before the listing, so a listener can let go of the item before the rows change.
          // It is not called when the deletion failed, as the item is then still there.
          if (onDeleted) onDeleted(itemID);
        } else {
          editFailed("delete", done.error(),
                     l10n::localizedFormat(textDomain, "could not delete the item: %@", {done.error().describe()}));
        }
        refresh([reply, ok = done.ok()] {
          if (reply) reply(ok);
        });
      });
}

void ClipboardService::clearAll(Reply<std::optional<std::int64_t>> reply) {
  auto m = machinery_;
  if (!m) {
    if (reply) reply(std::nullopt);
    return;
  }
  onStore<std::int64_t>(
      m, [at = now()](Machinery& running) { return running.store->clearAll(false, at); },
      [this, reply](Result<std::int64_t, ClipboardFailure> done) {
        // Stays empty when the clearing failed, which the caller can tell from 0, a clearing that
        // found nothing to remove.
        std::optional<std::int64_t> cleared;
        if (done) {
          cleared = done.value();
        } else {
          editFailed("clear", done.error(),
                     l10n::localizedFormat(textDomain, "could not clear the history: %@", {done.error().describe()}));
        }
        refresh([reply, cleared] {
          if (reply) reply(cleared);
        });
      });
}

void ClipboardService::clearableCount(Reply<std::optional<std::int64_t>> reply) {
  auto m = machinery_;
  if (!m) {
    // The reply is called without a check, so it has to hold a function: a count that nobody
    // receives would have no use.
    reply(std::nullopt);
    return;
  }
  onStore<std::int64_t>(
      m, [](Machinery& running) { return running.store->unpinnedItemCount(); },
      [reply](Result<std::int64_t, ClipboardFailure> counted) {
        // A failed count gives an empty answer and leaves the status line alone, unlike a failed
        // edit.
        reply(counted ? std::optional<std::int64_t>(counted.value()) : std::nullopt);
      });
}

// ---- Printing ---------------------------------------------------------------------------------

std::string_view caseName(ClipboardService::State::Case kind) noexcept {
  // These names are for logs and test output and are not localised. The return after the switch
  // covers a value outside the enumerators.
  switch (kind) {
    case ClipboardService::State::Case::off: return "off";
    case ClipboardService::State::Case::running: return "running";
    case ClipboardService::State::Case::failed: return "failed";
  }
  return "off";
}

std::string_view caseName(ClipboardService::Preview::Case kind) noexcept {
  switch (kind) {
    case ClipboardService::Preview::Case::text: return "text";
    case ClipboardService::Preview::Case::image: return "image";
    case ClipboardService::Preview::Case::other: return "other";
    case ClipboardService::Preview::Case::unavailable: return "unavailable";
  }
  return "unavailable";
}

std::ostream& operator<<(std::ostream& os, const ClipboardService::State& state) {
  os << caseName(state.kind);
  // The reason is printed for the failed state alone, as the other two have none to tell.
  if (state.kind == ClipboardService::State::Case::failed) os << "(" << state.reason << ")";
  return os;
}

std::ostream& operator<<(std::ostream& os, const ClipboardService::Preview& preview) {
  os << caseName(preview.kind);
  // Text is written in full, while an image is given by its size: one of 512 bytes prints as
  // "image(512 bytes)". An unavailable preview prints its bare name.
  switch (preview.kind) {
    case ClipboardService::Preview::Case::text: return os << "(" << preview.text << ")";
    case ClipboardService::Preview::Case::image: return os << "(" << preview.data.size() << " bytes)";
    case ClipboardService::Preview::Case::other: return os << "(" << preview.text << ", " << preview.byteCount << ")";
    case ClipboardService::Preview::Case::unavailable: return os;
  }
  return os;
}

}  // namespace morvelt::app
