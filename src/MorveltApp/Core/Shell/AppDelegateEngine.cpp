// The engine loading chain: the language models, the layout catalog, the rules database with
// its key from the keychain (and the one-time move of the legacy rule files), the learned
// exceptions and the profiles, the transform and snippet libraries, the first layout snapshot
// and the observer that keeps it current, and the spell lexicon's warm-up. Each step's slow
// part runs off the main thread; its outcome lands on the main thread, where it is written to
// the status line and the menu is rebuilt.

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "ClipCore/DatabaseKey.h"
#include "ClipRules/RulesDatabase.h"
#include "ClipRules/RulesMigration.h"
#include "ClipRules/RulesModel.h"
#include "MorveltApp/Core/Failures/FailureText.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/ThreadLedger.h"
#include "Platform/Secrets/KeyStore.h"
#include "SpellLexicon/SystemSpellLexicon.h"

namespace morvelt::app {
namespace {

std::string notOpened(const std::string& description) {
  return l10n::localizedFormat(textDomain, "the rules database did not open: %@", {description});
}

LogLiteral word(clip::ClipDatabase::Failure::Kind kind) {
  using Kind = clip::ClipDatabase::Failure::Kind;
  switch (kind) {
    case Kind::cannotOpen: return "cannotOpen";
    case Kind::sql: return "sql";
    case Kind::schemaTooNew: return "schemaTooNew";
    case Kind::badKey: return "badKey";
    case Kind::notEncrypted: return "notEncrypted";
    case Kind::closed: return "closed";
  }
  return "?";
}

LogLiteral word(clip::DatabaseKey::Failure::Kind kind) {
  using Kind = clip::DatabaseKey::Failure::Kind;
  switch (kind) {
    case Kind::storedKeyIsMalformed: return "storedKeyIsMalformed";
    case Kind::keyIsMissing: return "keyIsMissing";
    case Kind::keyringIsLocked: return "keyringIsLocked";
  }
  return "?";
}

// A failure of the keyring as it is: none running, not answering and locked are no refusal.
LogLiteral word(const clip::KeychainFailure& failure) {
  switch (keystatus::keyringOf(failure.status())) {
    case keystatus::Keyring::absent: return "keyringAbsent";
    case keystatus::Keyring::notAnswering: return "keyringNotAnswering";
    case keystatus::Keyring::locked: return "keyringIsLocked";
    case keystatus::Keyring::answered: break;
  }
  return failure.kind() == clip::KeychainFailure::Kind::denied ? LogLiteral("denied") : LogLiteral("cannotWrite");
}

LogLiteral word(layout::ExceptionStoreFailure::Kind kind) {
  using Kind = layout::ExceptionStoreFailure::Kind;
  switch (kind) {
    case Kind::fileSystem: return "fileSystem";
    case Kind::invalidJSON: return "invalidJSON";
    case Kind::database: return "database";
    case Kind::notLoaded: return "notLoaded";
  }
  return "?";
}

LogLiteral word(keytap::ProfileStoreFailure::Kind kind) {
  using Kind = keytap::ProfileStoreFailure::Kind;
  switch (kind) {
    case Kind::fileSystem: return "fileSystem";
    case Kind::invalidJSON: return "invalidJSON";
    case Kind::database: return "database";
  }
  return "?";
}

// A step of the rules' loading that failed, by its kind, what kept the file and its code: the
// description may quote a path, a statement or the keyring's words.
void logRulesFailure(LogLiteral step, LogLiteral cause, const std::vector<LogField>& detail = {},
                     DiagnosticLog::Level level = DiagnosticLog::Level::error) {
  std::vector<LogField> fields{LogField::word("step", step), LogField::word("cause", cause)};
  for (const auto& field : detail) fields.push_back(field);
  DiagnosticLog::write(LogLine("rules.failed", std::move(fields)), DiagnosticLog::Channel::correction, level);
}
std::vector<LogField> withError(LogLiteral kind, const std::vector<LogField>& detail = {}) {
  std::vector<LogField> fields{LogField::word("error", kind)};
  for (const auto& field : detail) fields.push_back(field);
  return fields;
}

LogLiteral word(layout::ModelLoadError::Kind kind) {
  using Kind = layout::ModelLoadError::Kind;
  switch (kind) {
    case Kind::unsupportedFormat: return "unsupportedFormat";
    case Kind::truncated: return "truncated";
    case Kind::inconsistent: return "inconsistent";
    case Kind::notAModelFile: return "notAModelFile";
    case Kind::untrained: return "untrained";
  }
  return "?";
}

// The language models that did not load, by the failure's kind.
void logModelsFailure(LogLiteral cause, const std::vector<LogField>& detail = {}) {
  std::vector<LogField> fields{LogField::word("cause", cause)};
  for (const auto& field : detail) fields.push_back(field);
  DiagnosticLog::write(LogLine("models.failed", std::move(fields)), DiagnosticLog::Channel::correction,
                       DiagnosticLog::Level::error);
}

// What opening the rules database came to: the open database and the device identifier, or
// the status text of the failure; and the status text of a legacy file that did not parse.
// Each failure was logged where it was met.
struct RulesOpening {
  std::shared_ptr<clip::ClipDatabase> database;
  std::string deviceID;
  std::optional<std::string> failure;
  std::optional<std::string> legacyFailure;
  // The file opened for reading only (it refuses writes): the rules apply, changes are not kept.
  bool readOnly = false;
  // The key was the trouble: missing from the keyring, or the keyring stayed locked.
  ClipboardHistory::KeyTrouble keyTrouble = ClipboardHistory::KeyTrouble::none;
};

// Runs `fetch`; when it has not returned within `patience`, calls `slow` meanwhile, once, from a
// thread of its own (a keyring that does not answer holds the caller up to its time-out).
template <class Fetch>
void withPatience(std::chrono::milliseconds patience, const std::function<void()>& slow, Fetch&& fetch) {
  if (!slow) {
    fetch();
    return;
  }
  struct Watch {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
  };
  auto watch = std::make_shared<Watch>();
  std::thread watcher([watch, patience, slow] {
    std::unique_lock lock(watch->mutex);
    if (!watch->done.wait_for(lock, patience, [&] { return watch->finished; })) slow();
  });
  const auto finish = [&] {
    {
      std::lock_guard lock(watch->mutex);
      watch->finished = true;
    }
    watch->done.notify_all();
    watcher.join();
  };
  try {
    fetch();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// The rules' key and device identifier from the keychain (in `opening`), or the opening that
// failed there.
struct RulesKey {
  std::string key;
  RulesOpening opening;
};

// What of the opening touches the keychain; off the main thread. `keyringSlow` is called when
// the keyring takes longer than `keyringPatience`.
RulesKey fetchRulesKey(clip::KeychainStore& keychain, const AppEnvironment::Folders& folders,
                       const std::function<void()>& keyringSlow, KeyringNotes& keyringNotes) {
  RulesKey fetched;
  std::string& key = fetched.key;
  RulesOpening& out = fetched.opening;
  try {
    withPatience(AppDelegate::keyringPatience, keyringSlow, [&] {
      // One key opens the rules and the clipboard history: a new one only while neither exists.
      key = clip::DatabaseKey::loadOrCreate(keychain, clip::SystemKeychain::service,
                                            clip::KeyedFiles(folders.rulesDatabase().parent_path()),
                                            folders.keychainLock);
      out.deviceID = clip::DeviceIdentity::current(keychain, clip::SystemKeychain::service, folders.keychainLock);
    });
  } catch (const clip::KeychainFailure& e) {
    logRulesFailure("open", "keychain", withError(word(e), FailureText::logFields(e)),
                    keyringNotes.levelFor(keystatus::keyringOf(e.status())));
    out.failure = notOpened(FailureText::of(e));
    if (keystatus::keyringOf(e.status()) == keystatus::Keyring::locked) {
      out.keyTrouble = ClipboardHistory::KeyTrouble::locked;
    }
  } catch (const clip::DatabaseKey::Failure& e) {
    logRulesFailure("open", "key", withError(word(e.kind())),
                    e.kind() == clip::DatabaseKey::Failure::Kind::keyringIsLocked
                        ? keyringNotes.levelFor(keystatus::Keyring::locked)
                        : DiagnosticLog::Level::error);
    out.failure = notOpened(e.describe());
    if (e.kind() == clip::DatabaseKey::Failure::Kind::keyIsMissing) {
      out.keyTrouble = ClipboardHistory::KeyTrouble::missing;
    } else if (e.kind() == clip::DatabaseKey::Failure::Kind::keyringIsLocked) {
      out.keyTrouble = ClipboardHistory::KeyTrouble::locked;
    }
  } catch (const clip::RandomSourceFailure& e) {
    logRulesFailure("open", "random");
    out.failure = notOpened(e.describe());
  }
  return fetched;
}

// What of the opening touches the disk and the database, with the key fetched; off the main
// thread.
RulesOpening openRulesDatabase(RulesKey fetched, const AppEnvironment::Folders& folders, const std::string& bundleID) {
  RulesOpening out = std::move(fetched.opening);
  const std::string& key = fetched.key;
  try {
    out.database = rules::RulesDatabase::open(folders.rulesDatabase(), key, AppDelegate::appBuild());
  } catch (const clip::ClipDatabase::Failure& e) {
    logRulesFailure("open", "database", withError(word(e.kind()), FailureText::logFields(e)));
    out.failure = notOpened(FailureText::of(e));
    return out;
  } catch (const std::filesystem::filesystem_error& e) {
    logRulesFailure("open", "fileSystem", FailureText::logFields(e));
    out.failure = notOpened(FailureText::of(e));
    return out;
  }
  // The legacy rule files move into an empty database once.
  const auto legacy = folders.legacyRules(bundleID);
  try {
    const auto moved = rules::RulesMigration::run(legacy / "exceptions.json", legacy / "profiles.json", *out.database,
                                                  out.deviceID);
    if (moved.kind == rules::RulesMigration::Outcome::Kind::unreadable) {
      logRulesFailure("migrate", "legacyFile", FailureText::logFields(moved.fault, moved.code));
      out.legacyFailure = l10n::localizedFormat(textDomain, "the old rules file did not parse: %@",
                                                {FailureText::storage(moved.fault)});
    }
  } catch (const clip::ClipDatabase::Failure& e) {
    logRulesFailure("migrate", "database", withError(word(e.kind()), FailureText::logFields(e)));
    out.failure = notOpened(FailureText::of(e));
  } catch (const std::filesystem::filesystem_error& e) {
    logRulesFailure("migrate", "fileSystem", FailureText::logFields(e));
    out.failure = notOpened(FailureText::of(e));
  }
  if (out.failure) {
    // The application runs without a rules database until it is launched again.
    out.database->close();
    out.database.reset();
  } else {
    out.readOnly = out.database->isReadOnly();
  }
  return out;
}

std::optional<std::filesystem::path> modelFile(const std::filesystem::path& data) {
  for (const auto& candidate : {data / "Models" / "morvelt-models.mvtm", data / "morvelt-models.mvtm"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

void AppDelegate::loadEngine() {
  const auto file = modelFile(env_.folders.data);
  if (!file) {
    logModelsFailure("missing");
    lastResult_ = l10n::localized(textDomain, "the language models are missing — reinstall Morvelt");
    settleLibrariesWithoutStore();
    return;
  }
  std::optional<layout::NGramModelSet> set;
  try {
    auto loaded = layout::NGramModelSet::load(*file);
    if (loaded) {
      set = std::move(loaded).value();
    } else {
      logModelsFailure(word(loaded.error().kind));
    }
  } catch (const std::filesystem::filesystem_error& e) {
    logModelsFailure("fileSystem", FailureText::logFields(e));
  }
  if (!set) {
    // The file comes with the program: what mends it is installing the program again.
    lastResult_ = l10n::localized(textDomain, "the language models did not load — reinstall Morvelt");
    settleLibrariesWithoutStore();
    return;
  }
  const auto languages = static_cast<long long>(set->models.size());
  catalog_ = std::make_shared<layout::LayoutCatalog>(env_.layoutSource);
  // The chain runs after start-up has returned.
  env_.mainLoop.post([self = weak(), models = std::move(set->models)]() mutable {
    if (auto app = self.lock()) app->runEngineChain(std::move(models));
  });
  lastResult_ = l10n::localizedFormat(textDomain, "models loaded · %@",
                                      {l10n::localizedCount(textDomain, "%lld language", "%lld languages", languages)});
}

void AppDelegate::runEngineChain(std::map<layout::LanguageTag, layout::NGramModel> models) {
  auto self = weak();
  // Each step runs while the application lives and hands over to the next when it has landed.
  using Step = void (AppDelegate::*)(std::function<void()>);
  auto then = [self](Step step, std::function<void()> next) -> std::function<void()> {
    return [self, step, next = std::move(next)] {
      if (auto app = self.lock()) (app.get()->*step)(next);
    };
  };
  startLayouts_ = [self, shared = std::make_shared<decltype(models)>(std::move(models))] {
    auto app = self.lock();
    if (!app) return;
    app->models_ = std::move(*shared);
    app->rebuildLayouts();
  };
  // The rules' opening counts as under way until the chain ends, also when the layouts went
  // ahead of it: a reopening asked for meanwhile waits for it.
  rulesReopening_ = true;
  auto last = [self] {
    auto app = self.lock();
    if (!app) return;
    app->rulesReopening_ = false;
    if (auto layouts = std::exchange(app->startLayouts_, nullptr)) {
      layouts();
    } else if (app->rulesReopenWanted_) {
      app->reopenRules();
    }
  };
  then(&AppDelegate::openRules,
       then(&AppDelegate::loadRules,
            then(&AppDelegate::loadProfiles, then(&AppDelegate::loadLibraries, std::move(last)))))();
}

void AppDelegate::keyringSlow() {
  auto layouts = std::exchange(startLayouts_, nullptr);
  if (!layouts) return;
  DiagnosticLog::write(LogLine("rules.deferred", {LogField::word("reason", "keyringSlow")}),
                       DiagnosticLog::Channel::correction);
  layouts();
}

void AppDelegate::openRules(std::function<void()> next) {
  // Only the first opening holds the layouts back; a slow keyring lets them go ahead.
  std::function<void()> slow;
  if (startLayouts_) {
    slow = [hop = hop_, self = weak()] {
      hop.post([self] {
        if (auto app = self.lock()) app->keyringSlow();
      });
    };
  }
  // An unlock heard between this reading of the keyring and its refusal landing here finds
  // nothing waiting for it yet: the refusal then asks again.
  const std::uint64_t heard = keyringUnlocksHeard_;
  auto apply = [next, heard](AppDelegate& app, RulesOpening opened) {
    app.rulesKeyTrouble_ = opened.keyTrouble;
    if (opened.failure) {
      // A locked keyring is said once, by the menu's warning for the rules and the
      // history alike, which both open as soon as it is unlocked.
      if (opened.keyTrouble != ClipboardHistory::KeyTrouble::locked) {
        app.rulesFailure_ = opened.failure;
        app.reportFailure(*opened.failure);
      }
    } else {
      // Opened after all (the keyring unlocked since): the line of the failure goes.
      if (app.rulesFailure_) app.clearFailure(*std::exchange(app.rulesFailure_, std::nullopt));
      if (opened.legacyFailure) app.reportFailure(*opened.legacyFailure);
      if (opened.readOnly) {
        logRulesFailure("open", "readOnly");
        app.reportFailure(
            l10n::localized(textDomain, "the rules database is read-only: changes are kept only until Morvelt quits"));
      }
      app.rules_ = opened.database;
      app.store_ = std::make_shared<rules::SQLiteExceptionStore>(opened.database, opened.deviceID);
      app.profileStore_ = std::make_shared<rules::SQLiteProfileStore>(opened.database, opened.deviceID);
      app.transformLibrary().store.emplace(opened.database, opened.deviceID, rules::wallMilliseconds);
      app.snippetLibrary().store.emplace(opened.database, opened.deviceID, rules::wallMilliseconds);
    }
    if (opened.keyTrouble == ClipboardHistory::KeyTrouble::locked && app.keyringUnlocksHeard_ != heard) {
      DiagnosticLog::write(LogLine("rules.again", {LogField::word("reason", "keyringUnlocked")}),
                           DiagnosticLog::Channel::correction);
      // Comes once the opening under way is done.
      app.reopenRules();
    }
    app.refreshMenu();
    next();
  };
  // The keyring on a queue of its own, which the end of the program does not wait for; the
  // database on the engine's.
  offMain(
      keyringWork_,
      [&keychain = env_.keychain, folders = env_.folders, slow = std::move(slow), notes = keyringNotes_] {
        return fetchRulesKey(keychain, folders, slow, *notes);
      },
      [apply, folders = env_.folders, bundleID = env_.bundleID](AppDelegate& app, RulesKey fetched) {
        if (fetched.opening.failure) {
          apply(app, std::move(fetched.opening));
          return;
        }
        app.offMain([fetched = std::move(fetched), folders,
                     bundleID]() mutable { return openRulesDatabase(std::move(fetched), folders, bundleID); },
                    apply);
      });
}

void AppDelegate::loadRules(std::function<void()> next) {
  if (!store_) {
    next();
    return;
  }
  offMain([store = store_] { return store->load(); },
          [next](AppDelegate& app, Result<std::vector<layout::ExceptionRow>, layout::ExceptionStoreFailure> loaded) {
            if (loaded) {
              // What was learned while the stored rows had not loaded (the keyring locked, the
              // database not open yet) joins them, and goes into the database once.
              const std::vector<layout::ExceptionRow>& stored = loaded.value();
              std::vector<layout::ExceptionRow> rows =
                  app.rulesLoad_ == SetLoad::loaded ? stored
                                                    : rules::RulesModel::withLearned(stored, app.exceptions_->rows());
              const bool changed = rows != stored;
              app.exceptions_->reload(std::move(rows));
              app.rulesLoad_ = SetLoad::loaded;
              if (changed) app.saveRules();
            } else {
              app.rulesLoad_ = SetLoad::failed;
              const auto& failure = loaded.error();
              logRulesFailure("load", "exceptions",
                              withError(word(failure.kind), FailureText::logFields(failure.fault, failure.code)));
              app.reportFailure(
                  l10n::localizedFormat(textDomain, "rules did not load: %@", {FailureText::storage(failure.fault)}));
            }
            app.refreshMenu();
            next();
          });
}

void AppDelegate::loadProfiles(std::function<void()> next) {
  if (!profileStore_) {
    next();
    return;
  }
  offMain([store = profileStore_] { return store->load(); },
          [next](AppDelegate& app, Result<std::vector<keytap::AppProfile>, keytap::ProfileStoreFailure> loaded) {
            if (loaded) {
              const keytap::ProfileTable stored(keytap::ProfileTable::shippedDefaults(), loaded.value());
              keytap::ProfileTable table = stored;
              // The user's choices made while the stored ones had not loaded stand over them,
              // and go into the database once.
              if (app.profilesLoad_ != SetLoad::loaded) {
                for (const auto& entry : app.profiles_.overrides()) table.set(entry.policy, entry.bundleID);
              }
              const bool changed = table != stored;
              app.profiles_ = std::move(table);
              app.profilesLoad_ = SetLoad::loaded;
              if (changed) app.saveProfiles();
            } else {
              app.profilesLoad_ = SetLoad::failed;
              const auto& failure = loaded.error();
              logRulesFailure("load", "profiles",
                              withError(word(failure.kind), FailureText::logFields(failure.fault, failure.code)));
              app.reportFailure(l10n::localizedFormat(textDomain, "profiles did not load: %@",
                                                      {FailureText::storage(failure.fault)}));
            }
            app.refreshMenu();
            next();
          });
}

void AppDelegate::loadLibraries(std::function<void()> next) {
  // Each library settles (loaded, or unreadable without a store or after a failed load)
  // before the next step.
  afterTransforms_ = [self = weak(), next] {
    auto app = self.lock();
    if (!app) return;
    app->afterSnippets_ = next;
    app->snippetLibrary().load();
  };
  transformLibrary().load();
}

void AppDelegate::transformsSettled() {
  if (auto next = std::exchange(afterTransforms_, nullptr)) next();
  refreshMenu();
}

void AppDelegate::snippetsSettled() {
  if (auto next = std::exchange(afterSnippets_, nullptr)) next();
  refreshMenu();
}

void AppDelegate::settleLibrariesWithoutStore() {
  env_.mainLoop.post([self = weak()] {
    auto app = self.lock();
    if (!app) return;
    app->loadLibraries([self] {
      if (auto again = self.lock()) again->engineChainSettled();
    });
  });
}

void AppDelegate::rebuildLayouts() {
  catalog_->rebuildAsync([hop = hop_, self = weak()](const layout::LayoutSnapshot& snapshot) {
    hop.post([self, snapshot] {
      auto app = self.lock();
      if (!app) return;
      app->adopt(snapshot);
      app->startLayoutObserver();
      app->engineChainSettled();
    });
  });
}

bool AppDelegate::adopts(const layout::LayoutSnapshot* held, const layout::LayoutSnapshot& incoming) {
  if (held == nullptr) return incoming.generation > 0;
  return incoming.generation > held->generation;
}

void AppDelegate::adopt(const layout::LayoutSnapshot& snapshot) {
  if (!adopts(snapshot_.get(), snapshot)) return;
  snapshot_ = std::make_shared<const layout::LayoutSnapshot>(snapshot);
  republishSlot();
  rebuildCorrector();
}

void AppDelegate::startLayoutObserver() {
  if (layoutObserver_ || !catalog_ || !env_.layoutNotifications) return;
  layoutObserver_ = layout::LayoutChangeObserver::create(
      catalog_, env_.layoutNotifications, layout::LayoutChangeObserver::Names::carbon(),
      [hop = hop_, self = weak()](const layout::LayoutSnapshot& snapshot) {
        hop.post([self, snapshot] {
          if (auto app = self.lock()) app->adopt(snapshot);
        });
      });
  layoutObserver_->start();
}

void AppDelegate::catchUpLayouts(bool rebuild) {
  if (!catalog_) return;
  auto landed = [hop = hop_, self = weak()](const layout::LayoutSnapshot& snapshot) {
    hop.post([self, snapshot] {
      if (auto app = self.lock()) app->adopt(snapshot);
    });
  };
  if (rebuild) {
    catalog_->rebuildAsync(std::move(landed));
  } else {
    catalog_->refreshActiveLayoutAsync(std::move(landed));
  }
}

void AppDelegate::warmSpellLexicon() {
  auto make = env_.services.spellLexicon;
  if (!make) make = [] { return std::make_shared<const spell::SystemSpellLexicon>(); };
  // A worker that nobody waits for: the dictionaries take about half a second of a core to load
  // and cannot be stopped halfway. It runs at the ordinary priority: until it is in, live
  // correction types the models' reading unchecked ("обрызано" for "обрізано"), and at nice 10
  // beside busy loops the load took ten times as long (15 s instead of 1.5 s at twice the
  // cores). It holds everything it uses (the factory, the hop back, the application only
  // weakly), and the process does not end through exit's teardown while it loads.
  ThreadLedger::detach("morvelt.lexicon", [make = std::move(make), hop = hop_, self = weak()] {
    auto lexicon = make();
    hop.post([self, lexicon = std::move(lexicon)] {
      auto app = self.lock();
      if (!app || !lexicon) return;
      app->spellLexicon_ = lexicon;
      // Until here a word that reads as no word in the language of the words before it stays so.
      DiagnosticLog::write(
          LogLine("lexicon.loaded", {LogField("languages", lexicon->availableLanguages().size())}),
          DiagnosticLog::Channel::correction);
      if (lexicon->availableLanguages().empty()) {
        app->lastResult_ = l10n::localized(textDomain, "no spelling dictionaries — the veto is inactive");
        app->refreshMenu();
      }
    });
  });
}

}  // namespace morvelt::app
